#pragma once

#include "PatcherInterface.h"

namespace Loom
{

// The base of every concrete patcher: releasing one deletes it through its virtual destructor.
class PatcherInterfaceImpl : public PatcherInterface
{
public:
    using PatcherInterface::initialize;

    void destroy() override { delete this; }
};

} // namespace Loom
