#pragma once

#include "Types.h"
#include "listbase.h"

#include <memory>

namespace Loom
{

class PatcherEventTarget;

// A tagged message: a number, a list or a bang. Copies share the list.
struct MessageEvent
{
    enum Type : std::int32_t
    {
        Number = 0,
        List = 1,
        Bang = 2
    };

    MessageTag tag = 0;
    ObjectId objectId = 0;
    MillisecondTime time = 0.0;
    Type type = Number;
    double payload = 0.0;
    std::shared_ptr<listbase<double>> list;
    PatcherEventTarget* eventTarget = nullptr;
};

} // namespace Loom
