/*
 * A framed cell shows one axis of a place's coordinate, and a popover edits it in two forms side
 * by side. Both hold the same Place: the popover writes into its Coordinate, and the cell observes
 * the key path and repaints. A finished edit runs valueChanged for the degree form or
 * decimalValueChanged for the decimal text; each parses through CoordinateEntry, stores a good
 * entry and refreshes the other form from the stored coordinate. The outlets are null until the
 * nib's builder has run, so methods that touch them check first.
 */
#include "Classes/EditSheet/CoordinateWidgets.h"

#include "Classes/EditSheet/CoordinateEntry.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Sound.h"
#include "Platform/UI/TextField.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLocale>

namespace CoordinateWidgetsDetail {

// The name the builder is registered under; nibName() answers the same name with ".nib" added, so
// the two have to change together.
const QString coordinateWidgetNib = QStringLiteral("CoordinateWidget");
const char* const invalidProperty = "coordinateEntryInvalid";

QString coordinateText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCoordinate"),
                                     QStringLiteral("OrvantaCore"));
}

// The entries of one axis of a coordinate.
struct AxisKeys {
    QString decimal, degrees, minutes, seconds, hemisphere;
};

// The values fill AxisKeys by position, so their order has to follow the struct's: decimal,
// degrees, minutes, seconds, hemisphere. The hemisphere key holds true for the south or the west.
AxisKeys keysFor(Coordinate::Axis axis)
{
    if (axis == Coordinate::Axis::Latitude)
        return {QStringLiteral("latitude"), QStringLiteral("latitudeDegrees"), QStringLiteral("latitudeMinutes"),
                QStringLiteral("latitudeSeconds"), QStringLiteral("latitudeIsSouth")};
    return {QStringLiteral("longitude"), QStringLiteral("longitudeDegrees"), QStringLiteral("longitudeMinutes"),
            QStringLiteral("longitudeSeconds"), QStringLiteral("longitudeIsWest")};
}

// Invalid, null and empty text all count as absent, but a number 0 is present: a latitude of 0 is
// the equator and must not be shown as nothing.
bool isPresent(const QVariant& v)
{
    return v.isValid() && !v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

Platform::TextField* makeField(Platform::View* content, const QRectF& frame)
{
    auto* field = new Platform::TextField(content);
    field->setGeometry(frame.toRect());
    field->setFont(Platform::Fonts::systemFontOfSize(12));
    // Leaving the field sends its action, so an entry is stored without Return; widgetWillClose
    // relies on this too when it ends an edit.
    field->setSendsActionOnEndEditing(true);
    return field;
}

QLabel* makeMark(Platform::View* content, const QString& mark, const QRectF& frame)
{
    auto* label = new QLabel(mark, content);
    label->setGeometry(frame.toRect());
    return label;
}

} // namespace CoordinateWidgetsDetail

// ---------------------------------------------------------------- CoordinateControlView

CoordinateControlView::CoordinateControlView(const QRectF& frame, qint32 mode, QWidget* parent)
    : Platform::View(frame, parent), mode_(mode)
{
    setFocusPolicy(Qt::StrongFocus);
}

CoordinateControlView::~CoordinateControlView()
{
    stopObserving();
}

QString CoordinateControlView::coordinateKey() const
{
    return mode_ == LatitudeMode ? QStringLiteral("coordinate.latitude") : QStringLiteral("coordinate.longitude");
}

void CoordinateControlView::stopObserving()
{
    if (place_) place_->removeObserver(this, coordinateKey());
}

void CoordinateControlView::setPlace(Place* place)
{
    // This has to run while place_ is still the old place, since stopObserving takes the observer
    // off whatever place_ holds.
    stopObserving();
    place_ = Platform::Ref<Place>(place);
    if (place_) {
        QPointer<CoordinateControlView> self(this);
        place_->addObserver(this, coordinateKey(), Platform::KeyValueObservingOptionNew,
                            [self](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                // Only a repaint is asked for: drawRect reads the text anew, so
                                // the change itself is not needed. The QPointer keeps a late
                                // notification from reaching a deleted cell.
                                if (self) self->QWidget::update();
                            });
    }
    QWidget::update();
}

QString CoordinateControlView::displayedText() const
{
    if (!place_ || !place_->hasCoordinate()) return QString();
    const Platform::Ref<Coordinate> coordinate = place_->coordinate();
    if (!coordinate) return QString();
    const QVariant value =
        coordinate->valueForKey(mode_ == LatitudeMode ? QStringLiteral("latitude") : QStringLiteral("longitude"));
    if (!CoordinateWidgetsDetail::isPresent(value)) return QString();
    return mode_ == LatitudeMode ? Coordinate::userReadableLatitude(float(value.toDouble()))
                                 : Coordinate::userReadableLongitude(float(value.toDouble()));
}

