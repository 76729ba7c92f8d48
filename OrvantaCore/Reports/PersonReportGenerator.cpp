/*
 * Builds the report on one person as a list of elements: a title block, a picture if there is one,
 * the body, and the endnotes last. The body has two forms, boxed tables from GraphicalReport or
 * prose from TextualReport, and both gather families and history through the same two helper
 * functions. One ReportBuilder is made for each run and passed by reference, so citation marks
 * added while the body is written go to the same object that is later asked for the endnotes. That
 * order has to stay. A private person gets the title block and one short line, and nothing after
 * that.
 */
#include "OrvantaCore/Reports/PersonReportGenerator.h"

#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "OrvantaCore/Services/HistoryDatabase.h"

#include <QRegularExpression>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace PersonReportGeneratorDetail {

using namespace GenealogyReportText;

// Used by the constructor, the accessors and optionKeys alike, so the default, the reading and the
// listing of the option stay on one key.
const QString kEnabledEvents = QStringLiteral("enabledEventIdentifiers");
// An empty list under this key means no history section, which is also the default.
const QString kHistoryCategories = QStringLiteral("enabledHistoryCategories");
// The largest size of the person's picture, in points.
const QSizeF kPictureSize(170, 210);

// Runs several notes together into one small line for a table row. The simplified call turns line
// breaks and runs of spaces into single spaces, so paragraphs inside a note are not kept here; the
// person's own notes go through addNoteParagraphs instead.
AttributedString notesLine(const ReportBuilder& b, const QStringList& texts)
{
    return texts.isEmpty() ? AttributedString() : b.plain(texts.join(QLatin1Char(' ')).simplified(), ReportTextRole::Small);
}

// A date of the history database ("1861-04-12", "1861-04", "1861", or as
// the user typed a custom one) in the report's language.
QString historyDate(const ReportBuilder& b, const QString& text)
{
    // Compiled once and kept. The day group sits inside the month group, so a day can't match
    // without a month, and both need two digits: "1861-04" matches, while "1861-4" does not and is
    // shown as typed.
    static const QRegularExpression iso(QStringLiteral(R"(^(-?\d{1,4})(?:-(\d{2})(?:-(\d{2}))?)?$)"));
    const QRegularExpressionMatch m = iso.match(text.trimmed());
    // Empty text also leaves here, still empty. historyDuringLife relies on that to tell that an
    // event has no end date.
    if (!m.hasMatch()) return text.trimmed();
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // Going through a number drops leading zeros: "0476" becomes "476" and "-0044" becomes "-44".
    const QString year = QString::number(m.captured(1).toInt());
    // A group that took no part in the match captures an empty string, which toInt reads as 0. So
    // "1861" gives month 0 and returns the year alone, as does a month such as 13.
    const int month = m.captured(2).toInt();
    if (month < 1 || month > 12) return year;
    const QString monthName = b.text(QLatin1String(months[month - 1]));
    // With "1861-04" the day is 0 in the same way, and the month and year pattern is used.
    const int day = m.captured(3).toInt();
    if (day < 1) return b.text(QStringLiteral("MonthYear")).arg(monthName, year);
    // The first of the month has its own text because some languages write it as an ordinal, as
    // French does with "1er".
    const QString dayText = day == 1 ? b.text(QStringLiteral("FirstDayOfMonth")) : QString::number(day);
    // For "1861-04-12" the pattern receives 12, the month name and 1861, in that order; a
    // translation may place them as its language needs.
    return b.text(QStringLiteral("DayMonthYear")).arg(dayText, monthName, year);
}

// One history event as finished text, shared by the table and the prose. An empty description or
// age means there is none to show, and both styles test for that.
struct HistoryLine {
    QString date;
    QString title;
    QString description;
    QString age;
};

