/*
 * Finds a person's relatives by blood, partnership and marriage and lists them in groups, each
 * with the name of the relationship. The options are first reduced to a Choice; Walk then climbs
 * to the ancestors, descends from each of them, and adds partners, step relations and in-laws,
 * with the first group that claims a person keeping them. Later stages ask who is already known as
 * kin, so the order of the searches decides the result. The sorted list goes to generateElements,
 * which cuts it into runs of equal group and writes them as lists or, in the graphical style, as
 * boxed tables with life dates.
 */
#include "OrvantaCore/Reports/KinshipAnalyzerReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <tuple>
#include <vector>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace KinshipAnalyzerReportGeneratorDetail {

using Group = KinshipAnalyzerReportGenerator::Group;
using Relative = KinshipAnalyzerReportGenerator::Relative;
using PersonRef = Platform::Ref<Person>;

const QString kShowPartners = QStringLiteral("showPartners");
const QString kShowParents = QStringLiteral("showParents");
const QString kShowParentsInLaw = QStringLiteral("showParentsInLaw");
const QString kShowChildren = QStringLiteral("showChildren");
const QString kShowChildrenInLaw = QStringLiteral("showChildrenInLaw");
const QString kShowSiblings = QStringLiteral("showBrothersAndSisters");
const QString kShowSiblingsInLaw = QStringLiteral("showBrothersAndSistersInLaw");
const QString kShowUnclesInLaw = QStringLiteral("showUnclesAndAuntsInLaw");
const QString kGrandparentsDepth = QStringLiteral("grandparentsDepth");
const QString kGrandparentsInLawDepth = QStringLiteral("grandparentsInLawDepth");
const QString kGrandchildrenDepth = QStringLiteral("grandchildrenDepth");
const QString kGrandchildrenInLawDepth = QStringLiteral("grandchildrenInLawDepth");
const QString kNephewsDepth = QStringLiteral("nephewsAndNeicesDepth");
const QString kNephewsInLawDepth = QStringLiteral("nephewsAndNeicesInLawDepth");
const QString kUnclesDepth = QStringLiteral("unclesAndAuntsDepth");
const QString kCousinsDepth = QStringLiteral("siblingsOfUnclesAndAuntsDepth");

// The key is a reference to one of the constants above, not a copy, so a row must name a constant
// defined before the table and living as long.
struct FlagOption {
    const QString& key;
    bool byDefault;
};
// The constructor, optionKeys and validatedOptionValue all loop over this table and kDepths, so a
// new row reaches these three by itself. Choice has to read the new key separately before it has
// an effect on the search.
const FlagOption kFlags[] = {
    {kShowPartners, true},      {kShowParents, true},  {kShowParentsInLaw, true},  {kShowChildren, true},
    {kShowChildrenInLaw, true}, {kShowSiblings, true}, {kShowSiblingsInLaw, true}, {kShowUnclesInLaw, false},
};
// The lower bound is 0 for each depth and is set in validatedOptionValue. A depth counts the
// generations beyond the nearest one: grandparentsDepth 1 reaches the grandparents, 2 the
// great-grandparents.
struct DepthOption {
    const QString& key;
    int byDefault;
    int maximum;
};
// The slider ranges of the options diagram.
const DepthOption kDepths[] = {
    {kGrandparentsDepth, 1, 48},       {kGrandparentsInLawDepth, 0, 48}, {kGrandchildrenDepth, 1, 48},
    {kGrandchildrenInLawDepth, 0, 48}, {kNephewsDepth, 1, 48},           {kNephewsInLawDepth, 0, 12},
    {kUnclesDepth, 1, 48},             {kCousinsDepth, 1, 48},
};

// The text keys of the groups, in the order of Group.
const char* const kGroupKeys[] = {
    "Partners", "Parents", "Ancestors", "Siblings", "Children", "Descendants", "UnclesAndAunts", "NephewsAndNieces", "Cousins",
    "ParentsInLaw", "GrandparentsInLaw", "SiblingsInLaw", "ChildrenInLaw", "GrandchildrenInLaw", "NephewsAndNiecesInLaw",
    "UnclesAndAuntsByMarriage",
};
// Catches an entry added on one side alone. It compares counts, not order, so two swapped keys
// would go unnoticed and give groups each other's titles.
static_assert(std::size(kGroupKeys) == size_t(Group::UnclesAndAuntsByMarriage) + 1);

