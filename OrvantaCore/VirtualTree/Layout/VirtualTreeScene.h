#pragma once

// What a build of the three-dimensional tree produces: its objects laid out
// in space, the connections between them and its disjunct trees. Made by
// VirtualTreeBuilder, owned by VirtualTreeController, read by the renderer
// and the picking.

#include "OrvantaCore/VirtualTree/Layout/VirtualTreeObjects.h"

#include <QHash>
#include <QList>

#include <memory>
#include <vector>

namespace Platform {
class ManagedObjectContext;
}

struct VirtualTreeLink {
    enum Kind : quint8 {
        Partner,  // a partner to its family object
        Birth,    // a family object to a biological child
        Adopted,
        Foster,
        Step,
        Other,    // any other relation of a child to its family
    };
    int from = 0; // object indices; a child link runs from the family to the child
    int to = 0;
    Kind kind = Birth;
    int generation = 0; // the generation of the upper end
};

// One connected tree of the last build.
struct VirtualTreeDisjunctTree {
    PersonRef rootPerson;   // the person it was built around
    int objectCount = 0;
    int personCount = 0;
};

// Settings that change sizes and therefore the layout.
struct VirtualTreeLayoutOptions {
    int collectMode = 0;            // 1 two generations, 2 three, 0 all
    int personObjectRepresentation = 0; // 0 cards, 1 spheres, 2 boxes
    int familyObjectRepresentation = 1; // 0 none, 1 ring, 2 two linked rings
    bool enlargeBookmarkedPersons = false;
    bool enlargeBookmarkedFamilies = false;
};

struct VirtualTreeScene {
    std::vector<std::unique_ptr<VirtualTreeObject>> objects;
    std::vector<VirtualTreeLink> links;
    QList<VirtualTreeDisjunctTree> trees; // largest first
    int rootIndex = -1;                   // the build's person, -1 when empty
    QHash<qint64, int> indexOfObjectID;   // person or family object ID to index
    // Bounds of every object (for the camera's zoom limits).
    QVector3D boundsMin, boundsMax;

    int indexOf(qint64 objectID) const { return indexOfObjectID.value(objectID, -1); }
};

namespace VirtualTreeBuilder {

// Collects the relatives of root by options.collectMode (each person once,
// however often it is met) and lays them out: generations on horizontal
// levels, ancestors above and descendants below, each level wrapped round
// the vertical axis on a ring whose radius grows with the level's width,
// no two objects overlapping. The same tree and options always give the
// same scene. A null root gives an empty scene.
std::unique_ptr<VirtualTreeScene> build(Platform::ManagedObjectContext* context, const PersonRef& root,
                                        const VirtualTreeLayoutOptions& options);

// Refreshes the drawing snapshot (name, years, flags) of one person object.
void refreshPersonSnapshot(VirtualTreePersonObject& object);

} // namespace VirtualTreeBuilder
