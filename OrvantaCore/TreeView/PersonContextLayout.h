#pragma once

#include "Platform/Store/ManagedObject.h"

#include <QList>
#include <QRectF>

class Person;

// The geometry of the family tree view around one root person, without any
// widget: the view draws and hit-tests the elements this produces.
//
// Shape (an hourglass, y grows downwards, one row per generation):
// - Row 0 holds the root, its partners to its right (one per partner family,
//   in family order) and its siblings to its left (the youngest nearest).
// - Rows below hold the descendants, down to maxChildLevel generations; each
//   person's row block is the person followed by its partners, and the
//   children of all its families are centred below that block.
// - Rows above hold the ancestors, up to maxParentLevel generations; every
//   parent family puts its man and woman side by side above the child (a
//   person with two parent families gets both pairs, in the order it became
//   their child).
// Both halves are tidy trees in the Reingold–Tilford manner: every subtree is
// laid out on its own, then pushed right against its left neighbour as far as
// their contours (per row extents) allow, and the parent block is centred over
// its children. So boxes never overlap, subtrees are compact, and a new
// relative only moves the subtrees to its right (and centring above it).
//
// Every person is drawn once. Meeting it again (pedigree collapse, a cousin
// marriage, a partner who is also a relative) gives a Duplicate element whose
// duplicateOf is the index of the first element; a duplicate is not expanded.
// Elements come in build order: the root, its descendants depth first (person,
// partners, families, children), its siblings, then its ancestors depth first.
// Persons are ordered by birth date (undated last), then sorting name, then
// object ID; partner families by marriage date, then object ID. So the same
// tree always gives the same list.
//
// Ghosts (only when options.ghosts is set) stand for relatives of the root the
// tree does not have: a son (1) or a daughter (2) when the root has none of
// that sex, a father (3) or a mother (4) when no parent family has one, a
// partner when the root has none (5 a husband for a woman, 6 a wife for a man)
// and a brother (7) or a sister (8) when the root has none. Parent and child
// ghosts need maxParentLevel/maxChildLevel of at least 1.
//
// Frames are finally shifted so that the elements' bounding box starts at
// (0, 0). A family frame runs between its partners' box centres (or sits
// under a lone partner) down to halfway to the children's row: the view puts
// the connection line and its edit button there.

struct PersonContextLayoutOptions {
    int maxParentLevel = 3;
    int maxChildLevel = 2;
    double personXWidth = 140;
    double personYSpacing = 40;
    double personHeight = 50;
    double xSpacing = 20;
    bool ghosts = false;
};

struct PersonContextLayoutElement {
    enum class Kind { Person, Family, Duplicate, Ghost };
    enum GhostRole { NoGhost = 0, GhostSon = 1, GhostDaughter = 2, GhostFather = 3, GhostMother = 4,
                     GhostHusband = 5, GhostWife = 6, GhostBrother = 7, GhostSister = 8 };

    // How a person box stands to the root (families: how their partners do).
    enum class Relation { Root, Ancestor, Descendant, Partner, Sibling };

    Kind kind = Kind::Person;
    Relation relation = Relation::Root;
    Platform::ManagedObjectRef object; // the person or family; for a duplicate the person again; null for ghosts
    int level = 0;                     // generation relative to the root: ancestors negative
    int ghostRole = NoGhost;
    QRectF frame;
    int duplicateOf = -1;              // for Duplicate: index of the element drawn first

    bool operator==(const PersonContextLayoutElement& other) const = default;
};

// A line of descent: from a family (or, for a ghost without a family, a
// person box) down to a child, or from the root across to a ghost partner
// (both on one row). type is the child relation's type (biological 0,
// adopted 1, step 2, foster 3), GhostLink for lines to and from ghosts.
struct PersonContextLayoutLink {
    static constexpr qint64 GhostLink = -1;
    int from = -1;
    int to = -1;
    qint64 type = 0;

    bool operator==(const PersonContextLayoutLink& other) const = default;
};

struct PersonContextLayoutResult {
    QList<PersonContextLayoutElement> elements;
    QList<PersonContextLayoutLink> links;
};

class PersonContextLayout {
public:
    // The elements and the lines between them.
    static PersonContextLayoutResult layoutTree(Person* root, const PersonContextLayoutOptions& options);
    // The elements around root; an empty list for a null root. Negative levels
    // count as 0.
    static QList<PersonContextLayoutElement> layout(Person* root, const PersonContextLayoutOptions& options);
};
