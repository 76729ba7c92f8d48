#pragma once

#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "OrvantaCore/Model/BaseObject.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace Platform {
class MultiLineTextField;
} // namespace Platform

// A one-line section saying when the sheet's root object was created and
// last changed, in grey, centred, read-only text.
//
// The dates are written in the user's locale in long date and long time
// style, into a format text of the table "SharedEditSheetContentSubViews":
// both dates (creation first), the creation date alone, the change date
// alone, or an empty line for an object with neither (a root object that is
// no BaseObject has neither).
//
// The line is rebuilt whenever the framework announces a new change or
// creation date of that object (BaseObjectChangeDateDidChangeNotificationName,
// BaseObjectCreationDateDidChangeNotificationName); the same announcements for
// other objects are ignored. It listens from creation until it is destroyed.
// Main thread only.
class SharedEditSheetContentSubView_ChangeAndCreationDate : public BaseEditSheetTitledContentSubView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("SharedEditSheetContentSubViews");

    SharedEditSheetContentSubView_ChangeAndCreationDate();
    ~SharedEditSheetContentSubView_ChangeAndCreationDate() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    BaseObject* objectForChangeDate() const { return objectForChangeDate_.get(); }
    Platform::MultiLineTextField* textField() const { return textField_.data(); }

    // The line for these dates; an invalid date counts as absent.
    static QString changeDateString(const QDateTime& creationDate, const QDateTime& changeDate);
    // A date as the line writes it: long date and long time in the user's locale.
    static QString formattedDate(const QDateTime& date);

    // Sets the field's text from the object's current dates.
    void updateChangeDateString();
    void datesDidChange();

    // --- Section -----------------------------------------------------------------
    QString title() const override;
    void buildContentViews() override;
    // The titled height plus the field's height for the content width.
    qint64 requiredHeightForWidth(qint64 width) const override;
    void layoutContentViews() override;

private:
    BaseObjectRef objectForChangeDate_;
    QPointer<Platform::MultiLineTextField> textField_;
};
