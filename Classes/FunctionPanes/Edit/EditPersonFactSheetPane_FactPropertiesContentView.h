#pragma once

#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"

#include <QString>

class LightBorderedPopUpButton;
class LightBorderedTextField;

// The form of a fact's sheet, 0.6 of the page beside the labels: two rows of
// a label and an editor, bound to the page's root object (the fact) and
// written at every change:
//   type:  pop-up of the fact types ("selectedTag" → "type")
//   value: text field ("value" → "value")
// Every fact type has the same two rows, so a change of type rebuilds
// nothing. The label column is as wide as its widest label; labels sit at the
// left of their cells, editors fill theirs. Main thread only.
class EditPersonFactSheetPane_FactPropertiesContentView : public BaseEditSheetControlMatrixContentSubView {
    Q_OBJECT
public:
    EditPersonFactSheetPane_FactPropertiesContentView();
    ~EditPersonFactSheetPane_FactPropertiesContentView() override;

    QString title() const override;
    float percentageOfContentViewWidth(qint64 contentWidth) const override;

    qint64 numberOfControlRows() const override { return 2; }
    qint64 numberOfControlColumns() const override { return 2; }
    QWidget* controlForRow(qint64 row, qint64 column) override;
    void bindControl(QWidget* control, qint64 row, qint64 column) override;
    void unbindControl(QWidget* control, qint64 row, qint64 column) override;
    QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column) override;
    float percentageWidthOfColumn(qint64 column, qint64 width) override;

    // The editors, for tests; null before the form is built.
    LightBorderedPopUpButton* typePopUpButton() const;
    LightBorderedTextField* valueTextField() const;
};
