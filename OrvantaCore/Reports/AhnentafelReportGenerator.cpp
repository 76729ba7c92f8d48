/*
 * Turns a person's ancestors into a numbered report. The ancestors are walked once into a list of
 * slots, and Writer goes through that list one generation at a time, giving each a heading
 * followed by a paragraph per ancestor or a single table. An ancestor reached along several lines
 * is told in full at the first entry only; later entries refer back to it, and the first lists
 * their numbers. Both layouts share the rules on privacy and on which spouse tells a marriage.
 * Citation marks are added through the shared builder as entries are written, so the endnotes are
 * asked for last.
 */
#include "OrvantaCore/Reports/AhnentafelReportGenerator.h"

#include "OrvantaCore/Charts/AncestorLineage.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/GenealogyNumbering.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/ReportBuilder.h"

#include <QHash>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace AhnentafelReportGeneratorDetail {

using namespace GenealogyReportText;
using AncestorLineage::Slot;

// The one key under which the option is stored, listed, validated and read; all of these must
// agree on it.
const QString kNumberOfGenerations = QStringLiteral("numberOfGenerations");
constexpr int DefaultGenerations = 5;

// The events an entry tells: how a life began and ended.
const QStringList& vitalEvents()
{
    // Both layouts filter a person's events by this list. A type dropped here also vanishes from
    // the table, even if its key is still named for the birth or death cell.
    static const QStringList keys{QStringLiteral("_PersonEvent_Birth"),     QStringLiteral("_PersonEvent_Christening"),
                                  QStringLiteral("_PersonEvent_Baptism"),   QStringLiteral("_PersonEvent_Death"),
                                  QStringLiteral("_PersonEvent_Burial"),    QStringLiteral("_PersonEvent_Cremation")};
    return keys;
}

// A person marked private, or living, is named only (as in the narrative).
bool detailsHidden(const Person* person)
{
    // The null test comes first because the other two use the person. Code that runs after this
    // has answered false may therefore use the pointer freely.
    return !person || person->isPrivate() || PersonDates::isLiving(person);
}

// The first event among events of the first type of keys that has one.
EventRef firstOf(const QList<EventRef>& events, const QStringList& keys, QString* foundKey = nullptr)
{
    // The order of keys decides, not the order of events: with a baptism listed before a
    // christening, the christening is still answered when its key comes first. foundKey is written
    // only when an event is found.
    for (const QString& key : keys) {
        if (EventRef e = firstOfType(events, key)) {
            if (foundKey) *foundKey = key;
            return e;
        }
    }
    // A null event is a normal answer; eventCell makes an empty cell of it.
    return {};
}

// Writes the entries of one lineage. In a slot, firstSlot is negative for an ancestor told in full
// there, otherwise the index of the slot that tells them; child is negative for the person the
// report starts from.
class Writer {
public:
    Writer(ReportBuilder& b, const AhnentafelReportGenerator& generator, const QList<Slot>& lineage)
        : b(b), generator(generator), lineage(lineage)
    {
        // Indexes the list both ways before anything is written, since a first entry must name
        // numbers that come later. If number 26 repeats the ancestor at 12, the index of 12
        // receives 26. The second map is needed because numbers skip unknown ancestors, so an
        // index can't be computed from a number.
        for (int i = 0; i < lineage.size(); ++i) {
            if (lineage[i].firstSlot >= 0) repeats[lineage[i].firstSlot].append(lineage[i].number);
            slotOfNumber.insert(lineage[i].number, i);
        }
    }

    void addTo(ReportElementList& out, bool textual)
    {
        int i = 0;
        // Each round takes one run of equal generations: numbers 1, 2, 3, 5 give the runs 1, then
        // 2 and 3, then 5. The slots of a generation must stand together, or it would get a second
        // heading. The first test of end succeeds at i itself, so every round moves forward.
        while (i < lineage.size()) {
            const int generation = GenealogyNumbering::sosaGeneration(lineage[i].number);
            int end = i;
            while (end < lineage.size() && GenealogyNumbering::sosaGeneration(lineage[end].number) == generation) ++end;
            out.append(b.heading(heading(generation), 2));
            if (textual) {
                for (int k = i; k < end; ++k) out.append(b.paragraph(paragraph(k)));
            } else {
                out.append(table(i, end));
            }
            i = end;
        }
    }

private:
    QString heading(int generation) const
    {
        const QString number = QString::number(generation);
        // The first generation has no name (generationName answers an empty one), so its heading
        // is filled with the number alone.
        if (generation <= 1) return b.filled(b.text(QStringLiteral("Ahnentafel_GenerationHeading_First")), {b.plain(number)}).string();
        return b.filled(b.text(QStringLiteral("Ahnentafel_GenerationHeading")), {b.plain(number), b.plain(generator.generationName(generation))})
            .string();
    }

