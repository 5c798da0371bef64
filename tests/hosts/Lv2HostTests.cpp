// The built LV2 bundle as a host sees it through lilv: its description, its choices set by their scale
// points while it runs, what it reports on its output port, the host's enable switch, unloading right after
// an oversampling change, and its UI in an area the host keeps. No JUCE here: the plug-in brings its own, and a second copy in the same
// process could take over its symbols.
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

// Xlib's macros (None, Bool...) come after GoogleTest's headers, which use those names.
#include "WindowPicture.h"
#include "XDisplayProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string pluginUri = "urn:keshware:tavrinel";
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

std::string parameterUri (const std::string& id) { return pluginUri + ":" + id; }

const char* const parameterIds[] = { "AutoGainComp", "Link", "Bypass", "InputGain", "OutputGain",
                                     "tavrinel", "Oversampling", "Clip", "ClipMode", "ClipKnee" };

// ---------------------------------------------------------------------------------------------------
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const std::scoped_lock lock (mutex);
        const auto [it, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
        return it->second;
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
};

struct World
{
    World()
    {
        // Our bundle and the system's LV2 vocabularies only, never a copy installed in the user's folders.
        const std::string path = std::string (TAVRINEL_LV2_DIR) + ":/usr/lib/lv2";
        setenv ("LV2_PATH", path.c_str(), 1);
        world = lilv_world_new();
        lilv_world_load_all (world);
        LilvNode* uri = lilv_new_uri (world, pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);

        // lilv reads a plug-in's description only when first asked about the plug-in; the queries below ask
        // the world directly, so have it read now.
        if (plugin != nullptr)
            lilv_plugin_verify (plugin);
    }

    ~World() { lilv_world_free (world); }

    LilvNode* node (const char* uri) const { return lilv_new_uri (world, uri); }

    // The values of one property of a subject, as text.
    std::vector<std::string> values (const LilvNode* subject, const char* predicate) const
    {
        std::vector<std::string> result;
        LilvNode* p = node (predicate);
        LilvNodes* found = lilv_world_find_nodes (world, subject, p, nullptr);
        LILV_FOREACH (nodes, i, found)
            result.push_back (lilv_node_as_string (lilv_nodes_get (found, i)));
        lilv_nodes_free (found);
        lilv_node_free (p);
        return result;
    }

    struct ScalePoint
    {
        std::string label;
        float value;
    };

    // A parameter's scale points in value order.
    std::vector<ScalePoint> scalePoints (const std::string& id) const
    {
        std::vector<ScalePoint> result;
        LilvNode* subject = node (parameterUri (id).c_str());
        LilvNode* scalePoint = node (LV2_CORE__scalePoint);
        LilvNode* label = node ("http://www.w3.org/2000/01/rdf-schema#label");
        LilvNode* value = node ("http://www.w3.org/1999/02/22-rdf-syntax-ns#value");
        LilvNodes* points = lilv_world_find_nodes (world, subject, scalePoint, nullptr);
        LILV_FOREACH (nodes, i, points)
        {
            const LilvNode* point = lilv_nodes_get (points, i);
            LilvNode* l = lilv_world_get (world, point, label, nullptr);
            LilvNode* v = lilv_world_get (world, point, value, nullptr);
            if (l != nullptr && v != nullptr)
                result.push_back ({ lilv_node_as_string (l), lilv_node_as_float (v) });
            lilv_node_free (l);
            lilv_node_free (v);
        }
        lilv_nodes_free (points);
        for (auto* n : { subject, scalePoint, label, value })
            lilv_node_free (n);
        std::sort (result.begin(), result.end(), [] (auto& a, auto& b) { return a.value < b.value; });
        return result;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};

World& world()
{
    static World w;
    return w;
}

// ---------------------------------------------------------------------------------------------------
// One running instance with stereo audio, the atom ports and the control ports connected.
class Instance
{
public:
    Instance (UridMap& urids, int blockSize) : block (blockSize)
    {
        const auto& w = world();
        maxBlock = blockSize;
        options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &minBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        mapFeature = { LV2_URID__map, &urids.feature };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = lilv_plugin_instantiate (w.plugin, rate, features);
        if (instance == nullptr)
            return;

        atomSequence = urids.map (LV2_ATOM__Sequence);
        atomChunk = urids.map (LV2_ATOM__Chunk);
        lv2_atom_forge_init (&forge, &urids.feature);
        patchSet = urids.map (LV2_PATCH__Set);
        patchGet = urids.map (LV2_PATCH__Get);
        patchProperty = urids.map (LV2_PATCH__property);
        patchValue = urids.map (LV2_PATCH__value);

        for (auto& channel : audio)
            channel.assign ((size_t) blockSize, 0.0f);
        atomIn.assign (16384, 0);
        atomOut.assign (16384, 0);

        auto connect = [&] (const char* symbol, void* data) {
            LilvNode* s = lilv_new_string (w.world, symbol);
            const LilvPort* port = lilv_plugin_get_port_by_symbol (w.plugin, s);
            lilv_node_free (s);
            if (port != nullptr)
                lilv_instance_connect_port (instance, lilv_port_get_index (w.plugin, port), data);
        };
        connect ("audio_in_1", audio[0].data());
        connect ("audio_in_2", audio[1].data());
        connect ("audio_out_1", audio[2].data());
        connect ("audio_out_2", audio[3].data());
        connect ("in", atomIn.data());
        connect ("out", atomOut.data());
        connect ("latency", &latency);
        connect ("freeWheeling", &freeWheeling);
        connect ("enabled", &enabled);
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool isValid() const { return instance != nullptr; }
    LilvInstance* lilvInstance() const { return instance; }

    // Queues a parameter change for the next block, as a host's patch:Set.
    void set (UridMap& urids, const std::string& id, float value) { changes.push_back ({ urids.map (parameterUri (id).c_str()), value }); }

    // Queues a host's request for every parameter's value (patch:Get) for the next block.
    void askForValues() { askFor = true; }

    // The host's enable switch (the `enabled` port), read by the next block.
    void setEnabled (bool on) { enabled = on ? 1.0f : 0.0f; }

    // What the last block wrote on the output port: its parameter reports, and how many events it wrote.
    struct Report
    {
        LV2_URID property;
        float value;
    };
    std::vector<Report> reports;
    size_t messages = 0;

    // Heap allocations the plug-in made in its run calls, on the calling thread.
    size_t allocations = 0;

    LilvState* saveState (UridMap& urids)
    {
        const LV2_Feature* features[] = { &mapFeature, nullptr };
        return lilv_state_new_from_instance (world().plugin, instance, &urids.feature, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    }

    void restoreState (const LilvState* state)
    {
        const LV2_Feature* features[] = { &mapFeature, nullptr };
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features);
    }

    // Runs one block of the given input (the same on both channels) and returns the left output.
    const std::vector<float>& run (const std::vector<float>& input = {})
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                audio[(size_t) c][(size_t) i] = i < (int) input.size() ? input[(size_t) i] : 0.0f;

        lv2_atom_forge_set_buffer (&forge, atomIn.data(), atomIn.size());
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [property, value] : changes)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, patchSet);
            lv2_atom_forge_key (&forge, patchProperty);
            lv2_atom_forge_urid (&forge, property);
            lv2_atom_forge_key (&forge, patchValue);
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        if (askFor)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, patchGet);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
        changes.clear();
        askFor = false;

        auto* out = reinterpret_cast<LV2_Atom*> (atomOut.data());
        out->type = atomChunk;
        out->size = (uint32_t) (atomOut.size() - sizeof (LV2_Atom));

        {
            const TestSupport::ScopedAllocationCount count;
            lilv_instance_run (instance, (uint32_t) block);
            allocations += count.get().calls;
        }

        readOutput();
        return audio[2];
    }

    // Runs silent blocks until the latency port reads the expected value, for at most two seconds: the
    // re-preparation after an oversampling change happens on the plug-in's message thread.
    float latencyOnceSettledAt (float expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        do
        {
            run();
            if (latency == expected)
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        } while (std::chrono::steady_clock::now() < deadline);
        return latency;
    }

    float latency = -1.0f;

