#pragma once

#include "Classes/EditSheet/BaseEditSheetViewPlaceholderView.h"

// What the person sheet shows while the tree has no person: the text of
// "_EditPersonSheet_NoPersonsPresentMessage" (table "EditPersonSheetPane")
// above the base's picture and, when the pane gives one, its button (the
// pane's "create the first person"). Main thread only.
class EditPersonSheetPaneNoPersonsPlaceholderView : public BaseEditSheetViewPlaceholderView {
    Q_OBJECT
public:
    using BaseEditSheetViewPlaceholderView::BaseEditSheetViewPlaceholderView;
    ~EditPersonSheetPaneNoPersonsPlaceholderView() override;

    QString placeholderText() const override;
};
