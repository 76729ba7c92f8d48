/*
 * Turns family and child relation rows into a graph of plain records, then walks that graph from
 * one root to gather persons with their roles and the families that join them. Reading comes
 * first: it fills one vector of families sorted by ID and two sorted lookup lists that refer to
 * families by index. The walk uses only those lookups, so it never touches the store. A
 * collection's family indices therefore hold only for the graph as it was last read.
 */
#include "OrvantaCore/VirtualTree/Layout/VirtualTreeCollector.h"

#include "Platform/Store/DistinctValues.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ManagedObjectModel.h"

#include <QHash>
#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <climits>
#include <deque>

namespace VirtualTreeCollector {

namespace {

const QString FamilyEntity = QStringLiteral("Family");
const QString ChildRelationEntity = QStringLiteral("ChildRelation");

// The order is a contract with familyFromRow: a row starts with the object ID, so key n of this
// list lands in row[n + 1].
QStringList familyKeys()
{
    return {QStringLiteral("man"), QStringLiteral("woman"), QStringLiteral("cached_marriageDateAsDate"), QStringLiteral("isBookmarked")};
}

// Read by position in addRelation: child is row[1], family row[2] and type row[3].
QStringList relationKeys()
{
    return {QStringLiteral("child"), QStringLiteral("family"), QStringLiteral("type")};
}

// Object ID 0 stands for "nobody" throughout the graph, so a null reference folds into it.
qint64 idOrZero(const QVariant& value)
{
    return value.isNull() ? 0 : value.toLongLong();
}

FamilyRecord familyFromRow(const QVariantList& row)
{
    FamilyRecord f;
    f.id = row[0].toLongLong();
    f.man = idOrZero(row[1]);
    f.woman = idOrZero(row[2]);
    // A separate flag is needed because 0 milliseconds is a real date, 1 January 1970, and cannot
    // also mean "unknown".
    if (!row[3].isNull()) {
        f.hasMarriageDate = true;
        f.marriageMs = row[3].toLongLong();
    }
    f.bookmarked = row[4].toBool();
    return f;
}

// The row readColumns gives for an object of the context.
QVariantList rowOfObject(const Platform::ManagedObject& object, const QStringList& keys)
{
    QVariantList row{object.objectID()};
    for (const QString& key : keys) {
        const Platform::EntityDescription::Property* property = object.entity()->property(key);
        // A to-one reference is reduced to the destination's ID, or to a null variant when unset,
        // so the null checks made on store rows work here too.
        if (property && property->kind == Platform::EntityDescription::PropertyKind::ToOne) {
            const Platform::ManagedObjectRef destination = object.objectForKey(key);
            row << (destination ? QVariant(destination->objectID()) : QVariant());
            continue;
        }
        const QVariant value = object.valueForKey(key);
        // An invalid date becomes null, which leaves hasMarriageDate false instead of storing a
        // meaningless number.
        if (value.typeId() == QMetaType::QDateTime) {
            row << (value.toDateTime().isValid() ? QVariant(value.toDateTime().toMSecsSinceEpoch()) : QVariant());
        } else {
            row << value;
        }
    }
    return row;
}

} // namespace

bool FamilyGraph::read(Platform::ManagedObjectContext& context)
{
    // Clearing the lookup lists up front means that after a failed read partnerFamilies and
    // parentFamilies find nothing, rather than indices from an earlier read.
    families_.clear();
    asPartner_.clear();
    asChild_.clear();
    struct Relation {
        qint64 id, child, family, type;
    };
    std::vector<Relation> relations;
    auto addFamily = [&](const QVariantList& row) { families_.push_back(familyFromRow(row)); };
    auto addRelation = [&](const QVariantList& row) {
        // A relation lacking either end links nobody to a family, so it is dropped here.
        if (row[1].isNull() || row[2].isNull()) return;
        relations.push_back({row[0].toLongLong(), row[1].toLongLong(), row[2].toLongLong(), idOrZero(row[3])});
    };

    // The saved rows, then the unsaved changes over them: reading a whole
    // tree's families as objects only because one of them changed would
    // fault a hundred thousand objects.
    const bool saved = context.store() && Platform::readColumnsInStore(context, {FamilyEntity, familyKeys(), {}, 0}, addFamily) &&
                       Platform::readColumnsInStore(context, {ChildRelationEntity, relationKeys(), {}, 0}, addRelation);
    // The first attempt may have appended rows before it failed; without clearing them the
    // fallback would add the same families again.
    if (!saved) {
        families_.clear();
        relations.clear();
        if (!Platform::readColumns(context, {FamilyEntity, familyKeys(), {}, 0}, addFamily) ||
            !Platform::readColumns(context, {ChildRelationEntity, relationKeys(), {}, 0}, addRelation))
            return false;
    } else {
        // Deleted objects go into changed but not into current, so their saved rows are removed
        // below and nothing replaces them.
        QSet<qint64> changed;
        QList<Platform::ManagedObjectRef> current;
        for (const QList<Platform::ManagedObjectRef>& list : {context.insertedObjects(), context.updatedObjects(), context.deletedObjects()})
            for (const Platform::ManagedObjectRef& object : list) {
                if (!object || !object->entity()) continue;
                const QString& entity = object->entity()->name();
                if (entity != FamilyEntity && entity != ChildRelationEntity) continue;
                changed.insert(object->objectID());
                if (!object->isDeleted()) current.append(object);
            }
        if (!changed.isEmpty()) {
            families_.erase(std::remove_if(families_.begin(), families_.end(), [&](const FamilyRecord& f) { return changed.contains(f.id); }),
                            families_.end());
            relations.erase(std::remove_if(relations.begin(), relations.end(), [&](const Relation& r) { return changed.contains(r.id); }),
                            relations.end());
            // The outdated rows are gone by now, so the present values can go through the same two
            // lambdas as store rows.
            for (const Platform::ManagedObjectRef& object : current) {
                if (object->entity()->name() == FamilyEntity) addFamily(rowOfObject(*object, familyKeys()));
                else addRelation(rowOfObject(*object, relationKeys()));
            }
        }
    }

    // The store answers rows in its own order (mostly by ID already); IDs
    // make it ours.
    const auto byFamilyID = [](const FamilyRecord& a, const FamilyRecord& b) { return a.id < b.id; };
    // Rows appended for unsaved changes can break the order, and the binary search below depends
    // on it. From here on families_ must not be reordered, since the lookup lists store positions
    // in it.
    if (!std::is_sorted(families_.begin(), families_.end(), byFamilyID)) std::sort(families_.begin(), families_.end(), byFamilyID);
    const auto byRelationID = [](const Relation& a, const Relation& b) { return a.id < b.id; };
    if (!std::is_sorted(relations.begin(), relations.end(), byRelationID)) std::sort(relations.begin(), relations.end(), byRelationID);
    for (const Relation& r : relations) {
        const auto found = std::lower_bound(families_.begin(), families_.end(), r.family,
                                            [](const FamilyRecord& f, qint64 id) { return f.id < id; });
        // The family may be absent, for instance deleted but not yet saved; its relations are then
        // ignored.
        if (found == families_.end() || found->id != r.family) continue;
        auto& children = found->children;
        // A child related twice to one family is drawn once.
        if (std::any_of(children.begin(), children.end(), [&](const ChildEntry& e) { return e.child == r.child; })) continue;
        // Relations arrive by ascending ID, so children end up in that order and, of duplicates,
        // the lowest relation ID is the one kept.
        children.push_back({r.child, r.id, r.type});
    }

    asPartner_.reserve(families_.size() * 2);
    asChild_.reserve(relations.size());
    for (int i = 0; i < int(families_.size()); ++i) {
        const FamilyRecord& f = families_[size_t(i)];
        if (f.man) asPartner_.push_back({f.man, i});
        // A person entered as both man and woman gets one link, so partnerFamilies does not return
        // that family twice.
        if (f.woman && f.woman != f.man) asPartner_.push_back({f.woman, i});
        for (int e = 0; e < int(f.children.size()); ++e)
            asChild_.push_back({f.children[size_t(e)].child, f.children[size_t(e)].relation, i, e});
    }
    // Families are sorted by ID, so ordering a person's links by index also orders them by family
    // ID.
    std::sort(asPartner_.begin(), asPartner_.end());
    std::sort(asChild_.begin(), asChild_.end());
    return true;
}

std::vector<int> FamilyGraph::partnerFamilies(qint64 person) const
{
    std::vector<int> out;
    // INT_MIN sorts before every index, so the search lands on the person's first link. With links
    // (5,0), (7,1), (7,4), (9,2), person 7 starts at (7,1), yields 1 and 4, and stops at (9,2). An
    // unknown person yields an empty list.
    auto it = std::lower_bound(asPartner_.begin(), asPartner_.end(), std::pair<qint64, int>(person, INT_MIN));
    for (; it != asPartner_.end() && it->first == person; ++it) out.push_back(it->second);
    return out;
}

// The returned pointers lead into the graph's own children vectors, so they are valid only until
// the next read or the graph's end.
std::vector<std::pair<int, const ChildEntry*>> FamilyGraph::parentFamilies(qint64 person) const
{
    std::vector<std::pair<int, const ChildEntry*>> out;
    auto it = std::lower_bound(asChild_.begin(), asChild_.end(), ChildLink{person, LLONG_MIN, 0, 0});
    for (; it != asChild_.end() && it->child == person; ++it)
        out.push_back({it->family, &families_[size_t(it->family)].children[size_t(it->entry)]});
    return out;
}

namespace {

// Holds the state of one walk. index_ maps a person to the position shared by out_.persons and
// out_.roles, which must grow together. The graph and the collection are held by reference and
// must outlive it.
class Collector {
public:
    Collector(const FamilyGraph& graph, Collection& out) : graph_(graph), out_(out), familySeen_(graph.families().size(), 0) {}

