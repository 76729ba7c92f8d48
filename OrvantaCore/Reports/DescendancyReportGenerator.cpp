/*
 * Builds a descendancy outline: a numbered, indented line for each descendant of a person, with
 * lines for partners in between. generateElements first runs Walk, which follows the families
 * depth first and records who was met (entries) and what to print in which order (lines). Writer
 * then turns the finished lines into sections, using entry indexes for numbers and
 * cross-references. A person or family met again is referred to, not descended into a second time.
 * The generator's three options steer both steps, and endnotes, if there are any, close the
 * report.
 */
#include "OrvantaCore/Reports/DescendancyReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/GenealogyNumbering.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/ReportBuilder.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace DescendancyReportGeneratorDetail {

using namespace GenealogyReportText;

const QString kNumberOfGenerations = QStringLiteral("numberOfGenerations");
const QString kNumberingSystem = QStringLiteral("numberingSystem");
const QString kShowPartners = QStringLiteral("showPartners");
// The subject counts as the first generation, so 5 reaches down to great-great-grandchildren.
constexpr int DefaultGenerations = 5;

// Each generation moves right by this much, up to the deepest indent (an
// outline of thirty generations must still leave room for its lines).
constexpr double IndentPerGeneration = 18;
// Depth 3 is indented 3 * 18 = 54, depth 12 gets 216, and every deeper generation stays at 216.
constexpr int DeepestIndent = 12;

Platform::Ref<Person> asPerson(const Platform::ManagedObjectRef& object)
{
    // Null when the reference is null or holds something other than a Person; callers have to
    // check.
    return Platform::Ref<Person>(dynamic_cast<Person*>(object.get()));
}

// A person marked private, or living, is named only (as in the narrative).
bool detailsHidden(const Person* person)
{
    // The null test comes first because the other two use the person. A missing person counts as
    // hidden, so callers may go on to read details once this returns false.
    return !person || person->isPrivate() || PersonDates::isLiving(person);
}

// One place in the outline where the walk met a person; somebody met twice has two of these. The
// length of path is the depth below the subject, whose own path is empty, and {1, 2} is the second
// child of the first child.
struct Descendant {
    Platform::Ref<Person> person;
    QList<int> path;     // child positions from the person down
    int firstEntry = -1; // the entry that tells this person when they are met again
};

// A line of the outline: a descendant, or a partner of one with the family
// they had (a partner line may only say where the couple's children are).
struct Line {
    // Index into Walk::entries. On a partner line it is the descendant whose partner this is,
    // which also gives the line its indent.
    int entry = 0;
    Platform::Ref<Person> partner; // null for a descendant's own line
    Platform::Ref<Family> family;
    bool partnerLine = false;
    int childrenUnder = -1; // the entry under which the family's children stand
};

// The descendants depth first, each followed by their families' partners
// and children, so the outline reads top to bottom.
class Walk {
public:
    Walk(int generations, bool showPartners, DiagramGeneratorSupport::TreePrefetcher& prefetcher)
        : generations(generations), showPartners(showPartners), prefetcher(prefetcher)
    {
    }

