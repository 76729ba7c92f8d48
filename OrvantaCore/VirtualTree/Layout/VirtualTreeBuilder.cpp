/*
 * Turns a root person and their collected relatives into a scene of person objects, family objects
 * and links with positions in space. The entry point reads the family graph, collects IDs and
 * hands them to a placer, which walks down through descendants, then up through ancestors, then
 * picks up whatever is left. Each placement appends to the scene and to parallel arrays of row and
 * slot width, so one index addresses an object everywhere; the root goes first and therefore has
 * index 0, which later steps rely on. Once the set of objects is complete, flat x and y values are
 * computed from the block trees and wrapped into three dimensions, and bounds and links follow.
 */
#include "OrvantaCore/VirtualTree/Layout/VirtualTreeScene.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/VirtualTree/Layout/VirtualTreeCollector.h"
#include "OrvantaCore/VirtualTree/Layout/VirtualTreeLayout.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <map>

namespace VirtualTreeBuilderDetail {

using namespace VirtualTreeCollector;
using VirtualTreeLayout::Forest;
using VirtualTreeLayout::Metrics;
using VirtualTreeLayout::Node;

// Sizes in tree units; a card is about as wide as a name of medium length.
QVector3D personHalfExtents(int representation)
{
    // These are half sizes, so a card is 3.2 wide and 1.6 high. They feed both the slot width and
    // the row height, so a change here moves the whole layout. A value without its own case, 0
    // included, gives the card.
    switch (representation) {
    case 1: return {0.6f, 0.6f, 0.6f};   // sphere, the name as a label beside it
    case 2: return {0.9f, 0.6f, 0.9f};   // box with the name on its faces
    // A card facing the camera (any turn fits), twice as wide as high like
    // its picture in the label atlas: picture or silhouette, name, years.
    default: return {1.6f, 0.8f, 1.6f};
    }
}

// The default also takes in values without a case of their own. Even an undrawn family keeps a
// small extent, so it still gets a slot in its row.
QVector3D familyHalfExtents(int representation)
{
    switch (representation) {
    case 0: return {0.15f, 0.15f, 0.15f}; // not drawn; the lines still meet there
    case 2: return {0.55f, 0.4f, 0.55f};  // two linked rings
    default: return {0.4f, 0.4f, 0.4f};   // one ring
    }
}

// Applied to the half extents before the slot width is taken, so an enlarged object also gets more
// room: a card of 1.6 by 0.8 becomes 2.4 by 1.2. One enlarged person can thereby widen the spacing
// of all rows.
constexpr float BookmarkScale = 1.5f;

// A year of 0 stands for "no date".
int yearOf(const QDateTime& date)
{
    return date.isValid() ? Event::yearOfDate(date) : 0;
}

// An unknown relation type still yields a link, of kind Other, so the child stays joined to its
// family.
VirtualTreeLink::Kind linkKindForType(qint64 type)
{
    switch (type) {
    case ChildRelationTypeBiological: return VirtualTreeLink::Birth;
    case ChildRelationTypeAdopted: return VirtualTreeLink::Adopted;
    case ChildRelationTypeFoster: return VirtualTreeLink::Foster;
    case ChildRelationTypeStep: return VirtualTreeLink::Step;
    default: return VirtualTreeLink::Other;
    }
}

// What is needed to place and sort a person without asking the managed object again. birthMs
// counts only while hasBirth is true; a missing date leaves it 0, which would otherwise read as a
// real moment.
struct PersonInfo {
    PersonRef person;
    qint64 birthMs = 0;
    bool hasBirth = false;
    QString sortName;
    quint8 roles = 0;
};

// Places every collected person and family once, as blocks of a descendant
// tree and an ancestor tree that share the root, in the interactive tree's
// order; whatever those walks do not reach (only bad data does that) goes to
// the right end of its row.
class Placer {
public:
    // Keeps references to the graph, the options and the scene, so these must outlive the placer.
    // Both family arrays are indexed like graph.families(), which must not change size afterwards.
    Placer(const FamilyGraph& graph, const VirtualTreeLayoutOptions& options, VirtualTreeScene& scene)
        : graph_(graph), options_(options), scene_(scene), familyObject_(graph.families().size(), -1),
          familyCollected_(graph.families().size(), 0)
    {
    }