// Collects the events of the chosen categories between birth and the end of life, in the order the
// database returns them. No categories, no valid birth date or no valid end gives an empty list,
// and the callers then leave out the whole section, heading included.
QList<HistoryLine> historyDuringLife(const ReportBuilder& b, const Person* person, const QStringList& categories)
{
    QList<HistoryLine> lines;
    if (categories.isEmpty()) return lines;
    const QDateTime birth = PersonDates::birthDateAsDate(person);
    if (!birth.isValid()) return lines;
    const QDateTime end = PersonDates::projectedDeathDateAsDate(person, true);
    // An end before the birth is refused here, so the database is not asked for a reversed span.
    if (!end.isValid() || end < birth) return lines;
    HistoryDatabase* history = HistoryDatabase::sharedHistoryDatabase();
    if (!history) return lines;
    for (const HistoryEventRef& event : history->eventsBetweenDate(birth, end, categories)) {
        HistoryLine line;
        const QString start = historyDate(b, event->valueForKey(QStringLiteral("startText")).toString());
        const QString finish = historyDate(b, event->valueForKey(QStringLiteral("endText")).toString());
        // The comparison is made on the formatted text, so "0476" and "476" count as one date and
        // are shown once. Different dates are joined by an en dash, "1861" and "1865" giving
        // "1861–1865"; the graphical table looks for that same dash to recognise a period.
        line.date = finish.isEmpty() || finish == start ? start : start + QChar(0x2013) + finish;
        line.title = event->localizedTitle().simplified();
        line.description = event->eventDescription().simplified();
        // A negative age leaves the text empty. Zero is kept, so an event in the first year of
        // life still shows an age.
        const double age = PersonDates::ageAtDate(person, event->startDate());
        line.age = age >= 0 ? ReportBuilder::ageText(age) : QString();
        lines.append(line);
    }
    return lines;
}

// Everything the report says about one family of the person.
struct FamilyFacts {
    // Kept beside the gathered facts because its privacy, its married state and its citations are
    // read later, while the text is written.
    FamilyRef family;
    // Null when the family has no partner for this person; each style has its own wording for that
    // case.
    Platform::Ref<Person> partner;
    QList<EventRef> events;
    QList<Platform::Ref<Person>> children;
};

// Gathers one entry per family, private ones included. Hiding is left to the callers, which read
// isPrivate on the family and pass the result on to personName.
QList<FamilyFacts> familiesOf(const Person* person, const QStringList& enabled)
{
    QList<FamilyFacts> list;
    for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsParent(person)) {
        FamilyFacts facts;
        facts.family = family;
        // The cast gives null for a missing partner as well as for an object that is not a Person,
        // so one test on partner covers both.
        facts.partner = Platform::Ref<Person>(dynamic_cast<Person*>(family->partnerForPerson(person).get()));
        facts.events = familyEvents(family.get(), enabled);
        // Objects that are not a Person are dropped here, which keeps the number of children given
        // in the prose equal to the number of names listed.
        for (const Platform::ManagedObjectRef& child : family->allChildsInFamily()) {
            if (auto* c = dynamic_cast<Person*>(child.get())) facts.children.append(Platform::Ref<Person>(c));
        }
        list.append(facts);
    }
    return list;
}

// --- the graphical style: boxed sections and tables

class GraphicalReport {
public:
    // Holds the builder by reference and the person by plain pointer, so the object must not
    // outlive either. generateElements uses it as a temporary within one statement.
    GraphicalReport(ReportBuilder& b, Person* person, const QStringList& enabled, const QStringList& history)
        : b(b), person(person), enabled(enabled), history(history)
    {
    }

    // This is the order on the page. It is also the order in which the sections ask the shared
    // builder for citation marks, so moving a line can change more than the layout.
    void addTo(ReportElementList& out)
    {
        add(out, names());
        add(out, events());
        add(out, facts());
        add(out, parents());
        add(out, families());
        add(out, historicEvents());
        add(out, notes());
    }

private:
    void add(ReportElementList& out, const ReportElementRef& box)
    {
        // A section with nothing to say returns a null reference and is dropped together with its
        // spacer, so no double gaps appear between boxes. The title block is already in the list,
        // so the first box gets a spacer too.
        if (!box) return;
        if (!out.isEmpty()) out.append(b.spacer());
        out.append(box);
    }

