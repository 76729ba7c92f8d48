#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

#include <QDate>

class ToDo;

// The research plan: the to-dos of the tree that are not closed, grouped
// by status (in progress, open, waiting), within a group the most urgent
// first (priority high to low, then the earliest due date, undated last,
// then by title). Each to-do shows its type, priority, due date (marked
// overdue when it has passed), its note and the records it is about, each
// linked. Graphical style: a boxed section per status with a table;
// textual style: a heading per status and a paragraph per to-do.
//
// Options: "includeClosedToDos" (false; true adds the closed ones as a last
// group), "showToDoNotes" (true) and "useTextualStyle".
class ToDoReportGenerator : public BaseReportGenerator {
public:
    explicit ToDoReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("ToDoReportMaskIcon"); }

    QStringList optionKeys() const override;
    bool includeClosedToDos() const;
    bool showToDoNotes() const;

    // The day a due date is compared with to call it overdue; today unless set.
    QDate referenceDate() const;
    void setReferenceDate(const QDate& date);

    // The to-dos the report lists, in its order.
    QList<Platform::Ref<ToDo>> toDos() const;

    bool canGenerate(Platform::Error* error) const override;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;

private:
    QDate referenceDate_;
};
