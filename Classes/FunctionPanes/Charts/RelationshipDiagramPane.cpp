/*
 * Draws the chart that relates two persons, each picked in a list of its own. A list asks the pane
 * for its first person through personToSelectInitiallyForSectionedPersonList, which answers from
 * the pane's description or, for the target, may pick someone itself. A selection comes back
 * through sectionedPersonListDidSelectPerson, which writes the persons to the description,
 * refreshes the title and calls rebuild. The generator takes its persons from the lists'
 * selections and not from the description, so the lists are the live state and the description is
 * the kept copy.
 */
#include "Classes/FunctionPanes/Charts/RelationshipDiagramPane.h"

#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Charts/PersonSelectDiagramFunctionPaneControllerDiagram.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Object.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"

#include <QRandomGenerator>

namespace RelationshipDiagramPaneFile {

// A key missing from the attributes gives an invalid variant, which passes. A value that is no
// Person fails, and so does a person that is deleted or no longer belongs to a context.
bool isLiveOrNone(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return true;
    auto* person = Platform::objectFromVariant<Person>(value);
    return person && !person->isDeleted() && person->managedObjectContext();
}

// Asks the pane itself, so both lists get their first person from one place. The reference is
// empty when the pane is of another kind or when its answer holds no Person.
Platform::ManagedObjectRef initialPerson(SharedSubView_SectionedPersonList* list)
{
    auto* pane = qobject_cast<RelationshipDiagramPane*>(list->functionPane());
    if (!pane) return {};
    return Platform::ManagedObjectRef(Platform::objectFromVariant<Person>(pane->personToSelectInitiallyForSectionedPersonList(list)));
}

} // namespace RelationshipDiagramPaneFile

// ---------------------------------------------------------------- the lists

QString RelationshipDiagramPane_StartPersonList::subViewDisplayNameForClass()
{
    return Platform::localizedString(QStringLiteral("_RelationshipDiagramPane_StartPersonListName"),
                                     BaseDiagramFunctionPaneController::StringsTable);
}

Platform::ManagedObjectRef RelationshipDiagramPane_StartPersonList::objectToSelectInitiallyFromPane()
{
    Platform::ManagedObjectRef person = RelationshipDiagramPaneFile::initialPerson(this);
    // Tells selectedObjectDidChange that the pane had no one to offer. The flag is set anew each
    // time the list asks.
    startsEmpty_ = !person;
    return person;
}

void RelationshipDiagramPane_StartPersonList::selectedObjectDidChange(Platform::ManagedObject* object)
{
    // The list picks its first row when told no one; without a start person
    // that pick is undone before the pane hears of it.
    if (startsEmpty_) {
        // Cleared before the pick is undone, so that a change reported from inside
        // setSelectedPerson takes the ordinary path below instead of being undone again. The flag
        // covers a single change: if the first one carries no object it goes straight on to the
        // base class, and a later pick is kept.
        startsEmpty_ = false;
        if (object) {
            setSelectedPerson(nullptr);
            return;
        }
    }
    SharedSubView_SectionedPersonList::selectedObjectDidChange(object);
}

QString RelationshipDiagramPane_TargetPersonList::subViewDisplayNameForClass()
{
    return Platform::localizedString(QStringLiteral("_RelationshipDiagramPane_TargetPersonListName"),
                                     BaseDiagramFunctionPaneController::StringsTable);
}

Platform::ManagedObjectRef RelationshipDiagramPane_TargetPersonList::objectToSelectInitiallyFromPane()
{
    return RelationshipDiagramPaneFile::initialPerson(this);
}

// ---------------------------------------------------------------- class operations

QString RelationshipDiagramPane::displayNameOfChart()
{
    return Platform::localizedString(QStringLiteral("_TopLevelList_RelationshipDiagramPaneName"), QStringLiteral("FunctionPaneNames"));
}

QString RelationshipDiagramPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    QString name = displayNameOfChart();
    Person* start = startPersonOfDescription(description);
    Person* target = targetPersonOfDescription(description);
    // Both names go into one arg call, which replaces %1 and %2 in a single pass, so a name that
    // itself contains "%2" stays as it is. Ann Lee and Bo Lee give " Ann Lee/Bo Lee"; with just
    // one of them the chart's name stands alone.
    if (start && target) name += QStringLiteral(" %1/%2").arg(start->fullName(), target->fullName());
    return name;
}

QImage RelationshipDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("RelationshipDiagramMaskIcon"));
}

bool RelationshipDiagramPane::isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
{
    // No description at all is invalid, while a description that names neither person is valid.
    if (!description) return false;
    const QVariantMap attributes = description->localFunctionPaneAttributes();
    return RelationshipDiagramPaneFile::isLiveOrNone(attributes.value(StartPersonObjectKey))
        && RelationshipDiagramPaneFile::isLiveOrNone(attributes.value(TargetPersonObjectKey));
}

