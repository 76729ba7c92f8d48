/*
 * Turns the relatives of one root person into a flat list of framed boxes and a list of lines
 * between them. It first builds two Node trees that share the root's element, descendants below
 * and ancestors above, plus a plain row of siblings; this fills elements and links but no frames.
 * Then tidy works out relative offsets from the leaves up, and the place methods turn them into
 * frames with the root at x = 0. All build steps share one map of persons already met, so their
 * order decides which box is the first and which a Duplicate.
 */
#include "OrvantaCore/TreeView/PersonContextLayout.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace PersonContextLayoutDetail {

using Platform::ManagedObject;
using Platform::ManagedObjectRef;
using Element = PersonContextLayoutElement;
using PersonRelatives::familiesWithPersonAsChild;
using PersonRelatives::familiesWithPersonAsParent;

// A missing value converts to false, so a person not marked female counts as male when ghosts are
// chosen.
bool isFemale(const ManagedObject* person) { return person->valueForKey(QStringLiteral("isFemale")).toBool(); }

// Each key decides only when the ones before it tie. The object ID at the end makes the order
// repeatable for persons with equal dates and names, and reading it needs both refs to be
// non-null.
bool personLess(const ManagedObjectRef& a, const ManagedObjectRef& b)
{
    const QDateTime da = PersonDates::birthDateAsDate(dynamic_cast<const BaseObject*>(a.get()));
    const QDateTime db = PersonDates::birthDateAsDate(dynamic_cast<const BaseObject*>(b.get()));
    // Exactly one date is valid here, so the dated person goes first. Past this line the dates are
    // both valid or both missing.
    if (da.isValid() != db.isValid()) return da.isValid();
    if (da.isValid() && da != db) return da < db;
    const Person* pa = dynamic_cast<const Person*>(a.get());
    const Person* pb = dynamic_cast<const Person*>(b.get());
    const QString na = pa ? pa->fullNameForSorting() : QString();
    const QString nb = pb ? pb->fullNameForSorting() : QString();
    if (int c = QString::compare(na, nb, Qt::CaseInsensitive)) return c < 0;
    return a->objectID() < b->objectID();
}

QList<ManagedObjectRef> sortedPersons(QList<ManagedObjectRef> persons)
{
    // Nulls must go before sorting because personLess dereferences its arguments.
    persons.removeAll(ManagedObjectRef());
    std::stable_sort(persons.begin(), persons.end(), personLess);
    return persons;
}

// This order becomes the left to right order of the partner boxes, since buildDescendants appends
// partners while walking the list.
QList<FamilyRef> sortedPartnerFamilies(const ManagedObject* person)
{
    QList<FamilyRef> families = familiesWithPersonAsParent(person);
    std::stable_sort(families.begin(), families.end(), [](const FamilyRef& a, const FamilyRef& b) {
        const QDateTime da = a->valueForKey(QStringLiteral("cached_marriageDateAsDate")).toDateTime();
        const QDateTime db = b->valueForKey(QStringLiteral("cached_marriageDateAsDate")).toDateTime();
        if (da.isValid() != db.isValid()) return da.isValid();
        if (da.isValid() && da != db) return da < db;
        return a->objectID() < b->objectID();
    });
    return families;
}

// Per relative depth: the leftmost and rightmost x a subtree occupies.
using Contour = std::map<int, std::pair<double, double>>;

// One block of a tree: a person's box and, among descendants, the partners beside it. Boxes are
// held as indexes into Builder::elements because that list grows while nodes are built. In the
// ancestor tree children holds the parents above, and partners stays empty.
struct Node {
    int element = -1;        // the person, duplicate or ghost at the block's left
    QList<int> partners;     // further boxes of the block, left to right
    struct FamilyLink {
        int element;
        int partnerSlot;     // descendants: index into partners, or -1
        int fatherChild;     // ancestors: index into children, or -1
        int motherChild;
    };
    QList<FamilyLink> families;
    std::vector<std::unique_ptr<Node>> children;
    double offset = 0;       // block left relative to the parent's block left
};