    QHash<qint64, PersonInfo> persons; // the collected persons that exist
    Forest forest;
    std::vector<int> level;   // per object
    std::vector<double> slot; // per object
    // Indexes into forest.nodes, not into the scene's objects; -1 until the walk in question has
    // run.
    int descendantRoot = -1, ancestorRoot = -1;
    std::vector<int> leftovers; // objects outside both trees

    void collectFamilies(const Collection& collection)
    {
        for (int f : collection.families) familyCollected_[size_t(f)] = 1;
    }

    bool isPlaced(qint64 person) const { return personObject_.contains(person); }
    // The gate that keeps a person from being placed twice. It also turns away ID 0, which means
    // no person, and IDs whose object was missing or deleted and so never entered persons.
    bool placeable(qint64 person) const { return person && persons.contains(person) && !isPlaced(person); }
    // True for a collected family that has no object yet. As placing sets the object index, a
    // family reached a second time, through its other partner for instance, is skipped.
    bool familyPlaceable(int f) const { return familyCollected_[size_t(f)] && familyObject_[size_t(f)] < 0; }
    int objectOfFamily(int f) const { return familyObject_[size_t(f)]; }
    int objectOfPerson(qint64 person) const { return personObject_.value(person, -1); }

    // Dated persons come before undated ones, then the earlier birth, then the name, and last the
    // ID, so two different persons never tie and the order is repeatable. Both IDs must be in
    // persons, as the lookups are dereferenced unchecked.
    bool personLess(qint64 a, qint64 b) const
    {
        const PersonInfo& pa = *persons.constFind(a);
        const PersonInfo& pb = *persons.constFind(b);
        if (pa.hasBirth != pb.hasBirth) return pa.hasBirth;
        if (pa.hasBirth && pa.birthMs != pb.birthMs) return pa.birthMs < pb.birthMs;
        if (const int c = QString::compare(pa.sortName, pb.sortName, Qt::CaseInsensitive)) return c < 0;
        return a < b;
    }

    // Marriages with a date come first, oldest first; undated ones follow in ID order. The sort
    // works on the function's own vector, so the graph keeps its order.
    std::vector<int> sortedPartnerFamilies(qint64 person) const
    {
        std::vector<int> families = graph_.partnerFamilies(person);
        std::stable_sort(families.begin(), families.end(), [&](int a, int b) {
            const FamilyRecord& fa = graph_.families()[size_t(a)];
            const FamilyRecord& fb = graph_.families()[size_t(b)];
            if (fa.hasMarriageDate != fb.hasMarriageDate) return fa.hasMarriageDate;
            if (fa.hasMarriageDate && fa.marriageMs != fb.marriageMs) return fa.marriageMs < fb.marriageMs;
            return fa.id < fb.id;
        });
        return families;
    }

    std::vector<qint64> sortedChildren(int f) const
    {
        // Children without an entry in persons are dropped before sorting, because personLess
        // needs an entry for both of its arguments.
        std::vector<qint64> children;
        for (const ChildEntry& e : graph_.families()[size_t(f)].children)
            if (persons.contains(e.child)) children.push_back(e.child);
        std::stable_sort(children.begin(), children.end(), [&](qint64 a, qint64 b) { return personLess(a, b); });
        return children;
    }

    // The caller must have checked placeable(id): the lookup with [] would add an empty entry for
    // an unknown ID. The constructor flag is true just for the first object of the scene, which is
    // the root.
    int placePerson(qint64 id, int row, int line)
    {
        const PersonInfo& info = persons[id];
        auto object = std::make_unique<VirtualTreePersonObject>(info.person, scene_.objects.empty());
        object->objectID = id;
        object->generation = row;
        object->line = line;
        // Has to come before the size is worked out, since it sets the bookmarked flag that
        // decides on the enlargement.
        VirtualTreeBuilder::refreshPersonSnapshot(*object);
        QVector3D half = personHalfExtents(options_.personObjectRepresentation);
        if (object->bookmarked && options_.enlargeBookmarkedPersons) half *= BookmarkScale;
        object->halfExtents = half;
        return addObject(std::move(object), row, [&](int index) { personObject_.insert(id, index); });
    }

