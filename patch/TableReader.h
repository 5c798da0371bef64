#pragma once

#include <loom/DataRef.h>
#include <loom/DataViewRef.h>
#include <loom/Float64Buffer.h>

#include <cstdint>

namespace Loom
{

// A reader of one cycle of a table: holds its own view of the reference.
struct TableReader
{
    DataViewRef<double, Float64Buffer> view;
    std::int64_t lastIndex = -1;   // frames of the view minus 1
    double runningPhase = 0.0;
    double phaseStep = 0.0;        // per frame at 1 Hz
    bool setUp = false;

    void makeView (DataRef* reference) { view = new Float64Buffer (reference); }

    // A fresh view after the data changed; the last index follows it.
    void rebuild (DataRef* reference)
    {
        makeView (reference);
        lastIndex = static_cast<std::int64_t> (view->getSize()) - 1;
    }

    void setUpFor (double sampleRate) noexcept
    {
        lastIndex = view ? static_cast<std::int64_t> (view->getSize()) - 1 : -1;
        phaseStep = 1.0 / sampleRate;
        setUp = true;
    }
};

} // namespace Loom
