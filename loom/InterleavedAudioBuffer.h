#pragma once

#include "DataRef.h"
#include "DataView.h"
#include "Platform.h"

namespace Loom
{

// Interleaved sample frames over a data reference; caches the reference's channel count,
// data pointer and frame count.
template <typename T, typename RefType>
class InterleavedAudioBuffer : public DataView<T, RefType>
{
    using Base = DataView<T, RefType>;

public:
    // An untyped reference becomes a 64-bit float buffer of 0 channels at 44100 Hz.
    explicit InterleavedAudioBuffer (RefType* ref) noexcept : Base (ref)
    {
        if (ref == nullptr)
            return;
        if (ref->type.kind == DataType::Untyped)
        {
            ref->type.kind = DataType::Float64AudioBuffer;
            ref->type.channels = 0;
            ref->type.sampleRate = 44100.0;
        }
        else
        {
            cacheFromReference();
        }
    }

    void updateCachedSize() override { cacheFromReference(); }

    // Gives the reference the requested channel count and lets it allocate what was asked for.
    Base* allocateIfNeeded() override
    {
        if (requestedChannels == 0 || this->reference == nullptr)
            return this;

        auto& ref = *this->reference;
        if (channelCount != 0 && channelCount != requestedChannels)
            ref.zeroData();
        ref.type.channels = requestedChannels;
        cacheFromReference();
        if (ref.requestedSize != 0)
            ref.allocateIfNeeded();
        cacheFromReference();
        return this;
    }

    // Shrinking only lowers the allocated size; growing reallocates and keeps the old bytes.
    void setSize (Index frames) override
    {
        if (this->reference == nullptr)
            return;
        auto& ref = *this->reference;
        ref.requestedSize = frames * channelCount * sizeof (T);
        if (ref.requestedSize != 0)
            ref.allocateIfNeeded();
        cacheFromReference();
    }

    // Keeps the frame count; the contents start from silence.
    void setChannels (Index channels) override
    {
        if (this->reference == nullptr || channels == channelCount)
            return;
        auto& ref = *this->reference;
        const Index frames = this->frameCount;
        ref.type.channels = channels;
        cacheFromReference();
        channelCount = channels;
        ref.releaseData();
        ref.requestedSize = frames * channels * sizeof (T);
        if (ref.requestedSize != 0)
            ref.allocateIfNeeded();
        cacheFromReference();
    }

    // Asks the reference for at least frames x channels samples, given the channels at the next allocation.
    void requestSize (Index frames, Index channels) noexcept
    {
        requestedChannels = channels;
        if (this->reference != nullptr)
            this->reference->requestSize (frames * channels * sizeof (T));
    }

    void setTouched (bool isTouched) noexcept
    {
        if (this->reference != nullptr)
            this->reference->touched = isTouched;
    }

    Index getChannels() const noexcept { return channelCount; }
    Index getRequestedChannels() const noexcept { return requestedChannels; }
    T* getData() const noexcept { return data; }
    double getSampleRate() const noexcept { return this->reference != nullptr ? this->reference->type.sampleRate : 0.0; }

    // Interleaved sample of a frame and channel; the caller checks the bounds.
    T& sample (Index frame, Index channel) noexcept { return data[frame * channelCount + channel]; }

protected:
    void cacheFromReference() noexcept
    {
        auto& ref = *this->reference;
        channelCount = ref.type.channels;
        data = reinterpret_cast<T*> (ref.data);
        this->frameCount = channelCount == 0 ? 0 : (ref.allocatedSize / sizeof (T)) / channelCount;
    }

    Index requestedChannels = 0;
    Index channelCount = 0;
    T* data = nullptr;
};

} // namespace Loom