    // setFamilyRef must have been called for this family beforehand, otherwise the object is built
    // with a default reference. The year is taken in UTC from the stored milliseconds and is 0
    // without a marriage date.
    int placeFamily(int f, int row)
    {
        const FamilyRecord& record = graph_.families()[size_t(f)];
        auto object = std::make_unique<VirtualTreeFamilyObject>(familyRefs_.value(record.id));
        object->objectID = record.id;
        object->generation = row;
        object->bookmarked = record.bookmarked;
        object->marriageYear = record.hasMarriageDate ? yearOf(QDateTime::fromMSecsSinceEpoch(record.marriageMs, Qt::UTC)) : 0;
        QVector3D half = familyHalfExtents(options_.familyObjectRepresentation);
        if (object->bookmarked && options_.enlargeBookmarkedFamilies) half *= BookmarkScale;
        object->halfExtents = half;
        return addObject(std::move(object), row, [&](int index) { familyObject_[size_t(f)] = index; });
    }

    void setFamilyRef(qint64 id, const FamilyRef& family) { familyRefs_.insert(id, family); }

    // A person's block below: the person, then for each of its families in
    // marriage order the family and the partner; a partner's own further
    // families join the block the same way (a descendant married to a
    // descendant brings its other marriages along).
    int descendantBlock(qint64 person, int row, std::vector<qint64>& children)
    {
        Node node;
        node.level = row;
        node.items.push_back(placePerson(person, row, 0));
        // The chain grows while it is walked, hence the loop by index. If A married B and B also
        // married C, it becomes A, B, C and the block reads A, family AB, B, family BC, C. When
        // B's turn comes, family AB already has an object and is passed over.
        std::vector<qint64> chain{person};
        std::vector<int> families;
        for (size_t i = 0; i < chain.size(); ++i)
            for (int f : sortedPartnerFamilies(chain[i])) {
                if (!familyPlaceable(f)) continue;
                node.items.push_back(placeFamily(f, row));
                families.push_back(f);
                // A partner who is unknown or already stands elsewhere is not repeated; the family
                // is then placed alone, and link() later joins it to that partner's existing
                // object.
                const qint64 partner = FamilyGraph::partnerOf(graph_.families()[size_t(f)], chain[i]);
                if (placeable(partner)) {
                    node.items.push_back(placePerson(partner, row, 0));
                    chain.push_back(partner);
                }
            }
        // Children are gathered after the whole block is placed, so that a child who joined it as
        // a partner is left out. The search keeps a child listed in two of these families from
        // being added twice.
        for (int f : families)
            for (qint64 child : sortedChildren(f))
                if (!isPlaced(child) && std::find(children.begin(), children.end(), child) == children.end())
                    children.push_back(child);
        return forest.add(std::move(node));
    }

