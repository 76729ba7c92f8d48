/*
 * Lays out a two-column form whose editors are bound to one place. The place is taken from the
 * content view first, because the context and the bindings asked for later are both derived from
 * it. The base class drives the rest: it asks for a control per cell, for column shares and for
 * frames, and these overrides answer by row and column. What a row means, its key, its label and
 * its binding, is decided by PlaceNameParts, so the row numbers here must stay in step with it.
 */
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_NameContentView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/PlaceNameParts.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Bindings.h"

#include <algorithm>

namespace EditPlaceSheetPane_NameContentViewDetail {

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), EditPlaceSheetPane_NameContentView::StringsTable);
}

} // namespace EditPlaceSheetPane_NameContentViewDetail

EditPlaceSheetPane_NameContentView::EditPlaceSheetPane_NameContentView() = default;

// The bindings end with their controls, which the base deletes.
EditPlaceSheetPane_NameContentView::~EditPlaceSheetPane_NameContentView() = default;

void EditPlaceSheetPane_NameContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                               EditSheetViewContentView* contentView)
{
    // Set ahead of the base call, since managedObjectContext() and bindControl() read place_ and
    // would otherwise see null if the base reaches them during its own setup. Without a content
    // view the place stays null, and the context is then null too.
    if (contentView) place_ = Platform::Ref<Place>(Platform::objectFromVariant<Place>(contentView->rootObject()));
    BaseEditSheetControlMatrixContentSubView::initWithEditSheetView(editSheetView, contentView);
}

QString EditPlaceSheetPane_NameContentView::keyOfRow(qint64 row)
{
    return PlaceNameParts::keyOfRow(row);
}

QString EditPlaceSheetPane_NameContentView::title() const
{
    return EditPlaceSheetPane_NameContentViewDetail::text("_NameContentView_Title");
}

float EditPlaceSheetPane_NameContentView::percentageOfContentViewWidth(qint64) const
{
    return 0.5f;
}

Platform::ManagedObjectContext* EditPlaceSheetPane_NameContentView::managedObjectContext() const
{
    return place_ ? place_->managedObjectContext() : nullptr;
}

QWidget* EditPlaceSheetPane_NameContentView::controlForRow(qint64 row, qint64 column)
{
    using namespace EditPlaceSheetPane_NameContentViewDetail;
    // The range check comes before the row is used for a label or a key. Its bound is
    // PlaceNameParts::rowCount, while numberOfControlRows() answers 4, so a change to the number
    // of rows has to reach both.
    if (row < 0 || row >= PlaceNameParts::rowCount) return nullptr;
    switch (column) {
    case 0: return standardLabelTextFieldWithLabel(text(PlaceNameParts::labelKeyOfRow(row)));
    case 1: {
        if (row == 0) return standardTextField();
        // Completes from what the tree's places already hold for this part.
        auto* box = new LightBorderedAutoCompletitionComboBox(QRectF(0, 0, 100, 24));
        // The completion key is the same keyOfRow(row) that names the edited part, so a county row
        // is offered counties and not states. The context comes from the place and is null when
        // there is none.
        box->setName(QStringLiteral("Place"), keyOfRow(row), managedObjectContext());
        return box;
    }
    default: return nullptr;
    }
}

void EditPlaceSheetPane_NameContentView::bindControl(QWidget* control, qint64 row, qint64 column)
{
    // Every keystroke writes through, so the title follows the typing.
    PlaceNameParts::bindField(control, row, column, place_.get());
}

void EditPlaceSheetPane_NameContentView::unbindControl(QWidget* control, qint64 row, qint64 column)
{
    PlaceNameParts::unbindField(control, row, column);
}

float EditPlaceSheetPane_NameContentView::percentageWidthOfColumn(qint64 column, qint64 width)
{
    // The optimal width of column 0 is turned into a share of the form: labels of 80 in a width of
    // 400 give 0.2, which leaves 0.8 for the editors. A width of 0 would divide by zero, so it
    // gives the labels no share and the editors all of it; a negative optimal width counts as 0.
    const float labels = width > 0 ? float(std::max<qint64>(0, optimalWidthOfColumn(0))) / float(width) : 0.0f;
    switch (column) {
    case 0: return labels;
    case 1: return 1.0f - labels;
    default: return BaseEditSheetControlMatrixContentSubView::percentageWidthOfColumn(column, width);
    }
}

QRectF EditPlaceSheetPane_NameContentView::controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row,
                                                                 qint64 column)
{
    if (column == 0) return sizeToFitStandardTextFieldLabel(control, bounds);
    return BaseEditSheetControlMatrixContentSubView::controlFrameOfControl(control, bounds, row, column);
}

QWidget* EditPlaceSheetPane_NameContentView::editorAtRow(qint64 row) const
{
    // An empty key marks a row outside the form, so the matrix is asked only for rows it has, and
    // only once it exists.
    if (!hasControlMatrix() || keyOfRow(row).isEmpty()) return nullptr;
    return getControlAtRow(row, 1);
}

LightBorderedAutoCompletitionComboBox* EditPlaceSheetPane_NameContentView::comboBoxAtRow(qint64 row) const
{
    // The cast answers null both for a missing editor and for one of another class, so neither
    // needs a check of its own.
    return qobject_cast<LightBorderedAutoCompletitionComboBox*>(editorAtRow(row));
}

#include "moc_EditPlaceSheetPane_NameContentView.cpp"
