#pragma once

#include "Classes/EditSheet/BaseEditSheetViewPlaceholderView.h"

// What the family sheet shows while the tree has no family: the text of
// "_EditFamilySheet_NoFamilyPresentMessage" (table "EditFamilySheetPane")
// above the base's picture and, when the pane gives one, its button (the
// pane's "create the first family"). Main thread only.
class EditFamilySheetPaneNoFamilyPlaceholderView : public BaseEditSheetViewPlaceholderView {
    Q_OBJECT
public:
    using BaseEditSheetViewPlaceholderView::BaseEditSheetViewPlaceholderView;
    ~EditFamilySheetPaneNoFamilyPlaceholderView() override;

    QString placeholderText() const override;
};
