#pragma once

#include "Classes/EditSheet/BaseEditSheetViewPlaceholderView.h"

// What the to-do sheet shows while the tree has no to-do: the text of
// "_EditToDoSheet_NoToDoPresentMessage" (table "EditToDoSheetPane") above the
// base's picture and, when the pane gives one, its button (the pane's "add a
// to-do"). Main thread only.
class EditToDoSheetPaneNoToDoPlaceholderView : public BaseEditSheetViewPlaceholderView {
    Q_OBJECT
public:
    using BaseEditSheetViewPlaceholderView::BaseEditSheetViewPlaceholderView;
    ~EditToDoSheetPaneNoToDoPlaceholderView() override;

    QString placeholderText() const override;
};
