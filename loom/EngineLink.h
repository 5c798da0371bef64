#pragma once

namespace Loom
{

class EngineInterface;
class PatcherEventTarget;

// The patcher's link to the engine that hosts it and to whoever receives its outlets.
class EngineLink
{
public:
    virtual ~EngineLink() = default;

    virtual EngineInterface* getEngine() const { return linkedEngine; }

    // Set by the engine when the patcher is installed, or by a parent patcher for its children.
    EngineInterface* linkedEngine = nullptr;

    // The parent of a subpatcher; null for the top-level patcher.
    PatcherEventTarget* receivingTarget = nullptr;
};

} // namespace Loom
