/*
 * Describes a fact's form to the control matrix of the base: which control stands in a cell, what
 * it is bound to and how wide its column is. Row 0 is the type and row 1 the value; column 0 holds
 * the labels and column 1 the editors. The bindings join the editors directly to the page's root
 * object, so the form keeps no value of its own.
 */
#include "Classes/FunctionPanes/Edit/EditPersonFactSheetPane_FactPropertiesContentView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/SharedSubViews/FactMenus.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Menu.h"

#include <algorithm>

namespace EditPersonFactSheetPane_FactPropertiesContentViewDetail {

const QString table = QStringLiteral("EditPersonFactSheetPane");

QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), table); }

constexpr qint64 typeRow = 0;
constexpr qint64 valueRow = 1;

// Any row but the type row counts as the value row, here and in keyOfRow(), so callers check the
// row first. Binding and unbinding both take the name from here and so cannot disagree.
QString bindingOfRow(qint64 row) { return row == typeRow ? Platform::SelectedTagBinding : Platform::ValueBinding; }

QString keyOfRow(qint64 row) { return row == typeRow ? QStringLiteral("type") : QStringLiteral("value"); }

} // namespace EditPersonFactSheetPane_FactPropertiesContentViewDetail

EditPersonFactSheetPane_FactPropertiesContentView::EditPersonFactSheetPane_FactPropertiesContentView() = default;

// The bindings end with their controls, which the base deletes.
EditPersonFactSheetPane_FactPropertiesContentView::~EditPersonFactSheetPane_FactPropertiesContentView() = default;

QString EditPersonFactSheetPane_FactPropertiesContentView::title() const
{
    return EditPersonFactSheetPane_FactPropertiesContentViewDetail::text("_EditPersonFactSheetPane_FactPropertiesContentView_Title");
}

float EditPersonFactSheetPane_FactPropertiesContentView::percentageOfContentViewWidth(qint64) const
{
    // The share is the same at any width: a page of 500 points gives the form 300.
    return 0.6f;
}

QWidget* EditPersonFactSheetPane_FactPropertiesContentView::controlForRow(qint64 row, qint64 column)
{
    using namespace EditPersonFactSheetPane_FactPropertiesContentViewDetail;
    // Cells outside the two rows and two columns get no control.
    if (row != typeRow && row != valueRow) return nullptr;
    if (column == 0) return standardLabelTextFieldWithLabel(text(row == typeRow ? "_TypeTextField" : "_ValueTextField"));
    if (column != 1) return nullptr;
    if (row == typeRow) return standardPopUpButtonWithMenu(FactMenus::factMenu());
    return standardTextField();
}

void EditPersonFactSheetPane_FactPropertiesContentView::bindControl(QWidget* control, qint64 row, qint64 column)
{
    using namespace EditPersonFactSheetPane_FactPropertiesContentViewDetail;
    const EditSheetViewContentView* page = editSheetViewContentView();
    // Labels have nothing to bind. The page is needed for its root object; without one the editor
    // stays unbound.
    if (!control || column != 1 || (row != typeRow && row != valueRow) || !page) return;
    // The continuous option writes the fact while the user types, not just when the editing ends.
    Platform::bind(control, bindingOfRow(row), page->rootObject(), keyOfRow(row),
                   {{Platform::ContinuouslyUpdatesValueBindingOption, true}});
}

void EditPersonFactSheetPane_FactPropertiesContentView::unbindControl(QWidget* control, qint64 row, qint64 column)
{
    using namespace EditPersonFactSheetPane_FactPropertiesContentViewDetail;
    // Unlike bindControl() this needs no page, since the control and the binding's name are enough
    // to undo the binding.
    if (!control || column != 1 || (row != typeRow && row != valueRow)) return;
    Platform::unbind(control, bindingOfRow(row));
}

QRectF EditPersonFactSheetPane_FactPropertiesContentView::controlFrameOfControl(QWidget* control, const QRectF& bounds,
                                                                                qint64 row, qint64 column)
{
    // Labels shrink to their text; editors take the frame the base gives them.
    if (column == 0) return sizeToFitStandardTextFieldLabel(control, bounds);
    return BaseEditSheetControlMatrixContentSubView::controlFrameOfControl(control, bounds, row, column);
}

float EditPersonFactSheetPane_FactPropertiesContentView::percentageWidthOfColumn(qint64 column, qint64 width)
{
    if (column != 0 && column != 1) return BaseEditSheetControlMatrixContentSubView::percentageWidthOfColumn(column, width);
    // Without a width (or a label) the labels get nothing and the editors everything.
    const float labels = width > 0 ? float(std::max<qint64>(0, optimalWidthOfColumn(0))) / float(width) : 0.0f;
    // The two shares add up to 1. Labels of 80 points in a form of 400 get 0.2 and leave 0.8 to
    // the editors.
    return column == 0 ? labels : 1.0f - labels;
}

LightBorderedPopUpButton* EditPersonFactSheetPane_FactPropertiesContentView::typePopUpButton() const
{
    // The matrix is asked for first, because there is no cell to look up until it has been built.
    return hasControlMatrix() ? qobject_cast<LightBorderedPopUpButton*>(getControlAtRow(0, 1)) : nullptr;
}

LightBorderedTextField* EditPersonFactSheetPane_FactPropertiesContentView::valueTextField() const
{
    return hasControlMatrix() ? qobject_cast<LightBorderedTextField*>(getControlAtRow(1, 1)) : nullptr;
}

#include "moc_EditPersonFactSheetPane_FactPropertiesContentView.cpp"
