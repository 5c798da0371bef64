#pragma once

// Ways to damage a saved state, shared by the processor's own fuzz test and the one that goes through the
// built VST3 bundle. Header-only on JUCE's core and data structures, so both test binaries can use it.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <limits>
#include <string>

namespace stateMutations
{
using Bytes = std::string;

inline const char* const magic = "TAV2";

inline const char* const parameterIds[] = { "AutoGainComp", "Link", "Bypass", "InputGain", "OutputGain",
                                            "tavrinel", "Oversampling", "Clip", "ClipMode", "ClipKnee" };

inline Bytes randomBytes (juce::Random& random, int maxLength)
{
    Bytes out ((size_t) random.nextInt (maxLength) + 1, '\0');
    for (auto& c : out)
        c = (char) random.nextInt (256);
    return out;
}

inline Bytes truncated (juce::Random& random, const Bytes& seed)
{
    return seed.substr (0, (size_t) random.nextInt ((int) seed.size() - 1) + 1);
}

inline Bytes flipped (juce::Random& random, Bytes seed)
{
    for (int n = random.nextInt (4) + 1; --n >= 0;)
        seed[(size_t) random.nextInt ((int) seed.size())] ^= (char) (1 << random.nextInt (8));
    return seed;
}

inline Bytes overwritten (juce::Random& random, Bytes seed)
{
    const auto at = (size_t) random.nextInt ((int) seed.size());
    const auto piece = randomBytes (random, 8);
    return seed.replace (at, std::min (piece.size(), seed.size() - at), piece);
}

// A value no parameter can take as it stands: non-finite, far outside every range, text, or a kind
// without a number. Void means "no value at all".
inline juce::var hostileValue (juce::Random& random)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();

    switch (random.nextInt (14))
    {
        case 0:  return std::numeric_limits<double>::quiet_NaN();
        case 1:  return inf;
        case 2:  return -inf;
        case 3:  return 1.0e300;
        case 4:  return -1.0e300;
        case 5:  return 50.0;
        case 6:  return -50;
        case 7:  return "nan";
        case 8:  return "-inf";
        case 9:  return "1e999";
        case 10: return "abc";
        case 11: return juce::Array<juce::var> { 1, 2 };
        case 12: return std::numeric_limits<juce::int64>::max();
        default: return {};
    }
}

// A current-form blob whose store child gains children the store reads though they are not its own:
// other types (and its own type in other cases) naming real parameters, with hostile values or none.
inline Bytes withForeignStoreChildren (juce::Random& random, const Bytes& blob)
{
    if (blob.size() < 4 || blob.compare (0, 4, magic) != 0)
        return blob;

    auto tree = juce::ValueTree::readFromData (blob.data() + 4, blob.size() - 4);
    auto store = tree.getChildWithName ("TavrinelV2");

    if (! store.isValid())
        return blob;

    const char* const types[] = { "X", "param", "Values", "PARAM" };

    for (int n = random.nextInt (3) + 1; --n >= 0;)
    {
        juce::ValueTree child (types[random.nextInt (4)]);
        child.setProperty ("id", parameterIds[random.nextInt (10)], nullptr);

        if (const auto value = hostileValue (random); ! value.isVoid())
            child.setProperty ("value", value, nullptr);

        store.addChild (child, random.nextInt (store.getNumChildren() + 1), nullptr);
    }

    juce::MemoryOutputStream out;
    out.write (magic, 4);
    tree.writeToStream (out);
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}

// The older two-slot form with slot B current: the header (bypass byte, slot words 0 and 1), then its nine
// strings, of which the first two name the slots' presets and the fifth, eighth and ninth hold XML.
inline Bytes olderForm (bool bypass, const Bytes& menu, const Bytes& slotA, const Bytes& slotB)
{
    Bytes out ("OLD!", 4);
    out += bypass ? '\1' : '\0';
    out += Bytes (8, '\0') + Bytes ("\1\0\0\0", 4);

    for (const auto& s : { Bytes ("A"), Bytes ("B"), Bytes(), Bytes(), menu, Bytes(), Bytes(), slotA, slotB })
        out += s + '\0';

    return out;
}

// True when every value in the store child of a current-form blob is finite as a number.
inline bool storedValuesFinite (const Bytes& blob)
{
    if (blob.size() < 4 || blob.compare (0, 4, magic) != 0)
        return false;

    const auto tree = juce::ValueTree::readFromData (blob.data() + 4, blob.size() - 4);

    for (const auto& child : tree.getChildWithName ("TavrinelV2"))
        if (! std::isfinite (static_cast<double> (child["value"])))
            return false;

    return true;
}
} // namespace stateMutations