// Gives null for a null object as well as for one of another type, so callers need a single test.
Person* asPerson(const Platform::ManagedObjectRef& object)
{
    return dynamic_cast<Person*>(object.get());
}

Kinship::Sex sexOf(const Person* person)
{
    // Needs a person that is not null; whoever is not female counts as male.
    return person->isFemale() ? Kinship::Sex::Female : Kinship::Sex::Male;
}

// One shared family is enough, even when both are children in several. Families are compared by
// address. The walk takes two children of an ancestor without such a family for half siblings.
bool inOneFamilyAsChildren(const Person* a, const Person* b)
{
    const QList<FamilyRef> families = PersonRelatives::familiesWithPersonAsChild(a);
    for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsChild(b))
        if (std::any_of(families.begin(), families.end(), [&](const FamilyRef& f) { return f.get() == family.get(); })) return true;
    return false;
}

// What the options take in: a kind is on under the conditions on which the
// options diagram tints its box green.
struct Choice {
    bool partners, parents, ancestors, parentsInLaw, grandparentsInLaw, children, descendants, childrenInLaw,
        grandchildrenInLaw, siblings, siblingsInLaw, nephewsInLaw, nephews, uncles, unclesByMarriage, cousins;
    int grandparentsDepth, grandparentsInLawDepth, grandchildrenDepth, grandchildrenInLawDepth, nephewsDepth,
        nephewsInLawDepth, unclesDepth, cousinsDepth;

    // The order of the assignments matters, since later fields are derived from earlier ones and
    // none has a default: partners comes before parentsInLaw, parents before ancestors and uncles,
    // uncles before cousins. Moving a line up could read a field that is not yet set.
    explicit Choice(const KinshipAnalyzerReportGenerator& g)
    {
        grandparentsDepth = g.depth(kGrandparentsDepth);
        grandparentsInLawDepth = g.depth(kGrandparentsInLawDepth);
        grandchildrenDepth = g.depth(kGrandchildrenDepth);
        grandchildrenInLawDepth = g.depth(kGrandchildrenInLawDepth);
        nephewsDepth = g.depth(kNephewsDepth);
        nephewsInLawDepth = g.depth(kNephewsInLawDepth);
        unclesDepth = g.depth(kUnclesDepth);
        cousinsDepth = g.depth(kCousinsDepth);
        partners = g.flag(kShowPartners);
        parents = g.flag(kShowParents);
        ancestors = parents && grandparentsDepth > 0;
        parentsInLaw = g.flag(kShowParentsInLaw) && partners;
        grandparentsInLaw = parentsInLaw && grandparentsInLawDepth > 0;
        children = g.flag(kShowChildren);
        descendants = children && grandchildrenDepth > 0;
        childrenInLaw = children && g.flag(kShowChildrenInLaw);
        grandchildrenInLaw = descendants && grandchildrenInLawDepth > 0;
        siblings = g.flag(kShowSiblings);
        // Two routes lead to this group, the partners of one's siblings and the siblings of one's
        // partners. One of them is enough here; inLaws tests each route again on its own.
        siblingsInLaw = g.flag(kShowSiblingsInLaw) && (siblings || partners);
        // Needs neither siblings nor partners at this point; inLaws checks them for each route. It
        // shares its flag with the siblings in law, so switching those off removes the nephews and
        // nieces in law too.
        nephewsInLaw = g.flag(kShowSiblingsInLaw) && nephewsInLawDepth > 0;
        nephews = siblings && nephewsDepth > 0;
        uncles = parents && unclesDepth > 0;
        unclesByMarriage = uncles && g.flag(kShowUnclesInLaw);
        cousins = uncles && cousinsDepth > 0;
    }
};

// A blood relative found below one of the person's ancestors (or below the
// person): up generations to that ancestor, down to the relative.
struct Blood {
    // A child is up 0, down 1; a sister up 1, down 1; a nephew up 1, down 2; a first cousin up 2,
    // down 2. The value half says that the line starts from a half sibling of the person's own
    // line.
    PersonRef person;
    int up = 0;
    int down = 0;
    bool half = false;
};

// Finds the relatives: the person's ancestors first, then the descendants
// of each ancestor (nearest ancestors first, so each relative is named from
// the nearest common ancestor), then partners and in-laws.
class Walk {
public:
    // Reads the options once into c, so the whole walk works with the same choice. The subject
    // must not be null, which relatives() checks beforehand.
    Walk(const KinshipAnalyzerReportGenerator& generator, Person* subject) : c(generator), subject(subject) {}

