/*
 * Makes the rows of the benchmark trees from a running number and puts them into a store context.
 * personRow works out all values of one person from the index alone, so a row can be made again at
 * any time without reading the store. fillTree turns the rows into person and event objects, then
 * links the persons into families by their position in the list. The model and tree benchmarks
 * draw their names from here too, so a change to the names changes their trees as well.
 */
#pragma once

// Synthetic trees for the store benchmarks, in the shape of the store tests'
// model: persons with fourteen attributes, families with man, woman and
// children, three events per person.

#include "Store/TestModel.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

namespace StoreBench {

// Every path in the benchmark's own folder, the virtual clock, the test model's classes.
inline void prepareRun(const QString& folder)
{
    Platform::AppPaths::setRootForTesting(folder);
    Platform::RunLoop::main().setVirtualClock(true);
    TestModel::registerClasses();
}

// Built once on first use and then shared by reference, so the list costs nothing per row.
inline const QStringList& firstNames()
{
    static const QStringList names = {QStringLiteral("Anna"), QStringLiteral("Åsa"), QStringLiteral("Björn"), QStringLiteral("Carl"),
                                      QStringLiteral("Dörte"), QStringLiteral("Erik"), QStringLiteral("Frida"), QStringLiteral("Göran"),
                                      QStringLiteral("Hanna"), QStringLiteral("Ingrid"), QStringLiteral("Johan"), QStringLiteral("Karin"),
                                      QStringLiteral("Lars"), QStringLiteral("Maria"), QStringLiteral("Nils"), QStringLiteral("Olof")};
    return names;
}

// Eight stems, eight endings and a number below 97 give 64 * 97 = 6208 different names before they
// repeat. For i = 100: Dahl + berg + 3. i must not be negative, as it indexes the lists.
inline QString lastName(int i)
{
    static const QStringList stems = {QStringLiteral("Berg"), QStringLiteral("Lund"), QStringLiteral("Ström"), QStringLiteral("Holm"),
                                      QStringLiteral("Dahl"), QStringLiteral("Sjö"), QStringLiteral("Müller"), QStringLiteral("Åkers")};
    static const QStringList endings = {QStringLiteral("man"), QStringLiteral("gren"), QStringLiteral("qvist"), QStringLiteral("ström"),
                                        QStringLiteral("berg"), QStringLiteral("dal"), QStringLiteral("lind"), QStringLiteral("son")};
    return stems[i % stems.size()] + endings[(i / 8) % endings.size()] + QString::number(i % 97);
}

// Whole numbers are 64 bits wide here, as is the marriage year that fillTree casts itself.
struct Row {
    QString first, last, prefix, suffix, nickname, gedcomID;
    qint64 gender, birthYear;
    double height;
    bool living;
    QDateTime birth;
};

inline Row personRow(int i)
{
    Row r;
    r.first = firstNames()[i % firstNames().size()];
    r.last = lastName(i);
    // Prefix, suffix and nickname are sparse, at every 11th, 13th and 7th row; the others hold a
    // null string, which fillTree skips. Row 0 has all three.
    r.prefix = (i % 11 == 0) ? QStringLiteral("von") : QString();
    r.suffix = (i % 13 == 0) ? QStringLiteral("Jr.") : QString();
    r.nickname = (i % 7 == 0) ? QStringLiteral("Nick%1").arg(i % 50) : QString();
    r.gedcomID = QStringLiteral("@I%1@").arg(i);
    r.gender = i % 2;
    r.birthYear = 1700 + i % 300;
    // Runs from 1.50 to 1.99; dividing by 100.0 rather than 100 keeps the fraction.
    r.height = 1.5 + (i % 50) / 100.0;
    r.living = i % 3 == 0;
    // Days up to 28 are valid in every month, and UTC keeps the moment independent of the
    // machine's time zone. Row 30 is born on 1730-07-03.
    r.birth = QDateTime(QDate(int(r.birthYear), 1 + i % 12, 1 + i % 28), QTime(0, 0), QTimeZone::utc());
    return r;
}

// Inserts persons, families and events into the context (not saved).
inline void fillTree(Platform::ManagedObjectContext& context, int persons, int families, int eventsPerPerson)
{
    using namespace Platform;
    // Holds the persons in index order, since the family loop finds them by position.
    QList<ManagedObjectRef> people;
    people.reserve(persons);
    static const QString types[] = {QStringLiteral("BIRT"), QStringLiteral("DEAT"), QStringLiteral("RESI")};
    for (int i = 0; i < persons; ++i) {
        const Row r = personRow(i);
        ManagedObjectRef p = context.insertNewObject(QStringLiteral("TPerson"));
        p->setValueForKey(r.first, QStringLiteral("firstName"));
        p->setValueForKey(r.last, QStringLiteral("lastName"));
        // An empty text leaves the attribute unset instead of storing an empty string.
        if (!r.prefix.isEmpty()) p->setValueForKey(r.prefix, QStringLiteral("namePrefix"));
        if (!r.suffix.isEmpty()) p->setValueForKey(r.suffix, QStringLiteral("nameSuffix"));
        if (!r.nickname.isEmpty()) p->setValueForKey(r.nickname, QStringLiteral("nickname"));
        p->setValueForKey(r.gedcomID, QStringLiteral("gedcomID"));
        p->setValueForKey(r.gender, QStringLiteral("gender"));
        p->setValueForKey(r.birthYear, QStringLiteral("birthYear"));
        p->setValueForKey(r.height, QStringLiteral("height"));
        p->setValueForKey(r.living, QStringLiteral("isLiving"));
        p->setValueForKey(r.birth, QStringLiteral("birthDate"));
        for (int e = 0; e < eventsPerPerson; ++e) {
            ManagedObjectRef event = context.insertNewObject(QStringLiteral("TEvent"));
            event->setValueForKey(types[e % 3], QStringLiteral("type"));
            // Events lie 30 years apart from the birth on; a fourth would be a BIRT again, 90
            // years later.
            event->setValueForKey(r.birth.addYears(e * 30), QStringLiteral("date"));
            // All events of a person share one of 500 places, and persons 500 apart share it too.
            event->setValueForKey(QStringLiteral("Parish %1").arg(i % 500), QStringLiteral("place"));
            event->setObjectForKey(p.get(), QStringLiteral("person"));
        }
        people.append(p);
    }
    for (int f = 0; f < families; ++f) {
        ManagedObjectRef family = context.insertNewObject(QStringLiteral("TFamily"));
        // Couples are neighbours, 0 and 1, then 2 and 3, and start over past the end: with 100
        // persons, f = 50 takes 0 and 1 again. The remainder needs at least one person if there
        // are families.
        family->setObjectForKey(people[(2 * f) % persons].get(), QStringLiteral("man"));
        family->setObjectForKey(people[(2 * f + 1) % persons].get(), QStringLiteral("woman"));
        family->setValueForKey(qint64(1750 + f % 250), QStringLiteral("marriageYear"));
        // The child of family 0 is person 7, who is the woman of family 3, so families chain into
        // generations. From eight persons up, the offset keeps the child apart from both parents.
        people[(2 * f + 7) % persons]->setObjectForKey(family.get(), QStringLiteral("childOf"));
    }
}

} // namespace StoreBench