    // Records the person, then their families, calling itself for each child. Entries are referred
    // to by index, as the recursion keeps appending to the list and a reference into it could be
    // left dangling.
    void visit(const Platform::Ref<Person>& person, const QList<int>& path)
    {
        const int index = int(entries.size());
        entries.append(Descendant{person, path, -1});
        lines.append(Line{index, {}, {}, false, -1});
        prefetcher.walkReached(index + 1);
        // Somebody reached by a second way, for instance when cousins married, gets a line but no
        // families below it. This also ends the recursion if the data makes a person their own
        // descendant.
        if (auto seen = entryOfPerson.constFind(person.get()); seen != entryOfPerson.constEnd()) {
            entries[index].firstEntry = seen.value(); // told there, with the descendants
            return;
        }
        // Must come before the loop over the families, or a descent that leads back to this person
        // would not be recognised.
        entryOfPerson.insert(person.get(), index);
        // With 2 generations the subject (path length 0) gives 1 < 2 and shows children, while a
        // child (length 1) gives 2 < 2 and does not.
        const bool childrenShown = path.size() + 1 < generations;
        // Counts on across all the person's families: after three children in the first family,
        // the second family's eldest listed child is number 4.
        int position = 0;
        QSet<const Person*> childrenHere;
        for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsParent(person.get())) {
            const Platform::Ref<Person> partner = asPerson(family->partnerForPerson(person.get()));
            const auto listed = entryOfFamily.constFind(family.get());
            // Set when the family's children already stand under the other parent, met earlier in
            // the walk. In the last generation it stays -1, since no children are listed there.
            const int childrenUnder = listed != entryOfFamily.constEnd() && childrenShown ? listed.value() : -1;
            // Without partners, a line only to say where the children are.
            if ((showPartners && partner) || childrenUnder >= 0)
                lines.append(Line{index, showPartners ? partner : Platform::Ref<Person>(), family, true, childrenUnder});
            // A family's children are listed under one parent only. This test must stay ahead of
            // the insert, which may rehash the table and invalidate the iterator.
            if (!childrenShown || listed != entryOfFamily.constEnd()) continue;
            entryOfFamily.insert(family.get(), index);
            for (const Platform::ManagedObjectRef& object : family->allChildsInFamily()) {
                const Platform::Ref<Person> child = asPerson(object);
                // A child found in two of this person's families is listed once. The skip comes
                // before position is raised, so it leaves no gap in the numbers.
                if (!child || childrenHere.contains(child.get())) continue;
                childrenHere.insert(child.get());
                visit(child, QList<int>(path) << ++position);
            }
        }
    }

    // The person's first entry, or -1 for somebody outside the outline. Someone further down is
    // known only after the walk has ended, so Writer asks then and not the walk itself.
    int entryOf(const Person* person) const { return entryOfPerson.value(person, -1); }

    QList<Descendant> entries;
    QList<Line> lines;

private:
    int generations;
    bool showPartners;
    DiagramGeneratorSupport::TreePrefetcher& prefetcher;
    QHash<const Person*, int> entryOfPerson;
    QHash<const Family*, int> entryOfFamily;
};

// Turns the lines of a finished Walk into report sections. It keeps references to the builder and
// the walk, so both must outlive it.
class Writer {
public:
    Writer(ReportBuilder& b, const Walk& walk, GenealogyNumbering::DescendantSystem system)
        : b(b), walk(walk), system(system)
    {
    }

    void addTo(ReportElementList& out) const
    {
        for (qsizetype i = 0; i < walk.lines.size(); ++i) {
            const Line& line = walk.lines.at(i);
            const int depth = int(walk.entries.at(line.entry).path.size());
            Platform::Ref<ReportSectionElement> section = ReportSectionElement::create();
            section->setPadding(QMarginsF(std::min(depth, DeepestIndent) * IndentPerGeneration, 0, 0, 0));
            // A partner line can hold the partner, the note on where the children are, or both.
            // With partners switched off only the note is left, as the walk then stores a null
            // partner.
            if (line.partnerLine) {
                if (line.partner) section->addChild(b.paragraph(partnerText(line)));
                if (line.childrenUnder >= 0)
                    section->addChild(b.paragraph(b.sentence(b.text(QStringLiteral("Descendancy_ChildrenListedUnder")),
                                                             {reference(line.childrenUnder, ReportTextRole::Small)},
                                                             ReportTextRole::Small)));
            } else {
                section->addChild(b.paragraph(descendantText(line.entry)));
            }
            // A descendant stays with their partners.
            const bool partnerFollows = i + 1 < walk.lines.size() && walk.lines.at(i + 1).partnerLine;
            // False on the last line and wherever another descendant's own line comes next, so a
            // page may break there.
            section->setKeepWithNext(partnerFollows);
            out.append(section);
        }
    }

private:
    QString number(int entry) const { return GenealogyNumbering::descendantNumber(walk.entries.at(entry).path, system); }