    // "26" and the text referring to the first number of the same ancestor.
    AttributedString seeNumber(const Slot& slot, ReportTextRole role) const
    {
        // firstSlot is an index into lineage, not a number, and must not be negative here; both
        // callers test it first.
        return b.filled(b.text(QStringLiteral("Ahnentafel_SeeNumber")),
                        {b.plain(QString::number(lineage[slot.firstSlot].number), role)}, role);
    }

    // "also no. 26, 27" at the first entry of an ancestor reached again; empty otherwise.
    AttributedString alsoNumbers(int index, ReportTextRole role) const
    {
        // An ancestor met only once has no entry in the map, and value() then answers an empty
        // list without adding one.
        const QList<qint64> later = repeats.value(index);
        if (later.isEmpty()) return {};
        QStringList numbers;
        for (qint64 n : later) numbers.append(QString::number(n));
        return b.filled(b.text(QStringLiteral("Ahnentafel_AlsoNumber")), {b.plain(numbers.join(QStringLiteral(", ")), role)}, role);
    }

    // The partner of the marriage told at slot, and whether it is told there
    // at all: at the father, at the mother when the line has no father, and
    // at the person for their first family.
    bool tellsMarriage(const Slot& slot, Platform::Ref<Person>* partner, qint64* partnerNumber) const
    {
        *partnerNumber = 0;
        // partner is written only when one is found, so callers pass an empty reference. A private
        // family is told at neither spouse.
        if (!slot.family || slot.family->isPrivate()) return false;
        // The starting person's partner has no number in the lineage, so partnerNumber stays 0.
        // The answer is true even when no partner is found, as the wedding itself may still be
        // known.
        if (slot.child < 0) {
            *partner = Platform::Ref<Person>(dynamic_cast<Person*>(slot.family->partnerForPerson(slot.person.get()).get()));
            return true;
        }
        // For numbers 6 and 7 the child is 3, the father 6 and the mother 7. Entry 6 tells the
        // marriage and names 7; entry 7 tells it only when 6 is absent or merely refers to an
        // earlier entry.
        const qint64 child = GenealogyNumbering::sosaChild(slot.number);
        const qint64 father = GenealogyNumbering::sosaFather(child);
        const qint64 mother = GenealogyNumbering::sosaMother(child);
        // Told at the father, unless he is only referred to there (a man
        // reached again, whose first entry tells his other marriage).
        if (slot.number == mother && slotOfNumber.contains(father) && lineage[slotOfNumber.value(father)].firstSlot < 0)
            return false;
        const qint64 other = slot.number == father ? mother : father;
        // When the other parent is not in the lineage, partner stays null but the marriage is
        // still told here, so callers must handle a missing partner.
        if (slotOfNumber.contains(other)) {
            *partner = lineage[slotOfNumber.value(other)].person;
            *partnerNumber = other;
        }
        return true;
    }

    AttributedString partnerName(const Platform::Ref<Person>& partner, qint64 number, ReportTextRole role) const
    {
        MutableAttributedString name(personName(b, partner.get(), false, role));
        // 0 stands for a partner without a number; 7 adds " (7)" after the name.
        if (number) name.append(QStringLiteral(" (%1)").arg(number), b.attributes(role));
        return name;
    }

    // --- textual: a paragraph an ancestor

