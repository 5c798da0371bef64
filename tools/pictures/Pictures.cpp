// Writes pictures of the widgets and of the editor as PNG files, without a display.
//   tavrinel_pictures [--out <folder>] [--audio <file>] [--widgets | --editor]
#include "EditorPictures.h"
#include "Gallery.h"
#include "GalleryPages.h"

#include "kesh/ui/LookAndFeel.h"

#include <iostream>

int main (int argc, char** argv)
{
    // Sets up JUCE's GUI and message manager, which components, snapshots and the editor need even
    // though no window is shown.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile ("pictures");
    juce::File audio;
    bool widgets = true, editor = true;
    // Paths are taken relative to the working directory. A flag missing its value, or any unknown
    // argument, prints the usage and exits with 2. --widgets clears editor and --editor clears
    // widgets, so giving both writes nothing.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--out" && i + 1 < argc)
            out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--audio" && i + 1 < argc)
            audio = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--widgets")
            editor = false;
        else if (arg == "--editor")
            widgets = false;
        else
        {
            std::cerr << "usage: tavrinel_pictures [--out <folder>] [--audio <file>] [--widgets | --editor]\n";
            return 2;
        }
    }
    // Only a given audio file is checked; with none, the editor pictures use the built-in test
    // sound.
    if (audio != juce::File() && ! audio.existsAsFile())
    {
        std::cerr << "cannot read " << audio.getFullPathName() << "\n";
        return 1;
    }
    // createDirectory also succeeds when the folder already exists.
    if (! out.createDirectory())
    {
        std::cerr << "cannot create " << out.getFullPathName() << "\n";
        return 1;
    }

    kesh::ui::LookAndFeel lookAndFeel;
    int written = 0;
    if (widgets)
    {
        Gallery gallery;
        addThemePage (gallery, lookAndFeel);
        addKnobPage (gallery);
        addButtonPage (gallery);
        addSelectorPage (gallery);
        addSheetPage (gallery);
        addPresetBrowserPage (gallery);
        addMeterPage (gallery);
        for (auto& file : gallery.write (out, "widget-", lookAndFeel, { 1.0f, 1.25f, 2.0f }))
        {
            std::cout << file.getFullPathName() << "\n";
            ++written;
        }
    }
    if (editor)
    {
        for (auto& file : writeEditorPictures (out, audio))
        {
            std::cout << file.getFullPathName() << "\n";
            ++written;
        }
    }
    // Exits with 1 when no picture was written.
    return written > 0 ? 0 : 1;
}
