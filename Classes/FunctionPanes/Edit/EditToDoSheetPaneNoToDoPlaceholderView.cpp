/*
 * Supplies the message for a to-do sheet with nothing to edit, looked up in the pane's strings
 * table whenever the text is asked for.
 */
#include "Classes/FunctionPanes/Edit/EditToDoSheetPaneNoToDoPlaceholderView.h"

#include "Platform/Base/Localization.h"

EditToDoSheetPaneNoToDoPlaceholderView::~EditToDoSheetPaneNoToDoPlaceholderView() = default;

QString EditToDoSheetPaneNoToDoPlaceholderView::placeholderText() const
{
    return Platform::localizedString(QStringLiteral("_EditToDoSheet_NoToDoPresentMessage"), QStringLiteral("EditToDoSheetPane"));
}

#include "moc_EditToDoSheetPaneNoToDoPlaceholderView.cpp"
