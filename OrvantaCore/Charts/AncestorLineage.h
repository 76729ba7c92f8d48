#pragma once

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Ref.h"

#include <QList>
#include <QString>

class DiagramPersonObject;

// The boxes of an ancestor chart, whatever its shape: the person, their
// parents, the parents' parents, breadth first, with Kekule numbers (the
// person 1, a person n's father 2n and mother 2n + 1).
//
// An ancestor reached along several lines (pedigree collapse) has a slot on
// each line; only the first (the nearest, lowest number) is followed, and the
// later ones name it (firstSlot). A person recorded as their own ancestor
// therefore ends the line at their second slot.
namespace AncestorLineage {

struct Slot {
    Platform::Ref<Person> person;
    // The family in which the person is a parent on this line; its events (a
    // marriage) are shown in the box. For the person, their first family.
    Platform::Ref<Family> family;
    qint64 number = 1;
    int child = -1;     // the slot below, -1 for the person
    int depth = 0;      // 0 for the person
    int parentIndex = 0; // 0 father, 1 mother (0 for the person)
    int firstSlot = -1; // the person's first slot when this one repeats them
    Platform::Ref<DiagramPersonObject> box;
};

// The slots of subject's ancestry up to generations rows (the subject's
// included), each parent after its child. prefetcher learns how far the
// walk has come.
QList<Slot> walk(Person* subject, int generations, DiagramGeneratorSupport::TreePrefetcher& prefetcher);

// The slot's number text: "n", "n = m" for a repeated person, empty when
// numbers are off.
QString numberText(const QList<Slot>& lineage, int index, bool showNumbers);

// Makes every slot's box (sized to fit).
void makeBoxes(QList<Slot>& lineage, const DiagramPersonBoxBuilder& builder, bool showNumbers);

} // namespace AncestorLineage
