/*
 * Looks up the placeholder's message in the pane's own string table at each call, so the class
 * keeps no text or other state itself.
 */
#include "Classes/FunctionPanes/Edit/EditSourceSheetPaneNoSourcePlaceholderView.h"

#include "Platform/Base/Localization.h"

EditSourceSheetPaneNoSourcePlaceholderView::~EditSourceSheetPaneNoSourcePlaceholderView() = default;

QString EditSourceSheetPaneNoSourcePlaceholderView::placeholderText() const
{
    return Platform::localizedString(QStringLiteral("_EditSourceSheet_NoSourcePresentMessage"), QStringLiteral("EditSourceSheetPane"));
}

#include "moc_EditSourceSheetPaneNoSourcePlaceholderView.cpp"
