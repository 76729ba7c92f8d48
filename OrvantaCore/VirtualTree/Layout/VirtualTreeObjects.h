#pragma once

// The objects of a built three-dimensional tree: one per person and one per
// family, each with its place in the tree's space. A build snapshots what
// drawing needs (names, years, flags), so that a frame never reads the store.

#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"

#include <QString>
#include <QVector3D>

class VirtualTreeObject {
public:
    // treeObjectType: the pane treats 0 and 1 as persons.
    enum Type { RootPersonType = 0, PersonType = 1, FamilyType = 2 };

    virtual ~VirtualTreeObject() = default;
    virtual int treeObjectType() const = 0;
    // The person a person object stands for; null for a family.
    virtual PersonRef representedPerson() const { return PersonRef(); }

    // The store's object ID of the represented person or family: what a new
    // build matches objects by (so they can glide to their new places).
    qint64 objectID = 0;
    // Generation relative to the build's person: ancestors negative,
    // descendants positive, the person, its partners and siblings 0.
    int generation = 0;
    // Centre in tree space (y up: ancestors above), and the half extents of
    // the object's bounds, which picking tests against.
    QVector3D position;
    QVector3D halfExtents;
    bool bookmarked = false;
    // Index of the disjunct tree the object belongs to (0: the largest).
    int treeIndex = 0;
};

class VirtualTreePersonObject final : public VirtualTreeObject {
public:
    explicit VirtualTreePersonObject(const PersonRef& person, bool isRoot = false) : person_(person), root_(isRoot) {}
    int treeObjectType() const override { return root_ ? RootPersonType : PersonType; }
    PersonRef representedPerson() const override { return person_; }

    // Snapshot for drawing, refreshed when the person changes.
    QString name;        // the display name
    QString lifeYears;   // "1850–1921", "* 1850", "" when nothing is known
    bool female = false;
    bool dead = false;
    int birthYear = 0;   // 0: unknown
    // 0: not an ancestor line of the build's person; 1 paternal, 2 maternal.
    int line = 0;

private:
    PersonRef person_;
    bool root_ = false;
};

class VirtualTreeFamilyObject final : public VirtualTreeObject {
public:
    explicit VirtualTreeFamilyObject(const FamilyRef& family) : family_(family) {}
    int treeObjectType() const override { return FamilyType; }
    FamilyRef representedFamily() const { return family_; }

    int marriageYear = 0; // 0: unknown

private:
    FamilyRef family_;
};
