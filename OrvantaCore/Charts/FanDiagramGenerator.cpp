#include "OrvantaCore/Charts/FanDiagramGenerator.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Charts/FanDiagramPersonObject.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"

#include <QHash>

#include <vector>

namespace FanDiagramGeneratorDetail {

const QString kNumberOfGenerations = QStringLiteral("numberOfGenerations");
const QString kFanAngle = QStringLiteral("fanAngle");
const QString kColorMode = QStringLiteral("colorMode");

// The centre's radius, the inner rings' depth (wide sectors, text along the
// arc) and the outer rings' (narrow sectors, text along the radius, which
// needs the length of a name).
constexpr qreal kCentreRadius = 72;
constexpr qreal kInnerRingDepth = 72;
constexpr qreal kOuterRingDepth = 124;
constexpr int kInnerRings = 3;

struct Slot {
    Platform::Ref<Person> person;
    Platform::Ref<Family> family; // the parents' family, once looked up
    qint64 firstNumber = 0;       // the number of the person's first slot when this one repeats them
};

Platform::Ref<Person> asPerson(const Platform::ManagedObjectRef& object)
{
    return Platform::Ref<Person>(dynamic_cast<Person*>(object.get()));
}

// As the ancestor chart: the first family in which the person is a
// biological child, else the first of all.
FamilyRef parentsFamily(const Person* person)
{
    const QList<FamilyRef> families = PersonRelatives::familiesWithPersonAsChild(person);
    if (families.size() > 1) {
        for (const FamilyRef& family : families) {
            const ChildRelationRef relation = family->childRelationForChild(person);
            if (relation && relation->type() == ChildRelationTypeBiological) return family;
        }
    }
    return families.value(0);
}

QString yearText(const QDateTime& date)
{
    if (!date.isValid()) return QString();
    const int year = Event::yearOfDate(date);
    return year > 0 ? QString::number(year) : QString::number(-year) + QStringLiteral(" BC");
}

} // namespace FanDiagramGeneratorDetail

FanDiagramGenerator::FanDiagramGenerator()
{
    using namespace FanDiagramGeneratorDetail;
    optionValues().insert(kNumberOfGenerations, 5);
    optionValues().insert(kFanAngle, 180);
    optionValues().insert(kColorMode, 0);
    // The sector's style starts complete, like the basic kinds', so that
    // the options presenters find every key.
    QVariantMap configurations = diagramObjectConfigurationDictionaries();
    configurations.insert(FanDiagramPersonObject::kind(), FanDiagramPersonObject::defaultStyle());
    setDiagramObjectConfigurationDictionaries(configurations);
}

void FanDiagramGenerator::registerClass()
{
    BaseDiagramGenerator::registerGeneratorClass<FanDiagramGenerator>(QStringLiteral("FanDiagramGenerator"));
    DiagramArchive::registerObjectKind(FanDiagramPersonObject::kind(),
                                       [] { return Platform::Ref<BaseDiagramObject>(FanDiagramPersonObject::fanPersonObject()); });
}

QStringList FanDiagramGenerator::optionKeys() const
{
    using namespace FanDiagramGeneratorDetail;
    return BaseDiagramGenerator::optionKeys() + QStringList{kNumberOfGenerations, kFanAngle, kColorMode};
}

QVariant FanDiagramGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace FanDiagramGeneratorDetail;
    if (key == kNumberOfGenerations) return DiagramGeneratorSupport::integerOption(value, 1, 15);
    if (key == kFanAngle) return DiagramGeneratorSupport::integerOption(value, 90, 360);
    if (key == kColorMode) return DiagramGeneratorSupport::integerOption(value, 0, 1);
    return BaseDiagramGenerator::validatedOptionValue(key, value);
}

QString FanDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Fan Chart"));
}

qreal FanDiagramGenerator::ringRadius(int generation)
{
    using namespace FanDiagramGeneratorDetail;
    if (generation < 0) return 0;
    const int inner = std::min(generation, kInnerRings);
    const int outer = std::max(0, generation - kInnerRings);
    return kCentreRadius + inner * kInnerRingDepth + outer * kOuterRingDepth;
}

