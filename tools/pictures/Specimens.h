#pragma once

#include "Gallery.h"

// Each widget family adds its specimens to the gallery.
void addThemeSpecimens (Gallery& gallery, juce::LookAndFeel& lookAndFeel);
void addPresetBrowserSpecimens (Gallery& gallery);
void addMeterSpecimens (Gallery& gallery);
