/*
 * Builds a chart of a person's relatives from boxes, partner bars and descent lines, and links
 * repeated boxes of one person by numbered badges. collect indexes the persons and families within
 * the limits; the generator then splits them into branches, each grown downwards from one person,
 * and expands a relevant family once. Boxes are filled before placeBranches because their sizes
 * drive the layout, and drawLines needs the frames that placing sets. Persons and families are
 * known by their position in the scope, units by their position in the branch.
 */
#include "OrvantaCore/Charts/TreeDiagramGenerator.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/GenogramDiagramGenerator.h"
#include "OrvantaCore/Charts/GenogramSymbolObject.h"
#include "OrvantaCore/Charts/TidyTreeLayout.h"
#include "OrvantaCore/Charts/TreeDiagramBox.h"
#include "OrvantaCore/Charts/TreeDiagramBranchLinkNumberBadge.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace TreeDiagramGeneratorDetail {

const QString kNumberOfGenerations = QStringLiteral("numberOfGenerations");
const QString kMaximumPersons = QStringLiteral("maximumPersons");

// Vertical steps between lines routed in the gap between two rows.
constexpr qreal kRouteStep = 6;

// y grows upwards in the chart, so r.y() is the lower edge and y + height the upper one.
qreal top(const QRectF& r)
{
    return r.y() + r.height();
}

Platform::Ref<Person> asPerson(const Platform::ManagedObjectRef& object)
{
    // The result is null when the object is not a Person, so callers have to test it.
    return Platform::Ref<Person>(dynamic_cast<Person*>(object.get()));
}

// The persons and families the chart covers, by index.
struct FamilyEntry {
    Platform::Ref<Family> family;
    // These references serve the walk in collect, which drops them once the indices below are
    // known.
    Platform::Ref<Person> manRef;
    Platform::Ref<Person> womanRef;
    QList<Platform::Ref<Person>> childRefs;
    // Positions in Scope::persons; -1 when the family has no such person or they were left out by
    // the limits.
    int man = -1;
    int woman = -1;
    QList<int> children;
    bool relevant = false; // at least two of its persons are charted
};

struct PersonEntry {
    Platform::Ref<Person> person;
    // Counted from the subject at 0, parents at -1 and children at 1, along the first path that
    // reached the person; partners share a generation.
    int generation = 0;
    // Positions in Scope::families: first the families the person is a child of, then those they
    // are a parent of.
    QList<int> asChild;
    QList<int> asParent;
};

struct Scope {
    QList<PersonEntry> persons;
    QList<FamilyEntry> families;
    // The two maps turn model objects into list positions. Entries are appended and not removed or
    // reordered, so a position stays valid once given.
    QHash<const Person*, int> personIndex;
    QHash<const Family*, int> familyIndex;
};