    // Has no empty case, unlike the other sections: the name and sex rows are added for whoever
    // the report is about, so this box is present for every person who gets a body.
    ReportElementRef names()
    {
        QList<QPair<QString, ReportBuilder::Row>> rows;
        rows.append({b.text(QStringLiteral("_Report_Label_Name")), {{b.plain(fullName(b, person), ReportTextRole::TableBody)}, {}, {}}});
        rows.append({b.text(QStringLiteral("_Report_Label_Sex")), {{b.plain(sex(b, person, false), ReportTextRole::TableBody)}, {}, {}}});
        // The type of the other name serves as the row's label, and stays blank when the name has
        // no type.
        for (const auto& [type, name] : otherNames(b, person))
            rows.append({type, {{b.plain(name, ReportTextRole::TableBody)}, {}, {}}});
        Platform::Ref<ReportSectionElement> box = b.boxedSection(b.text(QStringLiteral("_Report_Heading_Names")));
        box->addChild(b.labelledTable(rows));
        return box;
    }

    ReportElementRef events()
    {
        const QList<EventRef> list = personEvents(person, enabled);
        if (list.isEmpty()) return {};
        QList<ReportBuilder::Row> rows;
        for (const EventRef& e : list) {
            ReportBuilder::Row row;
            // The citation mark goes on the event's name because the date and place cells may be
            // empty.
            MutableAttributedString name(b.plain(b.text(e->eventKey()), ReportTextRole::TableBody));
            b.appendCitationMarks(name, e.get(), ReportTextRole::TableBody);
            row.cells = {name, b.plain(b.date(e->date()), ReportTextRole::TableBody),
                         b.plain(ageAtEvent(e.get()), ReportTextRole::TableBody), place(b, e.get(), ReportTextRole::TableBody)};
            const QString description = eventDescription(e.get());
            // The outer list goes by column, so a single entry puts the description under the
            // event's name in the first column.
            if (!description.isEmpty()) row.cellLines = {{b.plain(description, ReportTextRole::Small)}};
            // The namespace has to be written out: inside this class the member notes() hides the
            // free function of that name. The same holds for parents().
            row.note = notesLine(b, GenealogyReportText::notes(e.get()));
            rows.append(row);
        }
        Platform::Ref<ReportSectionElement> box = b.boxedSection(b.text(QStringLiteral("_Report_Heading_Events")));
        // The headings follow the order in which row.cells was filled: event, date, age, place. A
        // new column has to be added in both places.
        box->addChild(b.factTable({{b.text(QStringLiteral("_Report_Column_Event")), 0.25},
                                   {b.text(QStringLiteral("_Report_Column_Date")), 0.25},
                                   {b.text(QStringLiteral("_Report_Column_Age")), 0.09},
                                   {b.text(QStringLiteral("_Report_Column_Place")), 0}},
                                  rows));
        return box;
    }

    ReportElementRef facts()
    {
        QList<ReportBuilder::Row> rows;
        for (const Platform::ManagedObjectRef& object : person->objectsForKey(QStringLiteral("facts"))) {
            auto* fact = dynamic_cast<PersonFact*>(object.get());
            // A fact with an empty value stays in the table, with its name and a blank cell; the
            // prose leaves such a fact out.
            if (!fact || fact->isDeleted() || fact->isPrivate()) continue;
            ReportBuilder::Row row;
            MutableAttributedString name(b.plain(b.text(fact->factKey()), ReportTextRole::TableBody));
            b.appendCitationMarks(name, fact, ReportTextRole::TableBody);
            row.cells = {name, b.plain(fact->value().simplified(), ReportTextRole::TableBody)};
            row.note = notesLine(b, GenealogyReportText::notes(fact));
            rows.append(row);
        }
        // Tested after the loop and not on the source list, since a person may have facts that are
        // all deleted or private, and the box would then hold only its headings.
        if (rows.isEmpty()) return {};
        Platform::Ref<ReportSectionElement> box = b.boxedSection(b.text(QStringLiteral("_Report_Heading_Facts")));
        box->addChild(b.factTable({{b.text(QStringLiteral("_Report_Column_Fact")), 0.34},
                                   {b.text(QStringLiteral("_Report_Column_Value")), 0}},
                                  rows));
        return box;
    }

