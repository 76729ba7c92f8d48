/*
 * Builds the form of a to-do cell by cell from small row tables and ties its editors to attributes
 * of the to-do. Row and column decide which control is made, which key it edits and which kind of
 * binding it gets, so controlForRow(), bindControl() and unbindControl() have to agree on one
 * layout. keyOfCell() is the shared answer to whether a cell edits anything. The to-do is taken
 * from the page before the base class sets up, because binding depends on it.
 */
#include "Classes/FunctionPanes/Edit/EditToDoSheetPane_InformationContentView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/Foundation/LightBorderedDateCheckTextField.h"
#include "Classes/SharedSubViews/ToDoMenus.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Menu.h"

#include <algorithm>

namespace EditToDoSheetPane_InformationContentViewDetail {

const QString table = QStringLiteral("EditToDoSheetPane");

QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), table); }

// Label keys of the two label columns, by row (null: no label).
constexpr const char* fieldLabels[] = {"_ToDoTitle", "_ToDoDate", nullptr};
constexpr const char* popUpLabels[] = {"_ToDo_Status", "_ToDo_Priority", "_ToDo_Type"};
// Runs parallel to fieldLabels: the null in row 2 leaves that place in the field column without a
// label, a control or a key.
constexpr const char* fieldKeys[] = {"title", "dueDate", nullptr};
constexpr const char* popUpKeys[] = {"status", "priority", "type"};
// Has to equal numberOfControlRows() and the length of the four arrays above, which are indexed by
// row after a check against this count alone.
constexpr qint64 rowCount = 3;

constexpr qint64 fieldColumn = 1;
constexpr qint64 popUpColumn = 4;
constexpr qint64 dueDateRow = 1;

} // namespace EditToDoSheetPane_InformationContentViewDetail

EditToDoSheetPane_InformationContentView::EditToDoSheetPane_InformationContentView() = default;

// The bindings end with their controls, which the base deletes.
EditToDoSheetPane_InformationContentView::~EditToDoSheetPane_InformationContentView() = default;

void EditToDoSheetPane_InformationContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                     EditSheetViewContentView* contentView)
{
    if (contentView) toDo_ = Platform::Ref<ToDo>(Platform::objectFromVariant<ToDo>(contentView->rootObject()));
    BaseEditSheetControlMatrixContentSubView::initWithEditSheetView(editSheetView, contentView);
}

// An empty key tells bindControl() and unbindControl() to leave a cell alone. Row 1, column 1
// gives "dueDate"; row 2, column 1 meets the null entry and falls through to the empty string, as
// do the label columns and the gap.
QString EditToDoSheetPane_InformationContentView::keyOfCell(qint64 row, qint64 column)
{
    using namespace EditToDoSheetPane_InformationContentViewDetail;
    if (row < 0 || row >= rowCount) return QString();
    if (column == fieldColumn && fieldKeys[row]) return QString::fromLatin1(fieldKeys[row]);
    if (column == popUpColumn) return QString::fromLatin1(popUpKeys[row]);
    return QString();
}

QString EditToDoSheetPane_InformationContentView::title() const
{
    return EditToDoSheetPane_InformationContentViewDetail::text("_InformationContentViewTitle");
}

// Null leaves a cell empty. That is the answer for column 2, which has no case of its own, for
// columns 0 and 1 of row 2, and for rows outside the form.
QWidget* EditToDoSheetPane_InformationContentView::controlForRow(qint64 row, qint64 column)
{
    using namespace EditToDoSheetPane_InformationContentViewDetail;
    if (row < 0 || row >= rowCount) return nullptr;
    switch (column) {
    case 0: return fieldLabels[row] ? standardLabelTextFieldWithLabel(text(fieldLabels[row])) : nullptr;
    case fieldColumn:
        if (row == 0) return standardTextField();
        if (row == dueDateRow) return new LightBorderedDateCheckTextField(QRectF(0, 0, 200, 24));
        return nullptr;
    case 3: return standardLabelTextFieldWithLabel(text(popUpLabels[row]));
    case popUpColumn: {
        // The menus follow the row order of popUpKeys, since the chosen tag is written to the key
        // of the same row: row 1 offers priorities and edits "priority". Reordering one without
        // the other would store a tag under the wrong attribute.
        Platform::Menu* menu = row == 0   ? ToDoMenus::localizedStatusMenu()
                               : row == 1 ? ToDoMenus::localizedPriorityMenu()
                                          : ToDoMenus::localizedTypeMenu();
        return standardPopUpButtonWithMenu(menu);
    }
    default: return nullptr;
    }
}