    AttributedString paragraph(int index)
    {
        const Slot& slot = lineage[index];
        Person* person = slot.person.get();
        const QVariantMap space = b.attributes(ReportTextRole::Body);
        MutableAttributedString text(b.bold(QString::number(slot.number) + QStringLiteral(". ")));
        // A repeated ancestor gets number, name and reference only. Returning here also keeps the
        // citation marks and the marriage from being told twice.
        if (slot.firstSlot >= 0) {
            text.appendAttributedString(personName(b, person, false));
            text.append(QStringLiteral(": "), space);
            text.appendAttributedString(seeNumber(slot, ReportTextRole::Body));
            text.append(QStringLiteral("."), space);
            return text;
        }
        // The later numbers are joined to the name rather than to the paragraph, so they appear
        // wherever the full name is first used.
        const AttributedString also = alsoNumbers(index, ReportTextRole::Body);
        MutableAttributedString name(personName(b, person, false));
        if (!also.isEmpty()) {
            name.append(QStringLiteral(" ("), space);
            name.appendAttributedString(also);
            name.append(QStringLiteral(")"), space);
        }
        // Hidden persons keep their number, name and cross-references, but leave before any
        // citation mark, event or marriage is added.
        if (detailsHidden(person)) {
            text.appendAttributedString(name);
            return text;
        }
        // Must come before the first call of subject(), which copies the name as it stands at that
        // moment.
        b.appendCitationMarks(name, person);
        const bool female = person->isFemale();
        bool named = false;
        // The first call answers the full name, later ones the pronoun. Call it only for a
        // sentence that will be kept: a discarded one would use up the name and leave the
        // paragraph starting with "He" or "She".
        auto subject = [&]() {
            if (named) return b.plain(b.text(female ? QStringLiteral("_Report_She") : QStringLiteral("_Report_He")));
            named = true;
            return AttributedString(name);
        };
        QList<AttributedString> sentences;
        // With no events, the name is still unused and the marriage sentence below takes it.
        for (const EventRef& e : personEvents(person, vitalEvents())) sentences.append(eventSentence(b, subject(), female, e.get(), true));
        Platform::Ref<Person> partner;
        qint64 partnerNumber = 0;
        if (tellsMarriage(slot, &partner, &partnerNumber)) {
            // May be null although the marriage is told: the family can exist without a marriage
            // event.
            const EventRef wedding = firstOfType(familyEvents(slot.family.get(), {QStringLiteral("_FamilyEvent_Marriage")}),
                                                 QStringLiteral("_FamilyEvent_Marriage"));
            MutableAttributedString sentence;
            // A known partner is enough for a sentence, with date and place passed empty if there
            // is no event. Without a partner an event is required; with neither, subject() is not
            // called and no sentence is added.
            if (partner) {
                const QString key = female ? QStringLiteral("_Report_Sentence_Married_Female") : QStringLiteral("_Report_Sentence_Married_Male");
                sentence = b.sentence(b.text(key), {subject(), partnerName(partner, partnerNumber, ReportTextRole::Body),
                                                    b.plain(wedding ? b.datePhrase(wedding->date()) : QString()),
                                                    wedding ? placePhrase(b, wedding.get()) : AttributedString()});
            } else if (wedding) {
                sentence = b.sentence(b.text(QStringLiteral("_Report_Sentence_MarriedUnknown")),
                                      {subject(), b.plain(b.datePhrase(wedding->date())), placePhrase(b, wedding.get())});
            }
            if (!sentence.isEmpty() && wedding) b.appendCitationMarks(sentence, wedding.get());
            if (!sentence.isEmpty()) sentences.append(sentence);
        }
        // Nothing has used the name yet, so it is added by itself; otherwise the first sentence
        // already carries it.
        if (sentences.isEmpty()) {
            text.appendAttributedString(name);
            return text;
        }
        for (qsizetype i = 0; i < sentences.size(); ++i) {
            if (i) text.append(QStringLiteral(" "), space);
            text.appendAttributedString(sentences.at(i));
        }
        return text;
    }

    // --- graphical: a table a generation

    // The date and the place under it (the type before the date when it is
    // not the column's own: "chr. 1850").
    void eventCell(ReportBuilder::Row& row, const EventRef& e, const QString& ownKey, const QString& otherPattern)
    {
        // Every path adds exactly one entry to cells and one to cellLines. The two lists stay in
        // step and later columns don't shift when an event is missing.
        if (!e) {
            row.cells.append(AttributedString());
            row.cellLines.append(QList<AttributedString>());
            return;
        }
        const ReportTextRole role = ReportTextRole::TableBody;
        MutableAttributedString when(e->eventKey() == ownKey ? b.plain(b.date(e->date()), role)
                                                               : b.filled(b.text(otherPattern), {b.plain(b.date(e->date()), role)}, role));
        b.appendCitationMarks(when, e.get(), role);
        row.cells.append(when);
        // An unknown place adds no line at all, rather than a blank one under the date.
        const AttributedString where = place(b, e.get(), ReportTextRole::Small);
        row.cellLines.append(where.isEmpty() ? QList<AttributedString>() : QList<AttributedString>{where});
    }

