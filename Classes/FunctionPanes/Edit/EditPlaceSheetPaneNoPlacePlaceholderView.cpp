/*
 * Looks up the localized message shown in place of the sheet's sections when there is no place;
 * the string is fetched anew on each call.
 */
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPaneNoPlacePlaceholderView.h"

#include "Platform/Base/Localization.h"

EditPlaceSheetPaneNoPlacePlaceholderView::~EditPlaceSheetPaneNoPlacePlaceholderView() = default;

QString EditPlaceSheetPaneNoPlacePlaceholderView::placeholderText() const
{
    return Platform::localizedString(QStringLiteral("_EditPlaceSheet_NoPlacePresentMessage"), QStringLiteral("EditPlaceSheetPane"));
}

#include "moc_EditPlaceSheetPaneNoPlacePlaceholderView.cpp"
