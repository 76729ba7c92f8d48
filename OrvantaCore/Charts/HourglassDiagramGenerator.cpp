/*
 * Runs the ancestor and descendant generators into two temporary containers and merges their
 * objects into one chart. Both halves take the person, language, styles and enabled events from
 * this generator. The descendant half is then shifted so that its person box lands where the
 * ancestor half has its own, which is left out. The caller's container is filled after both halves
 * have succeeded, so a failing half leaves it as it was.
 */
#include "OrvantaCore/Charts/HourglassDiagramGenerator.h"

#include "OrvantaCore/Charts/AncestorDiagramGenerator.h"
#include "OrvantaCore/Charts/DescendantDiagramGenerator.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"

namespace HourglassDiagramGeneratorDetail {

const QString kAncestorGenerations = QStringLiteral("numberOfAncestorGenerations");
const QString kDescendantGenerations = QStringLiteral("numberOfDescendantGenerations");
const QString kNumberOfGenerations = QStringLiteral("numberOfGenerations");
constexpr int kMaximumGenerations = 30;

// The halves count the person's row as well, so they take one row more than
// the upright charts offer.
class AncestorHalf : public AncestorDiagramGenerator {
protected:
    // Allows 2 to 31 rows, that is 1 to 30 generations plus the person's own row; other options
    // keep the rules of the ancestor chart.
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override
    {
        if (key == kNumberOfGenerations) return DiagramGeneratorSupport::integerOption(value, 2, kMaximumGenerations + 1);
        return AncestorDiagramGenerator::validatedOptionValue(key, value);
    }
};

class DescendantHalf : public DescendantDiagramGenerator {
protected:
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override
    {
        if (key == kNumberOfGenerations) return DiagramGeneratorSupport::integerOption(value, 2, kMaximumGenerations + 1);
        return DescendantDiagramGenerator::validatedOptionValue(key, value);
    }
};

// Copies the settings both halves must share, so that they look like one chart. rows includes the
// person's row: the default of 4 ancestor generations arrives here as 5.
void configureHalf(BaseDiagramGenerator& half, const BaseDiagramGenerator& whole, int rows)
{
    half.setLocalizationIdentifier(whole.localizationIdentifier());
    half.setShouldReformatAllDatesToLocalized(whole.shouldReformatAllDatesToLocalized());
    half.setPerson(whole.person());
    half.setValueForKey(whole.valueForKey(QStringLiteral("enabledEventIdentifiers")), QStringLiteral("enabledEventIdentifiers"));
    half.setDiagramObjectConfigurationDictionaries(whole.valueForKey(QStringLiteral("diagramObjectConfigurationDictionaries")).toMap());
    half.setValueForKey(rows, kNumberOfGenerations);
}

} // namespace HourglassDiagramGeneratorDetail

HourglassDiagramGenerator::HourglassDiagramGenerator()
{
    optionValues().insert(HourglassDiagramGeneratorDetail::kAncestorGenerations, 4);
    optionValues().insert(HourglassDiagramGeneratorDetail::kDescendantGenerations, 3);
}

QStringList HourglassDiagramGenerator::optionKeys() const
{
    using namespace HourglassDiagramGeneratorDetail;
    return BaseDiagramGenerator::optionKeys() + QStringList{kAncestorGenerations, kDescendantGenerations};
}

QVariant HourglassDiagramGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace HourglassDiagramGeneratorDetail;
    // The range counts generations beyond the person, so 1 is the least and neither half can
    // shrink to the person alone.
    if (key == kAncestorGenerations || key == kDescendantGenerations)
        return DiagramGeneratorSupport::integerOption(value, 1, kMaximumGenerations);
    return BaseDiagramGenerator::validatedOptionValue(key, value);
}

QString HourglassDiagramGenerator::diagramName() const
{
    return localizedString(QStringLiteral("Hourglass Chart"));
}

Platform::Error HourglassDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace HourglassDiagramGeneratorDetail;
    // Cleared first, so that an early return leaves no root from a previous build.
    setRootObject(nullptr);
    Person* subject = person();
    if (!subject) return DiagramGeneratorSupport::noPersonError(*this);
    if (!container) return {};

    // Each half is built as its own chart, then joined at the person.
    AncestorHalf ancestors;
    DescendantHalf descendants;
    configureHalf(ancestors, *this, optionValues().value(kAncestorGenerations).toInt() + 1);
    configureHalf(descendants, *this, optionValues().value(kDescendantGenerations).toInt() + 1);
    Platform::Ref<DiagramObjectsContainer> upper = DiagramObjectsContainer::container();
    Platform::Ref<DiagramObjectsContainer> lower = DiagramObjectsContainer::container();
    if (Platform::Error error = ancestors.buildDiagramInObjectsContainer(upper.get()); !error.isNull()) return error;
    if (Platform::Error error = descendants.buildDiagramInObjectsContainer(lower.get()); !error.isNull()) return error;
    BaseDiagramObject* upperRoot = ancestors.rootObject();
    BaseDiagramObject* lowerRoot = descendants.rootObject();
    // A half without a root gives nothing to join at; the build then ends without an error and
    // adds no objects.
    if (!upperRoot || !lowerRoot) return {};

    // The person's box is the descendant half's (it shows the family events
    // that half chooses); the lines of the ancestor half start at the top
    // edge of the person's box, so the person's box of the lower half takes
    // the place of the upper one's top edge and centre.
    const QRectF upperFrame = upperRoot->frame();
    const QRectF lowerFrame = lowerRoot->frame();
    // The shift that brings the centre and top edge of the lower box onto those of the upper one;
    // y grows upwards, so the top is y plus height. With an upper box at x 100, y 0, 80 by 50, and
    // a lower one at x 0, y 0, 80 by 70, the offset is (100, -20): the lower box then spans y -20
    // to 50.
    const QPointF offset(upperFrame.center().x() - lowerFrame.center().x(),
                         (upperFrame.y() + upperFrame.height()) - (lowerFrame.y() + lowerFrame.height()));
    const Platform::Ref<BaseDiagramObject> keptRoot(lowerRoot);
    // Emptied in one go: taking objects out one by one costs a search each.
    const QList<Platform::Ref<BaseDiagramObject>> upperObjects = upper->objects();
    // The copied lists hold references, which keep the objects alive once the temporary containers
    // are emptied. Emptying them before the loops also means that no object sits in two containers
    // at once.
    const QList<Platform::Ref<BaseDiagramObject>> lowerObjects = lower->objects();
    upper->removeAllObjects();
    lower->removeAllObjects();
    // The ancestors stay where their generator put them. Their root is skipped, or the person
    // would have two boxes on top of each other.
    for (const Platform::Ref<BaseDiagramObject>& object : upperObjects) {
        if (object.get() != upperRoot) container->addDiagramObject(object.get());
    }
    for (const Platform::Ref<BaseDiagramObject>& object : lowerObjects) {
        // The same offset for the whole half, the person's box included, keeps its inner layout.
        object->setFrame(object->frame().translated(offset));
        container->addDiagramObject(object.get());
    }
    setRootObject(keptRoot.get());
    return {};
}
