#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// A window's repaints of one component, without a window: the component is made the top level and visible, every
// area it asks to repaint is collected, and paintDirty draws only those areas over an earlier picture, at device
// pixels, the way JUCE's Linux window repaints them. A partial repaint is right when its result equals a full picture.
class PartialRepaint
{
public:
    PartialRepaint (juce::Component& c, float deviceScale) : component (c), scale (deviceScale)
    {
        component.setVisible (true);
        component.setCachedComponentImage (recorder = new Recorder (component)); // the component owns it
    }

    // The whole component, painted as a window paints it when all of it is dirty.
    juce::Image picture() const
    {
        const auto area = (component.getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        paintDevice (image, juce::RectangleList<int> (area));
        return image;
    }

    // Forgets what was asked so far.
    void clear() { recorder->dirty.clear(); }
    const juce::RectangleList<int>& dirty() const { return recorder->dirty; }

    // Paints what was asked for over an earlier picture.
    void paintDirty (juce::Image& image) const
    {
        juce::RectangleList<int> device;
        for (const auto& r : recorder->dirty)
            device.add ((r.toFloat() * scale).getSmallestIntegerContainer());
        paintDevice (image, device);
    }

    // Pixels that differ by more than a trace. JUCE's renderer shades a shape's pixels along the edge of a
    // clip rectangle a step lighter (253 of 255), so a partial repaint may differ from a full one by that much.
    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        auto apart = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) > 3; };
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                count += apart (p.getAlpha(), q.getAlpha()) || apart (p.getRed(), q.getRed()) || apart (p.getGreen(), q.getGreen())
                                 || apart (p.getBlue(), q.getBlue())
                             ? 1 : 0;
            }
        return count;
    }

private:
    void paintDevice (juce::Image& image, const juce::RectangleList<int>& device) const
    {
        for (const auto& r : device)
            image.clear (r);
        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, device);
        context.addTransform (juce::AffineTransform::scale (scale));
        juce::Graphics g (context);
        component.paintEntireComponent (g, true);
    }

    struct Recorder : juce::CachedComponentImage
    {
        explicit Recorder (juce::Component& c) : owner (c) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { dirty.add (owner.getLocalBounds()); return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { dirty.add (area); return false; }
        void releaseResources() override {}
        juce::Component& owner;
        juce::RectangleList<int> dirty;
    };

    juce::Component& component;
    float scale;
    Recorder* recorder = nullptr;
};
