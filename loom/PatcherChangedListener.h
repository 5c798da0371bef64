#pragma once

namespace Loom
{

// Told by the engine after each patcher replacement.
class PatcherChangedListener
{
public:
    virtual ~PatcherChangedListener() = default;

    virtual void patcherChanged() = 0;
};

} // namespace Loom