void CoordinateControlView::drawRect(const QRectF& dirtyRect)
{
    (void)dirtyRect;
    // A line of width 1 lies half on each side of its path. Moved in by 0.5, the left edge covers
    // x from 0 to 1 and is not cut off at the bounds.
    Platform::BezierPath frame =
        Platform::BezierPath::bezierPathWithRoundedRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    frame.setLineWidth(1);
    Platform::Colors::setStroke(Platform::Colors::colorWithCalibratedWhite(0.9, 1));
    frame.stroke();
    const QString text = displayedText();
    if (text.isEmpty()) return;
    VLDrawing_StringDrawingHelper::drawString(text, bounds().adjusted(3, 3, -3, -3),
                                              Platform::Fonts::systemFontOfSize(Platform::Fonts::systemFontSize()),
                                              Qt::black, 0, 5);
}

bool CoordinateControlView::becomeFirstResponder()
{
    openCoordinatesWidget();
    return true;
}

void CoordinateControlView::focusInEvent(QFocusEvent* event)
{
    Platform::View::focusInEvent(event);
    // Only the user's click or Tab opens the widget: the focus coming back
    // when the widget's popover closes must not open it again.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        becomeFirstResponder();
}

void CoordinateControlView::openCoordinatesWidget()
{
    if (!place_) return;
    if (widget_ && widget_->isOpen()) return;
    auto* widget = new CoordinateWidget(place_.get(), mode_);
    widget_ = widget;
    widget->showAttachedToView(this, QSizeF(), Platform::RectEdge::MinY);
    // Gives up the reference held since new. The cell keeps only a QPointer, which turns null when
    // the widget is destroyed, so it must not count on the widget after closing.
    widget->release();
}

// ---------------------------------------------------------------- CoordinateWidget

CoordinateWidget::CoordinateWidget(Place* place, qint32 mode, QObject* parent)
    : BaseFloatingWidget(parent), place_(place), mode_(mode)
{
    registerNib();
}

CoordinateWidget::~CoordinateWidget() = default;

Coordinate::Axis CoordinateWidget::axis() const
{
    return mode_ == CoordinateControlView::LatitudeMode ? Coordinate::Axis::Latitude : Coordinate::Axis::Longitude;
}

QString CoordinateWidget::nibName() const
{
    return QStringLiteral("CoordinateWidget.nib");
}

void CoordinateWidget::nibDidLoad()
{
    // The menu has to be in place before updateValues runs, because that selects the direction by
    // tag. Tag 1 stands for south or west and tag 0 for north or east, whichever comes first in
    // the menu; valueChanged reads the same tags.
    if (directionPopUpButton_) {
        auto* menu = new Platform::Menu(QString(), directionPopUpButton_);
        const bool latitude = mode_ == CoordinateControlView::LatitudeMode;
        const auto add = [&](const char* key, qint64 tag) {
            Platform::MenuItem* item = menu->addItemWithTitle(CoordinateWidgetsDetail::coordinateText(key));
            item->setTag(tag);
        };
        if (latitude) {
            add("_Coordinate_North", 0);
            add("_Coordinate_South", 1);
        } else {
            add("_Coordinate_West", 1);
            add("_Coordinate_East", 0);
        }
        directionPopUpButton_->setMenu(menu);
        directionPopUpButton_->selectItemWithTag(0);
    }
    updateValues();
    updateDecimalValues();
    BaseFloatingWidget::nibDidLoad();
}

void CoordinateWidget::widgetWillClose()
{
    // A text still being typed counts as entered.
    for (Platform::TextField* field : {hoursTextField_.data(), minutesTextField_.data(), secondsTextField_.data(),
                                       decimalTextField_.data()})
        if (field && field->isEditing()) field->endEditing();
    // Checked only after the edits above have ended: the last one may have filled the coordinate
    // or emptied it.
    if (place_ && place_->hasCoordinate()) {
        const Platform::Ref<Coordinate> coordinate = place_->coordinate();
        if (coordinate && coordinate->isEmpty()) place_->removeCoordinate();
    }
    BaseFloatingWidget::widgetWillClose();
}

bool CoordinateWidget::isMarkedInvalid(const QWidget* field)
{
    return field && field->property(CoordinateWidgetsDetail::invalidProperty).toBool();
}

void CoordinateWidget::markInvalid(QWidget* field, bool invalid)
{
    if (!field || isMarkedInvalid(field) == invalid) return;
    field->setProperty(CoordinateWidgetsDetail::invalidProperty, invalid);
    field->setStyleSheet(invalid ? QStringLiteral("color: #c8102e;") : QString());
}