// Breadth first from the subject over parents, partners and children: the
// nearest relatives first, within the generations and the person limit.
Scope collect(Person* subject, int generations, int maximumPersons, DiagramGeneratorSupport::TreePrefetcher& prefetcher)
{
    Scope scope;
    // The subject takes index 0, which buildDiagramInObjectsContainer relies on when it sets the
    // root object.
    scope.persons.append(PersonEntry{Platform::Ref<Person>(subject), 0, {}, {}});
    scope.personIndex.insert(subject, 0);
    QList<QList<int>> ownFamilies; // by person, in the model's order
    // Takes a person in once, at the generation of the first path to them. With a limit of 2
    // generations someone at -2 is admitted and someone at -3 is not; once the person limit is
    // reached, nobody new is.
    const auto reach = [&](const Platform::Ref<Person>& person, int generation) {
        if (!person || scope.personIndex.contains(person.get())) return;
        if (std::abs(generation) > generations || scope.persons.size() >= maximumPersons) return;
        scope.personIndex.insert(person.get(), int(scope.persons.size()));
        scope.persons.append(PersonEntry{person, generation, {}, {}});
    };
    // The list doubles as the queue: reach appends to it and the condition reads its size anew, so
    // the walk ends when no further person turns up.
    for (int p = 0; p < scope.persons.size(); ++p) {
        prefetcher.walkReached(int(scope.persons.size()));
        // Copied out of the list, because reach may append and so move the entries while the
        // person is still needed.
        const Platform::Ref<Person> person = scope.persons[p].person;
        const int generation = scope.persons[p].generation;
        QList<FamilyRef> families = PersonRelatives::familiesWithPersonAsParent(person.get());
        // Families as a parent come first, so comparing i with this count tells the person's role
        // in each family.
        const int asParentCount = int(families.size());
        families += PersonRelatives::familiesWithPersonAsChild(person.get());
        ownFamilies.append(QList<int>());
        for (int i = 0; i < families.size(); ++i) {
            const FamilyRef& family = families[i];
            const bool asParent = i < asParentCount;
            int f = scope.familyIndex.value(family.get(), -1);
            // A family is read from the model when first met; a later relative who leads to it
            // finds the entry by index.
            if (f < 0) {
                f = int(scope.families.size());
                scope.familyIndex.insert(family.get(), f);
                FamilyEntry entry;
                entry.family = family;
                entry.manRef = asPerson(family->man());
                entry.womanRef = asPerson(family->woman());
                for (const Platform::ManagedObjectRef& child : family->allChildsInFamily()) {
                    if (Platform::Ref<Person> c = asPerson(child)) entry.childRefs.append(c);
                }
                scope.families.append(entry);
            }
            if (asParent) ownFamilies[p].append(f);
            // This reference survives the calls to reach, since they append to persons and not to
            // families.
            const FamilyEntry& entry = scope.families[f];
            // Seen from a child, the parents stand one generation up: for a person at 0 they are
            // at -1, and the siblings at -1 + 1 = 0.
            const int parentsGeneration = asParent ? generation : generation - 1;
            reach(entry.manRef, parentsGeneration);
            reach(entry.womanRef, parentsGeneration);
            for (const Platform::Ref<Person>& child : entry.childRefs) reach(child, parentsGeneration + 1);
        }
    }
    // Families by index, each person's families in the model's order.
    for (int f = 0; f < scope.families.size(); ++f) {
        FamilyEntry& entry = scope.families[f];
        entry.man = entry.manRef ? scope.personIndex.value(entry.manRef.get(), -1) : -1;
        entry.woman = entry.womanRef ? scope.personIndex.value(entry.womanRef.get(), -1) : -1;
        // One person entered as both man and woman counts once, as the man.
        if (entry.woman == entry.man) entry.woman = -1;
        for (const Platform::Ref<Person>& child : entry.childRefs) {
            const int c = scope.personIndex.value(child.get(), -1);
            // Leaves out children beyond the limits, repeated children and a child who is also a
            // parent of the same family.
            if (c >= 0 && c != entry.man && c != entry.woman && !entry.children.contains(c)) entry.children.append(c);
        }
        const int members = (entry.man >= 0) + (entry.woman >= 0) + int(entry.children.size());
        // A family needs a charted parent for its lines to start from. A childless couple or a
        // parent with one child counts; siblings whose parents are not charted do not.
        entry.relevant = members >= 2 && (entry.man >= 0 || entry.woman >= 0);
        if (entry.man >= 0) scope.persons[entry.man].asParent.append(f);
        if (entry.woman >= 0) scope.persons[entry.woman].asParent.append(f);
        for (int c : entry.children) scope.persons[c].asChild.append(f);
        entry.manRef = nullptr;
        entry.womanRef = nullptr;
        entry.childRefs.clear();
    }
    // A person's families as a parent in the order the model gives them.
    for (int p = 0; p < scope.persons.size(); ++p) {
        PersonEntry& entry = scope.persons[p];
        // asParent was filled by family index, the order in which the walk met them, so two or
        // more have to be put back into the model's order.
        if (entry.asParent.size() < 2) continue;
        QList<int> sorted;
        for (int f : ownFamilies.value(p)) {
            if (entry.asParent.contains(f) && !sorted.contains(f)) sorted.append(f);
        }
        // Families that name the person as a parent but were missing from the person's own list
        // follow at the end, so none is lost.
        for (int f : entry.asParent) {
            if (!sorted.contains(f)) sorted.append(f);
        }
        entry.asParent = sorted;
    }
    return scope;
}

} // namespace TreeDiagramGeneratorDetail

// ---------------------------------------------------------------------------
// Units: placing and drawing

void TreeDiagramUnits::arrangePartners(Unit& unit, const QList<Connector>& byFamily)
{
    // Deals the partners out to the right and left in turn, with order counting outwards from 0.
    // Partners A, B, C and D become right 0, left 0, right 1 and left 1, so the row reads D, B,
    // person, A, C. Families without a charted partner stay in the middle, below the person.
    QList<Connector> left, middle, right;
    int partnered = 0;
    for (Connector connector : byFamily) {
        if (connector.partner >= 0) {
            Partner& partner = unit.partners[connector.partner];
            partner.side = partnered % 2 == 0 ? 1 : -1;
            partner.order = partnered / 2;
            ++partnered;
            (partner.side > 0 ? right : left).append(connector);
        } else {
            middle.append(connector);
        }
    }
    std::reverse(left.begin(), left.end()); // the outermost first
    // The connectors now run from left to right as the boxes will stand, and a child unit refers
    // to its family by the position in this list.
    unit.connectors = left + middle + right;
}