QVariant RelationshipDiagramPane::classDefaultValueForKey(const QString& key)
{
    const QString chart = PersonSelectDiagramFunctionPaneControllerDiagram::SubViewName;
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames"))
        return QStringList{chart, RelationshipDiagramPane_StartPersonList::SubViewName, RelationshipDiagramPane_TargetPersonList::SubViewName};
    // A layout key is a sub-view's name with "_layoutGridPath" appended, such as
    // "RelationshipDiagramPane_StartPersonList_layoutGridPath", so changing a SubViewName changes
    // its key as well.
    if (key == chart + QLatin1String("_layoutGridPath")) return QStringLiteral("L;0.8;V");
    if (key == RelationshipDiagramPane_StartPersonList::SubViewName + QLatin1String("_layoutGridPath")) return QStringLiteral("R");
    if (key == RelationshipDiagramPane_TargetPersonList::SubViewName + QLatin1String("_layoutGridPath"))
        return QStringLiteral("R/R;0.5;H");
    return BasePersonSelectDiagramFunctionPaneController::classDefaultValueForKey(key);
}

// Null for no description, for a missing key and for a value that is no Person. Unlike
// isLiveOrNone, this does not test whether the person is deleted.
Person* RelationshipDiagramPane::startPersonOfDescription(FunctionPaneDescription* description)
{
    return description ? Platform::objectFromVariant<Person>(description->localFunctionPaneAttributes().value(StartPersonObjectKey))
                       : nullptr;
}

Person* RelationshipDiagramPane::targetPersonOfDescription(FunctionPaneDescription* description)
{
    return description ? Platform::objectFromVariant<Person>(description->localFunctionPaneAttributes().value(TargetPersonObjectKey))
                       : nullptr;
}

// ---------------------------------------------------------------- the pane

const DiagramGeneratorClass* RelationshipDiagramPane::generatorClass() const
{
    return BaseDiagramGenerator::generatorClassNamed(GeneratorName);
}

QVariant RelationshipDiagramPane::defaultValueForKey(const QString& key) const
{
    // classDefaultValueForKey is static and cannot be overridden, so this override is what puts
    // the pane's own defaults before those of the base class for an instance. An invalid variant
    // counts as having no default.
    const QVariant value = classDefaultValueForKey(key);
    return value.isValid() ? value : BasePersonSelectDiagramFunctionPaneController::defaultValueForKey(key);
}

SharedSubView_SectionedPersonList* RelationshipDiagramPane::listNamed(const QString& name) const
{
    // The result is null while the content view is no container or has no person list of that
    // name, which is why the callers test the list before they ask for its selection.
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    return container ? dynamic_cast<SharedSubView_SectionedPersonList*>(container->functionPaneSubViewControllerWithName(name)) : nullptr;
}

SharedSubView_SectionedPersonList* RelationshipDiagramPane::startPersonList() const
{
    return listNamed(RelationshipDiagramPane_StartPersonList::SubViewName);
}

SharedSubView_SectionedPersonList* RelationshipDiagramPane::targetPersonList() const
{
    return listNamed(RelationshipDiagramPane_TargetPersonList::SubViewName);
}

BaseDiagramGenerator* RelationshipDiagramPane::configuredDiagramGenerator()
{
    // The chart base's generator: the single-person configuration does not apply.
    BaseDiagramGenerator* generator = BaseDiagramFunctionPaneController::configuredDiagramGenerator();
    if (!generator) return nullptr;
    SharedSubView_SectionedPersonList* startList = startPersonList();
    SharedSubView_SectionedPersonList* targetList = targetPersonList();
    // A missing list counts as one without a selection. Null is handed on to the generator as
    // well, so a generator that was used before does not keep an earlier person.
    Person* start = startList ? startList->selectedPerson() : nullptr;
    Person* target = targetList ? targetList->selectedPerson() : nullptr;
    generator->setStartPerson(start);
    generator->setTargetPerson(target);
    QString title = generator->diagramName();
    // Same form as in displayNameWithDescription, but built from the current selections, so it
    // fits the persons just given to the generator.
    if (start && target) title += QStringLiteral(" %1/%2").arg(start->fullName(), target->fullName());
    generator->setHeaderTitle(title);
    return generator;
}

void RelationshipDiagramPane::rebuild()
{
    SharedSubView_SectionedPersonList* startList = startPersonList();
    SharedSubView_SectionedPersonList* targetList = targetPersonList();
    // A missing list counts as no choice. When both flags are false the call still goes on to the
    // base class.
    const bool hasStart = startList && startList->selectedPerson();
    const bool hasTarget = targetList && targetList->selectedPerson();
    // Half a choice keeps the chart that is there.
    if (hasStart != hasTarget) return;
    BasePersonSelectDiagramFunctionPaneController::rebuild();
}

bool RelationshipDiagramPane::canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const
{
    // Also turns down a description of this very pane when one of its persons has since been
    // deleted, before updateWithFunctionPaneDescription could select that person.
    return description && description->functionPaneName() == PaneName && isPaneValidForFunctionPaneDescription(description);
}