    ReportElementRef parents()
    {
        const QList<Platform::Ref<Person>> list = GenealogyReportText::parents(person);
        if (list.isEmpty()) return {};
        QList<QPair<QString, ReportBuilder::Row>> rows;
        for (const Platform::Ref<Person>& parent : list) {
            const QString label = b.text(parent->isFemale() ? QStringLiteral("_Report_Label_Mother") : QStringLiteral("_Report_Label_Father"));
            rows.append({label, {{personName(b, parent.get(), true, ReportTextRole::TableBody)}, {}, {}}});
        }
        Platform::Ref<ReportSectionElement> box = b.boxedSection(b.text(QStringLiteral("_Report_Heading_Parents")));
        box->addChild(b.labelledTable(rows));
        return box;
    }

    // One box holds all the families, with a table for each and a small gap before every table but
    // the first.
    ReportElementRef families()
    {
        const QList<FamilyFacts> list = familiesOf(person, enabled);
        if (list.isEmpty()) return {};
        Platform::Ref<ReportSectionElement> box = b.boxedSection(b.text(QStringLiteral("_Report_Heading_Families")));
        bool first = true;
        for (const FamilyFacts& f : list) {
            // A private family keeps its table, but personName gets false for the partner and the
            // children where other families pass true.
            const bool hidden = f.family->isPrivate();
            QList<QPair<QString, ReportBuilder::Row>> rows;
            // With no partner known a fixed text takes the place of the name, so each table has
            // its partner row and the family's citation marks have something to follow.
            MutableAttributedString partner(f.partner ? personName(b, f.partner.get(), !hidden, ReportTextRole::TableBody)
                                                      : b.plain(b.text(QStringLiteral("_Report_UnknownPartner")), ReportTextRole::TableBody));
            b.appendCitationMarks(partner, f.family.get(), ReportTextRole::TableBody);
            rows.append({b.text(QStringLiteral("_Report_Label_Partner")), {{partner}, {}, {}}});
            for (const EventRef& e : f.events) {
                ReportBuilder::Row row;
                // The row's label is a plain string and can't carry citation marks, so here they
                // follow the date, unlike in the events table.
                MutableAttributedString when(b.plain(b.date(e->date()), ReportTextRole::TableBody));
                b.appendCitationMarks(when, e.get(), ReportTextRole::TableBody);
                row.cells = {when};
                const AttributedString where = place(b, e.get(), ReportTextRole::TableBody);
                if (!where.isEmpty()) row.cellLines = {{where}};
                row.note = notesLine(b, GenealogyReportText::notes(e.get()));
                rows.append({eventName(b, e.get()), row});
            }
            // The children share one row: the first fills the cell and the rest become lines below
            // it, so three children give one cell and two lines. The test matters because first()
            // needs a list that is not empty.
            if (!f.children.isEmpty()) {
                ReportBuilder::Row row;
                row.cells = {personName(b, f.children.first().get(), !hidden, ReportTextRole::TableBody)};
                QList<AttributedString> more;
                for (qsizetype i = 1; i < f.children.size(); ++i)
                    more.append(personName(b, f.children.at(i).get(), !hidden, ReportTextRole::TableBody));
                row.cellLines = {more};
                rows.append({b.text(QStringLiteral("_Report_Label_Children")), row});
            }
            if (!first) box->addChild(ReportSpacerElement::create(b.style().paragraphSpacing()));
            first = false;
            box->addChild(b.labelledTable(rows));
        }
        return box;
    }