    // Meant to run once per object, as it fills the members. The two searches must come first,
    // because isKin depends on them. After that the order of the add calls is a ranking: with
    // partners chosen, a partner who is also a cousin appears under partners.
    QList<Relative> run()
    {
        ancestors();
        bloodRelatives();
        QList<PersonRef> partnerList;
        for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsParent(subject)) {
            Person* partner = asPerson(family->partnerForPerson(subject));
            if (!partner || partner == subject) continue;
            // Remembered even when partners are not to be listed, because stepchildren and in-laws
            // are found through them. A partner of two families is entered twice, but add lists
            // them once, with the married state of the first family.
            partnerList.append(PersonRef(partner));
            if (c.partners) {
                Kinship k = Kinship::through(Kinship::Via::Partner, 0, 0, sexOf(partner));
                k.married = family->isMarried();
                add(partner, Group::Partners, k);
            }
        }
        for (int g = 1; g < int(generations.size()); ++g) {
            // The climb may have gone higher than the ancestors wanted, for the sake of uncles and
            // aunts. With grandparentsDepth 1 and unclesDepth 2 generation 3 is searched, yet the
            // listing stops at generation 2.
            const bool wanted = g == 1 ? c.parents : c.ancestors && g <= 1 + c.grandparentsDepth;
            if (!wanted) continue;
            for (const PersonRef& ancestor : generations[size_t(g)])
                add(ancestor.get(), g == 1 ? Group::Parents : Group::Ancestors, Kinship::blood(g, 0, sexOf(ancestor.get())));
        }
        for (const Blood& b : blood) {
            const int group = bloodGroup(b);
            // A negative group means found but not chosen. Such a person stays known to isKin and
            // therefore does not turn up as somebody's partner or in-law instead.
            if (group >= 0) add(b.person.get(), Group(group), Kinship::blood(b.up, b.down, sexOf(b.person.get()), b.half));
        }
        stepRelatives(partnerList);
        inLaws(partnerList);
        return sorted();
    }