    // "12 March 1850, Bremen" (either may be missing); empty without an event.
    AttributedString dateAndPlace(const Event* e) const
    {
        // The caller passes whatever firstOfType found, which may be null.
        if (!e) return {};
        MutableAttributedString text(b.plain(b.date(e->date())));
        const AttributedString where = place(b, e);
        if (!where.isEmpty()) {
            if (!text.isEmpty()) text.append(QStringLiteral(", "), b.attributes(ReportTextRole::Body));
            text.appendAttributedString(where);
        }
        // Returns before the citation marks are added, so an event with neither date nor place
        // stays empty and callers can skip it.
        if (text.isEmpty()) return {};
        b.appendCitationMarks(text, e);
        return text;
    }

    // "b. 12 March 1850, Bremen; d. 1910" (a christening stands for an
    // unknown birth, a burial for an unknown death).
    QList<AttributedString> vitals(const Person* person) const
    {
        QList<AttributedString> parts;
        if (detailsHidden(person)) return parts;
        static const QList<QPair<QString, QString>> kinds{
            {QStringLiteral("_PersonEvent_Birth"), QStringLiteral("Descendancy_Born")},
            {QStringLiteral("_PersonEvent_Christening"), QStringLiteral("Descendancy_Christened")},
            {QStringLiteral("_PersonEvent_Baptism"), QStringLiteral("Descendancy_Christened")},
            {QStringLiteral("_PersonEvent_Death"), QStringLiteral("Descendancy_Died")},
            {QStringLiteral("_PersonEvent_Burial"), QStringLiteral("Descendancy_Buried")},
            {QStringLiteral("_PersonEvent_Cremation"), QStringLiteral("Descendancy_Buried")},
        };
        // The keys come from the table above, so the events fetched and the events looked up below
        // can't drift apart.
        QStringList keys;
        for (const auto& kind : kinds) keys.append(kind.first);
        const QList<EventRef> events = personEvents(person, keys);
        // Group 0 is rows 0 to 2 (start of life) and group 1 is rows 3 to 5 (end of life). Each
        // group yields one part at most, taken from its first row with something to tell. Adding
        // or moving rows means changing this arithmetic too.
        for (int group = 0; group < 2; ++group) {
            for (int k = group * 3; k < group * 3 + 3; ++k) {
                const EventRef e = firstOfType(events, kinds.at(k).first);
                const AttributedString when = dateAndPlace(e.get());
                // An event without date and place doesn't end the search: with an empty birth and
                // a christening dated 1850, the christening is told.
                if (when.isEmpty()) continue;
                parts.append(b.filled(b.text(kinds.at(k).second), {when}));
                break;
            }
        }
        return parts;
    }