void CoordinateWidget::markDegreeFieldsInvalid(bool invalid)
{
    markInvalid(hoursTextField_, invalid);
    markInvalid(minutesTextField_, invalid);
    markInvalid(secondsTextField_, invalid);
}

void CoordinateWidget::updateValues()
{
    if (!place_) return;
    const CoordinateWidgetsDetail::AxisKeys keys = CoordinateWidgetsDetail::keysFor(axis());
    const Platform::Ref<Coordinate> coordinate = place_->hasCoordinate() ? place_->coordinate() : nullptr;
    const auto show = [&](Platform::TextField* field, const QString& key) {
        if (!field) return;
        if (!coordinate) {
            field->setStringValue(QString());
            return;
        }
        const QVariant value = coordinate->valueForKey(key);
        // An absent entry is 0 in the degree form.
        field->setStringValue(CoordinateWidgetsDetail::isPresent(value) ? value.toString() : QString());
    };
    show(hoursTextField_, keys.degrees);
    show(minutesTextField_, keys.minutes);
    show(secondsTextField_, keys.seconds);
    // Without a coordinate the pop-up keeps the direction it shows. A missing hemisphere entry
    // reads as false and so selects tag 0, north or east.
    if (coordinate && directionPopUpButton_)
        directionPopUpButton_->selectItemWithTag(coordinate->valueForKey(keys.hemisphere).toBool() ? 1 : 0);
    markDegreeFieldsInvalid(false);
}

void CoordinateWidget::updateDecimalValues()
{
    if (!decimalTextField_ || !place_) return;
    const CoordinateWidgetsDetail::AxisKeys keys = CoordinateWidgetsDetail::keysFor(axis());
    const Platform::Ref<Coordinate> coordinate = place_->hasCoordinate() ? place_->coordinate() : nullptr;
    const QVariant value = coordinate ? coordinate->valueForKey(keys.decimal) : QVariant();
    // Written in the default QLocale, the one decimalValueChanged reads with, so that 52.5 shown
    // as "52,5" in a German locale is also understood as 52.5 again.
    decimalTextField_->setStringValue(CoordinateWidgetsDetail::isPresent(value)
                                          ? CoordinateEntry::decimalText(value.toDouble(), QLocale())
                                          : QString());
    markInvalid(decimalTextField_, false);
}

void CoordinateWidget::valueChanged(QObject* sender)
{
    (void)sender;
    if (!place_ || !hoursTextField_ || !minutesTextField_ || !secondsTextField_) return;
    // The three fields are judged together, whichever was edited, because the limit holds for
    // their sum: 90 degrees is a valid latitude, 90 degrees and 30 minutes is not.
    const CoordinateEntry::DegreeResult entry = CoordinateEntry::parseDegreeFields(
        hoursTextField_->stringValue(), minutesTextField_->stringValue(), secondsTextField_->stringValue(), axis());
    // Done before the status is looked at, so a negative number disappears even when another field
    // makes the entry invalid.
    if (entry.clearDegrees) hoursTextField_->setStringValue(QString());
    if (entry.clearMinutes) minutesTextField_->setStringValue(QString());
    if (entry.clearSeconds) secondsTextField_->setStringValue(QString());
    if (entry.status == CoordinateEntry::Status::Invalid) {
        Platform::beep();
        markDegreeFieldsInvalid(true);
        return;
    }
    const bool southOrWest = directionPopUpButton_ && directionPopUpButton_->selectedTag() > 0;
    const CoordinateWidgetsDetail::AxisKeys keys = CoordinateWidgetsDetail::keysFor(axis());
    // Reached only with an entry that is not invalid, so a typing error makes no coordinate. An
    // empty entry does get here and can make one; widgetWillClose removes it if it is still empty.
    const Platform::Ref<Coordinate> coordinate = place_->createCoordinate();
    bool stored = true;
    if (entry.isZero) {
        // The degree form cannot hold 0 (all absent means no value), so the
        // equator and the prime meridian go in as a decimal 0.
        coordinate->setValueForKey(southOrWest, keys.hemisphere);
        stored = axis() == Coordinate::Axis::Latitude ? coordinate->setLatitude(0) : coordinate->setLongitude(0);
    } else {
        // All three texts are empty for an Empty entry; that is how clearing the fields removes
        // the axis's value.
        stored = coordinate->setDegrees(axis(), entry.degrees, entry.minutes, entry.seconds, southOrWest);
    }
    if (!stored) {
        Platform::beep();
        markDegreeFieldsInvalid(true);
        return;
    }
    markDegreeFieldsInvalid(false);
    // Show what is stored: a clamped degree, no leading zeros.
    if (entry.status == CoordinateEntry::Status::Valid) {
        // For 0 the parsed degrees are empty, as 0 counts as absent, so "0" is written out here. A
        // longitude of 200 degrees comes back as 180 and is shown so.
        hoursTextField_->setStringValue(entry.isZero ? QStringLiteral("0") : entry.degrees);
        minutesTextField_->setStringValue(entry.minutes);
        secondsTextField_->setStringValue(entry.seconds);
    }
    // Only the other form needs a refresh: 52 degrees 30 minutes north gives 52 + 30/60 = 52.5 in
    // the decimal field.
    updateDecimalValues();
}

