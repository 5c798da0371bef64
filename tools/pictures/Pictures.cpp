// Writes pictures of the widgets (and, with a processor, of the editor) as PNG files, without a display.
//   tavrinel_pictures [--out <folder>]
#include "Gallery.h"
#include "Specimens.h"

#include "kesh/ui/LookAndFeel.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile ("pictures");
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--out" && i + 1 < argc)
            out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else
        {
            std::cerr << "usage: tavrinel_pictures [--out <folder>]\n";
            return 2;
        }
    }
    if (! out.createDirectory())
    {
        std::cerr << "cannot create " << out.getFullPathName() << "\n";
        return 1;
    }

    kesh::ui::LookAndFeel lookAndFeel;
    int written = 0;
    {
        Gallery gallery;
        addThemeSpecimens (gallery, lookAndFeel);
        addKnobSpecimens (gallery);
        addButtonSpecimens (gallery);
        addSelectorSpecimens (gallery);
        addSheetSpecimens (gallery);
        addPresetBrowserSpecimens (gallery);
        addMeterSpecimens (gallery);
        for (auto& file : gallery.write (out, "widget-", lookAndFeel, { 1, 2 }))
        {
            std::cout << file.getFullPathName() << "\n";
            ++written;
        }
    }
    return written > 0 ? 0 : 1;
}