// Holds the output lists and the state shared by the build steps. The options are kept by
// reference and must outlive the builder.
class Builder {
public:
    explicit Builder(const PersonContextLayoutOptions& o) : options(o) {}

    QList<Element> elements;
    QList<PersonContextLayoutLink> links;
    const PersonContextLayoutOptions& options;

    double W() const { return options.personXWidth; }
    double H() const { return options.personHeight; }
    // With the default sizes a row takes 50 + 40 = 90, so level 1 starts at y = 90 and level -1 at
    // y = -90.
    double rowTop(int level) const { return level * (options.personHeight + options.personYSpacing); }

    // Elements are only appended, so an index handed out here stays valid for links, nodes and
    // duplicateOf.
    int add(Element e)
    {
        elements.append(std::move(e));
        return int(elements.size()) - 1;
    }

    // The element for a person met at level; tells whether it is new.
    int addPerson(const ManagedObjectRef& person, int level, Element::Relation relation, bool* isNew)
    {
        Element e;
        e.object = person;
        e.level = level;
        e.relation = relation;
        // Persons are matched by object pointer, whatever role they were first met in: a partner
        // met earlier makes a later child box of the same person a Duplicate.
        auto found = seen.constFind(person.get());
        if (found != seen.constEnd()) {
            e.kind = Element::Kind::Duplicate;
            e.duplicateOf = found.value();
            *isNew = false;
            return add(e);
        }
        e.kind = Element::Kind::Person;
        *isNew = true;
        int index = add(e);
        // Recorded before the caller follows the person's relatives, so a cycle in the data comes
        // back as a Duplicate and the recursion ends.
        seen.insert(person.get(), index);
        return index;
    }

    // Leaves object null and does not touch seen, so several ghosts can stand side by side without
    // becoming duplicates.
    int addGhost(int role, int level, Element::Relation relation)
    {
        Element e;
        e.kind = Element::Kind::Ghost;
        e.ghostRole = role;
        e.level = level;
        e.relation = relation;
        return add(e);
    }

    // Level is the row of the partners, not of the children; the place methods derive the frame's
    // height from it.
    int addFamily(const FamilyRef& family, int level, Element::Relation relation)
    {
        Element e;
        e.kind = Element::Kind::Family;
        e.object = ManagedObjectRef(family.get());
        e.level = level;
        e.relation = relation;
        return add(e);
    }

    void link(int from, int to, qint64 type) { links.append({from, to, type}); }

    static qint64 childType(const FamilyRef& family, const ManagedObject* child)
    {
        // A child without a relation record is treated as biological.
        const ChildRelationRef relation = family->childRelationForChild(child);
        return relation ? relation->type() : ChildRelationTypeBiological;
    }

