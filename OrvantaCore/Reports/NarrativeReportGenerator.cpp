/*
 * Builds a narrative report about one person: descendants or ancestors told in numbered
 * paragraphs, a generation at a time, with their families, tables of children, endnotes and an
 * index of names. build() makes a ReportBuilder and a Narrative for a single run;
 * Narrative::tell() walks the tree breadth first, telling one list of Numbered entries while it
 * collects the next. The maps of numbers, reached persons, homes and listed children live for the
 * whole walk and decide between a full telling and a reference, so the order of telling matters.
 * The index is filled during the walk and must be added after it. A reading mode runs the same
 * walk and flattens the elements into plain text.
 */
#include "OrvantaCore/Reports/NarrativeReportGenerator.h"

#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/NarrativeLifeStory.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace NarrativeReportGeneratorDetail {

using namespace GenealogyReportText;

const QString kNumbering = QStringLiteral("numberingSystem");
const QString kGenerations = QStringLiteral("numberOfGenerations");
const QString kShowIndex = QStringLiteral("showIndex");
const QString kEnabledEvents = QStringLiteral("enabledEventIdentifiers");
constexpr int kDefaultGenerations = 10;
// The largest number of generations the option accepts. The walk ends sooner when a generation
// leaves nobody to go on with.
constexpr int kMostGenerations = 99;
// The columns of a children list: the "+" and number, the Roman numeral.
constexpr double kNumberColumn = 34;
constexpr double kNumeralColumn = 30;

// The standard events plus occupation and residence, added when the standard list lacks them, so
// that no identifier stands in the list twice.
QStringList defaultEvents()
{
    QStringList events = standardEvents();
    for (const char* key : {"_PersonEvent_Occupation", "_PersonEvent_Residence"}) {
        if (!events.contains(QLatin1String(key))) events.append(QLatin1String(key));
    }
    return events;
}

// A person told by name only: private, or (as the narrative of one life
// keeps it) living.
bool byNameOnly(const Person* person)
{
    // The null test comes first because both others need a person. A caller may therefore pass a
    // missing person and get the cautious answer.
    return !person || person->isPrivate() || PersonDates::isLiving(person);
}

// Null when the object is null or no Person, so the result has to be tested before use.
Platform::Ref<Person> personRef(const Platform::ManagedObjectRef& object)
{
    return Platform::Ref<Person>(dynamic_cast<Person*>(object.get()));
}

// The order of the family is kept. Deleted children drop out here, before the rows are counted, so
// the Roman numerals of the table run without a gap.
QList<Platform::Ref<Person>> childrenOf(const Family* family)
{
    QList<Platform::Ref<Person>> children;
    for (const Platform::ManagedObjectRef& child : family->allChildsInFamily()) {
        if (Platform::Ref<Person> c = personRef(child); c && !c->isDeleted()) children.append(c);
    }
    return children;
}

// The events with something to tell, as the narrative of one life keeps
// them: a date or a place, or an occupation's description. "He died." of an
// empty death record says nothing the reader would miss.
QList<EventRef> tellable(const QList<EventRef>& events)
{
    // The order of the events is kept; life() depends on it when it splits the list after the
    // events that begin a life.
    QList<EventRef> kept;
    for (const EventRef& e : events) {
        if (!e->date().trimmed().isEmpty() || !e->locationString().trimmed().isEmpty() || !eventDescription(e.get()).isEmpty())
            kept.append(e);
    }
    return kept;
}

// One family with children is enough, with or without a known partner. childrenTable() uses the
// answer to decide whether a child goes on into the next generation.
bool hasChildren(const Person* person)
{
    for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsParent(person)) {
        if (!family->allChildsInFamily().isEmpty()) return true;
    }
    return false;
}

// One person of the index: the name as sorted and shown, and where the
// person is told.
struct IndexEntry {
    // A sort key, left empty when the surname is unknown; the words for an unknown name go into
    // the shown text and do not take part in sorting by surname.
    QString lastName;
    QString firstName;
    QString shown;
    // The same name that home() hands out for the element telling the person, which lets the index
    // entry refer to it.
    QString anchor;
};

// A numbered person of a generation; sameAs names the number under which
// a person reached a second time is told.
struct Numbered {
    Platform::Ref<Person> person;
    // Numbers start at 1, so 0 is free to mean "none" here, in sameAs and in what the maps return
    // for a person they do not hold.
    qint64 number = 0;
    qint64 sameAs = 0;
};

// The state of one run of the report. It keeps a reference to the builder, which must outlive it,
// and its maps are not reset, so a new report needs a new object. tell() comes first, addIndex()
// after it.
class Narrative {
public:
    Narrative(ReportBuilder& b, NarrativeReportGenerator::NumberingSystem system, int generations,
              const QStringList& enabled, bool forReading)
        : b(b), system(system), generations(generations), enabled(enabled), forReading(forReading)
    {
        // Body attributes with the paragraph style turned to the right, made once here and used
        // for the numbers in the first column of the children tables.
        QVariantMap right = b.attributes(ReportTextRole::Body);
        Platform::ParagraphStyle style = right.value(Platform::AttributeName::ParagraphStyle).value<Platform::ParagraphStyle>();
        style.alignment = Platform::TextAlignment::Right;
        right.insert(Platform::AttributeName::ParagraphStyle, QVariant::fromValue(style));
        rightAligned = right;
    }

