/*
 * Looks up the family sheet's empty-state message afresh on each placeholderText() call, leaving
 * the picture and the optional button to the base class.
 */
#include "Classes/FunctionPanes/Edit/EditFamilySheetPaneNoFamilyPlaceholderView.h"

#include "Platform/Base/Localization.h"

EditFamilySheetPaneNoFamilyPlaceholderView::~EditFamilySheetPaneNoFamilyPlaceholderView() = default;

QString EditFamilySheetPaneNoFamilyPlaceholderView::placeholderText() const
{
    return Platform::localizedString(QStringLiteral("_EditFamilySheet_NoFamilyPresentMessage"),
                                     QStringLiteral("EditFamilySheetPane"));
}

#include "moc_EditFamilySheetPaneNoFamilyPlaceholderView.cpp"