    void buildDescendants(Node& node, const ManagedObjectRef& person, int level, bool isRoot)
    {
        bool isNew = true;
        // Only the root is added here. For other nodes the caller has already set node.element and
        // calls only when the person was new.
        if (isRoot) {
            node.element = addPerson(person, level, Element::Relation::Root, &isNew);
        }
        if (!isNew) return;
        bool hasPartner = false;
        QList<ManagedObjectRef> children;
        // Every family a child is shown under, with how it belongs there.
        QHash<const ManagedObject*, QList<std::pair<int, qint64>>> parentsOfChild;
        int firstFamily = -1;
        for (const FamilyRef& family : sortedPartnerFamilies(person.get())) {
            ManagedObjectRef partner = family->partnerForPerson(person.get());
            int slot = -1;
            if (partner) {
                hasPartner = true;
                bool partnerNew = false;
                // partnerNew is not used, because a partner's own parents and other families are
                // not followed whether the box is new or a duplicate.
                node.partners.append(addPerson(partner, level, Element::Relation::Partner, &partnerNew));
                slot = int(node.partners.size()) - 1;
            }
            const int familyElement = addFamily(family, level, isRoot ? Element::Relation::Root : Element::Relation::Descendant);
            if (firstFamily < 0) firstFamily = familyElement;
            node.families.append({familyElement, slot, -1, -1});
            // With maxChildLevel 2, levels 0 and 1 collect children. Persons on level 2 still get
            // their partners and family elements, but nothing below them.
            if (level < options.maxChildLevel)
                for (const ManagedObjectRef& child : sortedPersons(family->allChildsInFamily())) {
                    // A child listed in two of the person's families gets one box, and
                    // parentsOfChild keeps one line for each family.
                    if (!children.contains(child)) children.append(child);
                    parentsOfChild[child.get()].append({familyElement, childType(family, child.get())});
                }
        }
        // Tests hasPartner and not the family list: a root whose families all lack a partner still
        // gets the ghost, which is tied to the root's box and fills no family's partnerSlot.
        if (isRoot && options.ghosts && !hasPartner) {
            node.partners.append(addGhost(isFemale(person.get()) ? Element::GhostHusband : Element::GhostWife, level,
                                          Element::Relation::Partner));
            link(node.element, node.partners.back(), PersonContextLayoutLink::GhostLink);
        }
        for (const ManagedObjectRef& child : children) {
            auto childNode = std::make_unique<Node>();
            bool childNew = false;
            childNode->element = addPerson(child, level + 1, Element::Relation::Descendant, &childNew);
            // Lines are drawn to a duplicate box as well; only the expansion below it is left out.
            for (const auto& [familyElement, type] : parentsOfChild.value(child.get()))
                link(familyElement, childNode->element, type);
            // The whole subtree is built before the next child is added. If a later sibling turns
            // up inside it, that sibling's own box becomes the Duplicate.
            if (childNew) buildDescendants(*childNode, child, level + 1, false);
            node.children.push_back(std::move(childNode));
        }
        if (isRoot && options.ghosts && options.maxChildLevel >= 1) {
            const bool hasSon = std::any_of(children.begin(), children.end(), [](const ManagedObjectRef& c) { return !isFemale(c.get()); });
            const bool hasDaughter = std::any_of(children.begin(), children.end(), [](const ManagedObjectRef& c) { return isFemale(c.get()); });
            // Role 0 means a child of that sex exists, so nothing is added for it.
            for (int role : {hasSon ? 0 : int(Element::GhostSon), hasDaughter ? 0 : int(Element::GhostDaughter)}) {
                if (!role) continue;
                auto ghost = std::make_unique<Node>();
                ghost->element = addGhost(role, level + 1, Element::Relation::Descendant);
                link(firstFamily >= 0 ? firstFamily : node.element, ghost->element, PersonContextLayoutLink::GhostLink);
                node.children.push_back(std::move(ghost));
            }
        }
    }

    // Siblings of the root, with ghosts for a missing brother or sister.
    // Siblings of the root, with ghosts for a missing brother or sister.
    // Their lines wait for the parent families' elements (linkSiblings).
    QList<int> buildSiblings(const ManagedObjectRef& root)
    {
        QList<ManagedObjectRef> siblings;
        // Keyed by sibling: one who shares two parent families with the root gets one box but two
        // pending lines.
        QHash<const ManagedObject*, QList<std::pair<const ManagedObject*, qint64>>> families;
        const QList<FamilyRef> parentFamilies = familiesWithPersonAsChild(root.get());
        for (const FamilyRef& family : parentFamilies)
            for (const ManagedObjectRef& child : family->allChildsInFamily())
                if (child && child != root) {
                    if (!siblings.contains(child)) siblings.append(child);
                    families[child.get()].append({family.get(), childType(family, child.get())});
                }
        siblings = sortedPersons(siblings);
        QList<int> out;
        for (const ManagedObjectRef& sibling : siblings) {
            bool isNew = false;
            out.append(addPerson(sibling, 0, Element::Relation::Sibling, &isNew));
            for (const auto& [family, type] : families.value(sibling.get())) pendingSiblingLinks.append({family, out.back(), type});
        }
        if (options.ghosts) {
            // Ghost siblings hang from the first parent family. Without one the key is null,
            // linkSiblings finds no element for it, and they get no line.
            const ManagedObject* first = parentFamilies.isEmpty() ? nullptr : parentFamilies.front().get();
            auto ghost = [&](int role) {
                out.append(addGhost(role, 0, Element::Relation::Sibling));
                pendingSiblingLinks.append({first, out.back(), PersonContextLayoutLink::GhostLink});
            };
            // Ghosts come after the sorted siblings, which puts them nearest to the root's box.
            if (std::none_of(siblings.begin(), siblings.end(), [](const ManagedObjectRef& s) { return !isFemale(s.get()); }))
                ghost(Element::GhostBrother);
            if (std::none_of(siblings.begin(), siblings.end(), [](const ManagedObjectRef& s) { return isFemale(s.get()); }))
                ghost(Element::GhostSister);
        }
        return out;
    }