private:
    void add(Person* person, Group group, const Kinship& kinship)
    {
        // The first call for a person wins and later ones do nothing, so each relative appears
        // once and the order of the calls settles the group.
        if (!person || person == subject || listed.contains(person)) return;
        listed.insert(person);
        out.append(Relative{PersonRef(person), kinship, group});
    }

    bool isKin(const Person* person) const
    {
        // Covers kin who are not listed as well, but knows them only as far as ancestors() and
        // bloodRelatives() have searched under the chosen depths.
        return person == subject || generationOf.contains(person) || bloodIndex.contains(person);
    }

    int maxUp() const
    {
        // Applies even when parents are not chosen. With both depths at 1 and both kinds on, the
        // result is 2, the grandparents.
        int up = 1; // brothers and sisters come from the parents
        if (c.ancestors) up = std::max(up, 1 + c.grandparentsDepth);
        if (c.uncles) up = std::max(up, 1 + c.unclesDepth);
        return up;
    }

    // How far below an ancestor of generation g the kinds chosen reach.
    int maxDown(int g) const
    {
        if (g == 0) return c.children ? 1 + (c.descendants ? c.grandchildrenDepth : 0) : 0;
        if (g == 1) {
            // One level below the parents is searched in any case, so brothers and sisters are
            // known as kin even when they are not listed.
            int down = 1;
            if (c.nephews) down = std::max(down, 1 + c.nephewsDepth);
            // The partners of one's own nephews and nieces are reached through the blood
            // relatives, so these must be found to that depth even if the nephews themselves are
            // shown to a smaller one or not at all.
            if (c.nephewsInLaw) down = std::max(down, 1 + c.nephewsInLawDepth);
            return down;
        }
        // Ancestors beyond the reach of the uncles are not descended from. With unclesDepth 1 and
        // cousinsDepth 1 generation 2 gets depth 2: uncles and aunts, then first cousins.
        if (!c.uncles || g > 1 + c.unclesDepth) return 0;
        return 1 + (c.cousins ? c.cousinsDepth : 0);
    }

    // Returns an int so that -1 can stand for a kind that is not wanted. The values of down start
    // at 1, since the ancestors themselves are not in this list.
    int bloodGroup(const Blood& b) const
    {
        if (b.up == 0) {
            if (b.down == 1) return c.children ? int(Group::Children) : -1;
            return c.descendants && b.down <= 1 + c.grandchildrenDepth ? int(Group::Descendants) : -1;
        }
        if (b.up == 1) {
            if (b.down == 1) return c.siblings ? int(Group::Siblings) : -1;
            return c.nephews && b.down <= 1 + c.nephewsDepth ? int(Group::NephewsAndNieces) : -1;
        }
        if (!c.uncles || b.up > 1 + c.unclesDepth) return -1;
        if (b.down == 1) return int(Group::UnclesAndAunts);
        // Takes everyone two or more steps below a grandparent or higher ancestor, across
        // generations: up 2, down 3, a first cousin's child, belongs here, and so does up 3, down
        // 2.
        return c.cousins && b.down <= 1 + c.cousinsDepth ? int(Group::Cousins) : -1;
    }

    // Climbs level by level, so a person reached by several lines gets the nearest generation. The
    // test against generationOf also ends the climb if the records make someone their own
    // ancestor.
    void ancestors()
    {
        generations.push_back({PersonRef(subject)});
        generationOf.insert(subject, 0);
        for (int g = 1; g <= maxUp(); ++g) {
            std::vector<PersonRef> found;
            for (const PersonRef& child : generations[size_t(g - 1)]) {
                for (const Platform::ManagedObjectRef& object : PersonRelatives::allParents(child.get())) {
                    Person* parent = asPerson(object);
                    if (!parent || generationOf.contains(parent)) continue;
                    generationOf.insert(parent, g);
                    // Keeps the child through whom this ancestor was first reached. bloodRelatives
                    // needs it to tell full from half blood.
                    lineChild.insert(parent, child.get());
                    found.push_back(PersonRef(parent));
                }
            }
            // An empty level is not stored, so each entry of generations holds someone and the
            // climb ends where the known parents do.
            if (found.empty()) break;
            generations.push_back(std::move(found));
        }
    }

    // Searches breadth first below each ancestor, beginning with the subject as generation 0. A
    // relative reachable from several ancestors keeps the first find; a full brother found under
    // one parent is skipped under the other.
    void bloodRelatives()
    {
        for (int g = 0; g < int(generations.size()); ++g) {
            const int depth = maxDown(g);
            if (depth <= 0) continue;
            for (const PersonRef& ancestor : generations[size_t(g)]) {
                // Below the ancestor, off the person's own line; each child
                // at the top of a line decides once whether it is of the
                // half blood to the line the person comes down.
                struct Step {
                    PersonRef person;
                    Person* top;
                };
                std::vector<Step> frontier;
                for (const Platform::ManagedObjectRef& object : PersonRelatives::allChildren(ancestor.get())) {
                    Person* child = asPerson(object);
                    // People of the direct line are left out here and again further down.
                    // Otherwise the person's own father would be found below the grandfather as an
                    // uncle.
                    if (child && !generationOf.contains(child)) frontier.push_back({PersonRef(child), child});
                }
                QHash<const Person*, bool> halfTop;
                // The subject has no line child, so line is null for generation 0 and the person's
                // own descendants are not marked as half blood.
                Person* line = g > 0 ? lineChild.value(ancestor.get()) : nullptr;
                for (int d = 1; d <= depth && !frontier.empty(); ++d) {
                    std::vector<Step> next;
                    for (const Step& step : frontier) {
                        Person* person = step.person.get();
                        // The same child can be waiting twice in one level when both parents are
                        // blood relatives. The test on pushing cannot see that, as neither entry
                        // is indexed yet, so it is repeated here.
                        if (bloodIndex.contains(person)) continue;
                        bool half = false;
                        if (line) {
                            auto found = halfTop.constFind(step.top);
                            // Worked out once per child of the ancestor and then handed down the
                            // branch: if a grandfather's son shares no family with the person's
                            // parent, he is a half uncle and his children are half cousins.
                            if (found == halfTop.constEnd()) found = halfTop.insert(step.top, !inOneFamilyAsChildren(line, step.top));
                            half = found.value();
                        }
                        bloodIndex.insert(person, int(blood.size()));
                        blood.push_back(Blood{step.person, g, d, half});
                        // The last level is recorded but its children are not fetched, since the
                        // loop would not visit them.
                        if (d == depth) continue;
                        for (const Platform::ManagedObjectRef& object : PersonRelatives::allChildren(person)) {
                            Person* child = asPerson(object);
                            if (child && !generationOf.contains(child) && !bloodIndex.contains(child))
                                next.push_back({PersonRef(child), step.top});
                        }
                    }
                    frontier = std::move(next);
                }
            }
        }
    }

    QList<PersonRef> partnersOf(const Person* person) const
    {
        QList<PersonRef> list;
        for (const Platform::ManagedObjectRef& object : PersonRelatives::allPartners(person))
            if (Person* partner = asPerson(object); partner && partner != person) list.append(PersonRef(partner));
        return list;
    }

    void stepRelatives(const QList<PersonRef>& partnerList)
    {
        // A parent's partner who is no parent; a partner's child who is no child.
        if (c.parents && generations.size() > 1) {
            for (const PersonRef& parent : generations[1])
                for (const PersonRef& partner : partnersOf(parent.get()))
                    if (!isKin(partner.get()))
                        add(partner.get(), Group::Parents,
                            Kinship::through(Kinship::Via::RelativesPartner, 1, 0, sexOf(partner.get())));
        }
        if (c.children) {
            for (const PersonRef& partner : partnerList)
                for (const Platform::ManagedObjectRef& object : PersonRelatives::allChildren(partner.get()))
                    if (Person* child = asPerson(object); child && !isKin(child))
                        add(child, Group::Children, Kinship::through(Kinship::Via::PartnersRelative, 0, 1, sexOf(child)));
        }
    }

    // Goes through all blood relatives found, whether listed or not, and picks those whose up and
    // down satisfy the test. The relationship carries the steps of the blood relative but the sex
    // of the partner.
    void addPartnersOfBlood(Group group, const std::function<bool(const Blood&)>& which)
    {
        for (const Blood& b : blood) {
            if (!which(b)) continue;
            for (const PersonRef& partner : partnersOf(b.person.get()))
                if (!isKin(partner.get()))
                    add(partner.get(), group, Kinship::through(Kinship::Via::RelativesPartner, b.up, b.down, sexOf(partner.get())));
        }
    }

    void inLaws(const QList<PersonRef>& partnerList)
    {
        // The partners' ancestors.
        if (c.parentsInLaw) {
            // A depth of 0 still means one level, the parents in law; a depth of 2 climbs three.
            const int up = c.grandparentsInLaw ? 1 + c.grandparentsInLawDepth : 1;
            for (const PersonRef& partner : partnerList) {
                QSet<const Person*> seen{partner.get()};
                std::vector<PersonRef> level{partner};
                for (int g = 1; g <= up && !level.empty(); ++g) {
                    std::vector<PersonRef> next;
                    for (const PersonRef& person : level) {
                        for (const Platform::ManagedObjectRef& object : PersonRelatives::allParents(person.get())) {
                            Person* parent = asPerson(object);
                            if (!parent || seen.contains(parent)) continue;
                            seen.insert(parent);
                            // A parent who is kin is not entered in out, and the level is soon
                            // dropped, while seen goes on comparing addresses. The reference kept
                            // here lasts as long as the walk.
                            held.push_back(PersonRef(parent));
                            next.push_back(PersonRef(parent));
                            if (!isKin(parent))
                                add(parent, g == 1 ? Group::ParentsInLaw : Group::GrandparentsInLaw,
                                    Kinship::through(Kinship::Via::PartnersRelative, g, 0, sexOf(parent)));
                        }
                    }
                    level = std::move(next);
                }
            }
        }
        // The partners' brothers and sisters, and the partners of one's own.
        QList<PersonRef> partnersSiblings;
        if (c.siblingsInLaw || c.nephewsInLaw) {
            for (const PersonRef& partner : partnerList) {
                // Starts with the partner, so that they are not taken for their own sibling.
                // Siblings met again under the second parent are dropped by the same set.
                QSet<const Person*> seen{partner.get()};
                for (const Platform::ManagedObjectRef& parent : PersonRelatives::allParents(partner.get()))
                    for (const Platform::ManagedObjectRef& object : PersonRelatives::allChildren(parent.get()))
                        if (Person* sibling = asPerson(object); sibling && !seen.contains(sibling)) {
                            seen.insert(sibling);
                            partnersSiblings.append(PersonRef(sibling));
                        }
            }
        }
        if (c.siblingsInLaw) {
            // Runs before the partners' siblings, so a wife's sister who married the person's
            // brother is named as the brother's wife.
            if (c.siblings) addPartnersOfBlood(Group::SiblingsInLaw, [](const Blood& b) { return b.up == 1 && b.down == 1; });
            if (c.partners)
                for (const PersonRef& sibling : partnersSiblings)
                    if (!isKin(sibling.get()))
                        add(sibling.get(), Group::SiblingsInLaw,
                            Kinship::through(Kinship::Via::PartnersRelative, 1, 1, sexOf(sibling.get())));
        }
        if (c.childrenInLaw) addPartnersOfBlood(Group::ChildrenInLaw, [](const Blood& b) { return b.up == 0 && b.down == 1; });
        if (c.grandchildrenInLaw) {
            // Keeps the partners within the descendants that are shown: with grandchildrenDepth 3
            // and grandchildrenInLawDepth 1 the result is 2, so the grandchildren's partners alone
            // are added.
            const int down = 1 + std::min(c.grandchildrenDepth, c.grandchildrenInLawDepth);
            addPartnersOfBlood(Group::GrandchildrenInLaw, [down](const Blood& b) { return b.up == 0 && b.down >= 2 && b.down <= down; });
        }
        if (c.nephewsInLaw) {
            // The partners' nephews and nieces, and the partners of one's own
            // (as with brothers and sisters in law).
            std::vector<PersonRef> level;
            if (c.partners) level.assign(partnersSiblings.begin(), partnersSiblings.end());
            QSet<const Person*> seen;
            // The starting level, the partners' siblings, stands at down 1, so their children
            // begin at 2. With depth 1 the loop runs once; without partners chosen the level is
            // empty and it does not run.
            for (int d = 2; d <= 1 + c.nephewsInLawDepth && !level.empty(); ++d) {
                std::vector<PersonRef> next;
                for (const PersonRef& person : level) {
                    for (const Platform::ManagedObjectRef& object : PersonRelatives::allChildren(person.get())) {
                        Person* child = asPerson(object);
                        if (!child || seen.contains(child)) continue;
                        seen.insert(child);
                        held.push_back(PersonRef(child));
                        next.push_back(PersonRef(child));
                        if (!isKin(child))
                            add(child, Group::NephewsAndNiecesInLaw,
                                Kinship::through(Kinship::Via::PartnersRelative, 1, d, sexOf(child)));
                    }
                }
                level = std::move(next);
            }
            const int down = 1 + c.nephewsInLawDepth;
            if (c.siblings)
                addPartnersOfBlood(Group::NephewsAndNiecesInLaw, [down](const Blood& b) { return b.up == 1 && b.down >= 2 && b.down <= down; });
        }
        if (c.unclesByMarriage) {
            // Uncles and aunts start at up 2, because up 1 with down 1 is a sibling. With
            // unclesDepth 2 the partners of great-uncles and great-aunts are included.
            const int up = 1 + c.unclesDepth;
            addPartnersOfBlood(Group::UnclesAndAuntsByMarriage, [up](const Blood& b) { return b.down == 1 && b.up >= 2 && b.up <= up; });
        }
    }

    // Group by group; kin by blood before step relations; nearest first
    // (fewest generations, then the higher generation first), then by
    // birth, then by name.
    QList<Relative> sorted() const
    {
        struct Keyed {
            int group, via, distance, up;
            qint64 birth;
            QString name;
            qsizetype index;
        };
        std::vector<Keyed> keys;
        keys.reserve(size_t(out.size()));
        for (qsizetype i = 0; i < out.size(); ++i) {
            const Relative& r = out.at(i);
            const QDateTime born = PersonDates::birthDateAsDate(r.person.get());
            // The negated up puts the higher ancestor first at equal distance: up 3, down 2 comes
            // before up 2, down 3. A person without a readable birth date gets the largest value
            // and goes behind the dated ones.
            keys.push_back({int(r.group), int(r.kinship.via), r.kinship.up + r.kinship.down, -r.kinship.up,
                            born.isValid() ? born.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(),
                            r.person->fullNameForSorting(), i});
        }
        std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
            return std::tie(a.group, a.via, a.distance, a.up, a.birth, a.name) < std::tie(b.group, b.via, b.distance, b.up, b.birth, b.name);
        });
        QList<Relative> list;
        list.reserve(out.size());
        for (const Keyed& k : keys) list.append(out.at(k.index));
        return list;
    }

    const Choice c;
    Person* subject;
    std::vector<std::vector<PersonRef>> generations;
    QHash<const Person*, int> generationOf;
    QHash<const Person*, Person*> lineChild;
    std::vector<Blood> blood;
    QHash<const Person*, int> bloodIndex;
    QSet<const Person*> listed;
    QList<Relative> out;
    // Everyone a set above names by address: the context keeps a person
    // only while someone holds it, and a freed address may come back.
    std::vector<PersonRef> held;
};