    Platform::Ref<ReportTableElement> table(int from, int to)
    {
        const ReportTextRole role = ReportTextRole::TableBody;
        QList<ReportBuilder::Row> rows;
        // The range excludes to, matching the end found in addTo.
        for (int index = from; index < to; ++index) {
            const Slot& slot = lineage[index];
            Person* person = slot.person.get();
            ReportBuilder::Row row;
            row.cells.append(b.plain(QString::number(slot.number), role));
            row.cellLines.append(QList<AttributedString>());
            MutableAttributedString name(personName(b, person, false, role));
            // The row stops after number and name, with the reference under the name; events and
            // marriage stand in the row of the first entry.
            if (slot.firstSlot >= 0) {
                row.cells.append(name);
                row.cellLines.append(QList<AttributedString>{seeNumber(slot, ReportTextRole::Small)});
                rows.append(row);
                continue;
            }
            const bool hidden = detailsHidden(person);
            if (!hidden) b.appendCitationMarks(name, person, role);
            row.cells.append(name);
            const AttributedString also = alsoNumbers(index, ReportTextRole::Small);
            row.cellLines.append(also.isEmpty() ? QList<AttributedString>() : QList<AttributedString>{also});
            // An empty list for a hidden person makes both lookups below answer null, so the cells
            // are still added, but blank.
            const QList<EventRef> events = hidden ? QList<EventRef>() : personEvents(person, vitalEvents());
            // Only one event is shown: a birth if there is one, otherwise the christening, then
            // the baptism. A person with just a christening in 1850 gets the short form with the
            // type before the year.
            eventCell(row, firstOf(events, {QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
                                            QStringLiteral("_PersonEvent_Baptism")}),
                      QStringLiteral("_PersonEvent_Birth"), QStringLiteral("Ahnentafel_ChristenedShort"));
            eventCell(row, firstOf(events, {QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Burial"),
                                            QStringLiteral("_PersonEvent_Cremation")}),
                      QStringLiteral("_PersonEvent_Death"), QStringLiteral("Ahnentafel_BuriedShort"));
            Platform::Ref<Person> partner;
            qint64 partnerNumber = 0;
            EventRef wedding;
            // For a hidden person tellsMarriage is not asked, so both the wedding and the partner
            // stay empty.
            const bool married = !hidden && tellsMarriage(slot, &partner, &partnerNumber);
            if (married)
                wedding = firstOfType(familyEvents(slot.family.get(), {QStringLiteral("_FamilyEvent_Marriage")}),
                                      QStringLiteral("_FamilyEvent_Marriage"));
            // Added even without a wedding, so that the last entry of cellLines is this column's
            // when the partner's name is put there. No pattern for other types is needed, as the
            // event was looked up by the same key.
            eventCell(row, wedding, QStringLiteral("_FamilyEvent_Marriage"), QString());
            // The person's partner is numbered nowhere else: named here.
            if (married && partner && slot.child < 0) row.cellLines.last().append(partnerName(partner, 0, ReportTextRole::Small));
            rows.append(row);
        }
        // The columns must keep the order in which the loop adds cells: number, name, birth,
        // death, marriage. A new column needs a cell at the same position in the loop.
        return b.factTable({{b.text(QStringLiteral("Ahnentafel_Column_Number")), 0.08},
                            {b.text(QStringLiteral("_Report_Column_Name")), 0.3},
                            {b.text(QStringLiteral("_Report_Column_Birth")), 0.2},
                            {b.text(QStringLiteral("_Report_Column_Death")), 0.2},
                            {b.text(QStringLiteral("Ahnentafel_Column_Marriage")), 0}},
                           rows);
    }

    // These three are borrowed, not copied, so the builder, the generator and the list must
    // outlive the Writer.
    ReportBuilder& b;
    const AhnentafelReportGenerator& generator;
    const QList<Slot>& lineage;
    // From the index of a first entry to the numbers, not indexes, of the later ones.
    QHash<int, QList<qint64>> repeats;
    QHash<qint64, int> slotOfNumber;
};

} // namespace AhnentafelReportGeneratorDetail