TreeDiagramUnits::Rows TreeDiagramUnits::placeBranches(QList<Branch>& branches, const Geometry& geometry)
{
    Rows rows;
    if (branches.isEmpty()) return rows;
    TidyTreeLayout::Options options;
    options.direction = TidyTreeLayout::Direction::Down;
    options.siblingGap = geometry.siblingGap;
    options.subtreeGap = geometry.subtreeGap;
    options.levelGap = geometry.levelGap;

    // Each branch a tidy tree of its own; x from its layout.
    QList<QList<qreal>> unitLefts;
    int minGeneration = std::numeric_limits<int>::max();
    int maxGeneration = std::numeric_limits<int>::min();
    TidyTreeLayout layout(options);
    // Nodes are added in unit order, so node u of the layout is unit u of the branch and
    // unit.parent can be passed on unchanged.
    for (Branch& branch : branches) {
        layout.clear();
        layout.reserve(int(branch.size()));
        for (const Unit& unit : branch) {
            // A person and their partners form one node: boxes 100 and 80 wide with a partner gap
            // of 10 make it 190 wide, and the tallest box gives the height.
            qreal width = unit.box->frame().width();
            qreal height = unit.box->frame().height();
            for (const Partner& partner : unit.partners) {
                width += geometry.partnerGap + partner.box->frame().width();
                height = std::max(height, partner.box->frame().height());
            }
            layout.addNode(width, height, unit.parent, unit.parent < 0 ? 0 : unit.connector);
            // Branches share the rows, so the row tops can be worked out only after the last
            // branch has been measured.
            rows.height[unit.generation] = std::max(rows.height.value(unit.generation), height);
            minGeneration = std::min(minGeneration, unit.generation);
            maxGeneration = std::max(maxGeneration, unit.generation);
        }
        layout.layout();
        QList<qreal> lefts;
        lefts.reserve(branch.size());
        for (int u = 0; u < branch.size(); ++u) lefts.append(layout.frameOfNode(u).x());
        unitLefts.append(lefts);
    }
    // Rows level across the chart: the tallest box of a generation sets its height.
    qreal y = 0;
    for (int g = minGeneration; g <= maxGeneration; ++g) {
        // Row heights of 50 and 40 with a level gap of 30 give tops at 0 and -80. A generation
        // without boxes has height 0 and still takes a level gap.
        rows.top.insert(g, y);
        y -= rows.height.value(g) + geometry.levelGap;
    }

    // Boxes of each unit: left partners (outermost first), the person, right partners.
    QHash<int, std::pair<qreal, qreal>> rowExtent;  // generation -> placed boxes' left, right
    QHash<int, std::pair<qreal, qreal>> bandExtent; // the gap under a generation's row
    qreal chartRight = 0;
    constexpr qreal kNone = std::numeric_limits<qreal>::lowest();
    for (int b = 0; b < branches.size(); ++b) {
        Branch& branch = branches[b];
        // Extents of this branch by generation, as laid out and before any shift.
        QHash<int, std::pair<qreal, qreal>> ownRows;
        for (int u = 0; u < branch.size(); ++u) {
            Unit& unit = branch[u];
            QList<BaseDiagramObject*> order;
            QList<const Partner*> lefts, rights;
            for (const Partner& partner : unit.partners) (partner.side < 0 ? lefts : rights).append(&partner);
            // Both sorts leave the partner of order 0 next to the person; the straight bar in
            // drawLines depends on nothing standing between them.
            std::sort(lefts.begin(), lefts.end(), [](const Partner* a, const Partner* c) { return a->order > c->order; });
            std::sort(rights.begin(), rights.end(), [](const Partner* a, const Partner* c) { return a->order < c->order; });
            for (const Partner* partner : lefts) order.append(partner->box);
            order.append(unit.box);
            for (const Partner* partner : rights) order.append(partner->box);
            const qreal rowTop = rows.top.value(unit.generation);
            qreal x = unitLefts[b][u];
            const qreal left = x;
            for (BaseDiagramObject* box : order) {
                const QSizeF size = box->frame().size();
                // The origin is the lower left corner, so taking the height off the row's top
                // makes the boxes hang level at their upper edges, whatever their heights.
                box->setFrame(QRectF(x, rowTop - size.height(), size.width(), size.height()));
                x += size.width() + geometry.partnerGap;
            }
            // Takes back the gap that was added after the last box.
            const qreal right = x - geometry.partnerGap;
            auto it = ownRows.find(unit.generation);
            if (it == ownRows.end()) ownRows.insert(unit.generation, {left, right});
            else *it = {std::min(it->first, left), std::max(it->second, right)};
        }
        // Lines under a row run between that row's boxes and the next row's.
        QHash<int, std::pair<qreal, qreal>> ownBands;
        for (auto it = ownRows.constBegin(); it != ownRows.constEnd(); ++it) {
            const auto below = ownRows.constFind(it.key() + 1);
            if (below == ownRows.constEnd()) continue;
            // The band is as wide as both rows together: rows from 0 to 200 and from -50 to 120
            // give a band from -50 to 200.
            ownBands.insert(it.key(), {std::min(it->first, below->first), std::max(it->second, below->second)});
        }
        qreal shift = 0;
        if (b > 0) {
            // Looks for the smallest shift that clears the placed branches in each shared row and
            // band. A row filled up to 300, a branch gap of 40 and an own left edge at 20 ask for
            // 320; the largest such demand wins. The result may be negative, which moves the
            // branch left into free space.
            shift = kNone;
            qreal ownLeft = std::numeric_limits<qreal>::max();
            for (auto it = ownRows.constBegin(); it != ownRows.constEnd(); ++it) {
                ownLeft = std::min(ownLeft, it->first);
                const auto placed = rowExtent.constFind(it.key());
                if (placed != rowExtent.constEnd()) shift = std::max(shift, placed->second + geometry.branchGap - it->first);
            }
            // A line may run as far as the wider of the two rows it joins, so branches whose boxes
            // are clear of each other row by row can still need more room here.
            for (auto it = ownBands.constBegin(); it != ownBands.constEnd(); ++it) {
                const auto placed = bandExtent.constFind(it.key());
                if (placed != bandExtent.constEnd()) shift = std::max(shift, placed->second + geometry.branchGap - it->first);
            }
            // Without a shared row there is nothing to measure against, so the branch goes to the
            // right of the whole chart.
            if (shift == kNone) shift = chartRight + geometry.branchGap - ownLeft;
            for (Unit& unit : branch) {
                unit.box->moveBy(shift, 0);
                for (Partner& partner : unit.partners) partner.box->moveBy(shift, 0);
            }
        }
        // The extents were taken before the move, so the shift is added as they are merged. It is
        // captured by value, so the lambda has to be made after the shift is settled.
        const auto merge = [shift, &chartRight](QHash<int, std::pair<qreal, qreal>>& into,
                                                const QHash<int, std::pair<qreal, qreal>>& from) {
            for (auto it = from.constBegin(); it != from.constEnd(); ++it) {
                const std::pair<qreal, qreal> moved{it->first + shift, it->second + shift};
                chartRight = std::max(chartRight, moved.second);
                auto found = into.find(it.key());
                if (found == into.end()) into.insert(it.key(), moved);
                else *found = {std::min(found->first, moved.first), std::max(found->second, moved.second)};
            }
        };
        merge(rowExtent, ownRows);
        merge(bandExtent, ownBands);
    }
    return rows;
}

