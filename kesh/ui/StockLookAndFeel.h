#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui
{
// JUCE's own look for the stock windows an editor opens (the file dialog, its questions), with one change: a
// character the face lacks (a preset or folder named in another script) is drawn from a system face that has it.
// While one exists it is the module's default look (not on macOS, whose dialogs are the system's), unless someone
// else set a default before. Hold it through a juce::SharedResourcePointer, so that every editor shares it and the
// last one to close restores JUCE's own.
class StockLookAndFeel : public juce::LookAndFeel_V4
{
public:
    StockLookAndFeel();
    ~StockLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

private:
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StockLookAndFeel)
};
} // namespace kesh::ui
