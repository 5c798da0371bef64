#pragma once

#include "DataType.h"
#include "ExternalDataRef.h"

#include <functional>
#include <memory>

namespace Loom
{

// Optional owner-side hook around every processed block for the data references bound to the
// current patcher. Both operations run on the audio thread.
class ExternalDataHandler
{
public:
    using Entries = const std::shared_ptr<ExternalDataRef>*;

    // Attaches data to the bound reference at an index; data of another kind releases it instead.
    using UpdateFunction = std::function<void (DataRefIndex, char*, Index, DataType)>;
    // Detaches the data of the bound reference at an index.
    using ReleaseFunction = std::function<void (DataRefIndex)>;

    virtual ~ExternalDataHandler() = default;

    virtual void beforeProcess (Index count, Entries entries, const UpdateFunction& update, const ReleaseFunction& release) = 0;
    virtual void afterProcess (Index count, Entries entries) = 0;
};

} // namespace Loom