    ReportElementRef historicEvents()
    {
        const QList<HistoryLine> lines = historyDuringLife(b, person, history);
        if (lines.isEmpty()) return {};
        QList<ReportBuilder::Row> rows;
        for (const HistoryLine& line : lines) {
            ReportBuilder::Row row;
            // A period breaks after its dash, never inside one of its dates.
            QString date = line.date;
            // Works on a copy of the date. A single date keeps its ordinary spaces and may still
            // wrap in the narrow column.
            if (date.contains(QChar(0x2013))) date.replace(QLatin1Char(' '), QChar(0xA0));
            row.cells = {b.plain(date, ReportTextRole::TableBody), b.bold(line.title, ReportTextRole::TableBody),
                         b.plain(line.age, ReportTextRole::TableBody)};
            // The empty first entry skips the date column, so the description stands under the
            // title in the second.
            if (!line.description.isEmpty()) row.cellLines = {{}, {b.plain(line.description, ReportTextRole::Small)}};
            rows.append(row);
        }
        Platform::Ref<ReportSectionElement> box = b.boxedSection(b.text(QStringLiteral("_Report_Heading_History")));
        box->addChild(b.factTable({{b.text(QStringLiteral("_Report_Column_Date")), 0.22},
                                   {b.text(QStringLiteral("_Report_Column_Event")), 0},
                                   {b.text(QStringLiteral("_Report_Column_Age")), 0.09}},
                                  rows));
        return box;
    }

    ReportElementRef notes()
    {
        const QStringList texts = GenealogyReportText::notes(person);
        if (texts.isEmpty()) return {};
        Platform::Ref<ReportSectionElement> box = b.boxedSection(b.text(QStringLiteral("_Report_Heading_Notes")));
        addNoteParagraphs(b, box.get(), texts);
        return box;
    }

    // Shared with generateElements, which takes the endnotes from it once the sections are done.
    ReportBuilder& b;
    Person* person;
    QStringList enabled;
    QStringList history;
};

// --- the textual style: prose

class TextualReport {
public:
    // Meant for one report: the object remembers whether the person has been named, so a second
    // addTo would start with a pronoun.
    TextualReport(ReportBuilder& b, Person* person, const QStringList& enabled, const QStringList& history)
        : b(b), person(person), female(person->isFemale()), enabled(enabled), history(history)
    {
    }

    // The order also decides where the full name appears, as the first section to call subject()
    // gets it. If life has no sentence, that falls to families.
    void addTo(ReportElementList& out)
    {
        life(out);
        facts(out);
        families(out);
        historicEvents(out);
        notes(out);
    }

private:
    // The name in the first sentence, he or she after it.
    AttributedString subject()
    {
        // The flag turns when the method is called, not when the text is printed. Call it only for
        // a sentence that will be used, and once per sentence, or the full name is lost.
        if (!named) {
            named = true;
            return b.plain(fullName(b, person));
        }
        return b.plain(b.text(female ? QStringLiteral("_Report_She") : QStringLiteral("_Report_He")));
    }

    // Joins sentences with one space and ignores empty ones, so "A.", an empty string and "B."
    // give "A. B." with no double space. Callers can pass a sentence without testing it first.
    void append(MutableAttributedString& paragraph, const AttributedString& sentence)
    {
        if (sentence.isEmpty()) return;
        if (!paragraph.isEmpty()) paragraph.append(QStringLiteral(" "), b.attributes(ReportTextRole::Body));
        paragraph.appendAttributedString(sentence);
    }

    // Adds the notes right after the sentence about their record, flattened so that they run on
    // within the paragraph.
    void appendNotes(MutableAttributedString& paragraph, const BaseObject* record)
    {
        for (const QString& note : GenealogyReportText::notes(record)) append(paragraph, b.plain(note.simplified()));
    }