    // Walks depth first with its own stack instead of recursion, so deep trees do not use up the
    // call stack. Rows count upwards from the root's 0. Children are pushed in reverse so that the
    // first one is popped, and added to its parent node, first.
    void placeDescendants(qint64 root)
    {
        struct Pending {
            qint64 person;
            int row;
            int parent;
        };
        std::vector<qint64> children;
        descendantRoot = descendantBlock(root, 0, children);
        std::vector<Pending> stack;
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, 1, descendantRoot});
        while (!stack.empty()) {
            const Pending p = stack.back();
            stack.pop_back();
            // A waiting child may have been placed meanwhile as the partner of another descendant,
            // as when cousins marry. It then stays where it was reached first and gets no second
            // block.
            if (!placeable(p.person)) continue;
            children.clear();
            const int node = descendantBlock(p.person, p.row, children);
            forest.nodes[size_t(p.parent)].children.push_back(node);
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, p.row + 1, node});
        }
    }

    // An ancestor's block: the ancestor with its other families and partners
    // on its outer side (a father's to the left, a mother's to the right), so
    // that father and mother stand side by side.
    int ancestorBlock(qint64 person, int row, int line, bool outerLeft)
    {
        Node node;
        node.level = row;
        node.centreWholeBlock = false;
        node.items.push_back(placePerson(person, row, line));
        for (int f : sortedPartnerFamilies(person)) {
            if (!familyPlaceable(f)) continue;
            node.items.push_back(placeFamily(f, row));
            const qint64 partner = FamilyGraph::partnerOf(graph_.families()[size_t(f)], person);
            if (placeable(partner)) node.items.push_back(placePerson(partner, row, 0));
        }
        // Reversing moves the ancestor from the first place to the last, so the anchor must
        // follow: father, family, partner turns into partner, family, father with anchor 2.
        if (outerLeft) {
            std::reverse(node.items.begin(), node.items.end());
            node.anchorItem = int(node.items.size()) - 1;
        }
        return forest.add(std::move(node));
    }

    // Needs placeDescendants to have run, because the root's existing object is reused as the last
    // item of this tree's root block, to the right of the siblings. The siblings must still be
    // placeable, as they are placed without a check.
    void placeAncestors(qint64 root, const std::vector<qint64>& siblings)
    {
        Node rootNode;
        rootNode.level = 0;
        for (qint64 sibling : siblings) rootNode.items.push_back(placePerson(sibling, 0, 0));
        rootNode.items.push_back(objectOfPerson(root));
        rootNode.anchorItem = int(rootNode.items.size()) - 1;
        ancestorRoot = forest.add(std::move(rootNode));

        struct Pending {
            qint64 person;
            int node;
            int row;
            int line;
        };
        std::vector<Pending> stack{{root, ancestorRoot, 0, 0}};
        while (!stack.empty()) {
            const Pending p = stack.back();
            stack.pop_back();
            std::vector<Pending> parents;
            for (const auto& [f, entry] : graph_.parentFamilies(p.person)) {
                if (!familyPlaceable(f)) continue;
                const FamilyRecord& family = graph_.families()[size_t(f)];
                // Each step up lowers the row by one: parents are in row -1, grandparents in row
                // -2.
                const int row = p.row - 1;
                Node familyNode;
                familyNode.level = row;
                familyNode.betweenNeighbours = true;
                // The family is placed before either parent's block is built. ancestorBlock takes
                // each placeable family of its person, so it would otherwise pull this one into
                // the father's block instead of leaving it between the parents.
                familyNode.items.push_back(placeFamily(f, row));
                if (placeable(family.man)) {
                    const int line = p.line ? p.line : 1;
                    const int node = ancestorBlock(family.man, row, line, true);
                    forest.nodes[size_t(p.node)].children.push_back(node);
                    parents.push_back({family.man, node, row, line});
                }
                // The order of adding fixes the order from left to right: father, family, mother.
                // This is why the family's node, though filled first, joins the tree after the
                // father's.
                const int familyBlock = forest.add(std::move(familyNode));
                forest.nodes[size_t(p.node)].children.push_back(familyBlock);
                if (placeable(family.woman)) {
                    const int line = p.line ? p.line : 2;
                    const int node = ancestorBlock(family.woman, row, line, false);
                    forest.nodes[size_t(p.node)].children.push_back(node);
                    parents.push_back({family.woman, node, row, line});
                }
            }
            // Pushed in reverse so that the father's side is walked before the mother's. An
            // ancestor who can be reached by both sides therefore ends up on the father's.
            for (auto it = parents.rbegin(); it != parents.rend(); ++it) stack.push_back(*it);
        }
    }

    // Persons and families neither walk reached: their row is next to a
    // placed relative where there is one.
    void placeLeftovers(const Collection& collection)
    {
        // Passes repeat because an object placed in one pass can give a row to relatives in the
        // next. As progress is set just when something was placed, and nothing is placed twice,
        // the loop ends.
        bool progress = true;
        while (progress) {
            progress = false;
            for (qint64 id : collection.persons) {
                if (!placeable(id)) continue;
                // The smallest int marks "no row found yet"; 0 or -1 would not do, being real
                // rows.
                int row = std::numeric_limits<int>::min();
                for (int f : graph_.partnerFamilies(id))
                    if (objectOfFamily(f) >= 0) row = level[size_t(objectOfFamily(f))];
                // Parents are asked only if no partner family gave a row. A child stands one row
                // below its parents' family, so a family in row 1 puts the child in row 2.
                for (const auto& [f, entry] : graph_.parentFamilies(id))
                    if (row == std::numeric_limits<int>::min() && objectOfFamily(f) >= 0) row = level[size_t(objectOfFamily(f))] + 1;
                if (row == std::numeric_limits<int>::min()) continue;
                leftovers.push_back(placePerson(id, row, 0));
                progress = true;
            }
            for (int f : collection.families) {
                if (!familyPlaceable(f)) continue;
                const FamilyRecord& family = graph_.families()[size_t(f)];
                int row = std::numeric_limits<int>::min();
                // A placed partner decides the row, the woman's if both are placed. Only without
                // one do the children count, and the family goes one row above the first placed
                // child.
                for (qint64 partner : {family.man, family.woman})
                    if (objectOfPerson(partner) >= 0) row = level[size_t(objectOfPerson(partner))];
                for (const ChildEntry& e : family.children)
                    if (row == std::numeric_limits<int>::min() && objectOfPerson(e.child) >= 0)
                        row = level[size_t(objectOfPerson(e.child))] - 1;
                if (row == std::numeric_limits<int>::min()) continue;
                leftovers.push_back(placeFamily(f, row));
                progress = true;
            }
        }
        // Nothing placed joins them: the root's row.
        for (qint64 id : collection.persons)
            if (placeable(id)) leftovers.push_back(placePerson(id, 0, 0));
        for (int f : collection.families)
            if (familyPlaceable(f)) leftovers.push_back(placeFamily(f, 0));
    }

    // Runs after all placing, since it joins objects by index and skips persons and families
    // without one. Links run from partner to family and from family to child, and carry the
    // family's row as their generation.
    void link()
    {
        for (size_t f = 0; f < familyObject_.size(); ++f) {
            const int familyIndex = familyObject_[f];
            if (familyIndex < 0) continue;
            const FamilyRecord& family = graph_.families()[f];
            const int generation = scene_.objects[size_t(familyIndex)]->generation;
            for (qint64 partner : {family.man, family.woman}) {
                const int p = objectOfPerson(partner);
                if (p >= 0 && !(partner == family.woman && family.woman == family.man))
                    scene_.links.push_back({p, familyIndex, VirtualTreeLink::Partner, generation});
            }
            for (const ChildEntry& e : family.children) {
                // A child who is also recorded as a partner of the same family gets no child link.
                const int c = objectOfPerson(e.child);
                if (c >= 0 && e.child != family.man && e.child != family.woman)
                    scene_.links.push_back({familyIndex, c, linkKindForType(e.type), generation});
            }
        }
        // Links in the order of their objects, not of the families' IDs.
        std::stable_sort(scene_.links.begin(), scene_.links.end(), [](const VirtualTreeLink& a, const VirtualTreeLink& b) {
            return std::pair(a.from, a.to) < std::pair(b.from, b.to);
        });
    }

