#pragma once

#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"
#include "OrvantaCore/Model/Source.h"

#include <QString>

class LightBorderedDateCheckTextField;
class LightBorderedPopUpButton;
class LightBorderedTextField;

// The information form of a to-do's sheet, three rows of five columns, bound
// straight to the to-do (the page's root object):
//   row 0: title (text field, "title")      | status pop-up ("status")
//   row 1: due date (date field, "dueDate", | priority pop-up ("priority")
//          written at every keystroke)      |
//   row 2: —                                | type pop-up ("type")
// Columns 0 and 3 hold the labels, 1 the fields, 4 the pop-ups (whose item
// tags are the stored numbers); column 2 is an empty gap.
//
// Column shares of the form's width W: the label columns are as wide as
// their widest label (÷ W), each field column takes 0.45 less its label
// column, the gap 0.10. Main thread only.
class EditToDoSheetPane_InformationContentView : public BaseEditSheetControlMatrixContentSubView {
    Q_OBJECT
public:
    EditToDoSheetPane_InformationContentView();
    ~EditToDoSheetPane_InformationContentView() override;

    // Keeps the page's root object as the to-do before the base builds the form.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    ToDo* toDo() const { return toDo_.get(); }
    // The to-do's key a control cell edits ("title", "dueDate", "status",
    // "priority", "type"); empty for labels and empty cells.
    static QString keyOfCell(qint64 row, qint64 column);

    QString title() const override;

    qint64 numberOfControlRows() const override { return 3; }
    qint64 numberOfControlColumns() const override { return 5; }
    QWidget* controlForRow(qint64 row, qint64 column) override;
    void bindControl(QWidget* control, qint64 row, qint64 column) override;
    void unbindControl(QWidget* control, qint64 row, qint64 column) override;
    QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column) override;
    float percentageWidthOfColumn(qint64 column, qint64 width) override;

    // The editors, for the pane and tests; null before the form is built.
    LightBorderedTextField* titleTextField() const;
    LightBorderedDateCheckTextField* dueDateField() const;
    LightBorderedPopUpButton* popUpButtonAtRow(qint64 row) const;

private:
    Platform::Ref<ToDo> toDo_;
};