    void life(ReportElementList& out)
    {
        MutableAttributedString paragraph;
        const QList<EventRef> list = personEvents(person, enabled);
        // One index serves both loops. With birth, christening and an occupation, the first loop
        // stops at 2 and the second goes on from there, so each event is told once. An event that
        // begins life but stands later in the list is told in its place by the second loop.
        qsizetype i = 0;
        // Birth and christening come first, then whose child the person was.
        for (; i < list.size() && beginsLife(list.at(i).get()); ++i) {
            append(paragraph, eventSentence(b, subject(), female, list.at(i).get(), true));
            appendNotes(paragraph, list.at(i).get());
        }
        // The test stays outside the call because subject() is evaluated as an argument, and would
        // use up the full name before parentsSentence could find that there is nothing to say.
        if (!GenealogyReportText::parents(person).isEmpty()) append(paragraph, parentsSentence(b, person, subject()));
        const QList<QPair<QString, QString>> others = otherNames(b, person);
        if (!others.isEmpty()) {
            QList<AttributedString> names;
            // A typed name reads "name (type)"; without a type the parentheses are left out.
            for (const auto& [type, name] : others)
                names.append(b.plain(type.isEmpty() ? name : name + QStringLiteral(" (") + type + QLatin1Char(')')));
            append(paragraph, b.sentence(b.text(female ? QStringLiteral("_Report_Sentence_AlsoKnownAs_Female")
                                                       : QStringLiteral("_Report_Sentence_AlsoKnownAs_Male")),
                                         {subject(), b.joined(names)}));
        }
        for (; i < list.size(); ++i) {
            append(paragraph, eventSentence(b, subject(), female, list.at(i).get(), true));
            appendNotes(paragraph, list.at(i).get());
        }
        // Reached when no event is enabled or recorded and there are no parents or other names;
        // the heading is then left out too.
        if (paragraph.isEmpty()) return;
        out.append(b.heading(b.text(QStringLiteral("_Report_Heading_Life"))));
        out.append(b.paragraph(paragraph));
    }

    void facts(ReportElementList& out)
    {
        MutableAttributedString paragraph;
        for (const Platform::ManagedObjectRef& object : person->objectsForKey(QStringLiteral("facts"))) {
            auto* fact = dynamic_cast<PersonFact*>(object.get());
            // A fact without a value is skipped, as its sentence would break off after the fact's
            // name.
            if (!fact || fact->isDeleted() || fact->isPrivate() || fact->value().trimmed().isEmpty()) continue;
            // Built from the fact's name and value without subject(), so this section does not use
            // up the person's full name.
            MutableAttributedString sentence(b.sentence(b.text(QStringLiteral("_Report_Sentence_Fact")),
                                                        {b.plain(b.text(fact->factKey())), b.plain(fact->value().simplified())}));
            b.appendCitationMarks(sentence, fact);
            append(paragraph, sentence);
            appendNotes(paragraph, fact);
        }
        if (paragraph.isEmpty()) return;
        out.append(b.heading(b.text(QStringLiteral("_Report_Heading_Facts"))));
        out.append(b.paragraph(paragraph));
    }

