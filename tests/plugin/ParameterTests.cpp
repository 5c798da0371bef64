/*
 * Checks the processor's ten parameters against a table of expected facts, then their kinds, steps
 * and text conversions, and finally the processor's fixed answers and bus layouts. The table's
 * rows follow the order that getParameters must return, so the first test walks both lists in
 * step. ParameterTest gives each test a fresh processor and a lookup that names any ID it cannot
 * find. Value-to-text cases convert their real value with convertTo0to1 before calling getText,
 * and text-to-value cases convert back with convertFrom0to1, so every expected number is in the
 * parameter's own units.
 */
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One expected row; minimum, maximum and defaultValue are in the parameter's own units, not
// normalised.
struct ParamFacts
{
    const char* id;
    int versionHint;
    const char* name;
    float minimum, maximum, defaultValue;
    const char* label;
    juce::AudioProcessorParameter::Category category;
};

// Rows follow the order in which the processor must list its parameters. Reordering or adding a
// parameter means editing this table and the count of ten below.
const ParamFacts expected[] = {
    { "AutoGainComp", 1, "Automatic Gain Compensation", 0, 1, 1, "", juce::AudioProcessorParameter::genericParameter },
    { "Link", 1, "Link", 0, 1, 0, "", juce::AudioProcessorParameter::genericParameter },
    { "Bypass", 1, "Bypass", 0, 1, 0, "", juce::AudioProcessorParameter::genericParameter },
    { "InputGain", 1, "Input Gain", -42, 42, 0, "dB", juce::AudioProcessorParameter::inputGain },
    { "OutputGain", 1, "Output Gain", -42, 42, 0, "dB", juce::AudioProcessorParameter::outputGain },
    { "tavrinel", 1, "Effect Amount", 0, 100, 0, "%", juce::AudioProcessorParameter::genericParameter },
    { "Oversampling", 2, "Oversampling", 0, 4, 3, "", juce::AudioProcessorParameter::genericParameter },
    { "Clip", 2, "Clip", 0, 1, 0, "", juce::AudioProcessorParameter::genericParameter },
    { "ClipMode", 2, "Clip Mode", 0, 2, 0, "", juce::AudioProcessorParameter::genericParameter },
    { "ClipKnee", 2, "Clip Softness", 0, 100, 50, "%", juce::AudioProcessorParameter::genericParameter },
};

class ParameterTest : public ::testing::Test
{
protected:
    TavrinelProcessor processor;

    // Records a failure that names the ID when the lookup finds nothing, so the log says which ID
    // was missing.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};

TEST_F (ParameterTest, TenParametersInOrderWithTheirAttributes)
{
    const auto& params = processor.getParameters();
    // ASSERT stops the test here if the count differs, so expected[i] is read only for its ten
    // rows.
    ASSERT_EQ (params.size(), 10);
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& want = expected[i];
        // Every parameter must be a ranged one; a null cast stops the test before its range is
        // read.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (want.id);
        EXPECT_EQ (p->getParameterID(), want.id);
        EXPECT_EQ (p->getVersionHint(), want.versionHint);
        EXPECT_EQ (p->getName (100), want.name);
        EXPECT_EQ (p->getNormalisableRange().start, want.minimum);
        EXPECT_EQ (p->getNormalisableRange().end, want.maximum);
        // A skew of 1 is a linear range, so 0.5 normalised is the midpoint, e.g. 0 dB for the
        // -42..42 dB gains.
        EXPECT_EQ (p->getNormalisableRange().skew, 1.0f);
        // The default is held normalised, so it is converted back for the comparison;
        // Oversampling's default of 3 on 0..4 is 0.75 normalised.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), want.defaultValue);
        // The raw value that the state holds must already equal the default before anything is
        // changed.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (want.id)->load(), want.defaultValue);
        EXPECT_EQ (p->getLabel(), want.label);
        EXPECT_EQ (p->getCategory(), want.category);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
    }
}

