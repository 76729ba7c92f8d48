/*
 * Builds a one-family report: a title, both partners, how they married and parted, the children,
 * the notes and then the endnotes. generateElements() collects the family into a Subject with
 * subjectOf() and hands it, with one shared ReportBuilder, to TextualSheet or GraphicalSheet as
 * the style option asks. Both classes draw on the same helpers for choosing events and partners,
 * so a rule changed there changes both styles. The builder gathers citations while the sections
 * are written, so the endnotes are fetched last. Private people and a private family are checked
 * in each section, before any details or citation marks are added.
 */
#include "OrvantaCore/Reports/FamilyGroupReportGenerator.h"

#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/ReportBuilder.h"

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace FamilyGroupReportGeneratorDetail {

using namespace GenealogyReportText;

// The key under which the chosen events are stored. The constructor, optionKeys() and both
// accessors share it, so that they cannot drift apart.
const QString kEnabledEvents = QStringLiteral("enabledEventIdentifiers");

// The rows every partner has on the sheet, filled in or not.
const QStringList& vitalEvents()
{
    // The order here is the order of the rows in a partner's box.
    static const QStringList keys{QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
                                  QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Burial")};
    return keys;
}

// The family events the sheet shows besides the chosen ones: how a marriage ended.
const QStringList& endOfMarriageEvents()
{
    // sheetFamilyEvents() adds these to the chosen keys, so a divorce is shown even when the user
    // has not ticked it.
    static const QStringList keys{QStringLiteral("_FamilyEvent_Divorce"), QStringLiteral("_FamilyEvent_Annulment")};
    return keys;
}

// A child's birth (else christening or baptism) and death (else burial).
EventRef birthOf(const Person* child)
{
    // The fetch takes the three types together and the loop below ranks them, so the order of the
    // fetched events does not decide between types. A child with a baptism and a christening but
    // no birth gets the christening.
    const QList<EventRef> events = personEvents(child, {QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
                                                        QStringLiteral("_PersonEvent_Baptism")});
    for (const QString& key : {QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"), QStringLiteral("_PersonEvent_Baptism")}) {
        if (EventRef e = firstOfType(events, key)) return e;
    }
    // An empty reference means that nothing is recorded; callers must test for it before use.
    return {};
}

// Falls back to the burial when no death is recorded, so the event returned may be of either type.
// The textual style therefore looks at the event's key again before it picks its wording.
EventRef deathOf(const Person* child)
{
    const QList<EventRef> events = personEvents(child, {QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Burial")});
    if (EventRef e = firstOfType(events, QStringLiteral("_PersonEvent_Death"))) return e;
    return firstOfType(events, QStringLiteral("_PersonEvent_Burial"));
}

// The partners of a person in the families other than this one.
QList<Platform::Ref<Person>> otherPartners(const Person* person, const Family* family)
{
    QList<Platform::Ref<Person>> partners;
    // The check for privacy sits here as well as in the callers, so a private person yields no
    // partners whichever way the function is reached.
    if (!person || person->isPrivate()) return partners;
    for (const FamilyRef& f : PersonRelatives::familiesWithPersonAsParent(person)) {
        // Families are compared by address. partnersOf() passes a null family, which matches none,
        // so that no family is left out.
        if (f.get() == family) continue;
        // The cast gives null when the family has no other partner or when that partner is not a
        // Person; such a family adds nothing to the list.
        if (auto* partner = dynamic_cast<Person*>(f->partnerForPerson(person).get()))
            partners.append(Platform::Ref<Person>(partner));
    }
    return partners;
}

// Used for the children, for whom each family of their own counts, while a partner on the sheet
// must not have this family listed again.
QList<Platform::Ref<Person>> partnersOf(const Person* person)
{
    return otherPartners(person, nullptr);
}

// What both styles read about the family, gathered once per report. Either partner may be empty,
// and so may the list of children.
struct Subject {
    Family* family;
    Platform::Ref<Person> husband;
    Platform::Ref<Person> wife;
    QList<Platform::Ref<Person>> children;
    // One list for person and family event keys alike; it is passed to personEvents() and to
    // familyEvents().
    QStringList enabled;
};

// The family is dereferenced at once, so it must not be null. Partners and children that are not
// Person objects are treated as missing.
Subject subjectOf(Family* family, const QStringList& enabled)
{
    Subject s{family, {}, {}, {}, enabled};
    s.husband = Platform::Ref<Person>(dynamic_cast<Person*>(family->man().get()));
    s.wife = Platform::Ref<Person>(dynamic_cast<Person*>(family->woman().get()));
    // The order of the family's own list is kept, and the numbers in the table of children follow
    // it.
    for (const Platform::ManagedObjectRef& child : family->allChildsInFamily()) {
        if (auto* c = dynamic_cast<Person*>(child.get())) s.children.append(Platform::Ref<Person>(c));
    }
    return s;
}

// The family's events on the sheet: the chosen ones and how the marriage ended.
QList<EventRef> sheetFamilyEvents(const Subject& s)
{
    return familyEvents(s.family, s.enabled + endOfMarriageEvents());
}

// Names both partners through a localized template, or the one who is known, or else uses the text
// for an unknown family. The title role goes to the names and to the template alike, so that the
// whole line is styled as one.
AttributedString coupleTitle(const ReportBuilder& b, const Subject& s)
{
    if (s.husband && s.wife)
        return b.filled(b.text(QStringLiteral("_Report_CoupleTitle")),
                        {personName(b, s.husband.get(), false, ReportTextRole::Title), personName(b, s.wife.get(), false, ReportTextRole::Title)},
                        ReportTextRole::Title);
    if (s.husband) return personName(b, s.husband.get(), false, ReportTextRole::Title);
    if (s.wife) return personName(b, s.wife.get(), false, ReportTextRole::Title);
    return b.plain(b.text(QStringLiteral("_Report_UnknownFamily")), ReportTextRole::Title);
}

// --- the graphical style: the classic sheet

class GraphicalSheet {
public:
    // Both arguments are kept by reference, so the builder and the Subject must outlive the sheet.
    // generateElements() uses the sheet as a temporary while both are still in scope.
    GraphicalSheet(ReportBuilder& b, const Subject& s) : b(b), s(s) {}

    // The boxes are made in the order in which they are read, so the builder also meets their
    // citations in that order.
    void addTo(ReportElementList& out)
    {
        add(out, partner(s.husband.get(), QStringLiteral("_Report_Heading_Husband")));
        add(out, partner(s.wife.get(), QStringLiteral("_Report_Heading_Wife")));
        add(out, marriage());
        add(out, children());
        add(out, notes());
    }

private:
    // A section with nothing to show returns a null box, which is dropped here together with its
    // spacer. The title block is already in the list when the sheet starts, so the first box gets
    // a spacer above it too.
    void add(ReportElementList& out, const ReportElementRef& box)
    {
        if (!box) return;
        if (!out.isEmpty()) out.append(b.spacer());
        out.append(box);
    }

    // A row of an event: the date with its endnote marks, the place under it.
    ReportBuilder::Row eventRow(const Event* e)
    {
        ReportBuilder::Row row;
        // No event gives a row with one empty cell: the label stays on the sheet with a blank
        // beside it.
        if (!e) {
            row.cells = {AttributedString()};
            return row;
        }
        MutableAttributedString when(b.plain(b.date(e->date()), ReportTextRole::TableBody));
        b.appendCitationMarks(when, e, ReportTextRole::TableBody);
        row.cells = {when};
        QList<AttributedString> lines;
        // The lines under the date are the description and then the place, each left out when
        // empty. An event with only a place has one line.
        const QString description = eventDescription(e);
        if (!description.isEmpty()) lines.append(b.plain(description, ReportTextRole::TableBody));
        const AttributedString where = place(b, e, ReportTextRole::TableBody);
        if (!where.isEmpty()) lines.append(where);
        // One list of lines for the row's one cell; cellLines runs parallel to cells.
        row.cellLines = {lines};
        // The namespace is spelled out because the member function notes() hides the free function
        // of that name. Several notes are joined into one line, and simplified() turns their line
        // breaks into single spaces.
        row.note = b.plain(GenealogyReportText::notes(e).join(QLatin1Char(' ')).simplified(), ReportTextRole::Small);
        return row;
    }

    // Returns a box in every case. A missing partner gets the text for an unknown name, a private
    // one the name and a remark, and anyone else the full table.
    ReportElementRef partner(Person* person, const QString& headingKey)
    {
        Platform::Ref<ReportSectionElement> box = b.boxedSection(b.text(headingKey));
        MutableAttributedString name(person ? personName(b, person, false, ReportTextRole::Heading3)
                                            : b.plain(b.text(QStringLiteral("_Report_UnknownName")), ReportTextRole::Heading3));
        // The marks are added before the check for privacy below ends the method, so the condition
        // is needed here as well.
        if (person && !person->isPrivate()) b.appendCitationMarks(name, person, ReportTextRole::Heading3);
        box->addChild(b.paragraph(name));
        if (!person) return box;
        if (person->isPrivate()) {
            box->addChild(b.paragraph(b.plain(b.text(QStringLiteral("_Report_PrivatePerson")), ReportTextRole::Small)));
            return box;
        }

        QList<QPair<QString, ReportBuilder::Row>> rows;
        const QList<EventRef> events = personEvents(person, s.enabled);
        // Vital events get their rows in a fixed order, whether recorded or not, as long as their
        // type is chosen. With birth and death chosen and only a death recorded, the birth row is
        // there but blank.
        for (const QString& key : vitalEvents()) {
            if (!s.enabled.contains(key)) continue;
            rows.append({b.text(key), eventRow(firstOfType(events, key).get())});
        }
        // The other chosen events follow in the order personEvents() gave them. Vital types are
        // passed over because the loop above has already given each its row.
        for (const EventRef& e : events) {
            if (vitalEvents().contains(e->eventKey())) continue;
            rows.append({b.text(e->eventKey()), eventRow(e.get())});
        }
        for (const Platform::Ref<Person>& parent : parents(person)) {
            const QString label = b.text(parent->isFemale() ? QStringLiteral("_Report_Label_Mother") : QStringLiteral("_Report_Label_Father"));
            rows.append({label, {{personName(b, parent.get(), true, ReportTextRole::TableBody)}, {}, {}}});
        }
        const QList<Platform::Ref<Person>> others = otherPartners(person, s.family);
        if (!others.isEmpty()) {
            ReportBuilder::Row row;
            // The first partner fills the cell and the rest become lines under it. With three
            // others, one name is in the cell and two are below, all under a single label.
            row.cells = {personName(b, others.first().get(), true, ReportTextRole::TableBody)};
            QList<AttributedString> more;
            for (qsizetype i = 1; i < others.size(); ++i) more.append(personName(b, others.at(i).get(), true, ReportTextRole::TableBody));
            row.cellLines = {more};
            rows.append({b.text(QStringLiteral("_Report_Label_OtherPartners")), row});
        }
        // With no chosen events, parents or other partners there are no rows, and the box keeps
        // just the name.
        if (!rows.isEmpty()) box->addChild(b.labelledTable(rows));
        return box;
    }

    ReportElementRef marriage()
    {
        // A private family shows its partners and children by name only.
        if (s.family->isPrivate()) return {};
        const QList<EventRef> events = sheetFamilyEvents(s);
        QList<QPair<QString, ReportBuilder::Row>> rows;
        const QString marriageKey = QStringLiteral("_FamilyEvent_Marriage");
        // A chosen marriage that is not recorded still gets a blank row, which is enough to keep
        // the box on the sheet.
        if (s.enabled.contains(marriageKey) && !firstOfType(events, marriageKey))
            rows.append({b.text(marriageKey), eventRow(nullptr)});
        for (const EventRef& e : events) rows.append({b.text(e->eventKey()), eventRow(e.get())});
        // This comes before the family's citation marks are requested, so a box that is left out
        // does not ask the builder for marks that would appear nowhere.
        if (rows.isEmpty()) return {};
        Platform::Ref<ReportSectionElement> box = b.boxedSection(b.text(QStringLiteral("_Report_Heading_Marriage")));
        const AttributedString marks = b.citationMarks(s.family);
        if (!marks.isEmpty()) {
            MutableAttributedString line(b.plain(b.text(QStringLiteral("_Report_FamilySources")), ReportTextRole::Small));
            line.appendAttributedString(marks);
            box->addChild(b.paragraph(line));
        }
        box->addChild(b.labelledTable(rows));
        return box;
    }

    ReportElementRef children()
    {
        // Unlike the marriage box, this one is kept when there is nothing to list, and says so.
        Platform::Ref<ReportSectionElement> box = b.boxedSection(b.text(QStringLiteral("_Report_Heading_Children")));
        if (s.children.isEmpty()) {
            box->addChild(b.paragraph(b.plain(b.text(QStringLiteral("_Report_NoChildren")))));
            return box;
        }
        const bool hidden = s.family->isPrivate();
        QList<ReportBuilder::Row> rows;
        int number = 0;
        for (const Platform::Ref<Person>& child : s.children) {
            ++number;
            // Either the family's or the child's privacy is enough to reduce the row to a number
            // and a name.
            const bool details = !hidden && !child->isPrivate();
            ReportBuilder::Row row;
            MutableAttributedString name(personName(b, child.get(), false, ReportTextRole::TableBody));
            if (details) b.appendCitationMarks(name, child.get(), ReportTextRole::TableBody);
            row.cells = {b.plain(QString::number(number), ReportTextRole::TableBody),
                         b.plain(details ? sex(b, child.get(), true) : QString(), ReportTextRole::TableBody), name};
            // Three empty lists stand for the number, sex and name cells. From here on each cell
            // added gets its own list of lines, which makes six of each by the end of the row.
            row.cellLines = {{}, {}, {}};
            // Birth and death run through the same steps. A private child yields two empty
            // references, and an empty one still adds a blank cell, because without it the
            // partners would slide into the wrong column.
            for (const EventRef& e : {details ? birthOf(child.get()) : EventRef(), details ? deathOf(child.get()) : EventRef()}) {
                if (!e) {
                    row.cells.append(AttributedString());
                    row.cellLines.append(QList<AttributedString>());
                    continue;
                }
                MutableAttributedString when(b.plain(b.date(e->date()), ReportTextRole::TableBody));
                b.appendCitationMarks(when, e.get(), ReportTextRole::TableBody);
                row.cells.append(when);
                const AttributedString where = place(b, e.get(), ReportTextRole::Small);
                row.cellLines.append(where.isEmpty() ? QList<AttributedString>() : QList<AttributedString>{where});
            }
            const QList<Platform::Ref<Person>> partners = details ? partnersOf(child.get()) : QList<Platform::Ref<Person>>();
            // Filled as in the partner's box: the first name in the cell, the others under it.
            row.cells.append(partners.isEmpty() ? AttributedString() : personName(b, partners.first().get(), true, ReportTextRole::TableBody));
            QList<AttributedString> more;
            for (qsizetype i = 1; i < partners.size(); ++i) more.append(personName(b, partners.at(i).get(), true, ReportTextRole::TableBody));
            row.cellLines.append(more);
            rows.append(row);
        }
        // The columns must match the order in which the loop fills the cells: number, sex, name,
        // birth, death, partners. A new column needs a cell and a list of lines in the row as
        // well.
        box->addChild(b.factTable({{QStringLiteral("#"), 0.05},
                                   {b.text(QStringLiteral("_Report_Column_Sex")), 0.07},
                                   {b.text(QStringLiteral("_Report_Column_Name")), 0.27},
                                   {b.text(QStringLiteral("_Report_Column_Birth")), 0.2},
                                   {b.text(QStringLiteral("_Report_Column_Death")), 0.2},
                                   {b.text(QStringLiteral("_Report_Column_Partners")), 0}},
                                  rows));
        return box;
    }

    ReportElementRef notes()
    {
        // A private family is given an empty list, so it ends in the same early return as a family
        // without notes.
        const QStringList texts = s.family->isPrivate() ? QStringList() : GenealogyReportText::notes(s.family);
        if (texts.isEmpty()) return {};
        Platform::Ref<ReportSectionElement> box = b.boxedSection(b.text(QStringLiteral("_Report_Heading_Notes")));
        addNoteParagraphs(b, box.get(), texts);
        return box;
    }

    ReportBuilder& b;
    const Subject& s;
};

// --- the textual style: the family told in prose

class TextualSheet {
public:
    TextualSheet(ReportBuilder& b, const Subject& s) : b(b), s(s) {}

    // Each section appends straight to the list and decides for itself whether its heading is
    // needed.
    void addTo(ReportElementList& out)
    {
        partner(out, s.husband.get(), QStringLiteral("_Report_Heading_Husband"));
        partner(out, s.wife.get(), QStringLiteral("_Report_Heading_Wife"));
        marriage(out);
        children(out);
        notes(out);
    }

private:
    // Joins sentences with one space between them and none at the start. An empty sentence is
    // ignored, so callers need not test for one. The space is given text attributes of its own, to
    // match the sentences around it.
    static void append(MutableAttributedString& paragraph, const AttributedString& sentence, const QVariantMap& space)
    {
        if (sentence.isEmpty()) return;
        if (!paragraph.isEmpty()) paragraph.append(QStringLiteral(" "), space);
        paragraph.appendAttributedString(sentence);
    }

    void partner(ReportElementList& out, Person* person, const QString& headingKey)
    {
        // The prose leaves a missing partner out, heading included, where the graphical sheet
        // shows a box for an unknown name.
        if (!person) return;
        const QVariantMap space = b.attributes(ReportTextRole::Body);
        out.append(b.heading(b.text(headingKey)));
        MutableAttributedString paragraph;
        if (person->isPrivate()) {
            paragraph = personName(b, person, false);
            append(paragraph, b.plain(b.text(QStringLiteral("_Report_PrivatePerson"))), space);
            out.append(b.paragraph(paragraph));
            return;
        }
        const bool female = person->isFemale();
        bool named = false;
        // Gives the full name with its citation marks on the first call and a pronoun on later
        // ones. Each call counts, so it must be made only for a sentence that will be written, in
        // reading order. For a birth and a death, the first sentence has the name and the second
        // "he" or "she".
        auto subject = [&]() {
            if (named) return b.plain(b.text(female ? QStringLiteral("_Report_She") : QStringLiteral("_Report_He")));
            named = true;
            MutableAttributedString name(personName(b, person, false));
            b.appendCitationMarks(name, person);
            return AttributedString(name);
        };
        const QList<EventRef> events = personEvents(person, s.enabled);
        // The index is shared by both loops, so the second goes on where the first stopped. For a
        // birth, a christening and a death it stops at 2, the sentence about the parents is put
        // in, and the death follows.
        qsizetype i = 0;
        // Birth and christening come first, then whose child the person was.
        for (; i < events.size() && beginsLife(events.at(i).get()); ++i)
            append(paragraph, eventSentence(b, subject(), female, events.at(i).get(), true), space);
        // The parents are tested before subject() is called, so the name is not used up on a
        // sentence without parents.
        if (!parents(person).isEmpty()) append(paragraph, parentsSentence(b, person, subject()), space);
        for (; i < events.size(); ++i) append(paragraph, eventSentence(b, subject(), female, events.at(i).get(), true), space);
        const QList<Platform::Ref<Person>> others = otherPartners(person, s.family);
        if (!others.isEmpty()) {
            QList<AttributedString> names;
            for (const Platform::Ref<Person>& other : others) names.append(personName(b, other.get(), true));
            append(paragraph, b.sentence(b.text(QStringLiteral("_Report_Sentence_OtherPartners")), {subject(), b.joined(names)}), space);
        }
        // When there was nothing to tell, this is the first call of subject(), so the paragraph is
        // the name with its marks.
        if (paragraph.isEmpty()) paragraph = subject();
        out.append(b.paragraph(paragraph));
    }

    // The couple in a sentence: "A and B" in the report's language (the
    // ampersand is for titles).
    AttributedString coupleName() const
    {
        if (s.husband && s.wife) return b.joined({personName(b, s.husband.get(), false), personName(b, s.wife.get(), false)});
        if (s.husband) return personName(b, s.husband.get(), false);
        if (s.wife) return personName(b, s.wife.get(), false);
        return b.plain(b.text(QStringLiteral("_Report_UnknownFamily")));
    }

    void marriage(ReportElementList& out)
    {
        if (s.family->isPrivate()) return;
        const QVariantMap space = b.attributes(ReportTextRole::Body);
        const QList<EventRef> events = sheetFamilyEvents(s);
        const EventRef wedding = firstOfType(events, QStringLiteral("_FamilyEvent_Marriage"));
        MutableAttributedString paragraph;
        MutableAttributedString first;
        // With a wedding the couple's sentence tells its date and place. Without one, the sentence
        // about no marriage needs both partners; if only one is known, nothing is said.
        if (wedding) {
            first = b.sentence(b.text(QStringLiteral("_Report_Sentence_CoupleMarried")),
                               {coupleName(), b.plain(b.datePhrase(wedding->date())), placePhrase(b, wedding.get())});
            b.appendCitationMarks(first, s.family);
            b.appendCitationMarks(first, wedding.get());
        } else if (s.husband && s.wife) {
            first = b.sentence(b.text(QStringLiteral("_Report_Sentence_NoMarriage")), {coupleName()});
            b.appendCitationMarks(first, s.family);
        }
        append(paragraph, first, space);
        if (wedding) {
            // The notes follow directly on the wedding's sentence, before any other event is told.
            for (const QString& note : GenealogyReportText::notes(wedding.get())) append(paragraph, b.plain(note.simplified()), space);
        }
        for (const EventRef& e : events) {
            // The wedding has been told above. It is skipped by identity, not by type, so another
            // marriage event of the same family still gets its sentence.
            if (e == wedding) continue;
            MutableAttributedString sentence;
            // Only a divorce has a sentence of its own here; an annulment goes through
            // eventSentence() like the other family events.
            if (endOfMarriageEvents().contains(e->eventKey()) && e->eventKey() == QLatin1String("_FamilyEvent_Divorce")) {
                sentence = b.sentence(b.text(QStringLiteral("_Report_Sentence_Divorced")),
                                      {b.plain(b.datePhrase(e->date())), placePhrase(b, e.get())});
                b.appendCitationMarks(sentence, e.get());
            } else {
                sentence = eventSentence(b, AttributedString(), false, e.get(), false);
            }
            append(paragraph, sentence, space);
            for (const QString& note : GenealogyReportText::notes(e.get())) append(paragraph, b.plain(note.simplified()), space);
        }
        // The heading is added only now that there is text to go under it.
        if (paragraph.isEmpty()) return;
        out.append(b.heading(b.text(QStringLiteral("_Report_Heading_Marriage"))));
        out.append(b.paragraph(paragraph));
    }

    void children(ReportElementList& out)
    {
        out.append(b.heading(b.text(QStringLiteral("_Report_Heading_Children"))));
        if (s.children.isEmpty()) {
            out.append(b.paragraph(b.plain(b.text(QStringLiteral("_Report_NoChildren")))));
            return;
        }
        const bool hidden = s.family->isPrivate();
        QList<AttributedString> items;
        for (const Platform::Ref<Person>& child : s.children) {
            const bool details = !hidden && !child->isPrivate();
            // A private child, or any child of a private family, stays a bare name without marks.
            MutableAttributedString item(personName(b, child.get(), false));
            if (details) {
                b.appendCitationMarks(item, child.get());
                const EventRef born = birthOf(child.get());
                const EventRef died = deathOf(child.get());
                const bool female = child->isFemale();
                for (const EventRef& e : {birthOf(child.get()), deathOf(child.get())}) {
                    if (!e) continue;
                    // The key is read from the event found, since birthOf() may have returned a
                    // christening and deathOf() a burial.
                    const QString type = e->eventKey();
                    QString fragment;
                    // The two helpers can return five types. Birth, death and burial are tested
                    // for, so the last branch is left with christening and baptism, which share
                    // one wording.
                    if (type == QLatin1String("_PersonEvent_Birth"))
                        fragment = female ? QStringLiteral("_Report_Fragment_Born_Female") : QStringLiteral("_Report_Fragment_Born_Male");
                    else if (type == QLatin1String("_PersonEvent_Death"))
                        fragment = female ? QStringLiteral("_Report_Fragment_Died_Female") : QStringLiteral("_Report_Fragment_Died_Male");
                    else if (type == QLatin1String("_PersonEvent_Burial"))
                        fragment = female ? QStringLiteral("_Report_Fragment_Buried_Female") : QStringLiteral("_Report_Fragment_Buried_Male");
                    else
                        fragment = female ? QStringLiteral("_Report_Fragment_Christened_Female") : QStringLiteral("_Report_Fragment_Christened_Male");
                    // Events are set off by commas and the partners by a semicolon, so an entry
                    // runs: name, birth, death; partners.
                    item.append(QStringLiteral(", "), b.attributes(ReportTextRole::Body));
                    item.appendAttributedString(b.filled(b.text(fragment), {b.plain(b.datePhrase(e->date())), placePhrase(b, e.get())}));
                    b.appendCitationMarks(item, e.get());
                }
                const QList<Platform::Ref<Person>> partners = partnersOf(child.get());
                if (!partners.isEmpty()) {
                    QList<AttributedString> names;
                    for (const Platform::Ref<Person>& partner : partners) names.append(personName(b, partner.get(), true));
                    item.append(QStringLiteral("; "), b.attributes(ReportTextRole::Body));
                    item.appendAttributedString(b.filled(b.text(QStringLiteral("_Report_Fragment_Partners")), {b.joined(names)}));
                }
            }
            items.append(b.sentence(QStringLiteral("%1"), {item}));
        }
        out.append(b.list(items));
    }

    void notes(ReportElementList& out)
    {
        const QStringList texts = s.family->isPrivate() ? QStringList() : GenealogyReportText::notes(s.family);
        if (texts.isEmpty()) return;
        out.append(b.heading(b.text(QStringLiteral("_Report_Heading_Notes"))));
        // The notes go into a plain section under a separate heading, where the graphical style
        // has a box that carries its own heading.
        Platform::Ref<ReportSectionElement> section = ReportSectionElement::create();
        addNoteParagraphs(b, section.get(), texts);
        out.append(section);
    }

    ReportBuilder& b;
    const Subject& s;
};

} // namespace FamilyGroupReportGeneratorDetail

FamilyGroupReportGenerator::FamilyGroupReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    // A new generator starts with the standard events, so a report can be made without setting
    // this option.
    optionValues().insert(FamilyGroupReportGeneratorDetail::kEnabledEvents, GenealogyReportText::standardEvents());
}

QString FamilyGroupReportGenerator::reportName()
{
    // The name is looked up in the default localization, while the same key in generateElements()
    // goes through the builder for the report itself.
    return localizedStringInLanguage(QStringLiteral("_Report_Name_FamilyGroupReport"),
                                     LocalizationManager::defaultLocalizationIdentifier());
}

QStringList FamilyGroupReportGenerator::optionKeys() const
{
    // Adds to the base class's keys, so that the common options stay available.
    return BaseReportGenerator::optionKeys() << FamilyGroupReportGeneratorDetail::kEnabledEvents;
}

QStringList FamilyGroupReportGenerator::enabledEventIdentifiers() const
{
    // If the key has no value the result is an empty list, which means no chosen events; divorce
    // and annulment would still be shown.
    return optionValues().value(FamilyGroupReportGeneratorDetail::kEnabledEvents).toStringList();
}

void FamilyGroupReportGenerator::setEnabledEventIdentifiers(const QStringList& identifiers)
{
    setValueForKey(identifiers, FamilyGroupReportGeneratorDetail::kEnabledEvents);
}

Platform::ManagedObject* FamilyGroupReportGenerator::subjectObject() const
{
    return family();
}

QString FamilyGroupReportGenerator::missingSubjectErrorKey() const
{
    return QStringLiteral("_Report_Error_NoFamily");
}

ReportElementList FamilyGroupReportGenerator::generateElements(Platform::Error* error)
{
    using namespace FamilyGroupReportGeneratorDetail;
    using namespace GenealogyReportText;
    Q_UNUSED(error);
    // One builder serves the title, the sections and the endnotes. A second one would not know the
    // citations gathered by the first.
    ReportBuilder b(*this);
    const Subject s = subjectOf(family(), enabledEventIdentifiers());
    ReportElementList out;
    MutableAttributedString title(coupleTitle(b, s));
    // In prose the family's sources are marked on the title. The graphical sheet has a line for
    // them in the marriage box instead.
    if (!s.family->isPrivate() && useTextualStyle()) b.appendCitationMarks(title, s.family, ReportTextRole::Title);
    out.append(b.titleBlock(title, b.text(QStringLiteral("_Report_Name_FamilyGroupReport"))));
    if (useTextualStyle())
        TextualSheet(b, s).addTo(out);
    else
        GraphicalSheet(b, s).addTo(out);
    // Must come after the sheet has been written, when the citations have been gathered. Without
    // endnotes the reference is empty and no spacer is added either.
    if (ReportElementRef notes = b.endnotes()) {
        out.append(b.spacer());
        out.append(notes);
    }
    return out;
}