    // Must run after buildAncestors, which fills rootParentFamilies. With maxParentLevel 0 that
    // map stays empty and the pending lines are dropped.
    void linkSiblings()
    {
        for (const PendingLink& pending : std::as_const(pendingSiblingLinks)) {
            const int family = rootParentFamilies.value(pending.family, -1);
            if (family >= 0) link(family, pending.sibling, pending.type);
        }
    }

    // Ancestor tree: a node's children are the parents above it.
    void buildAncestors(Node& node, const ManagedObjectRef& person, int level, bool isRoot)
    {
        // With maxParentLevel 3, levels 0, -1 and -2 look for parents and level -3 stops. At 0 the
        // root stops here too, so no ghost parents appear.
        if (-level >= options.maxParentLevel) return;
        const QList<FamilyRef> families = familiesWithPersonAsChild(person.get());
        const bool ghosts = isRoot && options.ghosts;
        // Checked over all parent families: a father in the second family is enough to prevent a
        // ghost in the first.
        const bool anyFather = std::any_of(families.begin(), families.end(), [](const FamilyRef& f) { return bool(f->man()); });
        const bool anyMother = std::any_of(families.begin(), families.end(), [](const FamilyRef& f) { return bool(f->woman()); });
        // Returns the parent's position in node.children, which FamilyLink stores. The recursion
        // fills the new node only, so it cannot shift positions in this one.
        auto addParent = [&](const ManagedObjectRef& parent) {
            auto parentNode = std::make_unique<Node>();
            bool isNew = false;
            parentNode->element = addPerson(parent, level - 1, Element::Relation::Ancestor, &isNew);
            if (isNew) buildAncestors(*parentNode, parent, level - 1, false);
            node.children.push_back(std::move(parentNode));
            return int(node.children.size()) - 1;
        };
        auto addGhostParent = [&](int role) {
            auto ghost = std::make_unique<Node>();
            ghost->element = addGhost(role, level - 1, Element::Relation::Ancestor);
            node.children.push_back(std::move(ghost));
            return int(node.children.size()) - 1;
        };
        bool first = true;
        for (const FamilyRef& family : families) {
            const int familyElement = addFamily(family, level - 1, Element::Relation::Ancestor);
            // Kept for the root only, since linkSiblings needs just the families the root was born
            // or taken into.
            if (isRoot) rootParentFamilies.insert(family.get(), familyElement);
            link(familyElement, node.element, childType(family, person.get()));
            int father = -1, mother = -1;
            // Father before mother, because the order of node.children is the order from left to
            // right.
            if (ManagedObjectRef man = family->man()) father = addParent(man);
            else if (ghosts && first && !anyFather) father = addGhostParent(Element::GhostFather);
            if (ManagedObjectRef woman = family->woman()) mother = addParent(woman);
            else if (ghosts && first && !anyMother) mother = addGhostParent(Element::GhostMother);
            node.families.append({familyElement, -1, father, mother});
            // Limits ghost parents to the first family, so a root with two incomplete families
            // does not get two ghost fathers.
            first = false;
        }
        // Without a family element to start from, each ghost parent is linked straight to the
        // root's box. No FamilyLink is stored, so placeAncestors only has to place the boxes.
        if (ghosts && families.isEmpty())
            for (int role : {int(Element::GhostFather), int(Element::GhostMother)})
                link(node.children[size_t(addGhostParent(role))]->element, node.element, PersonContextLayoutLink::GhostLink);
    }

