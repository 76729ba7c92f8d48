/*
 * Gives the maps pane its constructor and no further behaviour.
 */
#include "Classes/Application/PreferencePaneMaps.h"

PreferencePaneMaps::PreferencePaneMaps(QObject* parent)
    : VLPreferencePane(parent)
{
}

#include "moc_PreferencePaneMaps.cpp"
