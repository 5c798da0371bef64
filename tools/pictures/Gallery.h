#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A board of widget specimens, one row of states per widget, painted on the chassis and written as PNG files.
class Gallery
{
public:
    // A component that paints with a function: for look-and-feel parts and bare drawing helpers.
    class PaintBox : public juce::Component
    {
    public:
        explicit PaintBox (std::function<void (juce::Graphics&, juce::Component&)> painter);
        void paint (juce::Graphics& g) override;

    private:
        std::function<void (juce::Graphics&, juce::Component&)> paintFn;
    };

    // Adds a specimen to the row `widget`, captioned by its state; the gallery owns it.
    juce::Component& add (const juce::String& widget, const juce::String& state, std::unique_ptr<juce::Component> specimen,
                          int width, int height);

    // Keeps an object alive as long as the gallery (parameter stores, processors).
    template <typename T>
    T& keep (std::unique_ptr<T> object)
    {
        auto& ref = *object;
        owned.push_back (std::shared_ptr<void> (std::move (object)));
        return ref;
    }

    // Writes <prefix><widget>@<scale>x.png for every row and scale; returns the files written.
    juce::Array<juce::File> write (const juce::File& folder, const juce::String& prefix, juce::LookAndFeel& lookAndFeel,
                                   std::initializer_list<float> scales) const;

private:
    struct Entry
    {
        juce::String widget, state;
        std::unique_ptr<juce::Component> component;
        int width, height;
    };

    std::vector<Entry> entries;
    std::vector<std::shared_ptr<void>> owned;
};

// The file name's mark for a scale: "1x", "1.25x", "2x".
juce::String scaleMark (float scale);

// Writes an image as PNG; false when the file can't be written.
bool writePng (const juce::Image& image, const juce::File& file);
