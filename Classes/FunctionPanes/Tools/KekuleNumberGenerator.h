#pragma once

#include "Classes/Application/ToolClassInterfaces.h"

#include <QtGlobal>

class Family;
class Person;

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
}

// Writes ancestor numbers (the persons' "kekule") into a tree: the root gets
// 1, the father of a person numbered n gets 2n and the mother 2n + 1. The
// walk is depth first, fathers first; the first number a person gets stays,
// so ancestors met on several lines (or loops in the data) are walked once.
// Numbers end where 2n + 1 would leave the signed 64-bit range, which also
// bounds the walk's recursion to 63 levels.
//
// The context is not owned; the changes are ordinary edits of it.
class KekuleNumberGenerator : public KekuleNumberGeneratorInterface {
public:
    explicit KekuleNumberGenerator(Platform::ManagedObjectContext* context) : context_(context) {}

    Platform::ManagedObjectContext* context() const { return context_; }

    // Clears the number of every person that has one.
    void resetKekuleNumbers() override;
    // Clears all numbers, then numbers person (1) and its ancestors.
    void generateKekuleNumberForPerson(Person* person) override;
    // Clears all numbers, then numbers the family's partners (2 and 3) and
    // their ancestors, and gives every child of the family 1.
    void generateKekuleNumberForFamily(Family* family) override;

    // The two steps of the walk: the parents of family reached through a
    // child numbered startNumber, and the families in which person is a child.
    void generateKekuleNumberForFamily(Family* family, qint64 startNumber);
    void traverseFamiliesForPerson(Platform::ManagedObject* person, qint64 startNumber);

private:
    Platform::ManagedObjectContext* context_ = nullptr;
};

// Class "KekuleNumberGenerator".
class KekuleNumberGeneratorClassImpl : public KekuleNumberGeneratorClass {
public:
    KekuleNumberGeneratorClassImpl();
    std::unique_ptr<KekuleNumberGeneratorInterface> createWithManagedObjectContext(
        Platform::ManagedObjectContext* context) const override;
};
