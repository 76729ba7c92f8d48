#pragma once

#include "Classes/EditSheet/BaseEditSheetListControl.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <memory>

class EditSheetListLabelControlTextField;

namespace Platform {
class Button;
class TrackingArea;
} // namespace Platform

// The common part of the read-only cells that show one record (a person or
// a family): a 16 × 16 picture at the top left, a one-line label cut in the
// middle, and an arrow button in the 20 points at the right that asks the
// sheet's delegate to edit the record (editSheetViewRequestsEditForObject
// with the list's sheet and the record). The arrow is invisible until the
// pointer is over the cell and fades out when it leaves.
//
// The cells report no edits and offer no key view. Without a record (none
// given, or a value of another kind) the label is empty, there is no
// picture and the arrow asks for nothing.
class BaseEditSheetListObjectControl : public BaseEditSheetListControl {
    Q_OBJECT
public:
    explicit BaseEditSheetListObjectControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~BaseEditSheetListObjectControl() override;

    EditSheetListLabelControlTextField* label() const { return label_; }
    Platform::Button* jumpButton() const { return jumpButton_; }

    // The system font of that size for the label.
    void setLabelFontSize(double pointSize);
    // None shows as an empty text.
    void setLabelString(const QString& string);
    QString labelString() const;
    // Keeps the icon and gives the label the content rect less the arrow's
    // strip, starting 20 points further right with an icon; redisplays.
    void setIcon(const QImage& icon);
    QImage icon() const { return icon_; }
    // Where drawRect puts the icon box (bounds space); empty without an icon.
    QRectF iconRect() const;

    void drawRect(const QRectF& dirtyRect) override;
    // The label's one line within (width − 8, 1000), + 8.
    qint64 minimumRequiredHeightForWidth(qint64 width) const override;
    void updateTrackingAreas() override;
    // Fade the arrow in (opacity 1) and out (0).
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;

protected:
    // The shown record as the value the sheet's delegate gets; none without one.
    virtual QVariant shownObject() const = 0;
    // The arrow's action: asks the sheet's delegate to edit the shown record.
    void requestEditOfShownObject();
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;

private:
    void placeLabel();

    EditSheetListLabelControlTextField* label_ = nullptr;
    Platform::Button* jumpButton_ = nullptr;
    QImage icon_;
    std::shared_ptr<Platform::TrackingArea> boundsTrackingArea_;
};

// A person: the label is fullNameWithBirthDateIfAvailable, the icon the
// picture named by defaultSmallPersonPicture (the silhouette of the
// person's gender). Its value is the person.
class EditSheetListPersonControl : public BaseEditSheetListObjectControl {
    Q_OBJECT
public:
    explicit EditSheetListPersonControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~EditSheetListPersonControl() override;

    // The arrow's action.
    Q_INVOKABLE void jumpToPerson(QObject* sender);
    // Label and icon from the person (empty and none without one).
    void updatePropertiesFromPerson();
    void setPerson(Person* person);
    Person* person() const { return person_.get(); }

    // The person; none without one.
    QVariant value() const override;
    // As setPerson with the person the value holds (none for anything else).
    void setValue(const QVariant& value) override;

protected:
    QVariant shownObject() const override { return value(); }

private:
    Platform::Ref<Person> person_;
};

// A family: the label is familyName, the icon the family's best picture
// thumbnail asked for at 128 × 128 (none when the family has no picture).
// Its value is the family.
class EditSheetListFamilyControl : public BaseEditSheetListObjectControl {
    Q_OBJECT
public:
    explicit EditSheetListFamilyControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~EditSheetListFamilyControl() override;

    // The arrow's action.
    Q_INVOKABLE void jumpToFamily(QObject* sender);
    void updatePropertiesFromFamily();
    void setFamily(Family* family);
    Family* family() const { return family_.get(); }

    QVariant value() const override;
    void setValue(const QVariant& value) override;

protected:
    QVariant shownObject() const override { return value(); }

private:
    FamilyRef family_;
};
