#pragma once

#include "Classes/EditSheet/BaseEditSheetViewPlaceholderView.h"

// What the source sheet shows while the tree has no source: the text of
// "_EditSourceSheet_NoSourcePresentMessage" (table "EditSourceSheetPane")
// above the base's picture and, when the pane gives one, its button (the
// pane's "add a source"). Main thread only.
class EditSourceSheetPaneNoSourcePlaceholderView : public BaseEditSheetViewPlaceholderView {
    Q_OBJECT
public:
    using BaseEditSheetViewPlaceholderView::BaseEditSheetViewPlaceholderView;
    ~EditSourceSheetPaneNoSourcePlaceholderView() override;

    QString placeholderText() const override;
};
