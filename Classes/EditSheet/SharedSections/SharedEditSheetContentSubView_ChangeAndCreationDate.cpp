/*
 * Shows one line of text built from two dates of the sheet's root object. initWithEditSheetView
 * takes the object from the content view and observes its two date notifications;
 * buildContentViews later makes the text field. Both paths end in updateChangeDateString, which
 * reads the dates from the object again, so no date is kept here that could go stale. A
 * notification, a layout pass or a height request may come before the field exists, so each of
 * them checks for it.
 */
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_ChangeAndCreationDate.h"

#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/SharedSectionTexts.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/MultiLineTextField.h"

#include <QLocale>

#include <cmath>

namespace SharedEditSheetContentSubView_ChangeAndCreationDateDetail {

using Section = SharedEditSheetContentSubView_ChangeAndCreationDate;

inline QString text(const char* key)
{
    return SharedSectionTexts::sectionText(key);
}

// The field's height is asked for a rectangle this tall: more than the line needs.
constexpr qreal cellBoundsHeight = 1000;

} // namespace SharedEditSheetContentSubView_ChangeAndCreationDateDetail

SharedEditSheetContentSubView_ChangeAndCreationDate::SharedEditSheetContentSubView_ChangeAndCreationDate() = default;

// The observations end with the section (it is their owner).
SharedEditSheetContentSubView_ChangeAndCreationDate::~SharedEditSheetContentSubView_ChangeAndCreationDate() = default;

void SharedEditSheetContentSubView_ChangeAndCreationDate::initWithEditSheetView(EditSheetView* editSheetView,
                                                                               EditSheetViewContentView* contentView)
{
    // Stored before the base class initialises, so that anything the base calls from there already
    // finds the object. A root object of another type leaves the reference empty, and the line
    // then stays blank.
    if (contentView) objectForChangeDate_ = BaseObjectRef(Platform::objectFromVariant<BaseObject>(contentView->rootObject()));
    BaseEditSheetTitledContentSubView::initWithEditSheetView(editSheetView, contentView);
    // Without an object there is nothing to hear: an invalid sender would mean every sender.
    if (!objectForChangeDate_) return;
    Platform::NotificationCenter& center = Platform::NotificationCenter::defaultCenter();
    // Passing the object as sender limits the callbacks to this one record; without it, a date
    // change in any other object would rebuild this line as well.
    const QVariant sender = Platform::toVariant(objectForChangeDate_);
    for (const QString& name : {BaseObjectChangeDateDidChangeNotificationName, BaseObjectCreationDateDidChangeNotificationName})
        center.addObserver(this, name, sender, [this](const Platform::Notification&) { datesDidChange(); });
}

QString SharedEditSheetContentSubView_ChangeAndCreationDate::formattedDate(const QDateTime& date)
{
    // The date is turned into local time first: 12:00 UTC reads as 13:00 where the clock is one
    // hour ahead. The default locale is looked up on each call, so a later change of it shows at
    // the next rebuild.
    return QLocale().toString(date.toLocalTime(), QLocale::LongFormat);
}

// Picks one of three format texts by which dates are valid. With a valid creation date and an
// invalid change date, the first test fails and the second one matches, so the text gets a single
// argument. The two-date text gets the creation date as its first argument, and translations have
// to rely on that order.
QString SharedEditSheetContentSubView_ChangeAndCreationDate::changeDateString(const QDateTime& creationDate,
                                                                            const QDateTime& changeDate)
{
    using namespace SharedEditSheetContentSubView_ChangeAndCreationDateDetail;
    const bool hasCreation = creationDate.isValid();
    const bool hasChange = changeDate.isValid();
    if (hasCreation && hasChange)
        return Platform::formatList(text("_SharedEditSheetContentSubView_ChangeAndCreationDate_ChangeCreationDate"),
                                    {formattedDate(creationDate), formattedDate(changeDate)});
    if (hasCreation)
        return Platform::formatList(text("_SharedEditSheetContentSubView_ChangeAndCreationDate_CreationDate"),
                                    {formattedDate(creationDate)});
    if (hasChange)
        return Platform::formatList(text("_SharedEditSheetContentSubView_ChangeAndCreationDate_ChangeDate"),
                                    {formattedDate(changeDate)});
    return QString();
}

void SharedEditSheetContentSubView_ChangeAndCreationDate::updateChangeDateString()
{
    // The observers are registered in initWithEditSheetView, so a notification can arrive while
    // there is no field. Nothing is lost by returning, because buildContentViews fills the field
    // itself.
    if (!textField_) return;
    const BaseObject* object = objectForChangeDate_.get();
    textField_->setStringValue(object ? changeDateString(object->creationDate(), object->changeDate()) : QString());
}

void SharedEditSheetContentSubView_ChangeAndCreationDate::datesDidChange()
{
    updateChangeDateString();
}

QString SharedEditSheetContentSubView_ChangeAndCreationDate::title() const
{
    return SharedEditSheetContentSubView_ChangeAndCreationDateDetail::text(
        "_SharedEditSheetContentSubView_ChangeAndCreationDate_Title");
}

void SharedEditSheetContentSubView_ChangeAndCreationDate::buildContentViews()
{
    BaseEditSheetTitledContentSubView::buildContentViews();
    auto* field = new Platform::MultiLineTextField(rectForContent());
    field->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    field->setBordered(false);
    field->setDrawsBackground(false);
    // Neither editable nor selectable: it takes no focus, so it has no focus ring.
    field->setEditable(false);
    field->setSelectable(false);
    field->setAlignment(Platform::TextAlignment::Center);
    field->setTextColor(Platform::Colors::grayColor());
    textField_ = field;
    addSubview(field);
    // Fills the new field at once; otherwise it would stay empty until the next date notification.
    updateChangeDateString();
}

qint64 SharedEditSheetContentSubView_ChangeAndCreationDate::requiredHeightForWidth(qint64 width) const
{
    qint64 height = BaseEditSheetTitledContentSubView::requiredHeightForWidth(width);
    // Before the field is built, the height is that of the titled section alone. With it, a width
    // of 306 measures the text at 300 points, and a very small width such as 4 is raised to 1
    // instead of going negative.
    if (textField_) {
        // The field lies in the content rectangle, 3 points in from each side.
        const qreal fieldWidth = qreal(qMax<qint64>(1, width - 6));
        const QSizeF size = textField_->cellSizeForBounds(
            QRectF(0, 0, fieldWidth, SharedEditSheetContentSubView_ChangeAndCreationDateDetail::cellBoundsHeight));
        // Rounded up, since cutting 16.2 down to 16 would clip the last row of the text; it
        // becomes 17.
        height += qint64(std::ceil(size.height()));
    }
    return height;
}

void SharedEditSheetContentSubView_ChangeAndCreationDate::layoutContentViews()
{
    BaseEditSheetTitledContentSubView::layoutContentViews();
    if (textField_) textField_->setFrame(rectForContent());
}

#include "moc_SharedEditSheetContentSubView_ChangeAndCreationDate.cpp"
