#include "OrvantaCore/Reports/ToDoReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "OrvantaCore/Reports/ReportRecordText.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <tuple>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace ToDoReportGeneratorDetail {

using ToDoRef = Platform::Ref<ToDo>;

// An option key has to be handled in four places: its default in the constructor, optionKeys(),
// validatedOptionValue() and its getter.
const QString kIncludeClosed = QStringLiteral("includeClosedToDos");
const QString kShowNotes = QStringLiteral("showToDoNotes");

// The groups in the report's order: what is under way first.
constexpr qint64 kStatusOrder[] = {ToDo::StatusInProgress, ToDo::StatusOpen, ToDo::StatusWaiting, ToDo::StatusClosed};

// The index of a status in kStatusOrder. It serves as the first sort key and is turned back into a
// status by indexing the same array, so the loop bound must follow the array's length.
int statusRank(qint64 status)
{
    for (int i = 0; i < 4; ++i)
        if (kStatusOrder[i] == status) return i;
    return 1; // an unknown status counts as open
}

// A code's text in the report's language; the last known one past the end.
QString codeText(const ReportBuilder& b, const char* prefix, qint64 code, qint64 count)
{
    // A negative code takes the first text and one past the end the last: with a count of 3, code
    // 7 reads text 2 and code -1 reads text 0. The count must therefore match the numbered texts
    // that exist for the prefix.
    return b.text(QLatin1String(prefix) + QString::number(std::clamp<qint64>(code, 0, count - 1)));
}

// Sorts a copy, leaving the to-do's own list alone. The sort is stable, so records with equal keys
// keep the order in which the to-do gave them.
QList<Platform::ManagedObjectRef> recordsInOrder(const ToDo* toDo)
{
    QList<Platform::ManagedObjectRef> records = toDo->objects();
    std::stable_sort(records.begin(), records.end(), [](const Platform::ManagedObjectRef& a, const Platform::ManagedObjectRef& b) {
        return ReportRecordText::sortKey(a.get()).localeAwareCompare(ReportRecordText::sortKey(b.get())) < 0;
    });
    return records;
}

// simplified() folds line breaks and repeated spaces, which keeps the title on one line and makes
// a title of blanks count as untitled.
QString titleOf(const ReportBuilder& b, const ToDo* toDo)
{
    const QString title = toDo->title().simplified();
    return title.isEmpty() ? b.text(QStringLiteral("ToDoReport_Untitled")) : title;
}

} // namespace ToDoReportGeneratorDetail

// The defaults must be present from the start, because the getters convert a missing value to
// false and notes would then be off.
ToDoReportGenerator::ToDoReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace ToDoReportGeneratorDetail;
    optionValues().insert(kIncludeClosed, false);
    optionValues().insert(kShowNotes, true);
}