// The events that date a life (birth, christening, death, burial) of each
// relative, read in one query rather than one for every relative; private
// events left out. Kept by the caller while the report is made.
using LifeEvents = QHash<const Person*, QList<EventRef>>;

// The map is keyed by the address of the person, so the list passed in must stay alive while the
// map is used; the map holds events, not persons.
LifeEvents lifeEvents(Platform::ManagedObjectContext* context, const QList<Relative>& list)
{
    static const QSet<QString> keys{QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
                                    QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Burial")};
    LifeEvents events;
    if (!context || list.isEmpty()) return events;
    QVariantList persons;
    persons.reserve(list.size());
    for (const Relative& r : list) persons.append(QVariant::fromValue(Platform::ObjectRef(r.person.get())));
    const Platform::FetchRequest request(QStringLiteral("PersonEvent"),
                                         Platform::Predicate::predicateWithFormat(QStringLiteral("person IN %@"), {QVariant(persons)}));
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(request)) {
        auto* event = dynamic_cast<PersonEvent*>(object.get());
        // An event with a blank date is left out altogether. A birth without a date therefore does
        // not hide a dated christening when lifeDates looks for the first type.
        if (!event || event->isPrivate() || !keys.contains(event->eventKey()) || event->date().trimmed().isEmpty()) continue;
        const BaseObjectRef owner = event->person();
        if (auto* person = dynamic_cast<const Person*>(owner.get())) events[person].append(EventRef(event));
    }
    return events;
}