    // One partner gives 2 * 140 + 20 = 300 with the default sizes, two give 3 * 140 + 2 * 20 =
    // 460.
    double blockWidth(const Node& node) const
    {
        const auto n = double(node.partners.size());
        return (1 + n) * W() + n * options.xSpacing;
    }

    // Lays out node's subtree relative to its block's left edge; sets the
    // children's offsets.
    Contour tidy(Node& node)
    {
        const double block = blockWidth(node);
        Contour own;
        own[0] = {0, block};
        if (node.children.empty()) return own;
        // The merged outline of the children placed so far, counted from the children's row as
        // depth 0.
        Contour acc;
        std::vector<double> offsets;
        for (auto& child : node.children) {
            const Contour sub = tidy(*child);
            double offset = 0;
            if (!offsets.empty()) {
                // Both outlines have a depth 0, so at least one row is compared below and the
                // infinity is always replaced.
                offset = -std::numeric_limits<double>::infinity();
                for (const auto& [depth, extent] : sub) {
                    auto other = acc.find(depth);
                    // The tightest row decides. Take two children, each with two single children
                    // of their own: their row needs 140 + 20 = 160, but the row below spans -80 to
                    // 220 and needs 220 + 20 + 80 = 320, so the second child goes to 320.
                    if (other != acc.end()) offset = std::max(offset, other->second.second + options.xSpacing - extent.first);
                }
            }
            offsets.push_back(offset);
            for (const auto& [depth, extent] : sub) {
                auto [it, inserted] = acc.try_emplace(depth, extent.first + offset, extent.second + offset);
                if (!inserted) {
                    it->second.first = std::min(it->second.first, extent.first + offset);
                    it->second.second = std::max(it->second.second, extent.second + offset);
                }
            }
        }
        // Centre the block over the first boxes of the first and last child.
        const double middle = (offsets.front() + offsets.back() + W()) / 2;
        // Two single children sit at 0 and 160, so the middle is 150. A block with one partner is
        // 300 wide and left is 0; a lone person is 140 wide, left is 80 and the children move to
        // -80 and 80.
        const double left = middle - block / 2;
        for (size_t i = 0; i < offsets.size(); ++i) node.children[i]->offset = offsets[i] - left;
        // The children's depth 0 is this node's depth 1, and subtracting left measures the extents
        // from this block's edge as the caller expects.
        for (const auto& [depth, extent] : acc) own[depth + 1] = {extent.first - left, extent.second - left};
        return own;
    }

    QRectF box(double left, int level) const { return QRectF(left, rowTop(level), W(), H()); }

    // Adds up the offsets from tidy on the way down, so tidy must have run on the same tree.
    void placeDescendants(const Node& node, double left)
    {
        const int level = elements[node.element].level;
        elements[node.element].frame = box(left, level);
        for (int i = 0; i < node.partners.size(); ++i)
            elements[node.partners[i]].frame = box(left + (i + 1) * (W() + options.xSpacing), level);
        // The family frame starts at half the height of the boxes and ends in the middle of the
        // gap: y 25 to 70 on level 0 with the default sizes.
        const double top = rowTop(level) + H() / 2;
        const double bottom = rowTop(level) + H() + options.personYSpacing / 2;
        for (const Node::FamilyLink& link : node.families) {
            // Without a partner the frame is a strip as wide as xSpacing, centred on the person's
            // box.
            double x1 = left + W() / 2 - options.xSpacing / 2, x2 = left + W() / 2 + options.xSpacing / 2;
            // From the person's centre to the partner's: slot 0 gives 70 to 230 from the block's
            // left edge, slot 1 gives 70 to 390.
            if (link.partnerSlot >= 0) x2 = left + (link.partnerSlot + 1) * (W() + options.xSpacing) + W() / 2, x1 = left + W() / 2;
            elements[link.element].frame = QRectF(QPointF(x1, top), QPointF(x2, bottom));
        }
        for (const auto& child : node.children) placeDescendants(*child, left + child->offset);
    }