    // Tells the generations one after the other. While the entries of one are told, the persons to
    // tell next gather in another list, which replaces the first at the end of the pass. Parents
    // come into it from addParents(), children from childrenTable().
    void tell(Person* root, ReportElementList& out)
    {
        const bool ancestors = system == NarrativeReportGenerator::AhnentafelNumbering;
        const QString titleKey = ancestors ? QStringLiteral("Narrative_Title_Ancestors") : QStringLiteral("Narrative_Title_Descendants");
        const AttributedString title = b.sentence(b.text(titleKey), {b.link(fullName(b, root), root, ReportTextRole::Title)}, ReportTextRole::Title);
        const QString subtitleKey = system == NarrativeReportGenerator::RegisterNumbering ? QStringLiteral("Narrative_Subtitle_Register")
            : system == NarrativeReportGenerator::RecordNumbering                         ? QStringLiteral("Narrative_Subtitle_Record")
                                                                                          : QStringLiteral("Narrative_Subtitle_Ahnentafel");
        out.append(b.titleBlock(title, b.text(subtitleKey)));

        QList<Numbered> generation{{Platform::Ref<Person>(root), 1, 0}};
        // The root is known under number 1 and counts as reached before the walk begins. If the
        // data leads back to the root as somebody's child, that row becomes a reference and the
        // walk does not start over.
        numbers.insert(root, 1);
        reached.insert(root);
        // The number after the root's, for reports of descendants. Ancestors get theirs from
        // addParents(), computed from the number of their child.
        nextNumber = 2;
        for (int g = 1; g <= generations && !generation.isEmpty(); ++g) {
            // Asked before each generation, while its records are still to be read. In the last
            // generation nothing remains, so the estimate then rests on the persons already known.
            prefetchIfWorthwhile(root, generation.size(), generations - g);
            out.append(b.heading(b.text(QStringLiteral("Narrative_Generation")).arg(g), 1));
            QList<Numbered> next;
            for (const Numbered& entry : std::as_const(generation)) {
                // A person met again gets one line and is not followed further. This keeps a
                // shared line of ancestors from being told twice, and ends the walk if the data
                // runs in a circle.
                if (entry.sameAs) {
                    sameAs(entry, out);
                    continue;
                }
                tellNumbered(entry, g, out, next);
                // In the last generation no parents are collected: they would receive numbers that
                // later text could refer to, though nobody tells them.
                if (ancestors && g < generations) addParents(entry, next);
            }
            // The entries follow their children's order, but the two parents of one child come as
            // parents() lists them; sorting puts 2n before 2n + 1. Descendants need no sorting, as
            // their numbers rise in the order they are appended.
            if (ancestors)
                std::stable_sort(next.begin(), next.end(), [](const Numbered& a, const Numbered& c) { return a.number < c.number; });
            generation = next;
        }
    }

    // The index of every person told, by surname and given names.
    void addIndex(ReportElementList& out)
    {
        // Nothing was entered, as in a run for reading: no heading without entries.
        if (index.isEmpty()) return;
        // The locale comes from the report's own texts, so the names sort by the rules of the
        // report's language and not of the machine.
        QCollator collator(QLocale(b.text(QStringLiteral("Narrative_CollationLocale"))));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Digits in names compare by value: "Karl 2" stands before "Karl 10".
        collator.setNumericMode(true);
        // Namesakes fall through to the shown text, which carries the years: "Meyer, Johann
        // (1820–1880)" comes before "Meyer, Johann (1850–1910)". Entries equal even there keep the
        // order of telling.
        std::stable_sort(index.begin(), index.end(), [&collator](const IndexEntry& a, const IndexEntry& c) {
            if (const int order = collator.compare(a.lastName, c.lastName)) return order < 0;
            if (const int order = collator.compare(a.firstName, c.firstName)) return order < 0;
            return collator.compare(a.shown, c.shown) < 0;
        });
        out.append(b.heading(b.text(QStringLiteral("Narrative_Index")), 1));
        // In small print, as a book's index is: it runs to many pages.
        const QVariantMap small = b.attributes(ReportTextRole::Small);
        QVariantMap reference = small;
        for (const IndexEntry& entry : std::as_const(index)) {
            MutableAttributedString line(entry.shown, small);
            line.append(QStringLiteral(", "), small);
            // One map serves all entries; each pass overwrites the anchor of the one before, so
            // this must stand before the append that uses it.
            reference.insert(ReportControllerPageReferenceAttribute, entry.anchor);
            // The "0" is no page number. What counts is the anchor in the attributes of this run,
            // since the pages are not known while the elements are being built.
            line.append(QStringLiteral("0"), reference);
            out.append(b.paragraph(line));
        }
    }

private:
    // A report of a good part of the tree reads its persons, families,
    // events and their citations in a few bulk queries rather than one
    // query per record and relationship as they are first touched (about
    // eight microseconds a person against thirty, as the charts measured).
    // A small report of a large tree reads nothing in bulk. The report's
    // size is judged before each generation: the persons told so far, the
    // generationSize about to be, at least as many in each of the remaining
    // generations, and a partner for each.
    void prefetchIfWorthwhile(const Person* root, qsizetype generationSize, int remaining)
    {
        // The bulk reading happens once at most. Later generations find the records already read.
        if (prefetched) return;
        Platform::ManagedObjectContext* context = root->managedObjectContext();
        // For example, with 40 persons reached, 24 numbered, a generation of 20 and 5 more to
        // follow: 2 * (64 + 20 * 5) = 328. That passes the floor of 256, and the bulk queries run
        // if the tree has no more than 4 * 328 = 1312 persons.
        const qint64 touched = 2 * (qint64(reached.size() + numbers.size()) + qint64(generationSize) * remaining);
        if (!context || touched < 256) return;
        // The count costs a query, so it is made when the estimate first passes the floor and then
        // remembered. A negative result leaves the bulk reading off for this generation, and the
        // next one asks again.
        if (personsInTree < 0) personsInTree = context->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
        if (personsInTree < 0 || personsInTree > 4 * touched) return;
        prefetched = true;
        auto fetch = [&](const char* entity, const QStringList& keys) {
            Platform::FetchRequest request{QLatin1String(entity)};
            request.relationshipKeyPathsForPrefetching = keys;
            // The references are kept as long as the Narrative lives, so the records read in bulk
            // stay in memory until the walk comes to them.
            kept += context->executeFetchRequest(request);
        };
        const QString citations = QStringLiteral("sourceRelations");
        const QString notesKey = QStringLiteral("notes");
        fetch("Person", {QStringLiteral("events"), QStringLiteral("familiesAsMan"), QStringLiteral("familiesAsWoman"),
                         QStringLiteral("childRelations"), citations, notesKey});
        fetch("Family", {QStringLiteral("childRelations"), QStringLiteral("events"), citations, notesKey});
        fetch("ChildRelation", {});
        fetch("Event", {citations, notesKey});
    }

