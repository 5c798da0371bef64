/*
 * Reads the render tool's arguments into a RenderOptions in one pass, then checks that the chosen
 * mode has what it needs. Each option taking a value consumes the next argument whatever it looks
 * like, numbers are checked against their limits as they are read, and the first problem ends
 * parsing with a message for the user. An empty result means success; help then skips all the
 * checks for required options, and --list allows only --plugin besides.
 */
#include "RenderOptions.h"

namespace
{
// A whole decimal number within the limits, or nothing; "12abc", "" and "1e3" are not numbers here.
std::optional<int> wholeNumber (const juce::String& text, int lowest, int highest)
{
    // Nine digits keep getIntValue inside an int (999,999,999 is below its maximum), and signs are
    // refused, so "-1" and "+5" fail.
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return std::nullopt;
    const int value = text.getIntValue();
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}
} // namespace

juce::String RenderOptions::usage()
{
    return "usage: tavrinel_render --plugin <bundle.vst3> --in <input.wav> --out <output.wav>\n"
           "                       [--param \"<name or identifier>=<value>\"]... [--block <samples>] [--bits 16|24|32]\n"
           "       tavrinel_render --plugin <bundle.vst3> --list\n"
           "Renders an audio file (WAV or AIFF) through a VST3 plug-in and writes a WAV file aligned for the\n"
           "plug-in's latency. Parameters are named as the plug-in names them (in any case) or by its own\n"
           "identifiers, and their values given as it shows them (\"60%\", \"-6 dB\", \"On\", \"16x\"); --list shows\n"
           "them all. --block is the block size (512 by default); --bits the output's sample format: 32-bit\n"
           "floating point by default, which keeps levels above 0 dBFS, or 24- or 16-bit integer.\n";
}

juce::String RenderOptions::parse (const juce::StringArray& args, RenderOptions& options)
{
    juce::StringArray seen;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Help and list are flags and take no value.
        if (arg == "--help" || arg == "-h")
        {
            options.help = true;
            continue;
        }
        if (arg == "--list")
        {
            options.list = true;
            continue;
        }

        // Anything else, a bare path included, is refused as an unknown option.
        const bool takesValue = arg == "--plugin" || arg == "--in" || arg == "--out" || arg == "--param"
                                || arg == "--block" || arg == "--bits";
        if (! takesValue)
            return "unknown option " + arg.quoted();
        if (i + 1 >= args.size())
            return arg + " needs a value";
        // Only --param may repeat; each other option may appear once.
        if (arg != "--param" && seen.contains (arg))
            return arg + " is given twice";
        seen.add (arg);

        // The value is taken as given even when it looks like an option, so "--out --list" sets
        // the output to "--list".
        const auto value = args[++i];
        if (arg == "--plugin")
            options.plugin = value;
        else if (arg == "--in")
            options.input = value;
        else if (arg == "--out")
            options.output = value;
        else if (arg == "--param")
            options.params.add (value);
        else if (arg == "--block")
        {
            const auto size = wholeNumber (value, 1, maxBlockSize);
            if (! size)
                return "--block needs a whole number of samples from 1 to " + juce::String (maxBlockSize) + ", not " + value.quoted();
            options.blockSize = *size;
        }
        else if (arg == "--bits")
        {
            // The range check lets 16 to 32 through, and the set check then refuses anything in
            // between, such as 20.
            const auto bits = wholeNumber (value, 16, 32);
            if (! bits || (*bits != 16 && *bits != 24 && *bits != 32))
                return "--bits takes 16, 24 or 32, not " + value.quoted();
            options.bits = *bits;
        }
    }

    // With help set, missing options are not reported, so "--help" alone succeeds.
    if (options.help)
        return {};
    if (options.plugin.isEmpty())
        return "--plugin is missing";
    // Listing refuses --in, --out and --param but still accepts --block and --bits.
    if (options.list)
        return options.input.isEmpty() && options.output.isEmpty() && options.params.isEmpty()
                   ? juce::String()
                   : "--list takes only --plugin";
    if (options.input.isEmpty())
        return "--in is missing";
    if (options.output.isEmpty())
        return "--out is missing";
    return {};
}
