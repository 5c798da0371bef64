#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>
#include <stdlib.h>
#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it; tests never touch
// the user's own folders.
class ScratchFolder
{
public:
    ScratchFolder() : folder (makeUnique()) {}

    ~ScratchFolder() { folder.deleteRecursively(); }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Every file name in the folder, so a test can spot stray temporary files.
    juce::StringArray names() const
    {
        juce::StringArray result;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            result.add (entry.getFile().getFileName());

        result.sort (false);
        return result;
    }

    const juce::File folder;

private:
    // mkdtemp creates the folder under a fresh name in one step, so test processes running side by side never share one.
    static juce::File makeUnique()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kesh-test-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a scratch folder");

        return juce::File (juce::String (pattern));
    }
};