void RelationshipDiagramPane::updateWithFunctionPaneDescription(FunctionPaneDescription* description)
{
    // Read before selecting: each selection stores both lists' persons back
    // into the description, which may be this one.
    const Platform::Ref<Person> start(startPersonOfDescription(description));
    const Platform::Ref<Person> target(targetPersonOfDescription(description));
    BaseDiagramFunctionPaneController::updateWithFunctionPaneDescription(description);
    // An absent person leaves that list's selection as it was. With two new persons the start is
    // selected first, so the chart can be rebuilt once with the new start and the old target
    // before the second selection completes the pair.
    if (start)
        if (SharedSubView_SectionedPersonList* list = startPersonList()) list->setSelectedPerson(start.get());
    if (target)
        if (SharedSubView_SectionedPersonList* list = targetPersonList()) list->setSelectedPerson(target.get());
}

void RelationshipDiagramPane::populateBottomButtonBar(ButtonBar* bar)
{
    // Each list has its own search field; there is no single person to look up.
    BaseDiagramFunctionPaneController::populateBottomButtonBar(bar);
    if (!bar) return;
    // The call above goes past the direct base class to BaseDiagramFunctionPaneController, so the
    // zoom button is added here. Its action is sent to this pane.
    auto* zoomButton = new ButtonBarButton(
        Platform::Images::imageNamed(QStringLiteral("ZoomToRootPerson")),
        Platform::localizedString(QStringLiteral("_BaseDiagramFunctionPaneController_ZoomToRootObjectButton"), StringsTable),
        Platform::localizedString(QStringLiteral("_BaseDiagramFunctionPaneController_ZoomToRootObjectButtonToolTip"), StringsTable),
        this, QStringLiteral("zoomToRootObject:"));
    bar->addView(zoomButton, true, int(ButtonBarPositionLeft));
}

// ---------------------------------------------------------------- person lists

void RelationshipDiagramPane::sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList* list, Person*)
{
    // Without a list (setSelectedPerson of the single-person base) there is nothing to do.
    if (!list) return;
    FunctionPaneDescription* description = functionPaneDescription();
    if (description) {
        // Both lists are read whichever of them reported the change, and the person passed in is
        // not used. A list without a selection leaves its stored person alone.
        if (SharedSubView_SectionedPersonList* startList = startPersonList(); startList && startList->selectedPerson())
            description->setLocalFunctionPaneAttribute(StartPersonObjectKey, Platform::toVariant(startList->selectedPerson()));
        if (SharedSubView_SectionedPersonList* targetList = targetPersonList(); targetList && targetList->selectedPerson())
            description->setLocalFunctionPaneAttribute(TargetPersonObjectKey, Platform::toVariant(targetList->selectedPerson()));
    }
    // displayNameWithDescription reads the persons from the description, so the title is refreshed
    // only after they have been stored.
    if (PathPaneContainerController* path = pathPaneContainerController()) path->manualUpdateForDisplayNameChange();
    rebuild();
}

QVariant RelationshipDiagramPane::personToSelectInitiallyForSectionedPersonList(QObject* list)
{
    FunctionPaneDescription* description = functionPaneDescription();
    if (!description) return {};
    const QVariantMap attributes = description->localFunctionPaneAttributes();
    // Without a stored start person this is an invalid variant, which makes the start list begin
    // empty.
    if (qobject_cast<RelationshipDiagramPane_StartPersonList*>(list)) return attributes.value(StartPersonObjectKey);
    if (!qobject_cast<RelationshipDiagramPane_TargetPersonList*>(list)) return {};
    // A stored target wins as long as it converts to a Person. Otherwise each call draws anew,
    // until a selection has stored a target in the description.
    if (targetPersonOfDescription(description)) return attributes.value(TargetPersonObjectKey);
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return {};
    const QList<Platform::ManagedObjectRef> persons = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
    if (persons.isEmpty()) return {};
    // An empty result has returned above, so this never divides by zero. The remainder keeps the
    // index in range: with 5 persons a draw of 13 gives 13 % 5 = 3, the fourth person.
    const auto index = QRandomGenerator::global()->generate() % quint32(persons.size());
    return Platform::toVariant(persons.at(int(index)).get());
}

void RelationshipDiagramPane::registerClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    const QString list = QStringLiteral("SharedSubView_SectionedPersonList");
    // The lists are registered under the same SubViewName strings that classDefaultValueForKey
    // gives out and listNamed looks up, so all three have to agree. The second argument repeats
    // the name of the C++ base class.
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<RelationshipDiagramPane_StartPersonList>>(
        RelationshipDiagramPane_StartPersonList::SubViewName, list);
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<RelationshipDiagramPane_TargetPersonList>>(
        RelationshipDiagramPane_TargetPersonList::SubViewName, list);
    registry.registerClass<BaseFunctionPaneControllerClassOf<RelationshipDiagramPane>>(
        PaneName, QStringLiteral("BasePersonSelectDiagramFunctionPaneController"));
}
