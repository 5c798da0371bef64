#pragma once

#include "kesh/XmlText.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

// JUCE's Standalone application keeps a settings file of its own (its window, audio device and last state) and
// reads it whole with JUCE's XML parser, bounded neither in size nor in what the XML holds: a crowded or huge file
// would stall its start or run it out of memory. Before JUCE reads it, a file that is not one the application
// could have written is kept aside, as the settings store keeps a broken file, and the application starts with
// its defaults.
class StandaloneSettings
{
public:
    // Its last state takes at most StateText::maxBytes, a third more as text; the rest is a few short values.
    static constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

    // A root of VALUE (name, val) entries, one of them holding the audio device's setup: a few dozen names, a
    // handful of entries and short values; device names and paths outside ASCII are written as references. JUCE
    // sets each entry by searching all those read before it, so their number is bounded as well.
    static constexpr kesh::XmlBounds xmlBounds { .maxDepth = 8, .maxNames = 256, .maxElements = 1024, .maxAttributesPerElement = 64,
                                                 .maxReferencesPerValue = 4096, .maxBytesBeforeReferences = 1 << 24 };

    // A value holding XML (the audio setup: a few hundred bytes) is parsed again as the application starts, and
    // its channel masks are read in time growing with the square of their length. Such a value is held to
    // xmlBounds and to this size.
    static constexpr int maxXmlValueBytes = 32 * 1024;

    static constexpr int keptCopies = 5;

    // Whether JUCE may be left to read what is at the path: nothing, a file or folder we may not read (JUCE then
    // reads nothing either), or plain XML within the bounds above; not a FIFO or a device.
    static bool isSafeToRead (const juce::File& file);

    // Keeps the file aside when JUCE should not read it. True when what is at the path is safe to read afterwards.
    static bool keepAsideIfUnsafe (const juce::File& file);

    // The same, running beforeSettingAside between the check and the set-aside: tests stand in there for another
    // Standalone saving its file.
    static bool keepAsideIfUnsafe (const juce::File& file, const std::function<void()>& beforeSettingAside);

    // Settings that read and write no file, for the application to use in place of its own when that file is unsafe
    // to read and can't be kept aside: it starts with its defaults and leaves the file as it is.
    static std::unique_ptr<juce::PropertiesFile> sessionOnly (const juce::PropertiesFile::Options& options);
};