    // --- persons

    AttributedString nameRun(const Person* person, bool strong)
    {
        MutableAttributedString name(b.link(fullName(b, person), person));
        // The bold font covers the whole run and has the body font as its base, matching the
        // number strongAttributes() puts before it.
        if (strong) {
            QFont font = b.style().fontForRole(ReportTextRole::Body);
            font.setBold(true);
            name.addAttribute(Platform::AttributeName::Font, font, 0, name.length());
        }
        return name;
    }

    // The person's name, " (1850–1910)" after it unless told by name only.
    AttributedString nameWithYears(const Person* person)
    {
        MutableAttributedString name(b.link(fullName(b, person), person));
        const QString years = byNameOnly(person) ? QString() : lifeYears(person);
        if (!years.isEmpty()) name.append(QStringLiteral(" (") + years + QLatin1Char(')'), b.attributes(ReportTextRole::Body));
        return name;
    }

    QString numberText(qint64 number) const { return QString::number(number); }

    // Where the person is told, for the index; the first place counts.
    QString home(const Person* person)
    {
        // Calling this records the person as told at the place of the call, so it belongs where
        // the element is made. On a later call the name is empty and the first place remains the
        // one the index refers to.
        if (const auto it = homes.constFind(person); it != homes.constEnd()) return QString();
        // The map grows by one for each new person and nothing is removed, so its size gives a
        // name not used before: "NarrativePerson1", "NarrativePerson2" and so on.
        const QString anchor = QStringLiteral("NarrativePerson%1").arg(homes.size() + 1);
        homes.insert(person, anchor);
        // Reading aloud needs no index, but homes is filled all the same, because tellFamilies()
        // looks there to avoid telling a partner twice.
        if (!forReading) {
            IndexEntry entry;
            const bool hidden = byNameOnly(person);
            entry.lastName = person->lastName().simplified();
            entry.firstName = person->firstName().simplified();
            const QString first = entry.firstName.isEmpty() ? QString() : QStringLiteral(", ") + entry.firstName;
            // Gives "Meyer, Johann"; without given names the comma goes too, and without a surname
            // the text for an unknown name takes its place.
            entry.shown = (entry.lastName.isEmpty() ? b.text(QStringLiteral("_Report_UnknownName")) : entry.lastName) + first;
            const QString years = hidden ? QString() : lifeYears(person);
            if (!years.isEmpty()) entry.shown += QStringLiteral(" (") + years + QLatin1Char(')');
            entry.anchor = anchor;
            index.append(entry);
        }
        return anchor;
    }

    void append(MutableAttributedString& paragraph, const AttributedString& sentence)
    {
        // An empty sentence must add nothing, not even the space that separates two sentences;
        // otherwise gaps would pile up. The first sentence gets no space before it.
        if (sentence.isEmpty()) return;
        if (!paragraph.isEmpty()) paragraph.append(QStringLiteral(" "), b.attributes(ReportTextRole::Body));
        paragraph.appendAttributedString(sentence);
    }

    AttributedString pronoun(bool female)
    {
        return b.plain(b.text(female ? QStringLiteral("_Report_She") : QStringLiteral("_Report_He")));
    }