TEST_F (ParameterTest, KindsAndSteps)
{
    for (auto* id : { "AutoGainComp", "Link", "Bypass", "Clip" })
        EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&param (id)), nullptr) << id;
    // A reference dynamic_cast throws std::bad_cast if the parameter is not a choice, and gtest
    // reports that as a failure.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param ("Oversampling")).choices,
               juce::StringArray ({ "Off", "2x", "4x", "8x", "16x" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param ("ClipMode")).choices,
               juce::StringArray ({ "Digital", "Transformer", "Diode" }));
    EXPECT_FLOAT_EQ (param ("InputGain").getNormalisableRange().interval, 0.01f);
    EXPECT_FLOAT_EQ (param ("OutputGain").getNormalisableRange().interval, 0.01f);
    EXPECT_FLOAT_EQ (param ("tavrinel").getNormalisableRange().interval, 1.0f);
    EXPECT_FLOAT_EQ (param ("ClipKnee").getNormalisableRange().interval, 1.0f);
    // The host's bypass must be this very parameter object, not a separate one.
    EXPECT_EQ (processor.getBypassParameter(), &param ("Bypass"));
}

TEST_F (ParameterTest, ValueToText)
{
    struct Case { const char* id; float value; const char* text; };
    // ClipKnee shows a word only at 0 ("Hard"); 1 and above are shown as percentages.
    const Case cases[] = {
        { "InputGain", 3.5f, "+3.5 dB" },   { "InputGain", 0.0f, "0.0 dB" },   { "InputGain", -6.0f, "-6.0 dB" },
        { "OutputGain", 42.0f, "+42.0 dB" }, { "OutputGain", -42.0f, "-42.0 dB" },
        { "tavrinel", 50.0f, "50%" },       { "tavrinel", 0.0f, "0%" },        { "tavrinel", 100.0f, "100%" },
        { "ClipKnee", 0.0f, "Hard" },       { "ClipKnee", 1.0f, "1%" },        { "ClipKnee", 100.0f, "100%" },
        { "Oversampling", 3.0f, "8x" },     { "Oversampling", 0.0f, "Off" },   { "ClipMode", 2.0f, "Diode" },
        { "Clip", 1.0f, "On" },             { "Bypass", 0.0f, "Off" },
    };
    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        // getText takes a normalised value, so each case converts its real value first; the second
        // argument is the maximum string length.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), 0), c.text) << c.id << " " << c.value;
    }
}

TEST_F (ParameterTest, TextToValueIncludingBadText)
{
    struct Case { const char* id; const char* text; float value; };
    // Bad text falls back to 0, and out-of-range text is clamped: "99 dB" gives 42 and "-100"
    // gives -42. tavrinel reads "-20" as 20 and rounds "12.6" to its step of 1, giving 13.
    // InputGain rounds "1.234" to its 0.01 step, giving 1.23.
    const Case cases[] = {
        { "InputGain", "+3.5 dB", 3.5f },  { "InputGain", "-12 dB", -12.0f }, { "OutputGain", "12dB", 12.0f },
        { "InputGain", "", 0.0f },         { "InputGain", "abc", 0.0f },      { "InputGain", "nan", 0.0f },
        { "InputGain", "99 dB", 42.0f },   { "OutputGain", "-100", -42.0f },  { "InputGain", "1.234", 1.23f },
        { "tavrinel", "50%", 50.0f },      { "tavrinel", "-20", 20.0f },      { "tavrinel", "250", 100.0f },
        { "tavrinel", "", 0.0f },          { "tavrinel", "12.6", 13.0f },     { "ClipKnee", "30", 30.0f },
        { "ClipKnee", "Hard", 0.0f },      { "Oversampling", "4x", 2.0f },    { "ClipMode", "Transformer", 1.0f },
        { "Clip", "On", 1.0f },            { "Link", "off", 0.0f },
    };
    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        const float normalised = p.getValueForText (c.text);
        // The tolerance is in real units, since a normalised round trip of values such as 1.23 is
        // not exact in float.
        EXPECT_NEAR (p.convertFrom0to1 (normalised), c.value, 1e-4f) << c.id << " \"" << c.text << "\"";
    }
}

TEST (ProcessorQueries, ConstantAnswersAndLayouts)
{
    // A default-constructed processor needs no preparation to give these fixed answers.
    TavrinelProcessor processor;
    EXPECT_EQ (processor.getName(), "Tavrinel");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool ok; };
    // Mono in with stereo out is accepted, but stereo in with mono out is not; 5.1 and a disabled
    // input are refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },  { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },    { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::disabled(), Set::stereo(), false },
    };
    for (const auto& c : cases)
    {
        // One input bus and one output bus, matching the single Input and Output buses checked
        // above.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.ok) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}
} // namespace