// The date of birth (else of christening, marked) and of death (else of
// burial) as the report shows them; empty for none or a private person.
struct LifeDates {
    QString born;
    QString died;
};

LifeDates lifeDates(const ReportBuilder& b, const Person* person, const LifeEvents& events)
{
    if (person->isPrivate()) return {};
    const QList<EventRef> own = events.value(person);
    // Searches all events for the first type before it considers the second, so a birth wins over
    // a christening wherever it stands in the list. The second type is put into a marking text
    // that tells the reader what the date is.
    const auto pick = [&](const char* first, const char* second, const QString& markKey) {
        for (const EventRef& e : own)
            if (e->eventKey() == QLatin1String(first)) return b.date(e->date());
        for (const EventRef& e : own)
            if (e->eventKey() == QLatin1String(second)) return b.text(markKey).arg(b.date(e->date()));
        return QString();
    };
    return {pick("_PersonEvent_Birth", "_PersonEvent_Christening", QStringLiteral("KinshipAnalyzer_Christened")),
            pick("_PersonEvent_Death", "_PersonEvent_Burial", QStringLiteral("KinshipAnalyzer_Buried"))};
}

QString groupTitle(const ReportBuilder& b, Group group, qsizetype count)
{
    return b.text(QStringLiteral("KinshipAnalyzer_Group_") + QLatin1String(kGroupKeys[int(group)])) + QStringLiteral(" (")
        + QString::number(count) + QLatin1Char(')');
}

} // namespace KinshipAnalyzerReportGeneratorDetail

