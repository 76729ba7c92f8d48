#pragma once

// Who a three-dimensional tree holds. The family graph is read as columns
// (one statement per table), not object by object: a build of every
// generation meets thousands of persons, and faulting each family and child
// relation on its own cost more than the layout.

#include <QtGlobal>

#include <vector>

namespace Platform {
class ManagedObjectContext;
}

namespace VirtualTreeCollector {

struct ChildEntry {
    qint64 child = 0;
    qint64 relation = 0; // the child relation's ID: the order the child joined
    qint64 type = 0;     // ChildRelationType (other values: another relation)
};

struct FamilyRecord {
    qint64 id = 0;
    qint64 man = 0; // 0: none
    qint64 woman = 0;
    qint64 marriageMs = 0;
    bool hasMarriageDate = false;
    bool bookmarked = false;
    std::vector<ChildEntry> children; // by relation ID
};

// The families of a tree and who belongs to them, by object ID.
class FamilyGraph {
public:
    // Reads the families and child relations of the context (what the user
    // sees, unsaved changes included). False when the store cannot be read.
    bool read(Platform::ManagedObjectContext& context);

    const std::vector<FamilyRecord>& families() const { return families_; }
    // Indices into families(): the person as man or woman, by family ID.
    std::vector<int> partnerFamilies(qint64 person) const;
    // The person's parent families with the child relation, in the order the
    // person became their child.
    std::vector<std::pair<int, const ChildEntry*>> parentFamilies(qint64 person) const;
    // The other partner of a family; 0 when none.
    static qint64 partnerOf(const FamilyRecord& family, qint64 person)
    {
        if (family.man == person) return family.woman;
        if (family.woman == person) return family.man;
        return 0;
    }

private:
    std::vector<FamilyRecord> families_;
    // (person, family index) sorted: a person's families are one range.
    std::vector<std::pair<qint64, int>> asPartner_;
    // (child, relation, family index, index into the family's children)
    struct ChildLink {
        qint64 child;
        qint64 relation;
        int family;
        int entry;
        bool operator<(const ChildLink& o) const { return child != o.child ? child < o.child : relation < o.relation; }
    };
    std::vector<ChildLink> asChild_;
};

// Roles a collected person has (a person can have several).
enum Role : quint8 { RootRole = 1, AncestorRole = 2, DescendantRole = 4, PartnerRole = 8, SiblingRole = 16 };

struct Collection {
    // Collected persons in the order first met, each once, with their roles.
    std::vector<qint64> persons;
    std::vector<quint8> roles;
    // Collected families (indices into the graph's families), each once, in
    // the order first met.
    std::vector<int> families;
};

// Collect mode 1: the root's parents, children, partners and siblings; 2
// adds grandparents and grandchildren (with the families that join them);
// 0 and any other code: every ancestor and every descendant, the partners of
// each, and the root's siblings. A person or family met again is not
// collected twice, so pedigree collapse ends the walk there.
Collection collect(const FamilyGraph& graph, qint64 root, int collectMode);

} // namespace VirtualTreeCollector