AhnentafelReportGenerator::AhnentafelReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    // Without this default numberOfGenerations() would read a missing value as 0.
    optionValues().insert(AhnentafelReportGeneratorDetail::kNumberOfGenerations, AhnentafelReportGeneratorDetail::DefaultGenerations);
}

QString AhnentafelReportGenerator::reportName()
{
    // Uses the default localization, whereas the title block of the report takes the same key
    // through the builder.
    return localizedStringInLanguage(QStringLiteral("Ahnentafel_ReportName"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList AhnentafelReportGenerator::optionKeys() const
{
    return BaseReportGenerator::optionKeys() << AhnentafelReportGeneratorDetail::kNumberOfGenerations;
}

int AhnentafelReportGenerator::numberOfGenerations() const
{
    return optionValues().value(AhnentafelReportGeneratorDetail::kNumberOfGenerations).toInt();
}

void AhnentafelReportGenerator::setNumberOfGenerations(int generations)
{
    setValueForKey(generations, AhnentafelReportGeneratorDetail::kNumberOfGenerations);
}

QVariant AhnentafelReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    // 1 is a valid choice and means the person alone, without ancestors. Other keys go to the base
    // class, which keeps the checks on its own options.
    if (key == AhnentafelReportGeneratorDetail::kNumberOfGenerations)
        return DiagramGeneratorSupport::integerOption(value, 1, MaximumGenerations);
    return BaseReportGenerator::validatedOptionValue(key, value);
}

QString AhnentafelReportGenerator::missingSubjectErrorKey() const
{
    return QStringLiteral("_Report_Error_NoPerson");
}

QString AhnentafelReportGenerator::generationName(int generation) const
{
    using namespace AhnentafelReportGeneratorDetail;
    if (generation <= 1) return QString();
    // The languages name the first generations each in a word of their own,
    // the later ones by a count ("4× Great-Grandparents", "Abuelos de 5.º
    // grado"): what a language counts, the generation less its offset, its
    // table says.
    if (generation <= 6) return localizedString(QStringLiteral("Ahnentafel_Generation_%1").arg(generation));
    bool valid = false;
    // With an offset of 3, generation 7 is counted as 4, as in "4× Great-Grandparents". If the
    // table's entry is not a number, valid is false and the generation itself is printed.
    const int offset = localizedString(QStringLiteral("Ahnentafel_Generation_MoreOffset")).toInt(&valid);
    QString text = localizedString(QStringLiteral("Ahnentafel_Generation_More"));
    return text.replace(QStringLiteral("%1"), QString::number(generation - (valid ? offset : 0)));
}

ReportElementList AhnentafelReportGenerator::generateElements(Platform::Error* error)
{
    using namespace AhnentafelReportGeneratorDetail;
    Q_UNUSED(error);
    ReportBuilder b(*this);
    // The person must be set before this runs: the next line uses the pointer without a test.
    Person* subject = person();
    DiagramGeneratorSupport::TreePrefetcher prefetcher(subject->managedObjectContext());
    const QList<Slot> lineage = AncestorLineage::walk(subject, numberOfGenerations(), prefetcher);
    // Possible only after the walk, which settles how many slots there are; repeated ancestors
    // count too.
    prefetcher.boxesWillBeFilled(int(lineage.size()));

    ReportElementList out;
    // A sentence, so that French says "d'Emil".
    const AttributedString title = b.sentence(b.text(QStringLiteral("Ahnentafel_Title")),
                                            {personName(b, subject, false, ReportTextRole::Title)}, ReportTextRole::Title);
    out.append(b.titleBlock(title, b.text(QStringLiteral("Ahnentafel_ReportName"))));
    Writer(b, *this, lineage).addTo(out, useTextualStyle());
    // A single slot means that no ancestor was found. When only one generation was asked for, that
    // is expected and the notice is left out.
    if (lineage.size() == 1 && numberOfGenerations() > 1)
        out.append(b.paragraph(b.sentence(b.text(QStringLiteral("Ahnentafel_NoAncestors")), {personName(b, subject, false)})));
    // Must follow all text that adds citation marks, including the entries written above. Without
    // notes, neither the spacer nor an empty section is added.
    if (ReportElementRef notes = b.endnotes()) {
        out.append(b.spacer());
        out.append(notes);
    }
    return out;
}