KinshipAnalyzerReportGenerator::KinshipAnalyzerReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace KinshipAnalyzerReportGeneratorDetail;
    for (const FlagOption& option : kFlags) optionValues().insert(option.key, option.byDefault);
    for (const DepthOption& option : kDepths) optionValues().insert(option.key, option.byDefault);
}

QString KinshipAnalyzerReportGenerator::reportName()
{
    // A static name has no report and so no report language to follow; it uses the default
    // language of the application.
    return localizedStringInLanguage(QStringLiteral("KinshipAnalyzer_ReportName"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList KinshipAnalyzerReportGenerator::optionKeys() const
{
    using namespace KinshipAnalyzerReportGeneratorDetail;
    QStringList keys = BaseReportGenerator::optionKeys();
    for (const FlagOption& option : kFlags) keys.append(option.key);
    for (const DepthOption& option : kDepths) keys.append(option.key);
    return keys;
}

bool KinshipAnalyzerReportGenerator::flag(const QString& key) const
{
    // A key without a stored value reads as false, and in depth() as 0, so an unknown option adds
    // nothing to the search.
    return optionValues().value(key).toBool();
}

int KinshipAnalyzerReportGenerator::depth(const QString& key) const
{
    return optionValues().value(key).toInt();
}

QVariant KinshipAnalyzerReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace KinshipAnalyzerReportGeneratorDetail;
    for (const FlagOption& option : kFlags)
        if (option.key == key) return DiagramGeneratorSupport::boolOption(value);
    for (const DepthOption& option : kDepths)
        if (option.key == key) return DiagramGeneratorSupport::integerOption(value, 0, option.maximum);
    // Keys from neither table, such as those shared by all reports, are left to the base class.
    return BaseReportGenerator::validatedOptionValue(key, value);
}

Platform::ManagedObject* KinshipAnalyzerReportGenerator::subjectObject() const
{
    return person();
}

QString KinshipAnalyzerReportGenerator::missingSubjectErrorKey() const
{
    return QStringLiteral("_Report_Error_NoPerson");
}

QList<KinshipAnalyzerReportGenerator::Relative> KinshipAnalyzerReportGenerator::relatives() const
{
    if (!person()) return {};
    // Builds a new Walk for each call, so a changed option or person takes effect the next time
    // the list is asked for.
    return KinshipAnalyzerReportGeneratorDetail::Walk(*this, person()).run();
}

// Needs a person to be set, since the subject is dereferenced after the title. The title block is
// made first and so also stands above the two early exits.
ReportElementList KinshipAnalyzerReportGenerator::generateElements(Platform::Error* error)
{
    using namespace KinshipAnalyzerReportGeneratorDetail;
    using namespace GenealogyReportText;
    Q_UNUSED(error);
    ReportBuilder b(*this);
    Person* subject = person();
    ReportElementList out;
    out.append(b.titleBlock(b.filled(b.text(QStringLiteral("KinshipAnalyzer_Title")),
                                     {b.link(fullName(b, subject), subject, ReportTextRole::Title)}, ReportTextRole::Title),
                            lifeYears(subject)));
    // Returns before relatives() is called, so no relative of a private person reaches the report.
    // The title shows no years either, because lifeYears is empty for such a person.
    if (subject->isPrivate()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("_Report_PrivatePerson")), ReportTextRole::Small)));
        return out;
    }
    const QList<Relative> list = relatives();
    if (list.isEmpty()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("KinshipAnalyzer_NoRelatives")))));
        return out;
    }
    // The textual style takes its years from personName and has no date columns, so it does
    // without the query.
    const LifeEvents events = useTextualStyle() ? LifeEvents() : lifeEvents(managedObjectContext(), list);
    const RelationshipNamer namer(localizationIdentifier());
    // Relies on the list being sorted by group: each run of equal groups makes one section, and
    // end - start is the count in its title. Unsorted input would repeat headings.
    for (qsizetype start = 0; start < list.size();) {
        const Group group = list.at(start).group;
        qsizetype end = start;
        while (end < list.size() && list.at(end).group == group) ++end;
        const QString title = groupTitle(b, group, end - start);
        if (useTextualStyle()) {
            QList<AttributedString> items;
            for (qsizetype i = start; i < end; ++i) {
                const Relative& r = list.at(i);
                MutableAttributedString item(personName(b, r.person.get(), true));
                item.append(QStringLiteral(", ") + namer.name(r.kinship), b.attributes(ReportTextRole::Body));
                items.append(item);
            }
            out.append(b.heading(title));
            out.append(b.list(items));
        } else {
            QList<ReportBuilder::Row> rows;
            for (qsizetype i = start; i < end; ++i) {
                const Relative& r = list.at(i);
                const LifeDates dates = lifeDates(b, r.person.get(), events);
                ReportBuilder::Row row;
                // The cells must keep the order of the columns given to factTable below: name,
                // born, died, relationship.
                row.cells = {b.link(fullName(b, r.person.get()), r.person.get(), ReportTextRole::TableBody),
                             b.plain(dates.born, ReportTextRole::TableBody), b.plain(dates.died, ReportTextRole::TableBody),
                             b.plain(namer.name(r.kinship), ReportTextRole::TableBody)};
                rows.append(row);
            }
            // Separates a box from the one before it, so the first box gets none.
            if (start > 0) out.append(b.spacer());
            Platform::Ref<ReportSectionElement> box = b.boxedSection(title);
            box->addChild(b.factTable({{b.text(QStringLiteral("KinshipAnalyzer_Column_Name")), 0.34},
                                       {b.text(QStringLiteral("KinshipAnalyzer_Column_Born")), 0.18},
                                       {b.text(QStringLiteral("KinshipAnalyzer_Column_Died")), 0.18},
                                       {b.text(QStringLiteral("KinshipAnalyzer_Column_Relationship")), 0}},
                                      rows));
            out.append(box);
        }
        start = end;
    }
    return out;
}