    // A life in sentences: the name (in bold) in the first, he or she
    // after it; events in date order, the parents after birth and
    // christening when asked, the notes. A person told by name only, or
    // without anything to tell, is the name and a full stop.
    AttributedString life(Person* person, bool withParents)
    {
        const AttributedString name = nameRun(person, true);
        const bool female = person->isFemale();
        // Asking for the subject uses up the name: the first call returns it, later ones return he
        // or she. So subject() may be called only where a sentence is really written.
        bool named = false;
        auto subject = [&]() -> AttributedString {
            if (named) return pronoun(female);
            named = true;
            return name;
        };
        MutableAttributedString paragraph;
        if (!byNameOnly(person)) {
            const QList<EventRef> events = tellable(personEvents(person, enabled));
            // The index runs on from the first loop into the second. The first stops at the first
            // event that does not begin a life, which leaves the place between them for the
            // parents; the second takes all that remain.
            qsizetype i = 0;
            for (; i < events.size() && beginsLife(events.at(i).get()); ++i)
                append(paragraph, eventSentence(b, subject(), female, events.at(i).get(), false));
            if (withParents && !GenealogyReportText::parents(person).isEmpty())
                append(paragraph, parentsSentence(b, person, subject()));
            for (; i < events.size(); ++i) append(paragraph, eventSentence(b, subject(), female, events.at(i).get(), true));
        }
        // No sentence has used the name. The paragraph then consists of it alone, so there is
        // something to print for every person.
        if (!named) {
            paragraph.appendAttributedString(name);
            paragraph.append(QStringLiteral("."), b.attributes(ReportTextRole::Body));
        }
        b.appendCitationMarks(paragraph, person);
        if (!byNameOnly(person)) {
            // Notes follow the marks for the person's sources and are given for persons told in
            // full. simplified() folds the line breaks of a note into spaces, keeping it within
            // the paragraph.
            for (const QString& note : notes(person)) append(paragraph, b.plain(note.simplified()));
        }
        return paragraph;
    }

    QVariantMap strongAttributes() const
    {
        QFont boldFont = b.style().fontForRole(ReportTextRole::Body);
        boldFont.setBold(true);
        QVariantMap strong = b.attributes(ReportTextRole::Body);
        strong.insert(Platform::AttributeName::Font, boldFont);
        return strong;
    }

    // "12. Johann Meyer was born ..." (the number and the name in bold).
    void tellNumbered(const Numbered& entry, int g, ReportElementList& out, QList<Numbered>& next)
    {
        Person* person = entry.person.get();
        MutableAttributedString paragraph(numberText(entry.number) + QStringLiteral(". "), strongAttributes());
        // The subject's parents are not told elsewhere in a report of
        // descendants; an ancestor's are the next generation.
        const bool withParents = system != NarrativeReportGenerator::AhnentafelNumbering && entry.number == 1;
        paragraph.appendAttributedString(life(person, withParents));
        Platform::Ref<ReportTextElement> element = ReportTextElement::create(paragraph);
        // home() has to run before tellFamilies() below, so that the person already counts as told
        // when the families are gone through.
        element->setAnchorName(home(person));
        out.append(element);
        tellFamilies(entry, g, out, next);
    }

    // "12. Hans Meyer is the same person as number 10."
    void sameAs(const Numbered& entry, ReportElementList& out)
    {
        // This line does not call home(): the index goes on pointing to the paragraph under the
        // earlier number.
        MutableAttributedString paragraph(numberText(entry.number) + QStringLiteral(". "), strongAttributes());
        paragraph.appendAttributedString(b.sentence(b.text(QStringLiteral("Narrative_SamePerson")),
                                                    {nameRun(entry.person.get(), true), b.plain(numberText(entry.sameAs))}));
        out.append(b.paragraph(paragraph));
    }

    void addParents(const Numbered& entry, QList<Numbered>& next)
    {
        // The parents of number 5 are 10 and 11, those of 7 are 14 and 15.
        const QList<Platform::Ref<Person>> both = parents(entry.person.get());
        for (const Platform::Ref<Person>& parent : both) {
            // Father 2n, mother 2n + 1; one parent of unknown sex takes the father's place.
            const qint64 number = 2 * entry.number + (parent->isFemale() && both.size() > 1 ? 1 : 0);
            // The entry keeps the number of its own place and notes the earlier one. If the
            // persons 5 and 7 are sisters, their father is entered as 10 first; reached again from
            // 7 he becomes number 14 with sameAs 10.
            if (const qint64 known = numbers.value(parent.get())) {
                next.append({parent, number, known});
                continue;
            }
            // Entered at once and not when the person is told, so that a second path within the
            // same generation already finds the number.
            numbers.insert(parent.get(), number);
            next.append({parent, number, 0});
        }
    }

    // --- families

