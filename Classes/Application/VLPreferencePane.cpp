/*
 * Loads a pane's views from its nib, with the pane as owner, and keeps the nib's top-level objects
 * once that has succeeded.
 */
#include "Classes/Application/VLPreferencePane.h"

#include "Platform/Base/Log.h"

VLPreferencePane::VLPreferencePane(QObject* parent)
    : QObject(parent)
{
}

VLPreferencePane::~VLPreferencePane() = default;

void VLPreferencePane::loadNib()
{
    if (nibName_.isEmpty() || nibLoaded_) return;
    // Set before the attempt, so a nib that fails to load is not tried again.
    nibLoaded_ = true;
    QList<Platform::QObjectPointer> topLevel;
    if (!Platform::Nib(nibName_).instantiateWithOwner(this, &topLevel)) {
        Platform::log(QStringLiteral("Preference pane nib \"%1\" could not be loaded").arg(nibName_));
        return;
    }
    topLevelObjects_ = topLevel;
}

#include "moc_VLPreferencePane.cpp"