    // Sets frames for the parents only, not for node itself. The root's frame comes from
    // placeDescendants, and both trees must therefore start at the same left.
    void placeAncestors(const Node& node, double left)
    {
        for (const auto& parent : node.children) {
            const double parentLeft = left + parent->offset;
            elements[parent->element].frame = box(parentLeft, elements[parent->element].level);
            placeAncestors(*parent, parentLeft);
        }
        for (const Node::FamilyLink& link : node.families) {
            const int level = elements[link.element].level;
            // Holds one or two centres, father first, so front and back are the same value when
            // only one parent has a box.
            QList<double> centres;
            for (int child : {link.fatherChild, link.motherChild})
                if (child >= 0) centres.append(left + node.children[size_t(child)]->offset + W() / 2);
            if (centres.isEmpty()) centres.append(left + W() / 2); // a family without parents: over the child
            double x1 = centres.front(), x2 = centres.back();
            // A single centre would give a frame of no width, so it is widened to xSpacing: a
            // centre at 70 becomes 60 to 80.
            if (centres.size() == 1) x1 -= options.xSpacing / 2, x2 += options.xSpacing / 2;
            elements[link.element].frame = QRectF(QPointF(x1, rowTop(level) + H() / 2),
                                                  QPointF(x2, rowTop(level) + H() + options.personYSpacing / 2));
        }
    }

private:
    // A sibling's line whose family element does not exist yet; family is null for ghosts of a
    // root without parent families.
    struct PendingLink {
        const ManagedObject* family;
        int sibling;
        qint64 type;
    };
    // Maps each person met so far to the index of the first element, across descendants, siblings
    // and ancestors.
    QHash<const ManagedObject*, int> seen;
    QList<PendingLink> pendingSiblingLinks;
    QHash<const ManagedObject*, int> rootParentFamilies;
};

} // namespace PersonContextLayoutDetail

// Does the full work of layoutTree and drops the links.
QList<PersonContextLayoutElement> PersonContextLayout::layout(Person* root, const PersonContextLayoutOptions& options)
{
    return layoutTree(root, options).elements;
}

PersonContextLayoutResult PersonContextLayout::layoutTree(Person* root, const PersonContextLayoutOptions& given)
{
    using PersonContextLayoutDetail::Builder;
    using PersonContextLayoutDetail::Node;
    using PersonContextLayoutDetail::Element;
    using Platform::ManagedObjectRef;
    if (!root) return {};
    // This adjusted copy is what the builder refers to, so it has to live until the function
    // returns.
    PersonContextLayoutOptions options = given;
    options.maxParentLevel = std::max(0, options.maxParentLevel);
    options.maxChildLevel = std::max(0, options.maxChildLevel);
    Builder builder(options);
    const ManagedObjectRef rootRef(root);

    Node descendants;
    // Descendants are built first, then siblings, then ancestors. Someone who is both partner and
    // ancestor of the root therefore keeps the partner box, and the ancestor box is the Duplicate.
    builder.buildDescendants(descendants, rootRef, 0, true);
    const QList<int> siblings = builder.buildSiblings(rootRef);
    Node ancestors;
    // The ancestor tree reuses the root's element; adding the root again would yield a Duplicate
    // of it.
    ancestors.element = descendants.element;
    builder.buildAncestors(ancestors, rootRef, 0, true);
    builder.linkSiblings();

    // Both trees put the root's box at x = 0.
    builder.tidy(descendants);
    builder.placeDescendants(descendants, 0);
    builder.tidy(ancestors);
    builder.placeAncestors(ancestors, 0);
    // Siblings fill the row leftwards from the root: with two of them and a step of 160, the first
    // stands at -320 and the second at -160.
    const double step = options.personXWidth + options.xSpacing;
    for (int i = 0; i < siblings.size(); ++i)
        builder.elements[siblings[i]].frame = builder.box(-(siblings.size() - i) * step, 0);

    // Measured only now that siblings and both trees have frames. With parents as the top row at y
    // = -90, every frame moves down by 90, and relative positions stay the same.
    QRectF bounds;
    for (const Element& e : builder.elements) bounds = bounds.isNull() ? e.frame : bounds.united(e.frame);
    for (Element& e : builder.elements) e.frame.translate(-bounds.topLeft());
    return {builder.elements, builder.links};
}