private:
    // Appends to slot, level and the scene together, which keeps their indexes equal. The half
    // extents must be final by now, as the slot width comes from the larger of x and z.
    // Registering the index is what marks the person or family as placed.
    template <typename Register>
    int addObject(std::unique_ptr<VirtualTreeObject> object, int row, Register registerIndex)
    {
        const int index = int(scene_.objects.size());
        slot.push_back(VirtualTreeLayout::slotWidth(std::max(object->halfExtents.x(), object->halfExtents.z())));
        level.push_back(row);
        scene_.indexOfObjectID.insert(object->objectID, index);
        scene_.objects.push_back(std::move(object));
        registerIndex(index);
        return index;
    }

    const FamilyGraph& graph_;
    const VirtualTreeLayoutOptions& options_;
    VirtualTreeScene& scene_;
    QHash<qint64, int> personObject_;
    QHash<qint64, FamilyRef> familyRefs_;
    // Object index per family of the graph, -1 while it is not placed.
    std::vector<int> familyObject_;
    std::vector<char> familyCollected_;
};

} // namespace VirtualTreeBuilderDetail

// Gives back an empty scene, not null, when the root is null or deleted or no matching context is
// found.
std::unique_ptr<VirtualTreeScene> VirtualTreeBuilder::build(Platform::ManagedObjectContext* context, const PersonRef& root,
                                                            const VirtualTreeLayoutOptions& options)
{
    using namespace VirtualTreeBuilderDetail;
    auto scene = std::make_unique<VirtualTreeScene>();
    if (!root || root->isDeleted()) return scene;
    if (!context) context = root->managedObjectContext();
    // The IDs in the graph are looked up in this context, so a root from another context could not
    // be matched with them.
    if (!context || root->managedObjectContext() != context) return scene;

    FamilyGraph graph;
    if (!graph.read(*context)) graph = FamilyGraph(); // the root alone rather than nothing
    const qint64 rootID = root->objectID();
    const Collection collection = collect(graph, rootID, options.collectMode);

    Placer placer(graph, options, *scene);
    placer.collectFamilies(collection);
    // persons and roles run in parallel, hence the index. Someone whose object is missing or
    // deleted is skipped here and thereby stays out of the whole scene, because placeable() looks
    // in this table.
    for (size_t i = 0; i < collection.persons.size(); ++i) {
        const qint64 id = collection.persons[i];
        PersonRef person = id == rootID ? root : Platform::ref_cast<Person>(context->objectWithID(id));
        if (!person || person->isDeleted()) continue;
        PersonInfo info;
        const QDateTime birth = person->valueForKey(QStringLiteral("cached_birthDateAsDate")).toDateTime();
        info.hasBirth = birth.isValid();
        if (info.hasBirth) info.birthMs = birth.toMSecsSinceEpoch();
        info.sortName = person->fullNameForSorting();
        info.roles = collection.roles[i];
        info.person = std::move(person);
        placer.persons.insert(id, std::move(info));
    }
    for (int f : collection.families) {
        const qint64 id = graph.families()[size_t(f)].id;
        placer.setFamilyRef(id, Platform::ref_cast<Family>(context->objectWithID(id)));
    }

    // Descendants go first, which makes the root object 0. The siblings are read next, while the
    // parents' families are still unplaced, and the root drops out of them because it already has
    // an object. Leftovers come last, as they take their rows from placed relatives.
    placer.placeDescendants(rootID);
    std::vector<qint64> siblings;
    for (const auto& [f, entry] : graph.parentFamilies(rootID)) {
        if (!placer.familyPlaceable(f)) continue;
        for (qint64 child : placer.sortedChildren(f))
            if (placer.placeable(child) && std::find(siblings.begin(), siblings.end(), child) == siblings.end())
                siblings.push_back(child);
    }
    std::stable_sort(siblings.begin(), siblings.end(), [&](qint64 a, qint64 b) { return placer.personLess(a, b); });
    placer.placeAncestors(rootID, siblings);
    placer.placeLeftovers(collection);

    // Flat rows: the descendants' tree with the root's left edge at 0, the
    // ancestors' tree moved so that it holds the root at the same place.
    const size_t count = scene->objects.size();
    const Metrics metrics;
    std::vector<double> x(count, 0.0);
    placer.forest.layout(placer.descendantRoot, 0, placer.slot, metrics, x);
    const double rootX = x[0];
    {
        const Node& node = placer.forest.nodes[size_t(placer.ancestorRoot)];
        // Subtracts the root's offset within its block of siblings. If the root is centred at 1
        // and lies 6 from the block's left edge, the block starts at -5 and the root comes out at
        // 1 again.
        const double left = rootX - placer.forest.itemCentre(node, node.anchorItem, placer.slot, metrics.spacing);
        placer.forest.layout(placer.ancestorRoot, left, placer.slot, metrics, x);
    }
    if (!placer.leftovers.empty()) {
        // Right edge of each row, taken from the objects the two walks placed. Leftovers are
        // excluded since they have no x of their own yet.
        std::map<int, double> rightEdge;
        std::vector<char> isLeftover(count, 0);
        for (int i : placer.leftovers) isLeftover[size_t(i)] = 1;
        for (size_t i = 0; i < count; ++i) {
            if (isLeftover[i]) continue;
            auto [it, inserted] = rightEdge.try_emplace(placer.level[i], x[i] + placer.slot[i] / 2);
            if (!inserted) it->second = std::max(it->second, x[i] + placer.slot[i] / 2);
        }
        for (int i : placer.leftovers) {
            // A row that holds nothing but leftovers starts at the root's x. Each leftover then
            // moves the edge on for the next: with the edge at 10, a spacing of 1 and a slot of 4,
            // its centre is 13 and the new edge 15.
            auto [it, inserted] = rightEdge.try_emplace(placer.level[size_t(i)], rootX);
            x[size_t(i)] = it->second + metrics.spacing + placer.slot[size_t(i)] / 2;
            it->second = x[size_t(i)] + placer.slot[size_t(i)] / 2;
        }
    }

    // Rows from the largest heights, so that rows never touch: a row's
    // families hang below its persons, clear of them and of the next row.
    float personHeight = 0, familyHeight = 0;
    for (const auto& object : scene->objects) {
        float& h = object->treeObjectType() == VirtualTreeObject::FamilyType ? familyHeight : personHeight;
        h = std::max(h, object->halfExtents.y());
    }
    const double gap = 0.35;
    // Distance from a row's person centres down to its family centres. With plain cards (0.8) and
    // rings (0.4) it is 1.55, and the row step is 3.8: 0.35 stays free above the family and 1.05
    // between it and the persons below.
    const double drop = personHeight + familyHeight + gap;
    const double rowStep = drop + familyHeight + personHeight + 3 * gap;
    std::vector<double> y(count);
    for (size_t i = 0; i < count; ++i) {
        const bool family = scene->objects[i]->treeObjectType() == VirtualTreeObject::FamilyType;
        // The sign puts ancestors, whose rows are negative, above the root and descendants below
        // it.
        y[i] = -placer.level[i] * rowStep - (family ? drop : 0);
    }
    const std::vector<QVector3D> positions = VirtualTreeLayout::wrap(x, placer.level, y, placer.slot, rootX, metrics);

    int personCount = 0;
    for (size_t i = 0; i < count; ++i) {
        VirtualTreeObject& object = *scene->objects[i];
        object.position = positions[i];
        object.treeIndex = 0;
        if (object.treeObjectType() != VirtualTreeObject::FamilyType) ++personCount;
        const QVector3D low = object.position - object.halfExtents, high = object.position + object.halfExtents;
        // The first object starts the box. Growing it from a zero box instead would take in the
        // origin even where nothing stands there.
        if (i == 0) {
            scene->boundsMin = low;
            scene->boundsMax = high;
        } else {
            scene->boundsMin = QVector3D(std::min(scene->boundsMin.x(), low.x()), std::min(scene->boundsMin.y(), low.y()),
                                         std::min(scene->boundsMin.z(), low.z()));
            scene->boundsMax = QVector3D(std::max(scene->boundsMax.x(), high.x()), std::max(scene->boundsMax.y(), high.y()),
                                         std::max(scene->boundsMax.z(), high.z()));
        }
    }
    placer.link();
    scene->rootIndex = 0;
    scene->trees.append({root, int(count), personCount});
    return scene;
}