Platform::Error FanDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace FanDiagramGeneratorDetail;
    setRootObject(nullptr);
    Person* subject = person();
    if (!subject) return DiagramGeneratorSupport::noPersonError(*this);
    if (!container) return {};
    const int generations = optionValues().value(kNumberOfGenerations).toInt();
    const qreal fanAngle = optionValues().value(kFanAngle).toInt();
    const int colorMode = optionValues().value(kColorMode).toInt();

    // Slots by Kekule number: the person 1, n's father 2n, mother 2n + 1;
    // generation g holds the numbers 2^g to 2^(g+1) - 1. Ascending numbers
    // walk breadth first, so a person met twice is followed at the first
    // (nearest, then leftmost) slot.
    const qint64 slotCount = qint64(1) << generations;
    std::vector<Slot> lineage(static_cast<size_t>(slotCount));
    lineage[1].person = subject;
    QHash<const Person*, qint64> firstSlotOfPerson;
    DiagramGeneratorSupport::TreePrefetcher prefetcher(subject->managedObjectContext());
    int reached = 1;
    for (qint64 n = 1; n < slotCount; ++n) {
        Slot& slot = lineage[size_t(n)];
        if (!slot.person) continue;
        const Person* p = slot.person.get();
        auto seen = firstSlotOfPerson.constFind(p);
        if (seen != firstSlotOfPerson.constEnd()) {
            slot.firstNumber = seen.value();
            continue; // their ancestors stand above their first sector
        }
        firstSlotOfPerson.insert(p, n);
        if (2 * n >= slotCount) continue;
        prefetcher.walkReached(reached);
        slot.family = parentsFamily(p);
        if (!slot.family) continue;
        lineage[size_t(2 * n)].person = asPerson(slot.family->man());
        lineage[size_t(2 * n + 1)].person = asPerson(slot.family->woman());
        reached += int(bool(lineage[size_t(2 * n)].person)) + int(bool(lineage[size_t(2 * n + 1)].person));
    }

    // The fan opens upwards, symmetric about the vertical; the father's
    // side is on the left, so numbers run clockwise from the fan's left end.
    const qreal leftEnd = 90 + fanAngle / 2;
    const QVariantMap style = DiagramStyles::mergedStyle(FanDiagramPersonObject::defaultStyle(),
                                                         diagramObjectConfigurationDictionaries().value(FanDiagramPersonObject::kind()).toMap());
    const QString unknown = localizedString(QStringLiteral("Unknown"));
    const QString bornLabel = localizedString(QStringLiteral("b."));
    const QString diedLabel = localizedString(QStringLiteral("d."));
    Platform::Ref<FanDiagramPersonObject> root;
    for (qint64 n = 1; n < slotCount; ++n) {
        const Slot& slot = lineage[size_t(n)];
        Person* p = slot.person.get();
        // An unknown parent of someone whose line goes on here gets an
        // empty sector, so the fan keeps its shape and shows the gap.
        const Slot& child = lineage[size_t(n / 2)];
        const bool placeholder = !p && n > 1 && child.person && child.firstNumber == 0;
        if (!p && !placeholder) continue;
        int generation = 0;
        while ((qint64(2) << generation) <= n) ++generation;
        const qint64 index = n - (qint64(1) << generation);
        const qreal span = fanAngle / qreal(qint64(1) << generation);
        const qreal end = leftEnd - index * span;

        Platform::Ref<FanDiagramPersonObject> sector = FanDiagramPersonObject::fanPersonObject();
        sector->setStyle(style);
        if (placeholder) {
            sector->setGeneration(generation);
            sector->setColorMode(colorMode);
            sector->setNumberText(QString::number(n));
            sector->setSector(QPointF(0, 0), ringRadius(generation - 1), ringRadius(generation), end - span, end);
            container->addDiagramObject(sector.get());
            continue;
        }
        sector->setPerson(p);
        const QString fullName = p->fullName().trimmed();
        sector->setName(fullName.isEmpty() ? unknown : fullName);
        sector->setGender(p->isFemale() ? 1 : 0);
        sector->setGeneration(generation);
        sector->setColorMode(colorMode);
        QString given = QStringList{p->firstName().trimmed(), p->nameMiddle().trimmed()}.join(QLatin1Char(' ')).trimmed();
        const QString last = p->lastName().trimmed();
        if (given.isEmpty() && last.isEmpty()) given = unknown;
        const QString born = yearText(PersonDates::birthDateAsDate(p));
        const QString died = yearText(PersonDates::deathDateAsDate(p));
        QString years;
        if (!born.isEmpty() && !died.isEmpty()) years = born + QStringLiteral("–") + died;
        else if (!born.isEmpty()) years = bornLabel + QLatin1Char(' ') + born;
        else if (!died.isEmpty()) years = diedLabel + QLatin1Char(' ') + died;
        QStringList lines{given, last};
        if (!years.isEmpty()) lines.append(years);
        QString number = QString::number(n);
        if (slot.firstNumber > 0) {
            number += QStringLiteral(" = ") + QString::number(slot.firstNumber);
            lines.append(QStringLiteral("= ") + QString::number(slot.firstNumber));
        }
        sector->setNumberText(number);
        sector->setTextLines(lines);
        sector->setSector(QPointF(0, 0), ringRadius(generation - 1), ringRadius(generation), end - span, end);
        sector->setZPosition(1);
        container->addDiagramObject(sector.get());
        if (n == 1) root = sector;
    }
    setRootObject(root.get());
    return {};
}
