#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

// The family group sheet: husband and wife, each with the vital events,
// parents and other partners; the marriage (and divorce) with date and
// place; the children with sex, birth, death and partners; the family's
// notes. Textual style: prose; graphical: boxed sections and tables.
//
// Options: "enabledEventIdentifiers" (event keys of the catalogue; the
// standard life events by default) and "useTextualStyle".
class FamilyGroupReportGenerator : public BaseReportGenerator {
public:
    explicit FamilyGroupReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("FamilyGroupReportMaskIcon"); }
    static QString subjectEntityName() { return QStringLiteral("Family"); }

    QStringList optionKeys() const override;
    QStringList enabledEventIdentifiers() const;
    void setEnabledEventIdentifiers(const QStringList& identifiers);

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    Platform::ManagedObject* subjectObject() const override;
    QString missingSubjectErrorKey() const override;
};
