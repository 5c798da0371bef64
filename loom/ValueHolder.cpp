#include "ValueHolder.h"

#include "PatcherState.h"

namespace Loom
{

ValueHolder::~ValueHolder() = default;

PatcherState& ValueHolder::allocateSubState()
{
    // The old content goes first; a previous sub-state is released, never reused.
    emplace<std::monostate>();
    return *emplace<subState> (std::make_shared<PatcherState>());
}

} // namespace Loom