private:
    void readOutput()
    {
        reports.clear();
        messages = 0;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
        if (sequence->atom.type != atomSequence)
            return;

        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            ++messages;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (! lv2_atom_forge_is_object_type (&forge, event->body.type) || object->body.otype != patchSet)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);
            if (property != nullptr && property->type == forge.URID && value != nullptr && value->type == forge.Float)
                reports.push_back ({ reinterpret_cast<const LV2_Atom_URID*> (property)->body,
                                     reinterpret_cast<const LV2_Atom_Float*> (value)->body });
        }
    }

    int block;
    int32_t maxBlock = 0, minBlock = 1;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    LilvInstance* instance = nullptr;
    std::vector<float> audio[4];
    std::vector<uint8_t> atomIn, atomOut;
    float freeWheeling = 0.0f, enabled = 1.0f;
    LV2_Atom_Forge forge {};
    LV2_URID atomSequence = 0, atomChunk = 0, patchSet = 0, patchGet = 0, patchProperty = 0, patchValue = 0;
    std::vector<std::pair<LV2_URID, float>> changes;
    bool askFor = false;
};

// ---------------------------------------------------------------------------------------------------
TEST (Lv2Host, DescribesADistortionPluginWithItsSymbolsNoEmptyAddressesAndNoBlankPreset)
{
    const auto& w = world();
    ASSERT_NE (w.plugin, nullptr) << "no " << pluginUri << " in " << TAVRINEL_LV2_DIR;

    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (w.plugin))), LV2_CORE__DistortionPlugin);
    EXPECT_STREQ (lilv_node_as_string (lilv_plugin_class_get_label (lilv_plugin_get_class (w.plugin))), "Distortion Plugin");

    // An empty address resolves to the description file itself, which no host should offer as a link.
    for (LilvNode* address : { lilv_plugin_get_author_homepage (w.plugin), lilv_plugin_get_author_email (w.plugin) })
    {
        EXPECT_EQ (address, nullptr) << lilv_node_as_string (address);
        lilv_node_free (address);
    }
    LilvNode* author = lilv_plugin_get_author_name (w.plugin);
    ASSERT_NE (author, nullptr);
    EXPECT_STREQ (lilv_node_as_string (author), "Keshware");
    lilv_node_free (author);

    // The processor's one program has no name: a preset for it would show blank in a host's menu and do nothing.
    LilvNode* presetClass = w.node (LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related (w.plugin, presetClass);
    EXPECT_EQ (lilv_nodes_size (presets), 0u);
    lilv_nodes_free (presets);
    lilv_node_free (presetClass);

    const char* symbols[] = { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "in", "out", "latency", "freeWheeling", "enabled" };
    ASSERT_EQ (lilv_plugin_get_num_ports (w.plugin), std::size (symbols));
    for (uint32_t i = 0; i < std::size (symbols); ++i)
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (w.plugin, lilv_plugin_get_port_by_index (w.plugin, i))), symbols[i]);
}

