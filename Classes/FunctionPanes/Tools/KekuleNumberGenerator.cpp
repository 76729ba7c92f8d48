/*
 * Numbers ancestors by mutual recursion: one step takes a family and numbers its man and woman,
 * the other takes a person and visits the families in which it is a child. The numbers stored on
 * the persons double as the visited marks of the walk, so both public entry points clear the old
 * ones before writing new ones.
 */
#include "Classes/FunctionPanes/Tools/KekuleNumberGenerator.h"

#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"

#include <limits>

using Platform::ManagedObject;
using Platform::ManagedObjectRef;

namespace KekuleNumberGeneratorDetail {

const QString kKekuleKey = QStringLiteral("kekule");

// An invalid variant counts as no number, which is what the reset writes, so cleared persons are
// open to the next walk.
bool hasKekuleNumber(const ManagedObject* person)
{
    const QVariant value = person->valueForKey(kKekuleKey);
    return value.isValid() && !value.isNull();
}

// 2n and 2n + 1 fit exactly when n is at most half the largest value.
bool parentNumbersFit(qint64 number)
{
    return number >= 1 && number <= std::numeric_limits<qint64>::max() / 2;
}

} // namespace KekuleNumberGeneratorDetail

using namespace KekuleNumberGeneratorDetail;

void KekuleNumberGenerator::resetKekuleNumbers()
{
    if (!context_) return;
    Platform::FetchRequest request(QStringLiteral("Person"),
                                   Platform::Predicate::predicateWithFormat(QStringLiteral("kekule != NULL")));
    const QList<ManagedObjectRef> persons = context_->executeFetchRequest(request);
    for (const ManagedObjectRef& person : persons)
        person->setValueForKey(QVariant(), kKekuleKey);
}

void KekuleNumberGenerator::generateKekuleNumberForPerson(Person* person)
{
    // Clearing comes before the null check: a null person still leaves the tree without numbers.
    resetKekuleNumbers();
    if (!person) return;
    // The root is marked before the walk starts, so a loop in the data that leads back to it stops
    // there.
    person->setValueForKey(qint64(1), kKekuleKey);
    traverseFamiliesForPerson(person, 1);
}

void KekuleNumberGenerator::generateKekuleNumberForFamily(Family* family)
{
    resetKekuleNumbers();
    if (!family) return;
    generateKekuleNumberForFamily(family, 1);
    // The children get their 1 after the walk, which replaces any number a loop in the data gave
    // them.
    for (const ManagedObjectRef& child : family->allChildsInFamily())
        if (child) child->setValueForKey(qint64(1), kKekuleKey);
}

void KekuleNumberGenerator::generateKekuleNumberForFamily(Family* family, qint64 startNumber)
{
    // The largest start that passes is 4611686018427387903, whose mother number is exactly the
    // qint64 maximum; a larger one ends this line.
    if (!family || !parentNumbersFit(startNumber)) return;
    const qint64 fatherNumber = 2 * startNumber;
    const qint64 motherNumber = fatherNumber + 1;
    // The father's whole line is finished before the mother is looked at, so
    // an ancestor shared by both lines keeps the father-side number.
    const ManagedObjectRef father = family->man();
    if (father && !hasKekuleNumber(father.get())) {
        father->setValueForKey(fatherNumber, kKekuleKey);
        traverseFamiliesForPerson(father.get(), fatherNumber);
    }
    const ManagedObjectRef mother = family->woman();
    if (mother && !hasKekuleNumber(mother.get())) {
        mother->setValueForKey(motherNumber, kKekuleKey);
        traverseFamiliesForPerson(mother.get(), motherNumber);
    }
}

void KekuleNumberGenerator::traverseFamiliesForPerson(ManagedObject* person, qint64 startNumber)
{
    if (!person) return;
    // Each family gets the same start number, so with two families two different men can both
    // become 2n.
    for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsChild(person))
        generateKekuleNumberForFamily(family.get(), startNumber);
}

// --- class object

KekuleNumberGeneratorClassImpl::KekuleNumberGeneratorClassImpl()
    : KekuleNumberGeneratorClass(QStringLiteral("KekuleNumberGenerator"), QString())
{
}

std::unique_ptr<KekuleNumberGeneratorInterface> KekuleNumberGeneratorClassImpl::createWithManagedObjectContext(
    Platform::ManagedObjectContext* context) const
{
    return std::make_unique<KekuleNumberGenerator>(context);
}