void TreeDiagramUnits::drawLines(QList<Branch>& branches, const Rows& rows, const Geometry& geometry,
                                 DiagramObjectsContainer* container, const QVariantMap& lineStyle)
{
    using TreeDiagramGeneratorDetail::kRouteStep;
    using TreeDiagramGeneratorDetail::top;
    // Lines attach to the rectangle geometry.anchor gives, which can be smaller than the box, or
    // to the whole frame when there is no such function.
    const auto anchor = [&geometry](const BaseDiagramObject* box) {
        return geometry.anchor ? geometry.anchor(box) : box->frame();
    };
    // Bars between each person and their partners, and the connectors' points.
    for (Branch& branch : branches) {
        for (Unit& unit : branch) {
            const QRectF self = anchor(unit.box);
            for (Connector& connector : unit.connectors) {
                if (connector.partner < 0) {
                    // From under the whole box (a symbol's name stands below it).
                    connector.point = QPointF(self.center().x(), unit.box->frame().y());
                    // Without a partner the bar shrinks to a single point.
                    connector.barFrom = connector.barTo = connector.point;
                    continue;
                }
                const Partner& partner = unit.partners[connector.partner];
                const QRectF other = anchor(partner.box);
                const bool onRight = partner.side > 0;
                if (partner.order == 0) {
                    // Half the shorter height below the top, so that the bar meets both boxes:
                    // heights of 60 and 40 put it 20 below.
                    const qreal y = top(self) - std::min(self.height(), other.height()) / 2;
                    const qreal from = onRight ? self.x() + self.width() : self.x();
                    const qreal to = onRight ? other.x() : other.x() + other.width();
                    DiagramGeneratorSupport::addLine(container, {QPointF(from, y), QPointF(to, y)}, lineStyle);
                    connector.point = QPointF((from + to) / 2, y);
                    connector.barFrom = QPointF(std::min(from, to), y);
                    connector.barTo = QPointF(std::max(from, to), y);
                } else {
                    // Further out: under the boxes between, from a port of
                    // the person's lower edge set apart for each order.
                    const qreal rowBottom = rows.bottom(unit.generation);
                    // Each order runs 6 lower, but stops 6 above the middle of the gap, where the
                    // buses begin. With a level gap of 60, order 2 lies 12 below the row and no
                    // order goes beyond 24.
                    const qreal y = rowBottom - std::min(geometry.levelGap / 2 - kRouteStep, kRouteStep * partner.order);
                    // Ports move out by 8 for each order and stop 4 short of the corner: on a box
                    // 100 wide, order 3 leaves 24 from the centre, and 46 is the furthest.
                    const qreal port = self.center().x() + (onRight ? 1 : -1) * std::min(self.width() / 2 - 4, 8.0 * partner.order);
                    DiagramGeneratorSupport::addLine(container,
                                                     {QPointF(port, unit.box->frame().y()), QPointF(port, y),
                                                      QPointF(other.center().x(), y),
                                                      QPointF(other.center().x(), partner.box->frame().y())},
                                                     lineStyle);
                    connector.point = QPointF((port + other.center().x()) / 2, y);
                    connector.barFrom = QPointF(std::min(port, other.center().x()), y);
                    connector.barTo = QPointF(std::max(port, other.center().x()), y);
                }
            }
        }
    }
    // Buses halfway between the rows; spans that would meet on one level
    // take levels a step lower.
    struct Span {
        qreal left;
        qreal right;
        // These three lead back to the connector, so the level found after sorting can be stored
        // in it.
        int branch;
        int unit;
        int connector;
    };
    // Keyed by generation across the branches, since their buses share the same gap and must be
    // kept apart together.
    QHash<int, QList<Span>> spansByRow;
    for (int b = 0; b < branches.size(); ++b) {
        const Branch& branch = branches[b];
        for (int u = 0; u < branch.size(); ++u) {
            for (int c = 0; c < branch[u].connectors.size(); ++c) {
                const Connector& connector = branch[u].connectors[c];
                if (connector.children.isEmpty()) continue;
                // The connector's own point belongs to the span, as it may lie to the left or
                // right of all its children.
                qreal left = connector.point.x();
                qreal right = left;
                for (int child : connector.children) {
                    const qreal x = anchor(branch[child].box).center().x();
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
                spansByRow[branch[u].generation].append({left, right, b, u, c});
            }
        }
    }
    for (auto it = spansByRow.begin(); it != spansByRow.end(); ++it) {
        QList<Span>& spans = it.value();
        // With the spans sorted by left end, the right end of the last span on a level is enough
        // to tell whether the next one fits there.
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
        QList<qreal> levelEnds;
        for (const Span& span : spans) {
            // Takes the first level whose last span ends more than 4 before this one. Spans 0 to
            // 100, 50 to 80 and 110 to 150 get levels 0, 1 and 0.
            int level = 0;
            while (level < levelEnds.size() && levelEnds[level] >= span.left - 4) ++level;
            if (level == levelEnds.size()) levelEnds.append(span.right);
            levelEnds[level] = span.right;
            branches[span.branch][span.unit].connectors[span.connector].bus = level;
        }
    }
    for (const Branch& branch : branches) {
        for (const Unit& unit : branch) {
            const qreal rowBottom = rows.bottom(unit.generation);
            for (const Connector& connector : unit.connectors) {
                // Level 0 runs in the middle of the gap and each level lies 6 lower, down to 6
                // above the next row. With a level gap of 60 that is 30 below the row, then 36,
                // and at most 54.
                const qreal bus = rowBottom - geometry.levelGap / 2
                    - std::min<qreal>(connector.bus * kRouteStep, geometry.levelGap / 2 - kRouteStep);
                for (int child : connector.children) {
                    const QRectF box = anchor(branch[child].box);
                    const qreal x = box.center().x();
                    if (connector.children.size() == 1 && std::abs(x - connector.point.x()) < 4) {
                        // An only child nearly below: one straight drop rather than a tiny jog.
                        DiagramGeneratorSupport::addLine(container, {QPointF(x, connector.point.y()), QPointF(x, top(box))}, lineStyle);
                        continue;
                    }
                    // Each child gets a whole path from the connector, so the paths of siblings
                    // overlap along the drop and the bus and look like one line.
                    DiagramGeneratorSupport::addLine(container,
                                                     {connector.point, QPointF(connector.point.x(), bus), QPointF(x, bus),
                                                      QPointF(x, top(box))},
                                                     lineStyle);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The tree chart

TreeDiagramGenerator::TreeDiagramGenerator()
{
    // Generations count both ways from the subject, so 30 admits persons from -30 to 30.
    optionValues().insert(TreeDiagramGeneratorDetail::kNumberOfGenerations, 30);
    optionValues().insert(TreeDiagramGeneratorDetail::kMaximumPersons, 25000);
}

QStringList TreeDiagramGenerator::optionKeys() const
{
    using namespace TreeDiagramGeneratorDetail;
    return BaseDiagramGenerator::optionKeys() + QStringList{kNumberOfGenerations, kMaximumPersons};
}

QVariant TreeDiagramGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace TreeDiagramGeneratorDetail;
    if (key == kNumberOfGenerations) return DiagramGeneratorSupport::integerOption(value, 1, 200);
    // Beyond 40,000 persons a chart outgrows what its archive holds.
    if (key == kMaximumPersons) return DiagramGeneratorSupport::integerOption(value, 1, 40000);
    return BaseDiagramGenerator::validatedOptionValue(key, value);
}

QString TreeDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Tree Chart"));
}

Platform::Error TreeDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace TreeDiagramGeneratorDetail;
    using namespace TreeDiagramUnits;
    // Cleared before the checks, so a build that stops early does not leave the root of an earlier
    // chart.
    setRootObject(nullptr);
    Person* subject = person();
    if (!subject) return DiagramGeneratorSupport::noPersonError(*this);
    if (!container) return {};
    DiagramGeneratorSupport::TreePrefetcher prefetcher(subject->managedObjectContext());
    const Scope scope = collect(subject, optionValues().value(kNumberOfGenerations).toInt(),
                                optionValues().value(kMaximumPersons).toInt(), prefetcher);
    const int personCount = int(scope.persons.size());

    // Branches: from each person in order of nearness whose families are not
    // all drawn, climb to the top of an undrawn line of parents and draw the
    // descendants from there; each family is drawn once.
    QList<bool> followed(scope.families.size(), false);
    QList<bool> placed(personCount, false);
    struct Occurrence {
        int person;
        Platform::Ref<TreeDiagramBox> box;
        int family; // the family whose events the box shows, -1: none
    };
    QList<Occurrence> occurrences;
    occurrences.reserve(personCount + personCount / 8);
    // The list holds the box by reference, so the pointer handed out stays valid while the list
    // grows. The order of these calls later decides which box counts as a person's first.
    const auto occurrence = [&](int person, int family) {
        placed[person] = true;
        occurrences.append(Occurrence{person, TreeDiagramBox::treeBox(), family});
        return occurrences.last().box.get();
    };
    // A person calls for a further branch while they have no box or any relevant family of theirs,
    // as parent or child, is still undrawn.
    const auto open = [&](int person) {
        if (!placed[person]) return true;
        for (int f : scope.persons[person].asParent) {
            if (scope.families[f].relevant && !followed[f]) return true;
        }
        for (int f : scope.persons[person].asChild) {
            if (scope.families[f].relevant && !followed[f]) return true;
        }
        return false;
    };
    // The parents through whom a line can be climbed: an undrawn family.
    const auto parentsToClimb = [&](int person, const QSet<int>& seen) {
        QList<int> parents;
        for (int f : scope.persons[person].asChild) {
            const FamilyEntry& family = scope.families[f];
            if (followed[f] || !family.relevant) continue;
            for (int parent : {family.man, family.woman}) {
                // The man comes before the woman, which gives the father's line its preference in
                // climb.
                if (parent >= 0 && !seen.contains(parent)) parents.append(parent);
            }
            // Stops at the first family that offers a parent, so the result does not mix parents
            // of different families.
            if (!parents.isEmpty()) break;
        }
        return parents;
    };
    // Up the line of parents as far as it goes: the father's line unless
    // only the mother's goes further up.
    const auto climb = [&](int person) {
        // Guards against loops in the data, such as a person recorded as their own ancestor: each
        // step adds someone new, so the climb comes to an end.
        QSet<int> seen{person};
        for (;;) {
            const QList<int> parents = parentsToClimb(person, seen);
            if (parents.isEmpty()) return person;
            int next = parents.first();
            for (int parent : parents) {
                // Looks just one step ahead: a father with undrawn parents is taken even if the
                // mother's line reaches higher. When neither has any, the first parent stays.
                if (!parentsToClimb(parent, seen).isEmpty()) {
                    next = parent;
                    break;
                }
            }
            seen.insert(next);
            person = next;
        }
    };

    QList<Branch> branches;
    for (int candidate = 0; candidate < personCount; ++candidate) {
        // Each turn gives the candidate a box or expands at least one undrawn family, so the loop
        // ends. Someone with two undrawn sets of parents can need several turns.
        while (open(candidate)) {
            int root = climb(candidate);
            if (root == candidate && scope.persons[candidate].asParent.size() == 1) {
                // Married once into a family with a longer line: drawn beside
                // their partner there (several partners keep the person's own branch).
                for (int f : scope.persons[candidate].asParent) {
                    const FamilyEntry& family = scope.families[f];
                    const int partner = family.man == candidate ? family.woman : family.man;
                    if (followed[f] || !family.relevant || partner < 0) continue;
                    // The candidate counts as seen, so the test is whether the partner has other
                    // undrawn parents to climb to.
                    if (!parentsToClimb(partner, {candidate}).isEmpty()) {
                        root = climb(partner);
                        break;
                    }
                }
            }
            Branch branch;
            Unit first;
            first.person = root;
            first.generation = scope.persons[root].generation;
            branch.append(first);
            // The branch grows while it is walked, and appending may move its units, so they are
            // reached by index and not by a reference kept across the loop.
            for (int u = 0; u < branch.size(); ++u) {
                const int p = branch[u].person;
                QList<Connector> byFamily;
                QList<int> families;
                for (int f : scope.persons[p].asParent) {
                    if (followed[f] || !scope.families[f].relevant) continue;
                    // Marked before any child is added, so a person who turns up again in the
                    // branch gets a second box but not the same families again.
                    followed[f] = true;
                    families.append(f);
                }
                QList<Partner> partners;
                for (int f : families) {
                    const FamilyEntry& family = scope.families[f];
                    Connector connector;
                    connector.family = f;
                    const int q = family.man == p ? family.woman : family.man;
                    if (q >= 0) {
                        Partner partner;
                        partner.person = q;
                        partner.family = f;
                        // The partner's box shows the events of this family. Their own parents and
                        // other families stay undrawn here, and open then asks for a branch for
                        // them.
                        partner.box = occurrence(q, f);
                        connector.partner = int(partners.size());
                        partners.append(partner);
                    }
                    byFamily.append(connector);
                }
                // The person's box shows the family's events when they have one family.
                int shownFamily = -1;
                for (int f : scope.persons[p].asParent) {
                    if (!scope.families[f].relevant) continue;
                    // One relevant family f gives f; a second turns it into -2, where it stays,
                    // and std::max below makes that -1, no family. Families drawn earlier count
                    // too, so the result does not depend on the branch.
                    shownFamily = shownFamily == -1 ? f : -2;
                }
                branch[u].box = occurrence(p, std::max(shownFamily, -1));
                branch[u].partners = partners;
                // Has to come before the children are made, because it reorders the connectors and
                // a child stores its connector's position.
                arrangePartners(branch[u], byFamily);
                for (int c = 0; c < branch[u].connectors.size(); ++c) {
                    const FamilyEntry& family = scope.families[branch[u].connectors[c].family];
                    for (int child : family.children) {
                        Unit unit;
                        unit.person = child;
                        unit.parent = u;
                        unit.connector = c;
                        // Counted down from the root of the branch, so it can differ from the
                        // generation in the scope when relatives are joined by paths of different
                        // length.
                        unit.generation = branch[u].generation + 1;
                        // The present size is the index the unit is about to take, so this line
                        // has to stand before the append.
                        branch[u].connectors[c].children.append(int(branch.size()));
                        branch.append(unit);
                    }
                }
            }
            branches.append(branch);
        }
    }

    // Fill and size the boxes.
    prefetcher.boxesWillBeFilled(int(occurrences.size()));
    const DiagramPersonBoxBuilder builder(*this);
    // A person drawn again with the same family shows the same texts.
    QHash<std::pair<int, int>, const TreeDiagramBox*> filled;
    filled.reserve(occurrences.size());
    for (const Occurrence& entry : occurrences) {
        TreeDiagramBox* box = entry.box.get();
        // The family is part of the key because the events shown depend on it: person 5 with
        // families 2 and 3 is filled twice, while a second box for 5 and 2 is copied from the
        // first.
        const auto key = std::make_pair(entry.person, entry.family);
        if (const TreeDiagramBox* same = filled.value(key)) {
            box->setStyle(same->style());
            box->setPerson(same->person());
            box->setName(same->name());
            box->setGender(same->gender());
            box->setEventInfoDictionaries(same->eventInfoDictionaries());
            box->setNoteInfoDictionaries(same->noteInfoDictionaries());
            box->setPictureData(same->pictureData());
            // Takes over the size alone; placeBranches sets the position.
            box->setFrame(QRectF(QPointF(0, 0), same->frame().size()));
            continue;
        }
        builder.fillBox(box, scope.persons[entry.person].person.get(),
                        entry.family >= 0 ? scope.families[entry.family].family.get() : nullptr, QString());
        filled.insert(key, box);
    }

    Geometry geometry;
    const Rows rows = placeBranches(branches, geometry);
    drawLines(branches, rows, geometry, container, styleForKind(QStringLiteral("diagramLineObject")));

    // The first box of a person is theirs; every later one links to it.
    QList<TreeDiagramBox*> firstBox(personCount, nullptr);
    const QVariantMap badgeStyle = styleForKind(TreeDiagramBranchLinkNumberBadge::kind());
    int links = 0;
    // Keeps the badges alive until they are put into the container, as addBadge hands out plain
    // pointers.
    QList<Platform::Ref<TreeDiagramBranchLinkNumberBadge>> badges;
    const auto addBadge = [&](TreeDiagramBox* box, const QString& number) {
        // On the box's top right corner, reaching a little beyond it.
        const QRectF frame = box->frame();
        Platform::Ref<TreeDiagramBranchLinkNumberBadge> badge = TreeDiagramBranchLinkNumberBadge::badge();
        badge->setStyle(badgeStyle);
        badge->setNumberText(number);
        // The inset is 18 / 2 - 5 = 4. On a box whose right edge is at 100 the centre is at 96,
        // and an 18 wide badge runs from 87 to 105, 5 beyond the edge.
        const qreal inset = TreeDiagramBranchLinkNumberBadge::kDiameter / 2 - 5;
        const QPointF centre(frame.x() + frame.width() - inset, top(frame) - inset);
        QRectF badgeFrame = TreeDiagramBranchLinkNumberBadge::frameForNumber(number, centre);
        // Further badges of one box stand to the left of the first.
        for (TreeDiagramBranchLinkNumberBadge* other : box->separateBranchesLinkNumberBadges())
            badgeFrame.moveRight(std::min(badgeFrame.right(), other->frame().left() - 2));
        badge->setFrame(badgeFrame);
        // Joined to the box after its place is found, or the loop above would measure the badge
        // against itself. With the first badge from 87 to 105, the second ends at 85.
        box->addSeparateBranchesLinkNumberBadge(badge.get());
        badges.append(badge);
        return badge.get();
    };
    for (const Occurrence& entry : occurrences) {
        TreeDiagramBox* box = entry.box.get();
        box->setZPosition(1);
        container->addDiagramObject(box);
        // Occurrences come in drawing order, so this is the box from the earliest branch that
        // shows the person.
        if (!firstBox[entry.person]) {
            firstBox[entry.person] = box;
            continue;
        }
        // Each later box takes a new number. A person with three boxes uses two: the first box
        // carries both badges, the others one each.
        const QString number = QString::number(++links);
        TreeDiagramBranchLinkNumberBadge::pair(addBadge(firstBox[entry.person], number), addBadge(box, number));
    }
    for (const Platform::Ref<TreeDiagramBranchLinkNumberBadge>& badge : badges) container->addDiagramObject(badge.get());
    // Index 0 is the subject, who has a box by now because the first candidate stays open until
    // placed.
    setRootObject(firstBox.value(0));
    return {};
}

void registerTreeAndGenogramCharts()
{
    BaseDiagramGenerator::registerGeneratorClass<TreeDiagramGenerator>(QStringLiteral("TreeDiagramGenerator"));
    BaseDiagramGenerator::registerGeneratorClass<GenogramDiagramGenerator>(QStringLiteral("GenogramDiagramGenerator"));
    // Lets the archive create an empty badge, whose number readArchiveProperties then fills in.
    // The tree's boxes need no entry here, as they are archived under the kind of the person box.
    DiagramArchive::registerObjectKind(TreeDiagramBranchLinkNumberBadge::kind(), [] {
        return Platform::Ref<BaseDiagramObject>(TreeDiagramBranchLinkNumberBadge::badge());
    });
    DiagramArchive::registerObjectKind(GenogramSymbolObject::kind(), [] {
        return Platform::Ref<BaseDiagramObject>(GenogramSymbolObject::symbol());
    });
}