TEST (Lv2Host, ParametersCarryTheirUnitsAndScalePointsWithTheChoiceIndex)
{
    const auto& w = world();
    ASSERT_NE (w.plugin, nullptr);

    struct Expected
    {
        const char* id;
        const char* unit;
        std::vector<const char*> choices; // scale point labels, whose values must be 0, 1, 2, ...
    };
    const Expected expected[] = {
        { "AutoGainComp", nullptr, { "Off", "On" } },
        { "Link", nullptr, { "Off", "On" } },
        { "Bypass", nullptr, { "Off", "On" } },
        { "InputGain", LV2_UNITS__db, {} },
        { "OutputGain", LV2_UNITS__db, {} },
        { "tavrinel", LV2_UNITS__pc, {} },
        { "Oversampling", nullptr, { "Off", "2x", "4x", "8x", "16x" } },
        { "Clip", nullptr, { "Off", "On" } },
        { "ClipMode", nullptr, { "Digital", "Transformer", "Diode" } },
        { "ClipKnee", LV2_UNITS__pc, {} },
    };

    LilvNode* pluginNode = w.node (pluginUri.c_str());
    std::vector<std::string> writable = w.values (pluginNode, LV2_PATCH__writable);
    lilv_node_free (pluginNode);
    std::sort (writable.begin(), writable.end());

    std::vector<std::string> ids;
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        ids.push_back (parameterUri (e.id));

        LilvNode* subject = w.node (parameterUri (e.id).c_str());
        const auto units = w.values (subject, LV2_UNITS__unit);
        lilv_node_free (subject);
        if (e.unit == nullptr)
            EXPECT_TRUE (units.empty());
        else
            EXPECT_EQ (units, std::vector<std::string> { e.unit });

        const auto points = w.scalePoints (e.id);
        ASSERT_EQ (points.size(), e.choices.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_EQ (points[i].label, e.choices[i]);
            EXPECT_EQ (points[i].value, (float) i);
        }
    }
    std::sort (ids.begin(), ids.end());
    EXPECT_EQ (writable, ids); // the parameters keep their addresses
}

TEST (Lv2Host, EachOversamplingScalePointSelectsItsChoice)
{
    ASSERT_NE (world().plugin, nullptr);
    // The latency the engine reports at 48 kHz for each factor.
    const std::map<std::string, float> latencyFor { { "Off", 0.0f }, { "2x", 49.0f }, { "4x", 61.0f }, { "8x", 65.0f }, { "16x", 67.0f } };

    UridMap urids;
    Instance plugin (urids, 512);
    ASSERT_TRUE (plugin.isValid());
    EXPECT_EQ (plugin.latencyOnceSettledAt (65.0f), 65.0f); // "8x" by default

    const auto points = world().scalePoints ("Oversampling");
    ASSERT_EQ (points.size(), latencyFor.size());
    for (const auto& point : points)
    {
        SCOPED_TRACE (point.label);
        plugin.set (urids, "Oversampling", point.value);
        EXPECT_EQ (plugin.latencyOnceSettledAt (latencyFor.at (point.label)), latencyFor.at (point.label));
    }
}

TEST (Lv2Host, EachClipModeScalePointGivesItsOwnCharacter)
{
    ASSERT_NE (world().plugin, nullptr);
    const int block = 4096;
    std::vector<float> hot ((size_t) block);
    for (int i = 0; i < block; ++i)
        hot[(size_t) i] = 0.9f * (float) std::sin (2.0 * pi * 110.0 * i / rate);

    std::vector<std::vector<float>> outputs;
    const auto points = world().scalePoints ("ClipMode");
    ASSERT_EQ (points.size(), 3u);
    for (const auto& point : points)
    {
        UridMap urids;
        Instance plugin (urids, block);
        ASSERT_TRUE (plugin.isValid());
        plugin.set (urids, "Oversampling", 0.0f);
        plugin.set (urids, "AutoGainComp", 0.0f);
        plugin.set (urids, "Clip", 1.0f);
        plugin.set (urids, "InputGain", 18.0f);
        plugin.set (urids, "ClipMode", point.value);
        plugin.latencyOnceSettledAt (0.0f);
        plugin.run (hot);
        outputs.push_back (plugin.run (hot));
    }

    // The first point is the default, Digital; the others must each select a character of their own.
    for (size_t a = 0; a < outputs.size(); ++a)
        for (size_t b = a + 1; b < outputs.size(); ++b)
        {
            float difference = 0.0f;
            for (int i = 0; i < block; ++i)
                difference = std::max (difference, std::abs (outputs[a][(size_t) i] - outputs[b][(size_t) i]));
            EXPECT_GT (difference, 1.0e-3f) << points[a].label << " and " << points[b].label << " sound the same";
        }
}

// ---------------------------------------------------------------------------------------------------
// What some blocks wrote on the output port, by parameter identifier, and how they sounded.
struct Played
{
    std::map<std::string, std::vector<float>> reported; // the values each parameter was reported with, in order
    size_t messages = 0;                                  // every event written, reports or not
    float largestDifference = 0.0f;                       // between output and input
};

// A continuous sine, one block after another.
struct Sine
{
    std::vector<float> next (int n)
    {
        std::vector<float> block ((size_t) n);
        for (auto& x : block)
            x = 0.5f * (float) std::sin (2.0 * pi * 440.0 * (double) frame++ / rate);
        return block;
    }

    long frame = 0;
};

Played play (Instance& plugin, UridMap& urids, int blocks, int blockSize, Sine* sine = nullptr)
{
    std::map<LV2_URID, std::string> ids;
    for (const auto* id : parameterIds)
        ids[urids.map (parameterUri (id).c_str())] = id;

    Played played;
    for (int b = 0; b < blocks; ++b)
    {
        const auto input = sine != nullptr ? sine->next (blockSize) : std::vector<float> ((size_t) blockSize, 0.0f);
        const auto& output = plugin.run (input);
        for (size_t i = 0; i < input.size(); ++i)
            played.largestDifference = std::max (played.largestDifference, std::abs (output[i] - input[i]));
        played.messages += plugin.messages;
        for (const auto& report : plugin.reports)
            played.reported[ids.count (report.property) != 0 ? ids[report.property] : "(unknown)"].push_back (report.value);
    }
    return played;
}

// Each parameter named was reported exactly once, with the value given, and no other was.
void expectReportedOnce (const Played& played, const std::map<std::string, float>& expected)
{
    for (const auto& [id, values] : played.reported)
    {
        SCOPED_TRACE (id);
        ASSERT_EQ (expected.count (id), 1u) << "reported " << values.size() << " times";
        ASSERT_EQ (values.size(), 1u);
        EXPECT_NEAR (values[0], expected.at (id), 1.0e-4f);
    }
    EXPECT_EQ (played.reported.size(), expected.size());
}