    void tellFamilies(const Numbered& entry, int g, ReportElementList& out, QList<Numbered>& next)
    {
        Person* person = entry.person.get();
        const bool female = person->isFemale();
        const bool ancestors = system == NarrativeReportGenerator::AhnentafelNumbering;
        // A family gives up to three blocks in this order: a paragraph on the couple, the
        // partner's own life, and the children under a heading. The person was named in the
        // paragraph before, so the sentences begin with he or she.
        for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsParent(person)) {
            const Platform::Ref<Person> partner = personRef(family->partnerForPerson(person));
            // For a hidden family the list of events below stays empty, which leaves dates and
            // places out of the sentence. The partner and the children are still named.
            const bool hidden = family->isPrivate() || byNameOnly(person);
            // 0 without a partner or when the partner has no number. Otherwise the name gets a
            // reference to that number and no life of its own here.
            const qint64 partnerNumber = partner ? numbers.value(partner.get()) : 0;

            // The marriage, in a paragraph of its own.
            const QList<EventRef> events = hidden ? QList<EventRef>() : familyEvents(family.get(), enabled);
            // Taken out of the list because it goes into the opening sentence; the loop over the
            // events passes over this one record. A further marriage event of the same family is
            // told there like the others.
            const EventRef marriage = firstOfType(events, QStringLiteral("_FamilyEvent_Marriage"));
            const AttributedString date = marriage ? b.plain(b.datePhrase(marriage->date())) : AttributedString();
            const AttributedString where = marriage ? placePhrase(b, marriage.get()) : AttributedString();
            MutableAttributedString partnerName;
            if (partner) {
                partnerName.appendAttributedString(b.link(fullName(b, partner.get()), partner.get()));
                if (partnerNumber)
                    partnerName.append(QStringLiteral(" (") + b.text(QStringLiteral("Narrative_See")).arg(partnerNumber) + QLatin1Char(')'),
                                       b.attributes(ReportTextRole::Body));
            }
            // Stays empty when there is neither a partner nor a marriage event. The family's other
            // events may still fill it, and if none does, no paragraph is written.
            MutableAttributedString paragraph;
            if (partner && (family->isMarried() || marriage))
                paragraph = b.sentence(b.text(female ? QStringLiteral("_Report_Sentence_Married_Female") : QStringLiteral("_Report_Sentence_Married_Male")),
                                       {pronoun(female), partnerName, date, where});
            else if (partner)
                paragraph = b.sentence(b.text(QStringLiteral("_Report_Sentence_Partner")), {pronoun(female), partnerName});
            else if (marriage)
                paragraph = b.sentence(b.text(QStringLiteral("_Report_Sentence_MarriedUnknown")), {pronoun(female), date, where});
            if (!paragraph.isEmpty() && !hidden) {
                b.appendCitationMarks(paragraph, family.get());
                if (marriage) b.appendCitationMarks(paragraph, marriage.get());
            }
            for (const EventRef& e : events) {
                if (e == marriage) continue;
                // The divorce sentence takes a date and a place but no subject, so it is used when
                // there is a partner. Without one the event goes the general way, with he or she.
                if (partner && e->eventKey() == QLatin1String("_FamilyEvent_Divorce")) {
                    MutableAttributedString divorced(b.sentence(b.text(QStringLiteral("_Report_Sentence_Divorced")),
                                                                {b.plain(b.datePhrase(e->date())), placePhrase(b, e.get())}));
                    b.appendCitationMarks(divorced, e.get());
                    append(paragraph, divorced);
                } else {
                    append(paragraph, eventSentence(b, pronoun(female), female, e.get(), false));
                }
            }
            if (!paragraph.isEmpty()) out.append(b.paragraph(paragraph));

            // The partner's own life, unless told under a number of the report.
            if (partner && !partnerNumber && !homes.contains(partner.get())) {
                // The partner is told with the parents, who have no place of their own in the
                // report. Someone married to two persons of the report gets this paragraph in the
                // first family that comes up, since homes then holds the entry.
                Platform::Ref<ReportTextElement> element = ReportTextElement::create(life(partner.get(), true));
                element->setAnchorName(home(partner.get()));
                out.append(element);
                // Remembered for the case that the partner turns up later as a child in a table:
                // that row then refers to this number.
                toldWith.insert(partner.get(), entry.number);
            }

            // The children, once for the couple.
            const QList<Platform::Ref<Person>> children = childrenOf(family.get());
            if (children.isEmpty()) continue;
            // Both partners may be numbered, as father 2 and mother 3 of the root are. The
            // children are listed under 2, and the family coming up again under 3 gets a sentence
            // referring to 2.
            if (const qint64 under = childrenToldUnder.value(family.get())) {
                out.append(b.paragraph(b.sentence(b.text(QStringLiteral("Narrative_ChildrenListedUnder")), {b.plain(numberText(under))})));
                continue;
            }
            // Keyed by the family and not by the partners, so a couple's children of other
            // marriages are listed separately.
            childrenToldUnder.insert(family.get(), entry.number);
            const AttributedString heading = partner
                ? b.sentence(b.text(QStringLiteral("Narrative_ChildrenOfBoth")), {b.link(fullName(b, person), person), b.link(fullName(b, partner.get()), partner.get())})
                : b.sentence(b.text(QStringLiteral("Narrative_ChildrenOfOne")), {b.link(fullName(b, person), person)});
            Platform::Ref<ReportTextElement> lead = ReportTextElement::create(heading);
            // Keeps the heading from standing alone at the foot of a page with its table on the
            // next.
            lead->setKeepWithNext(true);
            out.append(lead);
            out.append(childrenTable(children, hidden, g, ancestors, next));
            // A table ends with its last row: the gap a paragraph would leave.
            out.append(ReportSpacerElement::create(b.style().paragraphSpacing()));
        }
    }

    // One row for each child: the report's number, the Roman numeral, then the name with a
    // reference or a brief life. Building it also moves the report on, as children with children
    // of their own get their numbers here and are put into next. It must therefore run once for a
    // family, in the order of telling.
    ReportElementRef childrenTable(const QList<Platform::Ref<Person>>& children, bool hidden, int g, bool ancestors,
                                   QList<Numbered>& next)
    {
        Platform::Ref<ReportTableElement> table = ReportTableElement::create();
        table->setColumnWidths({kNumberColumn, kNumeralColumn, 0});
        const double padding = b.style().cellPadding() * 0.5;
        for (qsizetype k = 0; k < children.size(); ++k) {
            Person* child = children.at(k).get();
            qint64 number = 0;
            bool continued = false;
            bool toldBefore = false;
            if (ancestors) {
                // In a report of ancestors the table gives out no numbers. The child who leads to
                // the root already has one and gets a reference; brothers and sisters find 0 and
                // are told briefly in their row.
                number = numbers.value(child);
            } else if (reached.contains(child)) {
                // A child listed earlier, in another family perhaps. The number is 0 if the child
                // got none there, and the row then shows the name and years without a reference.
                number = numbers.value(child);
                toldBefore = true;
            } else if (const qint64 with = toldWith.value(child)) {
                // A descendant married to one told before it was reached (an
                // aunt and her nephew): told there, with the couple's children.
                reached.insert(child);
                number = with;
                toldBefore = true;
            } else {
                reached.insert(child);
                // A child goes on when another generation is to be told and there are children to
                // tell of. Take three children, the second with children, and 2 as the next
                // number: the register numbering gives 2 to the second alone; the record numbering
                // gives 2, 3 and 4, and just the 3 goes into next.
                continued = g < generations && hasChildren(child);
                if (continued || system == NarrativeReportGenerator::RecordNumbering) {
                    number = nextNumber++;
                    numbers.insert(child, number);
                }
                if (continued) next.append({children.at(k), number, 0});
            }

            // Stays empty for ancestors and for a child told as somebody's partner, as that number
            // belongs to the partner; it appears in the reference after the name.
            MutableAttributedString marker;
            if (number && !ancestors && !toldWith.contains(child)) {
                // "+" marks a child whose life goes on in the next generation.
                const QString plus = continued && !forReading ? QStringLiteral("+ ") : QString();
                marker.append(plus + numberText(number), rightAligned);
            }
            MutableAttributedString text;
            text.appendAttributedString(nameWithYears(child));
            if (toldBefore || (ancestors && number)) {
                // Without a number there is nothing to point to, and the row ends after the name
                // and years.
                if (number)
                    text.append(QStringLiteral(" (") + b.text(QStringLiteral("Narrative_See")).arg(number) + QLatin1Char(')'),
                                b.attributes(ReportTextRole::Body));
            } else if (!continued && !hidden) {
                // A child who goes on gets a full paragraph in the next generation, so the row
                // leaves the details to it. In a hidden family the row stays at the name and
                // years.
                b.appendCitationMarks(text, child);
                appendBrief(text, child);
            }

            Platform::Ref<ReportTableRowElement> row = ReportTableRowElement::create();
            // An empty content still adds its cell, so that the three columns of the row stay in
            // line.
            auto cell = [&](const AttributedString& content) {
                Platform::Ref<ReportTableCellElement> c = ReportTableCellElement::create();
                c->setPadding(QMarginsF(padding, padding * 0.5, padding, padding * 0.5));
                if (!content.isEmpty()) c->addChild(ReportTextElement::create(content));
                row->addCell(c);
                return c;
            };
            cell(marker);
            // The numeral counts within this table and starts again at "i." for the next family,
            // unlike the report's number beside it.
            cell(b.plain(NarrativeReportGenerator::lowerCaseRomanNumeral(int(k + 1)) + QLatin1Char('.')));
            // As a sentence: the gaps of a missing date or place closed.
            Platform::Ref<ReportTableCellElement> textCell = cell(b.sentence(QStringLiteral("%1"), {text}));
            // A child told here (not continued, not numbered elsewhere) has its home here.
            if (!continued && !toldBefore && !(ancestors && number) && !homes.contains(child))
                textCell->setAnchorName(home(child));
            table->addRow(row);
        }
        return table;
    }

    // ", born 1850 in Bremen, died 1910 in Hamburg; married Anna Schmidt".
    void appendBrief(MutableAttributedString& text, Person* child)
    {
        if (byNameOnly(child)) return;
        const bool female = child->isFemale();
        const QList<EventRef> events = tellable(personEvents(child, enabled));
        // Without an event nothing is written, not even the comma. That lets the calls below pass
        // on whatever firstOfType() finds without asking first.
        auto fragment = [&](const char* male, const char* femaleKey, const EventRef& e) {
            if (!e) return;
            text.append(QStringLiteral(", "), b.attributes(ReportTextRole::Body));
            text.appendAttributedString(b.filled(b.text(QLatin1String(female ? femaleKey : male)),
                                                 {b.plain(b.datePhrase(e->date())), placePhrase(b, e.get())}));
            b.appendCitationMarks(text, e.get());
        };
        // The christening stands in when there is no birth to tell, the burial when there is no
        // death. tellable() has already removed empty records, so a birth without date or place
        // does not keep a dated christening out.
        EventRef born = firstOfType(events, QStringLiteral("_PersonEvent_Birth"));
        if (born)
            fragment("_Report_Fragment_Born_Male", "_Report_Fragment_Born_Female", born);
        else
            fragment("_Report_Fragment_Christened_Male", "_Report_Fragment_Christened_Female",
                     firstOfType(events, QStringLiteral("_PersonEvent_Christening")));
        EventRef died = firstOfType(events, QStringLiteral("_PersonEvent_Death"));
        if (died)
            fragment("_Report_Fragment_Died_Male", "_Report_Fragment_Died_Female", died);
        else
            fragment("_Report_Fragment_Buried_Male", "_Report_Fragment_Buried_Female",
                     firstOfType(events, QStringLiteral("_PersonEvent_Burial")));
        QList<AttributedString> partners;
        for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsParent(child)) {
            // A family without a known partner adds no name; if none has one, the whole part after
            // the semicolon is left out.
            if (const Platform::Ref<Person> partner = personRef(family->partnerForPerson(child)))
                partners.append(b.link(fullName(b, partner.get()), partner.get()));
        }
        if (!partners.isEmpty()) {
            text.append(QStringLiteral("; "), b.attributes(ReportTextRole::Body));
            text.appendAttributedString(b.filled(b.text(QStringLiteral("_Report_Fragment_Partners")), {b.joined(partners)}));
        }
    }

    ReportBuilder& b;
    NarrativeReportGenerator::NumberingSystem system;
    int generations;
    QStringList enabled;
    bool forReading;
    QVariantMap rightAligned;
    // The number under which a person is told. In the register numbering, a child who does not go
    // on has no entry here.
    QHash<const Person*, qint64> numbers;
    // In a report of descendants, the root and each child given a row so far, numbered or not;
    // this is what stops a person from being listed twice in full. A report of ancestors leaves it
    // at the root.
    QSet<const Person*> reached;
    QHash<const Person*, QString> homes;
    // The number of the person under whom a family's children were listed.
    QHash<const Family*, qint64> childrenToldUnder;
    // Partners told in their own paragraph, with the number of the one they married.
    QHash<const Person*, qint64> toldWith;
    QList<IndexEntry> index;
    qint64 nextNumber = 2;
    bool prefetched = false;
    // -1 as long as the persons of the tree have not been counted.
    qint64 personsInTree = -1;
    QList<Platform::ManagedObjectRef> kept;
};