    // Adds the role; answers whether the person did not have it yet.
    bool add(qint64 person, Role role)
    {
        if (!person) return false;
        auto found = index_.constFind(person);
        if (found == index_.constEnd()) {
            index_.insert(person, int(out_.persons.size()));
            out_.persons.push_back(person);
            out_.roles.push_back(role);
            return true;
        }
        quint8& roles = out_.roles[size_t(found.value())];
        // Newness is judged per role, not per person. Someone first met as a partner (8) and later
        // as a descendant (4) ends with 12 and still answers true, so the walk goes on to their
        // children.
        const bool isNew = !(roles & role);
        roles |= role;
        return isNew;
    }

    void addFamily(int family)
    {
        if (familySeen_[size_t(family)]) return;
        familySeen_[size_t(family)] = 1;
        out_.families.push_back(family);
    }

    void run(qint64 root, int mode)
    {
        const int maxUp = mode == 1 ? 1 : mode == 2 ? 2 : INT_MAX;
        const int maxDown = maxUp;
        // With a depth limit, only the root's own partners are collected, not those of children or
        // parents.
        const bool partnersOfLine = mode != 1 && mode != 2;
        add(root, RootRole);

        // Descendants, breadth first, with the partners of the line.
        std::deque<std::pair<qint64, int>> queue{{root, 0}};
        // Breadth first matters with a limit: a person reachable by two paths is met at the
        // smaller depth first, so their children are not cut off early.
        while (!queue.empty()) {
            const auto [person, depth] = queue.front();
            queue.pop_front();
            for (int f : graph_.partnerFamilies(person)) {
                const FamilyRecord& family = graph_.families()[size_t(f)];
                bool joins = false;
                const qint64 partner = FamilyGraph::partnerOf(family, person);
                if (partner && (person == root || partnersOfLine)) {
                    add(partner, PartnerRole);
                    joins = true;
                }
                // In mode 1 the root at depth 0 yields its children, who are queued at depth 1 and
                // go no further.
                if (depth < maxDown)
                    for (const ChildEntry& child : family.children) {
                        if (child.child == person) continue; // a family of bad data
                        joins = true;
                        // Queuing only on a new role also ends the loop when the data contains a
                        // cycle.
                        if (add(child.child, DescendantRole)) queue.push_back({child.child, depth + 1});
                    }
                // A family that contributed neither a partner nor a child, such as one beyond the
                // depth limit, is left out.
                if (joins) addFamily(f);
            }
        }

        // The siblings: the other children of the root's parent families.
        for (const auto& [f, entry] : graph_.parentFamilies(root)) {
            // Only families in which the root is itself a child count, so half-siblings from a
            // parent's other family are not collected.
            addFamily(f);
            for (const ChildEntry& child : graph_.families()[size_t(f)].children)
                if (child.child != root) add(child.child, SiblingRole);
        }

        // Ancestors, breadth first, with their other partners.
        queue.push_back({root, 0});
        while (!queue.empty()) {
            const auto [person, depth] = queue.front();
            queue.pop_front();
            // In mode 2 parents are queued at depth 1 and grandparents at depth 2, where the climb
            // stops.
            if (depth < maxUp)
                for (const auto& [f, entry] : graph_.parentFamilies(person)) {
                    addFamily(f);
                    const FamilyRecord& family = graph_.families()[size_t(f)];
                    for (qint64 parent : {family.man, family.woman})
                        if (parent && add(parent, AncestorRole)) queue.push_back({parent, depth + 1});
                }
            // The root's partners were already gathered on the way down. For an ancestor this also
            // meets the other parent in the same family, so a mother collected as ancestor (2)
            // gains the partner role (8) and ends with 10.
            if (partnersOfLine && person != root)
                for (int f : graph_.partnerFamilies(person)) {
                    const qint64 partner = FamilyGraph::partnerOf(graph_.families()[size_t(f)], person);
                    if (!partner) continue;
                    add(partner, PartnerRole);
                    addFamily(f);
                }
        }
    }

private:
    const FamilyGraph& graph_;
    Collection& out_;
    QHash<qint64, int> index_;
    std::vector<char> familySeen_;
};

} // namespace

Collection collect(const FamilyGraph& graph, qint64 root, int collectMode)
{
    Collection out;
    // Without a root the result is empty, while a root that belongs to no family still yields a
    // collection holding just that person.
    if (!root) return out;
    Collector(graph, out).run(root, collectMode);
    return out;
}

} // namespace VirtualTreeCollector