const std::map<std::string, float> defaults { { "AutoGainComp", 1.0f }, { "Link", 0.0f }, { "Bypass", 0.0f }, { "InputGain", 0.0f },
                                              { "OutputGain", 0.0f }, { "tavrinel", 0.0f }, { "Oversampling", 3.0f },
                                              { "Clip", 0.0f }, { "ClipMode", 0.0f }, { "ClipKnee", 50.0f } };

// Host controls start from the plug-in's values, also when a host asks for them later; a plug-in that changes
// nothing writes nothing.
TEST (Lv2Host, ReportsEveryParameterOnceAtTheStartAndWhenAskedThenStaysQuiet)
{
    ASSERT_NE (world().plugin, nullptr);
    UridMap urids;
    Instance plugin (urids, 256);
    ASSERT_TRUE (plugin.isValid());

    expectReportedOnce (play (plugin, urids, 1, 256), defaults);
    plugin.allocations = 0;
    const auto quiet = play (plugin, urids, 200, 256);
    EXPECT_EQ (quiet.messages, 0u);

    plugin.askForValues();
    expectReportedOnce (play (plugin, urids, 20, 256), defaults);
    EXPECT_EQ (plugin.allocations, 0u);
}

// A change through the control input goes back once with the value taken (snapped to its step); the same
// value sent back, as a host echoing the report would, changes nothing and so is not reported again.
TEST (Lv2Host, AnInputChangeIsReportedOnceAndItsEchoIsNot)
{
    ASSERT_NE (world().plugin, nullptr);
    UridMap urids;
    Instance plugin (urids, 256);
    ASSERT_TRUE (plugin.isValid());
    play (plugin, urids, 1, 256);

    const std::map<std::string, std::pair<float, float>> changes { // sent, taken
        { "tavrinel", { 42.0f, 42.0f } }, { "InputGain", { 3.337f, 3.34f } }, { "ClipMode", { 2.0f, 2.0f } },
        { "Bypass", { 1.0f, 1.0f } }, { "Link", { 1.0f, 1.0f } }, { "ClipKnee", { 99.6f, 100.0f } } };
    std::map<std::string, float> taken;
    for (const auto& [id, values] : changes)
    {
        plugin.set (urids, id, values.first);
        taken[id] = values.second;
    }
    plugin.allocations = 0;
    const auto changed = play (plugin, urids, 20, 256);
    expectReportedOnce (changed, taken);
    EXPECT_EQ (plugin.allocations, 0u);

    for (const auto& [id, values] : changed.reported)
        plugin.set (urids, id, values.front());
    plugin.set (urids, "OutputGain", 0.0f); // unchanged
    EXPECT_EQ (play (plugin, urids, 20, 256).messages, 0u);
}

TEST (Lv2Host, AfterARestoreEveryParameterIsReportedOnce)
{
    ASSERT_NE (world().plugin, nullptr);
    UridMap urids;
    LilvState* state = nullptr;
    {
        Instance source (urids, 256);
        ASSERT_TRUE (source.isValid());
        source.set (urids, "tavrinel", 37.0f);
        source.set (urids, "InputGain", -6.0f);
        source.set (urids, "ClipMode", 1.0f);
        source.run();
        state = source.saveState (urids);
    }
    ASSERT_NE (state, nullptr);

    Instance plugin (urids, 256);
    ASSERT_TRUE (plugin.isValid());
    play (plugin, urids, 1, 256);
    plugin.restoreState (state);
    lilv_state_free (state);

    auto expected = defaults;
    expected["tavrinel"] = 37.0f;
    expected["InputGain"] = -6.0f;
    expected["ClipMode"] = 1.0f;
    expectReportedOnce (play (plugin, urids, 20, 256), expected);
}

// The host's switch and the plug-in's own bypass parameter, with the effect at full amount and no latency, so
// that a bypassed output is the input itself.
class Lv2Bypass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (world().plugin, nullptr);
        ASSERT_TRUE (plugin.isValid());
        plugin.set (urids, "Oversampling", 0.0f);
        plugin.set (urids, "tavrinel", 100.0f);
        ASSERT_EQ (plugin.latencyOnceSettledAt (0.0f), 0.0f);
        ASSERT_GT (play (plugin, urids, 20, block, &sine).largestDifference, 0.01f); // the effect is heard
        plugin.allocations = 0;
    }

    void TearDown() override { EXPECT_EQ (plugin.allocations, 0u); }

    // Plays through the 20 ms crossfade, then the given blocks; returns what both wrote, and how far the
    // given blocks' output is from the input.
    Played playPastCrossfade (int blocks)
    {
        auto played = play (plugin, urids, 16, block, &sine);
        const auto after = play (plugin, urids, blocks, block, &sine);
        played.largestDifference = after.largestDifference;
        played.messages += after.messages;
        for (const auto& [id, values] : after.reported)
            played.reported[id].insert (played.reported[id].end(), values.begin(), values.end());
        return played;
    }

    static constexpr int block = 1024;
    UridMap urids;
    Instance plugin { urids, block };
    Sine sine;
};

// A bypass set through the control input (as the editor's button reaches the plug-in in a host) holds while the
// host's switch stays on, and the host is never told it fell back.
TEST_F (Lv2Bypass, ABypassThroughTheInputHoldsWhileTheSwitchStaysOn)
{
    plugin.set (urids, "Bypass", 1.0f);
    const auto bypassed = playPastCrossfade (100);
    EXPECT_LT (bypassed.largestDifference, 1.0e-5f);
    expectReportedOnce (bypassed, { { "Bypass", 1.0f } });
}

