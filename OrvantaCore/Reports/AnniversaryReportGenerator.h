#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

#include "Platform/Store/ManagedObject.h"

#include <QDate>

class Event;

// The anniversaries that fall in a period, across the whole tree: birthdays,
// wedding anniversaries, anniversaries of deaths and of any other chosen
// event type, each with the years since the event ("85th birthday"), by the
// day they fall on. Graphical style: a boxed section per month with a table;
// textual style: a heading per month and a line per anniversary.
//
// Only events dated to an exact day (day, month and year, no qualifier or
// range) have anniversaries. An event of 29 February is remembered on
// 28 February in a common year. Persons, families and events marked private
// are left out; living persons are listed (their birthdays are what the
// report is for).
//
// Options: "enabledEventIdentifiers" (event keys; birth, marriage and death
// by default), "period" (0 the next "numberOfDays" days from today, 1 this
// month, 2 the month "month": this year's, or next year's when it has
// passed), "numberOfDays" (1 to 366, 30), "month" (1 to 12, 1),
// "onlyLivingPersons" (false: everyone; true: person events of living
// persons and family events of couples whose known partners all live) and
// "useTextualStyle".
class AnniversaryReportGenerator : public BaseReportGenerator {
public:
    explicit AnniversaryReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("AnniversaryReportMaskIcon"); }

    enum Period { NextDays = 0, ThisMonth = 1, ChosenMonth = 2 };

    QStringList optionKeys() const override;
    QStringList enabledEventIdentifiers() const;
    void setEnabledEventIdentifiers(const QStringList& identifiers);
    Period period() const;
    int numberOfDays() const;
    int month() const;
    bool onlyLivingPersons() const;

    // The day the report counts from; today (UTC, as the tree's dates are
    // read) unless set. An invalid date goes back to today.
    QDate referenceDate() const;
    void setReferenceDate(const QDate& date);

    // The first and last day of the period the options choose.
    QPair<QDate, QDate> periodRange() const;

    struct Anniversary {
        QDate day;     // when it falls in the period
        int years = 0; // since the event
        Platform::Ref<Event> event;
        Platform::ManagedObjectRef owner; // the person or the family
    };
    // The anniversaries of the period, by day, then birth, marriage, death
    // and the other types in their natural order, then by name.
    QList<Anniversary> anniversaries() const;

    // The day an event of month/day falls on in year: 29 February is
    // 28 February in a common year.
    static QDate anniversaryInYear(int month, int day, int year);

    bool canGenerate(Platform::Error* error) const override;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;

private:
    QDate referenceDate_;
};
