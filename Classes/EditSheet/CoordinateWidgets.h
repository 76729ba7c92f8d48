#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/UI/View.h"

#include <QPointer>
#include <QString>

namespace Platform {
class PopUpButton;
class TextField;
} // namespace Platform

class CoordinateWidget;

// A small framed cell showing one axis of a place's coordinate as readable
// text ("52°31'12"N"). It observes the place, so a coordinate changed
// elsewhere (a lookup, undo) shows at once. Taking the focus by a click or
// by Tab opens a CoordinateWidget on the place and axis; without a place it
// shows nothing and opens nothing.
class CoordinateControlView : public Platform::View {
    Q_OBJECT
public:
    enum Mode : qint32 { LatitudeMode = 0, LongitudeMode = 1 };

    CoordinateControlView(const QRectF& frame, qint32 mode, QWidget* parent = nullptr);
    ~CoordinateControlView() override;

    qint32 mode() const { return mode_; }
    // "coordinate.latitude" or "coordinate.longitude": the key path observed.
    QString coordinateKey() const;

    // Observes the new place instead of the old one and redisplays.
    void setPlace(Place* place);
    Place* place() const { return place_.get(); }

    // The text the cell draws: empty without a place or coordinate.
    QString displayedText() const;

    // Opens the widget unless one of this cell is still open.
    void openCoordinatesWidget();
    // The widget this cell opened last, while it lives.
    CoordinateWidget* coordinateWidget() const { return widget_.data(); }

    bool acceptsFirstResponder() const { return true; }
    bool becomeFirstResponder();
    bool canBecomeKeyView() const override { return true; }

protected:
    void drawRect(const QRectF& dirtyRect) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void stopObserving();

    qint32 mode_;
    Platform::Ref<Place> place_;
    QPointer<CoordinateWidget> widget_;
};

// The popover editing one axis of a place's coordinate, in degrees, minutes
// and seconds with a hemisphere, or as one decimal text (see
// CoordinateEntry::parseDecimalText for what it reads). Only a valid entry is
// stored: an invalid one beeps, is marked in its field and changes nothing;
// an emptied entry removes the axis's value. The coordinate is made at the
// first stored entry and removed again on closing when it is left empty.
class CoordinateWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    CoordinateWidget(Place* place, qint32 mode, QObject* parent = nullptr);
    ~CoordinateWidget() override;

    Place* place() const { return place_.get(); }
    qint32 mode() const { return mode_; }

    // The decimal field's action.
    Q_INVOKABLE void decimalValueChanged(QObject* sender = nullptr);
    // The action of the degree, minute and second fields and of the direction.
    Q_INVOKABLE void valueChanged(QObject* sender = nullptr);
    // Fields from the stored coordinate: the degree form and the direction,
    // and the decimal text.
    void updateValues();
    void updateDecimalValues();

    QString nibName() const override;
    void nibDidLoad() override;
    void widgetWillClose() override;

    // Outlets (null before the first show).
    Platform::TextField* hoursTextField() const { return hoursTextField_.data(); }
    Platform::TextField* minutesTextField() const { return minutesTextField_.data(); }
    Platform::TextField* secondsTextField() const { return secondsTextField_.data(); }
    Platform::PopUpButton* directionPopUpButton() const { return directionPopUpButton_.data(); }
    Platform::TextField* decimalTextField() const { return decimalTextField_.data(); }

    // Whether a field shows its entry as invalid.
    static bool isMarkedInvalid(const QWidget* field);

    static void registerNib();

private:
    Coordinate::Axis axis() const;
    void markInvalid(QWidget* field, bool invalid);
    void markDegreeFieldsInvalid(bool invalid);

    Platform::Ref<Place> place_;
    qint32 mode_;
    QPointer<Platform::TextField> hoursTextField_;
    QPointer<Platform::TextField> minutesTextField_;
    QPointer<Platform::TextField> secondsTextField_;
    QPointer<Platform::PopUpButton> directionPopUpButton_;
    QPointer<Platform::TextField> decimalTextField_;
};