    // Writes one paragraph per family: the union first, then the children, then the remaining
    // events.
    void families(ReportElementList& out)
    {
        const QList<FamilyFacts> list = familiesOf(person, enabled);
        if (list.isEmpty()) return;
        out.append(b.heading(b.text(QStringLiteral("_Report_Heading_Families"))));
        for (const FamilyFacts& f : list) {
            const bool hidden = f.family->isPrivate();
            MutableAttributedString paragraph;
            // Looked up among the enabled events, so it is null both when no marriage is recorded
            // and when that event is switched off. The date and place are then empty, while
            // isMarried can still choose the married wording.
            const EventRef marriage = firstOfType(f.events, QStringLiteral("_FamilyEvent_Marriage"));
            const AttributedString date = marriage ? b.plain(b.datePhrase(marriage->date())) : AttributedString();
            const AttributedString where = marriage ? placePhrase(b, marriage.get()) : AttributedString();
            MutableAttributedString first;
            // A partner with a married state or a marriage event gives the married sentence, and a
            // partner alone the plainer one. A marriage event without a partner gives the unknown
            // wording. With neither, first stays empty and the paragraph opens with the children
            // or another event.
            if (f.partner && (f.family->isMarried() || marriage))
                first = b.sentence(b.text(female ? QStringLiteral("_Report_Sentence_Married_Female") : QStringLiteral("_Report_Sentence_Married_Male")),
                                   {subject(), personName(b, f.partner.get(), !hidden), date, where});
            else if (f.partner)
                first = b.sentence(b.text(QStringLiteral("_Report_Sentence_Partner")),
                                   {subject(), personName(b, f.partner.get(), !hidden)});
            else if (marriage)
                first = b.sentence(b.text(QStringLiteral("_Report_Sentence_MarriedUnknown")), {subject(), date, where});
            // A mark added to an empty sentence would make it count as text and open the paragraph
            // on its own.
            if (!first.isEmpty()) {
                b.appendCitationMarks(first, f.family.get());
                if (marriage) b.appendCitationMarks(first, marriage.get());
            }
            append(paragraph, first);
            if (marriage) appendNotes(paragraph, marriage.get());

            if (!f.children.isEmpty()) {
                QList<AttributedString> names;
                for (const Platform::Ref<Person>& child : f.children) names.append(personName(b, child.get(), !hidden));
                // With a partner the sentence speaks of both and takes no subject; without one it
                // is about the person alone.
                const bool together = bool(f.partner);
                const bool one = names.size() == 1;
                QString key = together ? (one ? QStringLiteral("_Report_Sentence_TheyHadOneChild") : QStringLiteral("_Report_Sentence_TheyHadChildren"))
                                       : (one ? QStringLiteral("_Report_Sentence_HadOneChild") : QStringLiteral("_Report_Sentence_HadChildren"));
                const AttributedString count = b.plain(QString::number(names.size()));
                // The argument positions differ between the branches, because the subject takes
                // the first place when there is no partner. Three children with a partner pass "3"
                // and then the joined names; a single child passes the name in both places.
                // subject() is called only in the branch that uses it, so the full name is not
                // spent on the other.
                if (together)
                    append(paragraph, b.sentence(b.text(key), {one ? b.joined(names) : count, b.joined(names)}));
                else
                    append(paragraph, b.sentence(b.text(key), {subject(), one ? b.joined(names) : count, b.joined(names)}));
            }
            // The family's other events (a divorce, an engagement) after the children.
            for (const EventRef& e : f.events) {
                // Skips only the marriage already told above; a second marriage event in the same
                // family still gets its own sentence.
                if (e == marriage) continue;
                // The divorce sentence has no subject of its own and relies on the partner having
                // been named. Without a partner the event goes through eventSentence like any
                // other.
                if (f.partner && (e->eventKey() == QLatin1String("_FamilyEvent_Divorce"))) {
                    MutableAttributedString divorced(b.sentence(b.text(QStringLiteral("_Report_Sentence_Divorced")),
                                                                {b.plain(b.datePhrase(e->date())), placePhrase(b, e.get())}));
                    b.appendCitationMarks(divorced, e.get());
                    append(paragraph, divorced);
                } else {
                    append(paragraph, eventSentence(b, subject(), female, e.get(), false));
                }
                appendNotes(paragraph, e.get());
            }
            if (!paragraph.isEmpty()) out.append(b.paragraph(paragraph));
        }
    }

    void historicEvents(ReportElementList& out)
    {
        const QList<HistoryLine> lines = historyDuringLife(b, person, history);
        if (lines.isEmpty()) return;
        QList<AttributedString> items;
        for (const HistoryLine& line : lines) {
            // An item reads as the date and a colon, the title in bold, then the description after
            // a period and the age text, the last two only when present.
            MutableAttributedString item(b.plain(line.date + QStringLiteral(": ")));
            item.appendAttributedString(b.bold(line.title));
            if (!line.description.isEmpty()) item.append(QStringLiteral(". ") + line.description, b.attributes(ReportTextRole::Body));
            if (!line.age.isEmpty())
                item.append(QLatin1Char(' ') + b.text(QStringLiteral("_Report_HistoryAge")).arg(line.age),
                            b.attributes(ReportTextRole::Body));
            items.append(item);
        }
        out.append(b.heading(b.text(QStringLiteral("_Report_Heading_History"))));
        out.append(b.list(items));
    }

    void notes(ReportElementList& out)
    {
        const QStringList texts = GenealogyReportText::notes(person);
        if (texts.isEmpty()) return;
        out.append(b.heading(b.text(QStringLiteral("_Report_Heading_Notes"))));
        // A plain section without a box, needed because addNoteParagraphs adds its paragraphs to a
        // section and not to the element list.
        Platform::Ref<ReportSectionElement> section = ReportSectionElement::create();
        addNoteParagraphs(b, section.get(), texts);
        out.append(section);
    }

    ReportBuilder& b;
    Person* person;
    // Read once in the constructor, and chooses between the female and male sentence texts and
    // pronouns.
    bool female;
    // Goes from false to true once and is not reset, so the full name appears once in the body's
    // running text.
    bool named = false;
    QStringList enabled;
    QStringList history;
};

} // namespace PersonReportGeneratorDetail