// The text a reader hears of the elements, a paragraph a line.
void collectText(const ReportBaseElement* element, QStringList& lines)
{
    if (auto* text = dynamic_cast<const ReportTextElement*>(element)) {
        const QString s = text->text().string().simplified();
        if (!s.isEmpty()) lines.append(s);
        return;
    }
    // The cells of a row share one line, as in "2 i. Johann Meyer (1850–1910)". They are collected
    // separately first, so that an empty cell leaves no extra space.
    if (auto* row = dynamic_cast<const ReportTableRowElement*>(element)) {
        QStringList cells;
        for (const auto& cell : row->cells()) {
            QStringList inner;
            collectText(cell.get(), inner);
            if (!inner.isEmpty()) cells.append(inner.join(QLatin1Char(' ')));
        }
        if (!cells.isEmpty()) lines.append(cells.join(QLatin1Char(' ')));
        return;
    }
    // Other elements have no text taken from them directly; their children are visited in order,
    // which is how the rows of a table are reached.
    for (const ReportElementRef& child : element->childElements()) collectText(child.get(), lines);
}

} // namespace NarrativeReportGeneratorDetail

NarrativeReportGenerator::NarrativeReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace NarrativeReportGeneratorDetail;
    // The defaults go straight into the option values and do not pass through
    // validatedOptionValue(), so they have to lie within its limits.
    setUseTextualStyle(true);
    optionValues().insert(kNumbering, int(RegisterNumbering));
    optionValues().insert(kGenerations, kDefaultGenerations);
    optionValues().insert(kShowIndex, true);
    optionValues().insert(kEnabledEvents, defaultEvents());
}

