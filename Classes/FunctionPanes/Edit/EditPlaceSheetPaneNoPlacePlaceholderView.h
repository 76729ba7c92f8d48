#pragma once

#include "Classes/EditSheet/BaseEditSheetViewPlaceholderView.h"

// What the place sheet shows while the tree has no place at all: the text of
// "_EditPlaceSheet_NoPlacePresentMessage" (table "EditPlaceSheetPane") above
// the base's picture. The place pane gives it no button: places come from the
// events and imports that name them. Main thread only.
class EditPlaceSheetPaneNoPlacePlaceholderView : public BaseEditSheetViewPlaceholderView {
    Q_OBJECT
public:
    using BaseEditSheetViewPlaceholderView::BaseEditSheetViewPlaceholderView;
    ~EditPlaceSheetPaneNoPlacePlaceholderView() override;

    QString placeholderText() const override;
};
