#pragma once

#include "Ramp.h"
#include "TableReader.h"
#include "TavrinelPatch.h"

namespace Loom
{

// "ms": the mid/side width stage. The amount moves a read position along the equal-power table;
// the position glides on a ramp when a ramp time is set.
class TavrinelPatch::Subpatcher_39 final : public PatchPart
{
public:
    static constexpr Index positionSegments = 64;

    Subpatcher_39() = default;

    using PatchPart::initialize;
    void initialize() override;
    void prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs,
                  SampleValue* const* outputs, Index numOutputs, Index frames) override;

    void processNumMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, double payload) override;
    void processDataViewUpdate (DataRefIndex index, MillisecondTime time) override;

    // The position box: p on a 0..127 scale becomes the ramp's target w on 0..0.5.
    void numberobj_01_value_set (double position);
    // The ramp-time box, set by the top level's dial: the next target glides over that many ms.
    void setRampTimeBox (double milliseconds);

    // The parent's start-up steps: announce the boxes, let the readers' views allocate.
    void announceBoxes();
    void allocateViews();

    const NumberBox& getPositionBox() const noexcept { return positionBox; }
    const NumberBox& getRampTimeBox() const noexcept { return rampTimeBox; }
    const Ramp& getPositionRamp() const noexcept { return positionRamp; }
    const TableReader& getMidReader() const noexcept { return midReader; }
    const TableReader& getSideReader() const noexcept { return sideReader; }

private:
    std::span<const TagName> getTagTable() const override;
    DataRef* table() const;

    // What one block reads of a reader's table: the view's data, channels and frames.
    struct TableSource
    {
        const double* data = nullptr;
        Index channels = 0;
        Index frames = 0;

        static TableSource of (const TableReader& reader) noexcept;
        // The reader's phase for this frame (its running phase, kept wrapped).
        static double advance (TableReader& reader) noexcept;
        // The table at a phase and phase offset; depends on nothing else, so equal arguments read equal gains.
        double at (const TableReader& reader, double phase, double offset) const noexcept;
    };

    // Per-frame width arithmetic over the block; the position signal is already in scratch.
    void renderBlock (const double* inLeft, const double* inRight, double* outLeft, double* outRight, Index frames) noexcept;

    double outputScaleLeft = 0.707107;
    double halfCycleOffset = 0.5;
    double outputScaleRight = 0.707107;
    NumberBox positionBox;   // "ms/number_obj-13"
    Ramp positionRamp { 0.0 };
    NumberBox rampTimeBox;   // "ms/number_obj-21"
    TableReader midReader;
    TableReader sideReader;

    enum Scratch : std::size_t { difference, sum, positionSignal, work1, work2, zeroInput, spareOutput, numScratch };
    SignalBuffers<numScratch> scratch;
};

} // namespace Loom