NarrativeReportGenerator::~NarrativeReportGenerator() = default;

QString NarrativeReportGenerator::reportName()
{
    // There is no report to ask for its language in a static method, so the name follows the
    // default localization.
    return localizedStringInLanguage(QStringLiteral("Narrative_ReportName"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList NarrativeReportGenerator::optionKeys() const
{
    using namespace NarrativeReportGeneratorDetail;
    return BaseReportGenerator::optionKeys() << kNumbering << kGenerations << kShowIndex << kEnabledEvents;
}

QVariant NarrativeReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace NarrativeReportGeneratorDetail;
    // True and false do not count as numbers here, nor does text: "3" is refused where 3 is
    // accepted.
    const bool isNumber = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
        || value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::Double;
    if (key == kNumbering) {
        if (!isNumber) return {};
        // Compared as a double so that a whole number passes in any of the numeric types: 2.0
        // becomes 2, while 1.5 is refused and not rounded.
        const double n = value.toDouble();
        if (n != std::floor(n) || n < RegisterNumbering || n > AhnentafelNumbering) return {};
        return int(n);
    }
    if (key == kGenerations) {
        if (!isNumber) return {};
        const double n = value.toDouble();
        if (n != std::floor(n) || n < 1 || n > kMostGenerations) return {};
        return int(n);
    }
    if (key == kShowIndex) {
        // A number is taken as a switch: 0 is off, any other value on.
        if (value.typeId() == QMetaType::Bool || isNumber) return value.toBool();
        return {};
    }
    // The event identifiers are not checked above and go to the base class along with its own
    // options.
    return BaseReportGenerator::validatedOptionValue(key, value);
}

NarrativeReportGenerator::NumberingSystem NarrativeReportGenerator::numberingSystem() const
{
    return NumberingSystem(optionValues().value(NarrativeReportGeneratorDetail::kNumbering).toInt());
}

void NarrativeReportGenerator::setNumberingSystem(NumberingSystem system)
{
    setValueForKey(int(system), NarrativeReportGeneratorDetail::kNumbering);
}

int NarrativeReportGenerator::numberOfGenerations() const
{
    return optionValues().value(NarrativeReportGeneratorDetail::kGenerations).toInt();
}

void NarrativeReportGenerator::setNumberOfGenerations(int generations)
{
    setValueForKey(generations, NarrativeReportGeneratorDetail::kGenerations);
}

bool NarrativeReportGenerator::showIndex() const
{
    return optionValues().value(NarrativeReportGeneratorDetail::kShowIndex).toBool();
}

void NarrativeReportGenerator::setShowIndex(bool show)
{
    setValueForKey(show, NarrativeReportGeneratorDetail::kShowIndex);
}

QStringList NarrativeReportGenerator::enabledEventIdentifiers() const
{
    return optionValues().value(NarrativeReportGeneratorDetail::kEnabledEvents).toStringList();
}

void NarrativeReportGenerator::setEnabledEventIdentifiers(const QStringList& identifiers)
{
    setValueForKey(identifiers, NarrativeReportGeneratorDetail::kEnabledEvents);
}

Platform::ManagedObject* NarrativeReportGenerator::subjectObject() const
{
    return person();
}

QString NarrativeReportGenerator::missingSubjectErrorKey() const
{
    return QStringLiteral("_Report_Error_NoPerson");
}

QString NarrativeReportGenerator::lowerCaseRomanNumeral(int number)
{
    if (number < 1) return QString();
    // The values must fall, with the pairs such as "iv" and "ix" among them. Taking the largest
    // that fits each time turns 14 into "x" and then "iv", giving "xiv"; without the pairs it
    // would be "xiiii".
    static const struct {
        int value;
        const char* letters;
    } parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString text;
    for (const auto& part : parts) {
        while (number >= part.value) {
            text += QLatin1String(part.letters);
            number -= part.value;
        }
    }
    return text;
}

ReportElementList NarrativeReportGenerator::build(bool forReading)
{
    using namespace NarrativeReportGeneratorDetail;
    ReportElementList out;
    ReportBuilder b(*this);
    Narrative narrative(b, numberingSystem(), numberOfGenerations(), enabledEventIdentifiers(), forReading);
    // The walk comes first: it sets the citation marks the endnotes belong to and collects the
    // entries of the index.
    narrative.tell(person(), out);
    // The text for reading ends here, without endnotes and index.
    if (forReading) return out;
    if (ReportElementRef notes = b.endnotes()) out.append(notes);
    if (showIndex()) narrative.addIndex(out);
    return out;
}

ReportElementList NarrativeReportGenerator::generateElements(Platform::Error* error)
{
    Q_UNUSED(error);
    return build(false);
}

QString NarrativeReportGenerator::generateNarrativeString()
{
    // Without a valid subject the text is empty; the reason is not passed on, as there is no error
    // to put it in.
    if (!canGenerate(nullptr)) return QString();
    // Endnote marks mean nothing read aloud.
    const bool citations = includeCitations();
    // The option belongs to the generator and not to this run, so the caller's setting is put back
    // as soon as the elements are built.
    setIncludeCitations(false);
    const ReportElementList elements = build(true);
    setIncludeCitations(citations);
    QStringList lines;
    for (const ReportElementRef& element : elements) NarrativeReportGeneratorDetail::collectText(element.get(), lines);
    return lines.join(QLatin1Char('\n'));
}

QString NarrativeReportGenerator::personNarrativeString() const
{
    // The short life of this one person, without families of descendants or numbers. It does not
    // pass through build(), and a missing person gives an empty text.
    return NarrativeLifeStory::tell(person(), localizationIdentifier());
}
