#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

// The report of one person: picture, names, the chosen events and facts in
// the order of their dates (age, place, notes), parents, partners with
// their marriages and children, and the historic events of the chosen
// categories during the life. Textual style: prose; graphical: boxed
// sections and tables.
//
// Options: "enabledEventIdentifiers" (event keys of the catalogue; the
// standard life events by default), "enabledHistoryCategories" (history
// category names; none by default) and "useTextualStyle".
class PersonReportGenerator : public BaseReportGenerator {
public:
    explicit PersonReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("PersonReportMaskIcon"); }
    static QString subjectEntityName() { return QStringLiteral("Person"); }

    QStringList optionKeys() const override;
    QStringList enabledEventIdentifiers() const;
    void setEnabledEventIdentifiers(const QStringList& identifiers);
    QStringList enabledHistoryCategories() const;
    void setEnabledHistoryCategories(const QStringList& categories);

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    Platform::ManagedObject* subjectObject() const override;
    QString missingSubjectErrorKey() const override;
};