PersonReportGenerator::PersonReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    // The standard events are on from the start, while the history section stays off until
    // categories are chosen.
    optionValues().insert(PersonReportGeneratorDetail::kEnabledEvents, GenealogyReportText::standardEvents());
    optionValues().insert(PersonReportGeneratorDetail::kHistoryCategories, QStringList());
}

QString PersonReportGenerator::reportName()
{
    // Static, so there is no generator whose language could be used; the name comes in the default
    // localization.
    return localizedStringInLanguage(QStringLiteral("_Report_Name_PersonReport"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList PersonReportGenerator::optionKeys() const
{
    // The base class's keys come first. An option given a default in the constructor belongs in
    // this list too.
    return BaseReportGenerator::optionKeys()
        << PersonReportGeneratorDetail::kEnabledEvents << PersonReportGeneratorDetail::kHistoryCategories;
}

QStringList PersonReportGenerator::enabledEventIdentifiers() const
{
    // A missing key gives an invalid QVariant and so an empty list, not an error.
    return optionValues().value(PersonReportGeneratorDetail::kEnabledEvents).toStringList();
}

void PersonReportGenerator::setEnabledEventIdentifiers(const QStringList& identifiers)
{
    setValueForKey(identifiers, PersonReportGeneratorDetail::kEnabledEvents);
}

QStringList PersonReportGenerator::enabledHistoryCategories() const
{
    return optionValues().value(PersonReportGeneratorDetail::kHistoryCategories).toStringList();
}

void PersonReportGenerator::setEnabledHistoryCategories(const QStringList& categories)
{
    setValueForKey(categories, PersonReportGeneratorDetail::kHistoryCategories);
}

Platform::ManagedObject* PersonReportGenerator::subjectObject() const
{
    return person();
}

QString PersonReportGenerator::missingSubjectErrorKey() const
{
    return QStringLiteral("_Report_Error_NoPerson");
}

ReportElementList PersonReportGenerator::generateElements(Platform::Error* error)
{
    using namespace PersonReportGeneratorDetail;
    using namespace GenealogyReportText;
    Q_UNUSED(error);
    ReportBuilder b(*this);
    // Used below without a null test, so a person must be set before this runs; subjectObject
    // returns the same person.
    Person* subject = person();
    ReportElementList out;

    MutableAttributedString title(b.link(fullName(b, subject), subject, ReportTextRole::Title));
    // A private person gets no marks, since the early return below would leave them without
    // endnotes to point to.
    if (!subject->isPrivate()) b.appendCitationMarks(title, subject, ReportTextRole::Title);
    out.append(b.titleBlock(title, lifeYears(subject)));
    // Returns before the picture, the sections and the endnotes, so none of the private person's
    // events, facts or families are read here.
    if (subject->isPrivate()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("_Report_PrivatePerson")), ReportTextRole::Small)));
        return out;
    }

    // Only the best picture is considered: if it is private the report has none, and no second
    // choice is tried.
    if (const Platform::Ref<MediaPicture> picture = MediaContainer::findBestMediaPictureRepresentation(subject);
        picture && !picture->isPrivate()) {
        const QImage image = picture->picture();
        // A picture record may yield no image; the caption and spacer are then left out with it.
        if (!image.isNull()) {
            out.append(b.picture(image, kPictureSize, b.plain(fullName(b, subject), ReportTextRole::Caption)));
            out.append(b.spacer());
        }
    }

    // Either object lives for this one statement and takes the options as they stand now.
    if (useTextualStyle())
        TextualReport(b, subject, enabledEventIdentifiers(), enabledHistoryCategories()).addTo(out);
    else
        GraphicalReport(b, subject, enabledEventIdentifiers(), enabledHistoryCategories()).addTo(out);

    // Must come after the body, whose sections add the citation marks. A null result means no
    // endnotes, and then no spacer is left at the end.
    if (ReportElementRef notes = b.endnotes()) {
        out.append(b.spacer());
        out.append(notes);
    }
    return out;
}