void CoordinateWidget::decimalValueChanged(QObject* sender)
{
    (void)sender;
    if (!place_ || !decimalTextField_) return;
    const CoordinateEntry::DecimalResult entry =
        CoordinateEntry::parseDecimalText(decimalTextField_->stringValue(), axis(), QLocale());
    if (entry.status == CoordinateEntry::Status::Invalid) {
        Platform::beep();
        markInvalid(decimalTextField_, true);
        // The degree form goes back to the stored value, while the decimal field keeps the faulty
        // text with its mark.
        updateValues();
        return;
    }
    markInvalid(decimalTextField_, false);
    const CoordinateWidgetsDetail::AxisKeys keys = CoordinateWidgetsDetail::keysFor(axis());
    if (entry.status == CoordinateEntry::Status::Empty) {
        // Emptying the field removes the value; nothing to remove without a coordinate.
        if (place_->hasCoordinate()) place_->coordinate()->setValueForKey(QVariant(), keys.decimal);
    } else {
        const Platform::Ref<Coordinate> coordinate = place_->createCoordinate();
        // The sign carries the hemisphere: "52.5 S" arrives as -52.5, and updateValues below then
        // reads the direction back from the coordinate.
        if (axis() == Coordinate::Axis::Latitude) coordinate->setLatitude(entry.value);
        else coordinate->setLongitude(entry.value);
    }
    // The decimal field is not rewritten, so a text such as 52°30' stays as typed.
    updateValues();
}

void CoordinateWidget::registerNib()
{
    if (Platform::Nib::hasNib(CoordinateWidgetsDetail::coordinateWidgetNib)) return;
    Platform::Nib::registerNib(CoordinateWidgetsDetail::coordinateWidgetNib, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<CoordinateWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no CoordinateWidget"));
            return;
        }
        using CoordinateWidgetsDetail::makeField;
        using CoordinateWidgetsDetail::makeMark;
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, 232, 56));
        nib.addTopLevelObject(content);
        // Fields are placed top-down; the pop-up, a view, bottom-up.
        // Top row: degrees ° minutes ' seconds " direction; bottom row: the decimal text.
        owner->hoursTextField_ = makeField(content, QRectF(0, 0, 40, 22));
        makeMark(content, QStringLiteral("°"), QRectF(42, 0, 8, 22));
        owner->minutesTextField_ = makeField(content, QRectF(52, 0, 32, 22));
        makeMark(content, QStringLiteral("'"), QRectF(86, 0, 6, 22));
        owner->secondsTextField_ = makeField(content, QRectF(94, 0, 32, 22));
        makeMark(content, QStringLiteral("\""), QRectF(128, 0, 8, 22));
        // Counted from the bottom of the 56 high view, y 34 with height 22 leaves 56 - 34 - 22 = 0
        // above, so the pop-up is level with the fields at y 0. Its right edge, 138 + 94 = 232, is
        // the view's.
        auto* direction = new Platform::PopUpButton(QRectF(138, 34, 94, 22), false, content);
        owner->directionPopUpButton_ = direction;
        owner->decimalTextField_ = makeField(content, QRectF(0, 32, 232, 22));
        for (Platform::TextField* field : {owner->hoursTextField_.data(), owner->minutesTextField_.data(),
                                           owner->secondsTextField_.data()}) {
            field->setTarget(owner);
            // The string has to match the Q_INVOKABLE method's name; the compiler does not notice
            // a renamed method.
            field->setAction(QStringLiteral("valueChanged:"));
        }
        direction->setTarget(owner);
        direction->setAction(QStringLiteral("valueChanged:"));
        owner->decimalTextField_->setTarget(owner);
        owner->decimalTextField_->setAction(QStringLiteral("decimalValueChanged:"));
        owner->setContentView(content);
    });
}

#include "moc_CoordinateWidgets.cpp"
