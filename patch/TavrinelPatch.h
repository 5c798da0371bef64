#pragma once

#include "NumberBox.h"
#include "PatchPart.h"
#include "SignalBuffers.h"

#include <loom/DataRef.h>
#include <loom/DataViewRef.h>
#include <loom/Float64Buffer.h>
#include <loom/ListOperations.h>
#include <loom/UniquePtr.h>
#include <loom/listbase.h>

#include <array>

namespace Loom
{

// The sound engine: a stereo patch with one parameter, the effect amount "tavrinel" (0..100),
// which fans out to the width stage, the tone stage and the overdrive. The runtime owns it,
// initialises it once, prepares it and runs it block by block.
class TavrinelPatch : public PatchPart
{
public:
    class Subpatcher_39;   // "ms": mid/side width
    class Subpatcher_40;   // "toneShaping": gain stage, crossover and band gains
    class Subpatcher_41;   // "Tavrinel_Pl_SoftClippingOverdrive"
    class Subpatcher_42;   // "fill-the-buffer": drives the table fill

    // The clock that runs the start-up routine at the start of the first block.
    static constexpr ClockIndex startupClockIndex = -871642103;
    static constexpr Index tableFrames = 512;

    TavrinelPatch();
    ~TavrinelPatch() override;

    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    ParameterValue getParameterValue (ParameterIndex index) override;
    void setParameterValue (ParameterIndex index, ParameterValue value, MillisecondTime time) override;
    ParameterValue convertToNormalizedParameterValue (ParameterIndex index, ParameterValue value) const override;
    ParameterValue convertFromNormalizedParameterValue (ParameterIndex index, ParameterValue normalizedValue) const override;
    ParameterValue constrainParameterValue (ParameterIndex index, ParameterValue value) const override;

    using PatchPart::initialize;
    void initialize() override;

    void prepareToProcess (SampleRate sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs,
                  SampleValue* const* outputs, Index numOutputs, Index frames) override;

    void getPreset (PatcherStateInterface& preset) override;
    void setPreset (MillisecondTime time, PatcherStateInterface& preset) override;

    DataRefIndex getNumDataRefs() const override { return 1; }
    DataRef* getDataRef (DataRefIndex index) override { return index == 0 ? &poke : nullptr; }

    const char* resolveTag (MessageTag tag) const override;

    void sendParameter (ParameterIndex index, bool ignoreValue) override;

    void processDataViewUpdate (DataRefIndex index, MillisecondTime time) override;
    void processParameterBangEvent (ParameterIndex index, MillisecondTime time) override;
    void processClockEvent (MillisecondTime time, ClockIndex clockIndex, bool hasValue, ParameterValue value) override;
    void processNumMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, double payload) override;
    void processListMessage (MessageTag tag, ObjectId objectId, MillisecondTime time, const listbase<double>& payload) override;
    void processBangMessage (MessageTag tag, ObjectId objectId, MillisecondTime time) override;

    // The control objects' operations (clock already up to date).
    void numberobj_08_output_set (double amountShown);      // the amount fan-out
    void button_01_output_bang();                           // the start-up routine
    void dial_03_value_set (double position);               // tone output gain
    void dial_01_value_set (double position);               // overdrive post gain and exponent
    void numberobj_10_value_set (double value);             // writes one sample of the table
    void patcher_02_in4_number_set (double rampTime);       // width stage ramp time

    Subpatcher_39& getWidthStage() const noexcept { return *widthStage; }
    Subpatcher_40& getToneStage() const noexcept { return *toneStage; }
    Subpatcher_41& getOverdrive() const noexcept { return *overdrive; }
    Subpatcher_42& getTableFiller() const noexcept { return *tableFiller; }

    const DataRef& getTable() const noexcept { return poke; }

    // The list operations the generated code calls by these names.
    template <typename K, typename C>
    static void listquicksort (listbase<K>& keys, listbase<C>& companion, std::int64_t low, std::int64_t high)
    {
        Loom::listquicksort (keys, companion, low, high);
    }

    template <typename T>
    static void listswapelements (listbase<T>& values, std::int64_t i, std::int64_t j)
    {
        Loom::listswapelements (values, i, j);
    }
    const NumberBox& getAmountBox() const noexcept { return amountBox; }

private:
    std::array<PatchPart*, 4> children() const noexcept;
    PatchPart* parameterOwner (ParameterIndex index, ParameterIndex& localIndex) const noexcept;

    void applyAmount (double value);
    void setDial27 (double position);
    void setMessageBox (listbase<double>& content, ObjectId object, const listbase<double>& values);
    void setMessageBox (listbase<double>& content, ObjectId object, double value);
    listbase<double>* messageBoxContent (ObjectId object) noexcept;
    void bangMessageBox (ObjectId object);
    void runStartupBang();
    void writeTable();
    void makeTableViews();
    void sendBang (MessageTag tag, ObjectId object);

    std::span<const TagName> getTagTable() const override;

    double amount = 0.0;
    double lastTouchedAmount = 0.0;

    UniquePtr<Subpatcher_39> widthStage;
    UniquePtr<Subpatcher_40> toneStage;
    UniquePtr<Subpatcher_41> overdrive;
    UniquePtr<Subpatcher_42> tableFiller;

    // "poke", the equal-power table the width stage reads; the views must go before it.
    DataRef poke;
    DataViewRef<double, Float64Buffer> tableView;
    DataViewRef<double, Float64Buffer> writerView;
    bool tablePrepared = false;

    enum Signal : std::size_t { msLeft, msRight, toneLeft, toneRight, zeroInput, spareOutput, numSignals };
    SignalBuffers<numSignals> signals;

    listbase<std::uint64_t> parameterInitIndices;
    listbase<std::uint64_t> parameterInitOrders;

    NumberBox amountBox;        // "number_obj-24"
    NumberBox toneGainBox;      // "number_obj-17"
    NumberBox writerValueBox;   // "number_obj-19"
    NumberBox writerIndexBox;   // "number_obj-7"

    double dial14Position = 0.0;
    double dial15Position = 0.0;
    double dial27Position = 0.0;

    listbase<double> message11;
    listbase<double> message16;
    listbase<double> message30;

    double writerValue = 0.0;
    double writerIndex = 0.0;
    double writerChannel = 0.0;
    double writerOverdub = 0.0;
};

} // namespace Loom