// Copies name, sex, bookmark and dates into the object, and leaves it unchanged if it has no
// person. The half extents are not touched, so a changed bookmark alters the size only when the
// scene is built again.
void VirtualTreeBuilder::refreshPersonSnapshot(VirtualTreePersonObject& object)
{
    const PersonRef person = object.representedPerson();
    if (!person) return;
    object.name = person->fullName();
    object.female = person->isFemale();
    object.bookmarked = person->isBookmarked();
    const QDateTime birth = person->valueForKey(QStringLiteral("cached_birthDateAsDate")).toDateTime();
    const QDateTime death = person->valueForKey(QStringLiteral("cached_deathDateAsDate")).toDateTime();
    const int birthYear = VirtualTreeBuilderDetail::yearOf(birth);
    const int deathYear = VirtualTreeBuilderDetail::yearOf(death);
    object.birthYear = birthYear;
    // Dead: a death (or burial) is recorded, or the person would be older
    // than anyone lives; an unknown life is not shown as ended.
    object.dead = person->valueForKey(QStringLiteral("cached_hasDeathEvent")).toBool() || death.isValid() ||
                  (birth.isValid() && !PersonDates::isLiving(person.get()));
    // Gives "1850–1910" with both dates, "* 1850" with a birth alone and "† 1910" with a death
    // alone. With neither, the text is cleared so that an earlier value does not linger after a
    // refresh.
    if (birth.isValid() && death.isValid())
        object.lifeYears = QString::number(birthYear) + QChar(0x2013) + QString::number(deathYear);
    else if (birth.isValid())
        object.lifeYears = QStringLiteral("* ") + QString::number(birthYear);
    else if (death.isValid())
        object.lifeYears = QStringLiteral("\u2020 ") + QString::number(deathYear);
    else
        object.lifeYears.clear();
}
