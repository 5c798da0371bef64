#pragma once

#include "Gallery.h"

// Each widget family adds its specimens to the gallery.
void addThemePage (Gallery& gallery, juce::LookAndFeel& lookAndFeel);
void addKnobPage (Gallery& gallery);
void addButtonPage (Gallery& gallery);
void addSelectorPage (Gallery& gallery);
void addSheetPage (Gallery& gallery);
void addPresetBrowserPage (Gallery& gallery);
void addMeterPage (Gallery& gallery);
