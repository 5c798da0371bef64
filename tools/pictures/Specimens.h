#pragma once

#include "Gallery.h"

// Each widget family adds its specimens to the gallery.
void addThemeSpecimens (Gallery& gallery, juce::LookAndFeel& lookAndFeel);
void addKnobSpecimens (Gallery& gallery);
void addButtonSpecimens (Gallery& gallery);
void addSelectorSpecimens (Gallery& gallery);
void addSheetSpecimens (Gallery& gallery);
void addPresetBrowserSpecimens (Gallery& gallery);
void addMeterSpecimens (Gallery& gallery);