// Static, so there is no generator whose language could be asked; the default localization is used
// instead.
QString ToDoReportGenerator::reportName()
{
    return localizedStringInLanguage(QStringLiteral("ToDoReport_ReportName"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList ToDoReportGenerator::optionKeys() const
{
    using namespace ToDoReportGeneratorDetail;
    return BaseReportGenerator::optionKeys() << kIncludeClosed << kShowNotes;
}

// Normalises the two options of this report and leaves the other keys, including those of the
// textual style, to the base class.
QVariant ToDoReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace ToDoReportGeneratorDetail;
    if (key == kIncludeClosed || key == kShowNotes) return DiagramGeneratorSupport::boolOption(value);
    return BaseReportGenerator::validatedOptionValue(key, value);
}

bool ToDoReportGenerator::includeClosedToDos() const
{
    return optionValues().value(ToDoReportGeneratorDetail::kIncludeClosed).toBool();
}

bool ToDoReportGenerator::showToDoNotes() const
{
    return optionValues().value(ToDoReportGeneratorDetail::kShowNotes).toBool();
}

// Without a set date this asks the clock on each call. generateElements() therefore reads it once,
// so that a report built around midnight uses a single day throughout.
QDate ToDoReportGenerator::referenceDate() const
{
    return referenceDate_.isValid() ? referenceDate_ : QDate::currentDate();
}

// An invalid date removes the setting, and referenceDate() falls back to today.
void ToDoReportGenerator::setReferenceDate(const QDate& date)
{
    referenceDate_ = date;
}

// Fails only without a context. A tree with no to-dos passes, since generateElements() has a text
// for that case. The error pointer may be null.
bool ToDoReportGenerator::canGenerate(Platform::Error* error) const
{
    // A report of the whole tree needs the tree, and nothing chosen in it.
    if (managedObjectContext()) return true;
    if (error)
        *error = Platform::Error(ReportGeneratorErrorDomain, ReportGeneratorNothingToShowError,
                                 localizedString(QStringLiteral("ToDoReport_Error_NoTree")), QString(),
                                 {{GenerateErrorKey, QStringLiteral("ToDoReport_Error_NoTree")}});
    return false;
}

// Computes the sort keys once per to-do, sorts the keyed copies and strips the keys again, so that
// comparisons need not parse dates or tidy titles. Without a context the list is empty.
QList<Platform::Ref<ToDo>> ToDoReportGenerator::toDos() const
{
    using namespace ToDoReportGeneratorDetail;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return {};
    struct Keyed {
        int status;
        qint64 priority;
        qint64 due;
        QString title;
        ToDoRef toDo;
    };
    std::vector<Keyed> keyed;
    const bool closedToo = includeClosedToDos();
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("ToDo")))) {
        auto* toDo = dynamic_cast<ToDo*>(object.get());
        // Compares the status itself and not the rank, so a to-do with an unknown status is kept
        // even when closed ones are left out.
        if (!toDo || toDo->isPrivate() || (!closedToo && toDo->status() == ToDo::StatusClosed)) continue;
        const QDateTime due = toDo->dueDateAsDate();
        // The keys are arranged for one ascending sort. Priority is negated, so that 2 and 0
        // become -2 and 0 and the higher one comes first, and a missing or unreadable due date
        // becomes the largest number and so goes last within its priority.
        keyed.push_back({statusRank(toDo->status()), -toDo->priority(),
                         due.isValid() ? due.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(), toDo->title().simplified(),
                         ToDoRef(toDo)});
    }
    // The title is compared only when status, priority and due date all tie, because it needs a
    // locale-aware comparison that a tuple would not make. Complete ties keep the fetch order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (std::tie(a.status, a.priority, a.due) != std::tie(b.status, b.priority, b.due))
            return std::tie(a.status, a.priority, a.due) < std::tie(b.status, b.priority, b.due);
        return a.title.localeAwareCompare(b.title) < 0;
    });
    QList<ToDoRef> list;
    list.reserve(qsizetype(keyed.size()));
    for (const Keyed& k : keyed) list.append(k.toDo);
    return list;
}