TEST_F (Lv2Bypass, TheHostSwitchBypassesAndResumesWhenItMoves)
{
    plugin.setEnabled (false);
    const auto off = playPastCrossfade (10);
    EXPECT_LT (off.largestDifference, 1.0e-5f);
    expectReportedOnce (off, { { "Bypass", 1.0f } });

    plugin.setEnabled (true);
    const auto on = playPastCrossfade (10);
    EXPECT_GT (on.largestDifference, 0.01f);
    expectReportedOnce (on, { { "Bypass", 0.0f } });
}

// Hosts deactivate and free the plug-in on their own thread while its message thread may still be
// re-preparing the engine for the oversampling the last block asked for.
TEST (Lv2Host, UnloadingRightAfterAnOversamplingChangeIsSafe)
{
    ASSERT_NE (world().plugin, nullptr);
    std::mt19937 random (13);
    UridMap urids;
    Instance keeper (urids, 1024); // keeps the plug-in's message thread running from round to round, as another instance in the session would
    ASSERT_TRUE (keeper.isValid());
    for (int round = 0; round < 150; ++round)
    {
        Instance plugin (urids, 1024);
        ASSERT_TRUE (plugin.isValid());
        plugin.set (urids, "Oversampling", round % 3 == 0 ? 1.0f : 4.0f);
        plugin.run();
        std::this_thread::sleep_for (std::chrono::microseconds (random() % 8000));
    }
}

// ---------------------------------------------------------------------------------------------------
// The plug-in's state as lilv saves it (its properties only: the control ports are the host's).
using StatePtr = std::unique_ptr<LilvState, decltype (&lilv_state_free)>;

StatePtr savedState (UridMap& urids, const Instance& plugin)
{
    return { lilv_state_new_from_instance (world().plugin, plugin.lilvInstance(), &urids.feature, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr),
             &lilv_state_free };
}

// A preset, as a session or preset file holds one, whose state string is the given text.
StatePtr stateWithString (UridMap& urids, const std::string& text)
{
    const std::string turtle = "@prefix lv2: <" LV2_CORE_PREFIX "> .\n"
                               "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                               "<urn:test:preset> a pset:Preset ;\n"
                               "  lv2:appliesTo <" + pluginUri + "> ;\n"
                               "  state:state [ <" + pluginUri + ":StateString> \"" + text + "\" ] .\n";
    return { lilv_state_new_from_string (world().world, &urids.feature, turtle.c_str()), &lilv_state_free };
}

bool isAudible (const std::vector<float>& output)
{
    return std::all_of (output.begin(), output.end(), [] (float x) { return std::isfinite (x); })
           && std::any_of (output.begin(), output.end(), [] (float x) { return std::abs (x) > 1.0e-3f; });
}

// A damaged or crafted session or preset must not take the host down: a state string whose size is not a
// number up to the plug-in's cap, or whose characters are too few for it, restores nothing.
TEST (Lv2Host, AStateStringThatIsNotOursRestoresNothingAndThePluginRunsOn)
{
    ASSERT_NE (world().plugin, nullptr);
    const int block = 512;
    std::vector<float> tone ((size_t) block);
    for (int i = 0; i < block; ++i)
        tone[(size_t) i] = 0.5f * (float) std::sin (2.0 * pi * 440.0 * i / rate);

    UridMap urids;
    Instance plugin (urids, block);
    ASSERT_TRUE (plugin.isValid());
    plugin.set (urids, "InputGain", 6.0f);
    plugin.run (tone);
    const auto before = savedState (urids, plugin);
    ASSERT_NE (before, nullptr);

    const char* const damaged[] = {
        "-1.ABCDEFGH",               // asked JUCE's decoder for 2^64 - 1 bytes
        "2000000000.",               // far above the cap
        "1048577.ABCD",              // one byte above it
        "18446744073709551617.AB",   // wraps a 64-bit size
        "1048576.ABCD",              // at the cap, with too few characters
        "8.ABCDEFGHIJ",              // 8 bytes need 11 characters
        "+8.ABCDEFGHIJKL",
        " 8.ABCDEFGHIJKL",
        "0x8.ABCDEFGHIJKL",
        "eight.ABCDEFGHIJKL",
        ".ABCDEFGH",
        "ABCDEFGH",
        "",
    };
    for (const char* text : damaged)
    {
        SCOPED_TRACE (text);
        const auto state = stateWithString (urids, text);
        ASSERT_NE (state, nullptr);
        lilv_state_restore (state.get(), plugin.lilvInstance(), nullptr, nullptr, 0, nullptr);
        const auto after = savedState (urids, plugin);
        EXPECT_TRUE (lilv_state_equals (before.get(), after.get()));
        EXPECT_TRUE (isAudible (plugin.run (tone)));
    }

    // The same path restores a state of ours.
    Instance other (urids, block);
    ASSERT_TRUE (other.isValid());
    lilv_state_restore (before.get(), other.lilvInstance(), nullptr, nullptr, 0, nullptr);
    EXPECT_TRUE (lilv_state_equals (before.get(), savedState (urids, other).get()));
}

