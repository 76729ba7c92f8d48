/*
 * Looks up the message for a tree without persons in the edit pane's own string table on every
 * call, and leaves the rest of the placeholder to the base class.
 */
#include "Classes/FunctionPanes/Edit/EditPersonSheetPaneNoPersonsPlaceholderView.h"

#include "Platform/Base/Localization.h"

EditPersonSheetPaneNoPersonsPlaceholderView::~EditPersonSheetPaneNoPersonsPlaceholderView() = default;

QString EditPersonSheetPaneNoPersonsPlaceholderView::placeholderText() const
{
    return Platform::localizedString(QStringLiteral("_EditPersonSheet_NoPersonsPresentMessage"),
                                     QStringLiteral("EditPersonSheetPane"));
}

#include "moc_EditPersonSheetPaneNoPersonsPlaceholderView.cpp"
