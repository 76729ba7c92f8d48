#pragma once

#include <QString>

// The nibs of the date-formats, event-icons, history, default-values and
// FamilySearch preference panes: "PreferencePaneDateFormats.nib",
// "PreferencePaneEventIcons.nib", "PreferencePaneHistory.nib",
// "PreferencePaneDefaultValues.nib" and "PreferencePaneFamilySearch.nib".
// Each makes the pane's content view (outlet "contentView" of the owner) and
// connects the pane's outlets and actions.
void registerPreferencePaneNibs2();

// Registers the five pane classes by name (superclass "VLPreferencePane").
void registerPreferencePane2Classes();

namespace PreferencePaneNibs2 {

// The text of key (main bundle's table "Localizable" unless named), or the
// English text when the table has none.
QString text(const char* key, const char* english, const QString& table = QString(), const QString& bundle = QString());

// The panes' width in points; each nib's height is its own.
constexpr int PaneWidth = 560;

} // namespace PreferencePaneNibs2