    void appendDetails(MutableAttributedString& text, const QList<AttributedString>& parts) const
    {
        const QVariantMap body = b.attributes(ReportTextRole::Body);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            // Gives "Name, first; second; third". With no parts the text is left as it was.
            text.append(i == 0 ? QStringLiteral(", ") : QStringLiteral("; "), body);
            text.appendAttributedString(parts.at(i));
        }
    }

    // How another line names an entry: by its number, or by the name where
    // numbers are only generations (and so not unique).
    AttributedString reference(int entry, ReportTextRole role = ReportTextRole::Body) const
    {
        // Several entries of one generation would share a number, so only the name can tell them
        // apart.
        if (system == GenealogyNumbering::DescendantSystem::GenerationLevels)
            return b.plain(fullName(b, walk.entries.at(entry).person.get()), role);
        return b.plain(number(entry), role);
    }

    // "see 1.2.1"; none where numbers are only generations: the line then
    // tells the person's dates again.
    AttributedString seeEntry(int entry) const
    {
        if (system == GenealogyNumbering::DescendantSystem::GenerationLevels) return {};
        return b.filled(b.text(QStringLiteral("Descendancy_SeeNumber")), {reference(entry)});
    }

    AttributedString descendantText(int entry) const
    {
        const Descendant& d = walk.entries.at(entry);
        const QVariantMap body = b.attributes(ReportTextRole::Body);
        MutableAttributedString text(b.bold(number(entry)));
        text.append(QStringLiteral(" "), body);
        text.appendAttributedString(personName(b, d.person.get(), false));
        // Empty at a first meeting, and also at a repeat when numbers are only generations. In
        // both cases the details below are written out.
        const AttributedString see = d.firstEntry >= 0 ? seeEntry(d.firstEntry) : AttributedString();
        if (!see.isEmpty()) {
            appendDetails(text, {see});
            return text;
        }
        // Sources of a hidden person are left out as well, so the marks don't hint at withheld
        // details. vitals makes the same check itself.
        if (!detailsHidden(d.person.get())) b.appendCitationMarks(text, d.person.get());
        appendDetails(text, vitals(d.person.get()));
        return text;
    }

    AttributedString partnerText(const Line& line) const
    {
        const QVariantMap body = b.attributes(ReportTextRole::Body);
        MutableAttributedString text(b.bold(QStringLiteral("+")));
        text.append(QStringLiteral(" "), body);
        text.appendAttributedString(personName(b, line.partner.get(), false));
        QList<AttributedString> parts;
        // A partner who descends from the person too is told at their own number.
        const int own = walk.entryOf(line.partner.get());
        // The walk is over by now, so a partner whose own line comes further down is found too. If
        // there is nothing to refer to, their dates are told here.
        const AttributedString see = own >= 0 ? seeEntry(own) : AttributedString();
        if (!see.isEmpty()) {
            parts.append(see);
        } else {
            if (!detailsHidden(line.partner.get())) b.appendCitationMarks(text, line.partner.get());
            parts = vitals(line.partner.get());
        }
        // Comes after either branch, so a partner who is only referred to still gets the marriage:
        // the reference first, then the marriage after a semicolon. A private family keeps its
        // marriage out.
        if (line.family && !line.family->isPrivate()) {
            const QList<EventRef> events = familyEvents(line.family.get(), {QStringLiteral("_FamilyEvent_Marriage")});
            const AttributedString when = dateAndPlace(firstOfType(events, QStringLiteral("_FamilyEvent_Marriage")).get());
            if (!when.isEmpty()) parts.append(b.filled(b.text(QStringLiteral("Descendancy_Married")), {when}));
        }
        appendDetails(text, parts);
        return text;
    }

    ReportBuilder& b;
    const Walk& walk;
    GenealogyNumbering::DescendantSystem system;
};

} // namespace DescendancyReportGeneratorDetail

DescendancyReportGenerator::DescendancyReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace DescendancyReportGeneratorDetail;
    // Each option needs a default here, a key in optionKeys and a branch in validatedOptionValue;
    // a new one has to be added in all three.
    optionValues().insert(kNumberOfGenerations, DefaultGenerations);
    // Stored as a plain int because numberingSystem() reads it back with toInt().
    optionValues().insert(kNumberingSystem, int(GenealogyNumbering::DescendantSystem::DAboville));
    optionValues().insert(kShowPartners, true);
}

