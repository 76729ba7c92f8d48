#pragma once

#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"

#include <QString>

class LightBorderedAutoCompletitionComboBox;
class LightBorderedPopUpButton;

// The name form of a person's sheet, half the page wide: six rows of a label
// and an editor, bound to the page's root object (a person) without options,
// so that every edit goes straight into the person and changes made
// elsewhere show at once:
//   first name, last name, middle name, prefix, suffix: combo boxes that
//     complete from the values of the same key among the tree's persons;
//   gender: a pop-up of male (tag 0) and female (tag 1) bound by
//     "selectedTag" to "isFemale", so the tag is the stored boolean.
// The label column is as wide as its widest label; labels sit at the left
// of their cells, editors fill theirs. Main thread only.
class EditPersonSheetPane_NameContentView : public BaseEditSheetControlMatrixContentSubView {
    Q_OBJECT
public:
    EditPersonSheetPane_NameContentView();
    ~EditPersonSheetPane_NameContentView() override;

    static constexpr qint64 genderRow = 5;
    // The person's key a row edits ("isFemale" for the gender row); empty
    // outside the six rows.
    static QString keyOfRow(qint64 row);

    QString title() const override;
    float percentageOfContentViewWidth(qint64 contentWidth) const override;

    qint64 numberOfControlRows() const override { return 6; }
    qint64 numberOfControlColumns() const override { return 2; }
    QWidget* controlForRow(qint64 row, qint64 column) override;
    void bindControl(QWidget* control, qint64 row, qint64 column) override;
    void unbindControl(QWidget* control, qint64 row, qint64 column) override;
    QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column) override;
    float percentageWidthOfColumn(qint64 column, qint64 width) override;
    // The name boxes are the form's text fields: the first name takes the
    // focus when the page is shown, the suffix is the last to take it (the
    // base looks for plain text fields only).
    QWidget* firstRespondsView() const override;
    QWidget* lastResponderView() const override;

    // The editors, for the pane and tests; null before the form is built.
    LightBorderedAutoCompletitionComboBox* comboBoxAtRow(qint64 row) const;
    LightBorderedPopUpButton* genderPopUpButton() const;
};