void EditToDoSheetPane_InformationContentView::bindControl(QWidget* control, qint64 row, qint64 column)
{
    using namespace EditToDoSheetPane_InformationContentViewDetail;
    const QString key = keyOfCell(row, column);
    // Without a to-do the form still shows its controls, but they stay unbound.
    if (!control || key.isEmpty() || !toDo_) return;
    const QVariant toDo = Platform::toVariant(toDo_);
    if (column == popUpColumn) {
        // Binds the tag of the chosen item and not its title, so the stored value does not depend
        // on the language of the menu.
        Platform::bind(control, Platform::SelectedTagBinding, toDo, key);
    } else if (row == dueDateRow) {
        // The date control wraps a text field, and the binding belongs on that inner field.
        // unbindControl() has to address the same inner field, or the binding would stay in place.
        if (auto* date = qobject_cast<LightBorderedDateCheckTextField*>(control))
            Platform::bind(date->textFieldForBindings(), Platform::ValueBinding, toDo, key,
                           {{Platform::ContinuouslyUpdatesValueBindingOption, true}});
    } else {
        Platform::bind(control, Platform::ValueBinding, toDo, key);
    }
}

void EditToDoSheetPane_InformationContentView::unbindControl(QWidget* control, qint64 row, qint64 column)
{
    using namespace EditToDoSheetPane_InformationContentViewDetail;
    if (!control || keyOfCell(row, column).isEmpty()) return;
    if (column == popUpColumn) {
        Platform::unbind(control, Platform::SelectedTagBinding);
    } else if (row == dueDateRow) {
        if (auto* date = qobject_cast<LightBorderedDateCheckTextField*>(control))
            Platform::unbind(date->textFieldForBindings(), Platform::ValueBinding);
    } else {
        Platform::unbind(control, Platform::ValueBinding);
    }
}

QRectF EditToDoSheetPane_InformationContentView::controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row,
                                                                       qint64 column)
{
    if (column == 0 || column == 3) return sizeToFitStandardTextFieldLabel(control, bounds);
    return BaseEditSheetControlMatrixContentSubView::controlFrameOfControl(control, bounds, row, column);
}

// Each label and its field share 0.45 of the width, so two pairs and the gap add up to 1. With a
// width of 600 and a widest label of 90 in both label columns, the labels take 0.15 each, the
// fields 0.45 - 0.15 = 0.30 each and the gap 0.10.
float EditToDoSheetPane_InformationContentView::percentageWidthOfColumn(qint64 column, qint64 width)
{
    // Without a width (or a label) a label column gets nothing.
    const auto labelShare = [this, width](qint64 labelColumn) {
        // The width check prevents a division by zero, and a negative optimal width counts as 0,
        // which leaves the field column its full 0.45.
        return width > 0 ? float(std::max<qint64>(0, optimalWidthOfColumn(labelColumn))) / float(width) : 0.0f;
    };
    switch (column) {
    case 0:
    case 3: return labelShare(column);
    case 1:
    case 4: return 0.45f - labelShare(column - 1);
    case 2: return 0.10f;
    default: return BaseEditSheetControlMatrixContentSubView::percentageWidthOfColumn(column, width);
    }
}

LightBorderedTextField* EditToDoSheetPane_InformationContentView::titleTextField() const
{
    return hasControlMatrix() ? qobject_cast<LightBorderedTextField*>(getControlAtRow(0, 1)) : nullptr;
}

LightBorderedDateCheckTextField* EditToDoSheetPane_InformationContentView::dueDateField() const
{
    return hasControlMatrix() ? qobject_cast<LightBorderedDateCheckTextField*>(getControlAtRow(1, 1)) : nullptr;
}

LightBorderedPopUpButton* EditToDoSheetPane_InformationContentView::popUpButtonAtRow(qint64 row) const
{
    // Tests for the matrix first, as the cells can be asked for their controls only once it
    // exists; rows outside 0 to 2 give null.
    if (!hasControlMatrix() || row < 0 || row >= 3) return nullptr;
    return qobject_cast<LightBorderedPopUpButton*>(getControlAtRow(row, 4));
}

#include "moc_EditToDoSheetPane_InformationContentView.cpp"
