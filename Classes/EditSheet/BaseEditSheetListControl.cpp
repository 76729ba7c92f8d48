/*
 * Supplies the neutral behaviour that list cells build on: no value, no key widget, a fixed height
 * of 24 and an animation flag. A subclass calls controlValueDidChange() after an edit, and the row
 * is then given the cell itself, not the new value.
 */
#include "Classes/EditSheet/BaseEditSheetListControl.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"

BaseEditSheetListControl::BaseEditSheetListControl(BaseEditSheetListContentSubViewRowView* rowView)
    : Platform::View(QRectF(0, 0, 100, 24))
    , rowView_(rowView)
{
}

BaseEditSheetListControl::~BaseEditSheetListControl() = default;

QVariant BaseEditSheetListControl::value() const
{
    return QVariant();
}

void BaseEditSheetListControl::setValue(const QVariant& value)
{
    Q_UNUSED(value);
}

QWidget* BaseEditSheetListControl::keyView() const
{
    return nullptr;
}

void BaseEditSheetListControl::prepareForAnimation()
{
    isAnimating_ = true;
}

void BaseEditSheetListControl::unprepareForAnimation()
{
    isAnimating_ = false;
}

qint64 BaseEditSheetListControl::minimumRequiredHeightForWidth(qint64 width) const
{
    Q_UNUSED(width);
    return 24;
}

QRectF BaseEditSheetListControl::rectForContent() const
{
    // At the initial size of 100 × 24 this gives 92 × 16 at (4, 4).
    return bounds().adjusted(4, 4, -4, -4);
}

void BaseEditSheetListControl::controlValueDidChange()
{
    if (rowView_) rowView_->controlDidChangeValue(this);
}

#include "moc_BaseEditSheetListControl.cpp"