// Emits the title block with the count, then one block of elements per status that occurs.
ReportElementList ToDoReportGenerator::generateElements(Platform::Error* error)
{
    using namespace ToDoReportGeneratorDetail;
    // Nothing here reports a failure; an empty list yields the title block and a sentence saying
    // so.
    Q_UNUSED(error);
    ReportBuilder b(*this);
    const QList<ToDoRef> list = toDos();
    const QString count = list.size() == 1 ? b.text(QStringLiteral("ToDoReport_Count_One"))
                                           : b.text(QStringLiteral("ToDoReport_Count")).arg(list.size());
    ReportElementList out;
    out.append(b.titleBlock(b.plain(b.text(QStringLiteral("ToDoReport_Title")), ReportTextRole::Title), count));
    if (list.isEmpty()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("ToDoReport_None")))));
        return out;
    }
    const QDate today = referenceDate();
    const bool notes = showToDoNotes();
    // Overdue means strictly before the reference day, by the UTC calendar day of the due date:
    // with 10 May as reference, 9 May is overdue and 10 May is not. Closed and undated to-dos are
    // not marked.
    const auto isOverdue = [&](const ToDo* toDo) {
        const QDateTime due = toDo->dueDateAsDate();
        return toDo->status() != ToDo::StatusClosed && due.isValid() && due.toUTC().date() < today;
    };
    const auto noteOf = [&](const ToDo* toDo) { return notes ? toDo->note().trimmed() : QString(); };

    // Each pass handles one run of equal rank, and the step is the assignment of end to start at
    // the bottom. The first to-do matches its own rank, so a run holds at least one and the loop
    // moves on.
    for (qsizetype start = 0; start < list.size();) {
        const int rank = statusRank(list.at(start)->status());
        qsizetype end = start;
        while (end < list.size() && statusRank(list.at(end)->status()) == rank) ++end;
        // The heading comes from the rank and not from the to-do's own status, so one with an
        // unknown status appears under the open heading instead of asking for a text that may not
        // exist.
        const QString title = b.text(QStringLiteral("ToDoReport_Status_") + QString::number(kStatusOrder[rank])) + QStringLiteral(" (")
            + QString::number(end - start) + QLatin1Char(')');
        if (useTextualStyle()) {
            out.append(b.heading(title));
            for (qsizetype i = start; i < end; ++i) {
                const ToDo* toDo = list.at(i).get();
                QStringList details{codeText(b, "ToDoReport_Type_", toDo->type(), 5),
                                    codeText(b, "ToDoReport_PriorityPhrase_", toDo->priority(), 3)};
                // Tests the text of the due date and not the parsed date, so one that cannot be
                // parsed is still handed to the builder; only the overdue mark needs a readable
                // date.
                if (!toDo->dueDate().trimmed().isEmpty()) {
                    QString due = b.text(QStringLiteral("ToDoReport_Due")).arg(b.date(toDo->dueDate()));
                    if (isOverdue(toDo)) due += QStringLiteral(", ") + b.text(QStringLiteral("ToDoReport_Overdue"));
                    details.append(due);
                }
                // The paragraph reads as bold title, then "(type; priority; due date, overdue).",
                // then a sentence naming the records if there are some.
                MutableAttributedString text(b.bold(titleOf(b, toDo)));
                text.append(QStringLiteral(" (") + details.join(QStringLiteral("; ")) + QStringLiteral(")."), b.attributes(ReportTextRole::Body));
                QList<AttributedString> records;
                for (const Platform::ManagedObjectRef& record : recordsInOrder(toDo)) records.append(ReportRecordText::recordName(b, record.get()));
                if (!records.isEmpty()) {
                    text.append(QStringLiteral(" "), b.attributes(ReportTextRole::Body));
                    text.appendAttributedString(b.sentence(b.text(QStringLiteral("ToDoReport_About")), {b.joined(records)}));
                }
                out.append(b.paragraph(text));
                const QString note = noteOf(toDo);
                if (!note.isEmpty()) out.append(b.paragraph(b.plain(note, ReportTextRole::Small)));
            }
        } else {
            QList<ReportBuilder::Row> rows;
            for (qsizetype i = start; i < end; ++i) {
                const ToDo* toDo = list.at(i).get();
                ReportBuilder::Row row;
                QList<AttributedString> records;
                for (const Platform::ManagedObjectRef& record : recordsInOrder(toDo))
                    records.append(ReportRecordText::recordName(b, record.get(), ReportTextRole::TableBody));
                const QString due = b.date(toDo->dueDate());
                // Four cells, in the order of the four columns given to factTable below. The first
                // record sits in the cell itself and the others follow as extra lines.
                row.cells = {b.bold(titleOf(b, toDo), ReportTextRole::TableBody),
                             b.plain(codeText(b, "ToDoReport_Priority_", toDo->priority(), 3), ReportTextRole::TableBody),
                             b.plain(due, ReportTextRole::TableBody), records.isEmpty() ? AttributedString() : records.first()};
                // One list of extra lines per cell, in cell order. The empty lists are needed as
                // placeholders: the overdue mark is appended at index 2, the due column. With
                // three records the last list holds the second and third; with one or none, mid(1)
                // is empty.
                row.cellLines = {{b.plain(codeText(b, "ToDoReport_Type_", toDo->type(), 5), ReportTextRole::TableBody)},
                                 {},
                                 {},
                                 records.mid(1)};
                if (isOverdue(toDo)) row.cellLines[2].append(b.bold(b.text(QStringLiteral("ToDoReport_Overdue")), ReportTextRole::TableBody));
                const QString note = noteOf(toDo);
                if (!note.isEmpty()) row.note = b.plain(note, ReportTextRole::Small);
                rows.append(row);
            }
            // Space goes between the boxes only; the first run starts at 0 and gets none before
            // it.
            if (start > 0) out.append(b.spacer());
            Platform::Ref<ReportSectionElement> box = b.boxedSection(title);
            box->addChild(b.factTable({{b.text(QStringLiteral("ToDoReport_Column_ToDo")), 0.3},
                                       {b.text(QStringLiteral("ToDoReport_Column_Priority")), 0.12},
                                       {b.text(QStringLiteral("ToDoReport_Column_Due")), 0.18},
                                       {b.text(QStringLiteral("ToDoReport_Column_Records")), 0}},
                                      rows));
            out.append(box);
        }
        start = end;
    }
    return out;
}
