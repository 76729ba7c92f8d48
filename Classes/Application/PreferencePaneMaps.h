#pragma once

#include "Classes/Application/VLPreferencePane.h"

// The maps preferences: its nib's controls are bound to the user defaults
// (the map types of the place editor and the map widget, the place names).
class PreferencePaneMaps : public VLPreferencePane {
    Q_OBJECT
public:
    Q_INVOKABLE explicit PreferencePaneMaps(QObject* parent = nullptr);
};