QString DescendancyReportGenerator::reportName()
{
    return localizedStringInLanguage(QStringLiteral("Descendancy_ReportName"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList DescendancyReportGenerator::optionKeys() const
{
    using namespace DescendancyReportGeneratorDetail;
    return BaseReportGenerator::optionKeys() << kNumberOfGenerations << kNumberingSystem << kShowPartners;
}

int DescendancyReportGenerator::numberOfGenerations() const
{
    return optionValues().value(DescendancyReportGeneratorDetail::kNumberOfGenerations).toInt();
}

void DescendancyReportGenerator::setNumberOfGenerations(int generations)
{
    setValueForKey(generations, DescendancyReportGeneratorDetail::kNumberOfGenerations);
}

int DescendancyReportGenerator::numberingSystem() const
{
    return optionValues().value(DescendancyReportGeneratorDetail::kNumberingSystem).toInt();
}

void DescendancyReportGenerator::setNumberingSystem(int system)
{
    setValueForKey(system, DescendancyReportGeneratorDetail::kNumberingSystem);
}

bool DescendancyReportGenerator::showPartners() const
{
    return optionValues().value(DescendancyReportGeneratorDetail::kShowPartners).toBool();
}

void DescendancyReportGenerator::setShowPartners(bool show)
{
    setValueForKey(show, DescendancyReportGeneratorDetail::kShowPartners);
}

QVariant DescendancyReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace DescendancyReportGeneratorDetail;
    if (key == kNumberOfGenerations) return DiagramGeneratorSupport::integerOption(value, 1, MaximumGenerations);
    // Systems count from 0, so the highest is the count less one. generateElements casts the
    // number straight to the enum and builds a text key from it, so it relies on this range.
    if (key == kNumberingSystem) return DiagramGeneratorSupport::integerOption(value, 0, GenealogyNumbering::DescendantSystemCount - 1);
    if (key == kShowPartners) return DiagramGeneratorSupport::boolOption(value);
    return BaseReportGenerator::validatedOptionValue(key, value);
}

QString DescendancyReportGenerator::missingSubjectErrorKey() const
{
    return QStringLiteral("_Report_Error_NoPerson");
}

ReportElementList DescendancyReportGenerator::generateElements(Platform::Error* error)
{
    using namespace DescendancyReportGeneratorDetail;
    Q_UNUSED(error);
    ReportBuilder b(*this);
    // A subject has to be set before this runs, as the next line uses it without a test.
    Person* subject = person();
    DiagramGeneratorSupport::TreePrefetcher prefetcher(subject->managedObjectContext());
    Walk walk(numberOfGenerations(), showPartners(), prefetcher);
    // The empty path puts the subject at depth 0, without indent. The walk must be complete before
    // Writer starts, since references may point to later entries.
    walk.visit(Platform::Ref<Person>(subject), {});
    // The walk reads families in bulk where that pays; the persons' events
    // are not read for the whole tree first, as the charts' boxes do: a
    // founder's outline of 25,000 lines of a 100,000-person tree was 2 s
    // faster reading them as the lines need them (bench-report).

    const auto system = GenealogyNumbering::DescendantSystem(numberingSystem());
    ReportElementList out;
    // A sentence, so that French says "d'Emil".
    const AttributedString title = b.sentence(b.text(QStringLiteral("Descendancy_Title")),
                                            {personName(b, subject, false, ReportTextRole::Title)}, ReportTextRole::Title);
    // The name of the numbering system is looked up by its number: system 2 uses the key
    // Descendancy_Numbering_2.
    const QString subtitle = b.filled(b.text(QStringLiteral("Descendancy_Subtitle")),
                                      {b.plain(b.text(QStringLiteral("Descendancy_ReportName"))),
                                       b.plain(b.text(QStringLiteral("Descendancy_Numbering_%1").arg(int(system))))})
                                 .string();
    out.append(b.titleBlock(title, subtitle));
    Writer(b, walk, system).addTo(out);
    // A single entry means the walk met no children. With just one generation asked for it never
    // looked for them, so the sentence would claim too much.
    if (walk.entries.size() == 1 && numberOfGenerations() > 1)
        out.append(b.paragraph(b.sentence(b.text(QStringLiteral("Descendancy_NoDescendants")), {personName(b, subject, false)})));
    // Asked for last, once the title and all lines have passed their citation marks to the
    // builder. A null result adds neither the spacer nor the notes.
    if (ReportElementRef notes = b.endnotes()) {
        out.append(b.spacer());
        out.append(notes);
    }
    return out;
}