// Sessions open and close plug-ins while others play: instances on three threads are created, given an
// oversampling change and freed after 2 to 20 blocks, so the teardown meets the re-preparation the change
// starts on the plug-in's message thread. Under ThreadSanitizer this shows any teardown that doesn't wait
// for it. The host creates and frees one instance at a time (lilv's world and JUCE's start-up count are not
// shared-safe); running goes on on every thread meanwhile.
TEST (Lv2Churn, InstancesFreedDuringOversamplingChangesWhileOthersRun)
{
    ASSERT_NE (world().plugin, nullptr);
    UridMap urids;
    std::mutex lifecycle;
    std::atomic<int> failures { 0 };

    auto churn = [&] (unsigned seed)
    {
        std::mt19937 random (seed);

        for (int round = 0; round < 12; ++round)
        {
            std::unique_ptr<Instance> plugin;
            {
                const std::scoped_lock lock (lifecycle);
                plugin = std::make_unique<Instance> (urids, 256);
            }

            if (! plugin->isValid())
            {
                ++failures;
                return;
            }

            const float otherThanTheDefault[] = { 0.0f, 1.0f, 2.0f, 4.0f };
            plugin->set (urids, "Oversampling", otherThanTheDefault[random() % 4]);
            const int blocks = 2 + (int) (random() % 19);

            for (int b = 0; b < blocks; ++b)
                plugin->run();

            const std::scoped_lock lock (lifecycle);
            plugin.reset();
        }
    };

    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 3; ++t)
        threads.emplace_back (churn, 101 + t);
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures.load(), 0);
}
// ---------------------------------------------------------------------------------------------------
// The plug-in's own UI embedded as suil embeds it in a GTK host: the host gives the UI a parent window, its area,
// notes each size the UI asks for and places the UI window as suil does when it allocates (after each size asked
// for, and when the window's size changes): at least as large as the window's minimum size hint and the area,
// centred on the area. The area grows towards the size the toolkit asks for, up to the largest the host gives:
// with suil's GTK 2 wrapper (Ardour) the size asked for through ui:resize, with its GTK 3 wrapper (jalv.gtk3)
// the window's minimum size hint. For GTK 2, the host process has suil's GTK 2 wrapper loaded, as Ardour does.
// Settings > Size "+" at 100 % asks for 783 x 616.
class SuilStandIn
{
public:
    static constexpr int areaWidth = 712, areaHeight = 560;
    enum class Toolkit { gtk2, gtk3 };

    // grownUpTo: the largest area the host gives when asked for more (its own area: it keeps it).
    SuilStandIn (Display* d, Instance& plugin, UridMap& urids, std::pair<int, int> grownUpTo = { areaWidth, areaHeight },
                 Toolkit toolkitToBe = Toolkit::gtk2)
        : display (d), largestArea (grownUpTo), toolkit (toolkitToBe)
    {
        if (toolkit == Toolkit::gtk2 && ! loadSuilGtk2Wrapper())
            return;
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 100, 100, areaWidth, areaHeight, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        const std::string binary = std::string (TAVRINEL_LV2_DIR) + "/Tavrinel.lv2/libTavrinel.so";
        library = dlopen (binary.c_str(), RTLD_NOW);
        auto* descriptorFunction = library != nullptr ? (LV2UI_DescriptorFunction) dlsym (library, "lv2ui_descriptor") : nullptr;
        descriptor = descriptorFunction != nullptr ? descriptorFunction (0) : nullptr;
        if (descriptor == nullptr)
            return;

        resize = { this, [] (LV2UI_Feature_Handle h, int w, int height)
                   {
                       auto* self = static_cast<SuilStandIn*> (h);
                       self->asked.push_back ({ w, height });
                       self->allocationDue = true; // at the toolkit's next idle, as GTK allocates
                       return 0;
                   } };
        const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        const LV2_Feature parentFeature { LV2_UI__parent, (void*) parent };
        const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
        const LV2_Feature accessFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (plugin.lilvInstance()) };
        const LV2_Feature* features[] = { &mapFeature, &parentFeature, &resizeFeature, &accessFeature, nullptr };
        const std::string bundle = std::string (TAVRINEL_LV2_DIR) + "/Tavrinel.lv2/";
        ui = descriptor->instantiate (descriptor, pluginUri.c_str(), bundle.c_str(), [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                                      this, &widget, features);
        if (ui != nullptr)
            idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    }

    ~SuilStandIn()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);
        XDestroyWindow (display, parent);
        XSync (display, False);
        if (library != nullptr)
            dlclose (library);
    }

    bool isValid() const { return ui != nullptr && idle != nullptr; }

    static bool suilGtk2WrapperIsLoaded()
    {
        return dlopen (TAVRINEL_SUIL_MODULE_DIR "/libsuil_x11_in_gtk2.so", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
    }

    // Loaded once, never unloaded (GTK can't be); empty when the wrapper or GTK 2 is not installed.
    static bool loadSuilGtk2Wrapper()
    {
        static void* const wrapper = dlopen (TAVRINEL_SUIL_MODULE_DIR "/libsuil_x11_in_gtk2.so", RTLD_LAZY | RTLD_LOCAL);
        return wrapper != nullptr;
    }

    struct Geometry
    {
        int x, y, width, height;
    };

    Geometry uiGeometry() const
    {
        ::Window root;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry (display, (::Window) widget, &root, &x, &y, &w, &h, &border, &depth);
        return { x, y, (int) w, (int) h };
    }

    // Runs the UI's event loop, as a host's idle calls do, for a while, looking at its window every few ms and
    // placing it as suil's GTK 2 side does. With shown, the area as the screen shows it after each look, before
    // the UI's next idle call: what a window moved by the host shows until the UI paints again.
    std::vector<Geometry> run (int ms, std::vector<WindowPicture>* shown = nullptr)
    {
        std::vector<Geometry> seen;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
        while (std::chrono::steady_clock::now() < end)
        {
            idle->idle (ui);
            const auto g = uiGeometry();
            if (std::exchange (allocationDue, false) || g.width != allocated.width || g.height != allocated.height)
                allocate();
            seen.push_back (uiGeometry());
            if (shown != nullptr)
                shown->push_back (picture());
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return seen;
    }

    // The host's area grows towards the size last asked for, up to its largest; the UI's window becomes at least
    // as large as its minimum size hint, centred on the area, as suil places it. The area as the screen shows it
    // right after it grew, before the UI's next idle call, goes to grown.
    void allocate()
    {
        XSizeHints hints {};
        long supplied = 0;
        XGetWMNormalHints (display, (::Window) widget, &hints, &supplied);
        const bool hasMinimum = (hints.flags & PMinSize) != 0;
        auto wanted = asked.empty() ? area : asked.back();
        if (toolkit == Toolkit::gtk3)
            wanted = hasMinimum ? std::make_pair (hints.min_width, hints.min_height) : area;
        const int w = std::max (area.first, std::min (wanted.first, largestArea.first));
        const int h = std::max (area.second, std::min (wanted.second, largestArea.second));
        const bool grows = std::make_pair (w, h) != area;
        if (grows)
        {
            area = { w, h };
            XResizeWindow (display, parent, (unsigned) w, (unsigned) h);
        }
        const int uiWidth = hasMinimum ? std::max (area.first, hints.min_width) : area.first;
        const int uiHeight = hasMinimum ? std::max (area.second, hints.min_height) : area.second;
        const int x = (area.first - uiWidth) / 2, y = (area.second - uiHeight) / 2;
        const auto g = uiGeometry();
        if (g.width != uiWidth || g.height != uiHeight || g.x != x || g.y != y)
            XMoveResizeWindow (display, (::Window) widget, x, y, (unsigned) uiWidth, (unsigned) uiHeight);
        XSync (display, False);
        allocated = uiGeometry();
        if (grows)
            grown.push_back (picture());
    }

    // The host's area as the screen shows it, the UI's window in it.
    WindowPicture picture() const { return WindowPicture::capture (display, parent); }

    // Opens the editor's settings (its Size stepper) with a real click, and lets it show.
    void openSettings()
    {
        click (61, 23);
        run (300);
    }

    // A real click at a point of the parent window.
    void click (int x, int y)
    {
        int sx = 0, sy = 0;
        ::Window child;
        XTranslateCoordinates (display, parent, DefaultRootWindow (display), x, y, &sx, &sy, &child);
        XTestFakeMotionEvent (display, -1, sx, sy, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    std::vector<std::pair<int, int>> asked;
    std::pair<int, int> area { areaWidth, areaHeight };
    std::vector<WindowPicture> grown;

private:
    Display* display;
    std::pair<int, int> largestArea;
    Toolkit toolkit;
    bool allocationDue = false;
    Geometry allocated {};
    ::Window parent = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Resize resize {};
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
};

// Pixels of the top-left part of a picture the size of expected that differ from it (by more than a trace in a
// colour).
long pixelsDiffering (const WindowPicture& expected, const WindowPicture& p)
{
    long count = 0;
    for (int y = 0; y < std::min (expected.height, p.height); ++y)
        for (int x = 0; x < std::min (expected.width, p.width); ++x)
        {
            const auto* e = &expected.rgb[3 * (size_t) (y * expected.width + x)];
            const auto* q = &p.rgb[3 * (size_t) (y * p.width + x)];
            if (std::abs (e[0] - q[0]) > 24 || std::abs (e[1] - q[1]) > 24 || std::abs (e[2] - q[2]) > 24)
                ++count;
        }
    return count;
}

// A display with XTest for real clicks, the atoms a window manager brings (before the UI's toolkit reads them;
// its X errors recorded, not fatal) and the UI's settings (its saved size) in a home of the test's own, at the
// default size.
class Lv2Ui : public testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "no X display to show the UI on";
        int event = 0, error = 0, major = 0, minor = 0;
        if (! XTestQueryExtension (display, &event, &error, &major, &minor))
            GTEST_SKIP() << "the X display has no XTest extension for real clicks";
        session.internWindowManagerAtoms();
        XDisplayProbe::recordErrors();
        setenv ("HOME", home.c_str(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    void TearDown() override
    {
        if (display == nullptr)
            return;
        XCloseDisplay (display);
        std::filesystem::remove_all (home);
        EXPECT_TRUE (XDisplayProbe::recordedErrors().empty()) << XDisplayProbe::recordedErrors().front();
    }

    // Ardour's embedding needs it loaded; the tests that stand in for it skip where it can't be.
    static constexpr const char* noSuilGtk2 = "suil's GTK 2 wrapper can't be loaded (libsuil-0-0 and GTK 2 are needed)";

    Display* display = nullptr;
    XDisplayProbe session;
    const std::string home = testing::TempDir() + "lv2-ui-home-" + std::to_string (getpid());
};

// A host that keeps its area, as Ardour's plug-in window does at times. The first time, the UI finds out that the
// host keeps its area; from then on, while the UI waits to learn whether the host takes a larger size, its window
// must stay within the host's area (a larger one is cut off at the area's edges). Each time the editor must be
// drawn whole meanwhile.
TEST_F (Lv2Ui, ALargerSizeStaysWithinAnAreaTheHostKeptWhileTheHostAnswers)
{
    if (! SuilStandIn::loadSuilGtk2Wrapper())
        GTEST_SKIP() << noSuilGtk2;
    UridMap urids;
    Instance plugin (urids, 256);
    ASSERT_TRUE (plugin.isValid());
    {
        SuilStandIn host (display, plugin, urids);
        ASSERT_TRUE (host.isValid());
        host.run (800);
        const auto opened = host.uiGeometry();
        ASSERT_EQ (opened.width, SuilStandIn::areaWidth);
        ASSERT_EQ (opened.height, SuilStandIn::areaHeight);

        host.openSettings();
        // Size "+" twice: first while the host is not yet known to keep its area (the window grows first), then
        // once it is (the window stays over the area). Each time the editor stays whole while the host answers.
        for (const bool hostKnownToKeepItsArea : { false, true })
        {
            SCOPED_TRACE (hostKnownToKeepItsArea ? "the second Size +" : "the first Size +");
            const auto atFullSize = host.picture();
            host.asked.clear();
            host.click (580, 205); // Size "+"
            std::vector<WindowPicture> shown;
            auto seen = host.run (150, &shown);
            const auto waiting = host.picture();
            const auto later = host.run (750);
            seen.insert (seen.end(), later.begin(), later.end());
            if (const char* folder = std::getenv ("TAVRINEL_PICTURES"))
            {
                const std::string press = hostKnownToKeepItsArea ? "second" : "first";
                atFullSize.writePng ((std::string (folder) + "/size-plus-" + press + "-before.png").c_str());
                waiting.writePng ((std::string (folder) + "/size-plus-" + press + "-waiting.png").c_str());
            }

            ASSERT_FALSE (host.asked.empty()) << "Size + asked the host for nothing";
            EXPECT_EQ (host.asked.front(), std::make_pair (783, 616));
            int cutOff = 0;
            SuilStandIn::Geometry largest {};
            for (auto& g : seen)
                if (g.x < 0 || g.y < 0 || g.x + g.width > SuilStandIn::areaWidth || g.y + g.height > SuilStandIn::areaHeight)
                {
                    ++cutOff;
                    largest = g;
                }
            if (hostKnownToKeepItsArea)
            {
                EXPECT_EQ (cutOff, 0) << "the UI's window lay beyond the host's area in " << cutOff << " of " << seen.size()
                                      << " looks over 900 ms (" << largest.width << " x " << largest.height << " at "
                                      << largest.x << ", " << largest.y << ")";
            }
            // Meanwhile the editor is drawn whole at the size it had: the panel letterboxed into the area at 100 %.
            ASSERT_EQ (waiting.width, atFullSize.width);
            ASSERT_EQ (waiting.height, atFullSize.height);
            const auto differing = [&atFullSize] (const WindowPicture& p) { return pixelsDiffering (atFullSize, p); };
            const long tolerated = (long) atFullSize.rgb.size() / 3 / 100;
            EXPECT_LT (differing (waiting), tolerated) << "pixels differing from the editor at 100 %";
            // Nor is it cut off for a moment: not when the host places the larger window, before the UI paints.
            int notWhole = 0;
            long worst = 0;
            for (auto& p : shown)
                if (const auto d = differing (p); d >= tolerated)
                {
                    ++notWhole;
                    worst = std::max (worst, d);
                }
            EXPECT_EQ (notWhole, 0) << "the area showed the editor other than whole in " << notWhole << " of " << shown.size()
                                    << " looks over 150 ms (up to " << worst << " pixels differing)";
            const auto settled = host.uiGeometry();
            EXPECT_EQ (settled.width, SuilStandIn::areaWidth);
            EXPECT_EQ (settled.height, SuilStandIn::areaHeight);
        }
    }
}

// A host that grows its area less than asked (its window manager keeps the window on a small screen): once the
// host has answered, the UI's window lies over the area it got, not beyond it, so the editor is whole.
TEST_F (Lv2Ui, AHostThatGrowsItsAreaLessThanAskedShowsTheWindowWithinIt)
{
    if (! SuilStandIn::loadSuilGtk2Wrapper())
        GTEST_SKIP() << noSuilGtk2;
    UridMap urids;
    Instance plugin (urids, 256);
    ASSERT_TRUE (plugin.isValid());
    SuilStandIn host (display, plugin, urids, { 750, 590 });
    ASSERT_TRUE (host.isValid());
    host.run (800);
    host.openSettings();
    host.click (580, 205); // Size "+"
    const auto seen = host.run (900);

    ASSERT_EQ (host.area, std::make_pair (750, 590)) << "the host did not grow its area";
    ASSERT_FALSE (host.grown.empty());
    const auto settled = seen.back();
    EXPECT_EQ (settled.x, 0);
    EXPECT_EQ (settled.y, 0);
    EXPECT_EQ (settled.width, 750);
    EXPECT_EQ (settled.height, 590);
}

// A host that takes the larger size, through either of suil's wrappers (Ardour at times, jalv.gtk3): as the area
// grows the host leaves the UI's window where it is, so the editor is whole in it until the UI fills it, not moved
// off the area's corner with what it drew there. GTK 3 first: once suil's GTK 2 wrapper is loaded in a process it
// stays (ctest runs each test on its own).
TEST_F (Lv2Ui, AHostThatTakesALargerSizeShowsTheEditorWholeAsItsAreaGrows)
{
    for (const auto toolkit : { SuilStandIn::Toolkit::gtk3, SuilStandIn::Toolkit::gtk2 })
    {
        const bool gtk2 = toolkit == SuilStandIn::Toolkit::gtk2;
        SCOPED_TRACE (gtk2 ? "suil's GTK 2 wrapper" : "suil's GTK 3 wrapper");
        if (gtk2 && ! SuilStandIn::loadSuilGtk2Wrapper())
            GTEST_SKIP() << noSuilGtk2;
        if (! gtk2 && SuilStandIn::suilGtk2WrapperIsLoaded())
            continue; // a run of the whole binary: another test loaded it

        std::filesystem::remove_all (home); // each at the default size
        UridMap urids;
        Instance plugin (urids, 256);
        ASSERT_TRUE (plugin.isValid());
        SuilStandIn host (display, plugin, urids, { 1000, 800 }, toolkit);
        ASSERT_TRUE (host.isValid());
        host.run (800);
        host.openSettings();
        const auto atFullSize = host.picture();
        host.click (580, 205); // Size "+"
        host.run (900);

        ASSERT_EQ (host.area, std::make_pair (783, 616)) << "the host did not grow its area";
        ASSERT_EQ (host.grown.size(), 1u);
        if (const char* folder = std::getenv ("TAVRINEL_PICTURES"))
            host.grown.front().writePng ((std::string (folder) + "/size-plus-grown-" + (gtk2 ? "gtk2" : "gtk3") + ".png").c_str());
        EXPECT_LT (pixelsDiffering (atFullSize, host.grown.front()), (long) atFullSize.rgb.size() / 3 / 100)
            << "pixels differing from the editor at 100 %, in the grown area's corner, right after it grew";
        const auto settled = host.uiGeometry();
        EXPECT_EQ (settled.x, 0);
        EXPECT_EQ (settled.y, 0);
        EXPECT_EQ (settled.width, 783);
        EXPECT_EQ (settled.height, 616);
    }
}
} // namespace
