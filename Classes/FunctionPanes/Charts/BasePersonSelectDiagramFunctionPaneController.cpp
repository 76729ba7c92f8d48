/*
 * Ties a chart to one person, who is kept under PersonObjectKey in the pane description. The
 * content is a container of named sub views, a diagram and a sectioned person list, and the code
 * copes with either being absent. setSelectedPerson passes a choice to the list or, without one,
 * straight to sectionedPersonListDidSelectPerson, which stores the person in the description and
 * rebuilds the chart. configuredDiagramGenerator then gives the selected person to the generator.
 */
#include "Classes/FunctionPanes/Charts/BasePersonSelectDiagramFunctionPaneController.h"

#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Charts/PersonSelectDiagramFunctionPaneControllerDiagram.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectSelectPaneSupport.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Object.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

BasePersonSelectDiagramFunctionPaneController::BasePersonSelectDiagramFunctionPaneController(FunctionPaneDescription* description,
                                                                                             QObject* parent)
    : BaseDiagramFunctionPaneController(description, parent)
{
    // Inside a constructor this runs this class's version, so a subclass override of
    // createContentView is not reached from here.
    createContentView();
}

BasePersonSelectDiagramFunctionPaneController::~BasePersonSelectDiagramFunctionPaneController()
{
    if (DiagramView* view = diagramView()) {
        // The view may have been given another delegate in the meantime, which must stay in place.
        if (view->delegate() == this) view->setDelegate(nullptr);
        view->setObjectsContainer(nullptr);
    }
}

// ---------------------------------------------------------------- class operations

QString BasePersonSelectDiagramFunctionPaneController::displayNameWithChartName(const QString& chartName,
                                                                                FunctionPaneDescription* description)
{
    // Chart name "Tree" and a person called "Jane Doe" give "Tree Jane Doe"; without a person the
    // chart name stands alone.
    QString name = chartName;
    if (Person* person = personOfDescription(description)) name += QLatin1Char(' ') + person->fullName();
    return name;
}

Person* BasePersonSelectDiagramFunctionPaneController::personOfDescription(FunctionPaneDescription* description)
{
    return ObjectSelectPaneSupport::describedObject<Person>(description, PersonObjectKey);
}

// A description is valid only while its person is still a live object, so a pane for a deleted
// person is not offered again.
bool BasePersonSelectDiagramFunctionPaneController::isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
{
    return ObjectSelectPaneSupport::isLiveObject(personOfDescription(description));
}

// The result is a counted reference, so callers hold the person for as long as they use it; null
// means that the handoff names nobody usable in this context.
Platform::Ref<Person> BasePersonSelectDiagramFunctionPaneController::handoffPerson(const QVariantMap& userInfo,
                                                                                   Platform::ManagedObjectContext* context)
{
    return ObjectSelectPaneSupport::handoffObject<Person>(userInfo, QStringLiteral("personID"), context, "person");
}

// Only tests whether the person can be found in the document's context and changes no pane. An
// object that is not a MyDocument is refused.
bool BasePersonSelectDiagramFunctionPaneController::canUpdateWithHandoffUserInformation(const QVariantMap& userInfo,
                                                                                        QObject* document)
{
    auto* myDocument = qobject_cast<MyDocument*>(document);
    return myDocument && handoffPerson(userInfo, myDocument->managedObjectContext()) != nullptr;
}

QVariant BasePersonSelectDiagramFunctionPaneController::classDefaultValueForKey(const QString& key)
{
    const QStringList names{PersonSelectDiagramFunctionPaneControllerDiagram::SubViewName, PersonListSubViewName};
    // Both sub views are available and open by default, because the two keys share one list.
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames")) return names;
    if (key == PersonSelectDiagramFunctionPaneControllerDiagram::SubViewName + QLatin1String("_layoutGridPath"))
        return QStringLiteral("L;0.8;V");
    if (key == PersonListSubViewName + QLatin1String("_layoutGridPath")) return QStringLiteral("R");
    return BaseDiagramFunctionPaneController::classDefaultValueForKey(key);
}

QVariant BasePersonSelectDiagramFunctionPaneController::defaultValueForKey(const QString& key) const
{
    // The class default wins and the base is asked only when it is invalid. The call is static, so
    // a subclass with its own classDefaultValueForKey must also override this method to have it
    // used.
    const QVariant value = classDefaultValueForKey(key);
    return value.isValid() ? value : BaseDiagramFunctionPaneController::defaultValueForKey(key);
}

// ---------------------------------------------------------------- content

void BasePersonSelectDiagramFunctionPaneController::createContentView()
{
    if (contentView()) return;
    auto* content = new FunctionPaneContainerView(QRectF(0, 0, 300, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setFunctionPaneController(this);
    setContentView(content);
}

// Looked up by name on each call and not cached, so callers have to expect null when the container
// has no such sub view.
PersonSelectDiagramFunctionPaneControllerDiagram* BasePersonSelectDiagramFunctionPaneController::diagramSubView() const
{
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    return container ? dynamic_cast<PersonSelectDiagramFunctionPaneControllerDiagram*>(container->functionPaneSubViewControllerWithName(
                           PersonSelectDiagramFunctionPaneControllerDiagram::SubViewName))
                     : nullptr;
}

DiagramView* BasePersonSelectDiagramFunctionPaneController::diagramView() const
{
    PersonSelectDiagramFunctionPaneControllerDiagram* sub = diagramSubView();
    return sub ? sub->diagramView() : nullptr;
}

SharedSubView_SectionedPersonList* BasePersonSelectDiagramFunctionPaneController::sectionedPersonList() const
{
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    return container ? dynamic_cast<SharedSubView_SectionedPersonList*>(container->functionPaneSubViewControllerWithName(PersonListSubViewName))
                     : nullptr;
}

Person* BasePersonSelectDiagramFunctionPaneController::selectedPerson() const
{
    // While there is a list its selection counts, even when it is empty; the description is read
    // only without a list.
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) return list->selectedPerson();
    return personOfDescription(functionPaneDescription());
}

// Without a list the delegate method is called directly with a null list, which it never reads, so
// the description and the chart are updated all the same.
void BasePersonSelectDiagramFunctionPaneController::setSelectedPerson(Person* person)
{
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList())
        list->setSelectedPerson(person);
    else
        sectionedPersonListDidSelectPerson(nullptr, person);
}

// ---------------------------------------------------------------- the chart

BaseDiagramGenerator* BasePersonSelectDiagramFunctionPaneController::configuredDiagramGenerator()
{
    BaseDiagramGenerator* generator = BaseDiagramFunctionPaneController::configuredDiagramGenerator();
    if (!generator) return nullptr;
    generator->setPerson(selectedPerson());
    // The person is read back from the generator, so the title follows what it really holds.
    // Without a person the title is left alone.
    if (Person* person = generator->person())
        generator->setHeaderTitle(QStringLiteral("%1 %2").arg(generator->diagramName(), person->fullName()));
    return generator;
}

Platform::Error BasePersonSelectDiagramFunctionPaneController::realErrorForError(const Platform::Error& error) const
{
    // An error is reworded as "no person found" only while the search field holds text; no error,
    // or an empty field, passes through unchanged.
    if (error.isNull() || !searchField_ || searchField_->stringValue().isEmpty()) return error;
    return Platform::Error(ErrorDomain, NoPersonForSearchFoundErrorCode,
                           Platform::localizedString(QStringLiteral("_BasePersonSelectDiagramFunctionPaneController_NoPersonForSearchFound"),
                                                     StringsTable));
}

// ---------------------------------------------------------------- pane framework

bool BasePersonSelectDiagramFunctionPaneController::canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const
{
    // metaObject() gives the class of the actual object, so a description fits only a pane of
    // exactly its own chart class, not any pane derived from this base.
    if (!description || description->functionPaneName() != QLatin1String(metaObject()->className())) return false;
    return ObjectSelectPaneSupport::isLiveObject(personOfDescription(description));
}

void BasePersonSelectDiagramFunctionPaneController::updateWithFunctionPaneDescription(FunctionPaneDescription* description)
{
    // While this is set, sectionedPersonListDidSelectPerson takes no history snapshot: the change
    // comes from a description being applied, not from a new choice by the user.
    isCurrentlyUpdatingFunctionPaneDescription_ = true;
    BaseDiagramFunctionPaneController::updateWithFunctionPaneDescription(description);
    setSelectedPerson(personOfDescription(description));
    isCurrentlyUpdatingFunctionPaneDescription_ = false;
}

void BasePersonSelectDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseDiagramFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    // The field is created in populateBottomButtonBar, so the bar has to be filled before this for
    // the list to receive it.
    if (showSearchField())
        if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setExternalProvidedSearchField(searchField_.data());
}

QVariantMap BasePersonSelectDiagramFunctionPaneController::handoffUserInformation() const
{
    Person* person = selectedPerson();
    // Without a selected person the ID is an empty string. The key must match the one read in
    // handoffPerson.
    return {{QStringLiteral("personID"), person ? person->objectIDString() : QString()}};
}

void BasePersonSelectDiagramFunctionPaneController::updateWithHandoffUserInformation(const QVariantMap& userInfo)
{
    // If the person is not found, the present selection stays.
    if (const Platform::Ref<Person> person = handoffPerson(userInfo, managedObjectContext())) setSelectedPerson(person.get());
}

QVariant BasePersonSelectDiagramFunctionPaneController::objectToObserveForDisplayNameChange() const
{
    // Reads the person from the description, not from the list, so the answer changes as soon as
    // the description does. sectionedPersonListDidSelectPerson depends on this when it moves the
    // observer.
    Person* person = personOfDescription(functionPaneDescription());
    return person ? Platform::toVariant(person) : QVariant();
}

QStringList BasePersonSelectDiagramFunctionPaneController::keysForObjectToObserveForDisplayNameChange() const
{
    return {QStringLiteral("firstName"), QStringLiteral("lastName")};
}

void BasePersonSelectDiagramFunctionPaneController::populateBottomButtonBar(ButtonBar* bar)
{
    // Without a bar there is nothing to add to, so only the base class is told.
    if (!bar) {
        BaseDiagramFunctionPaneController::populateBottomButtonBar(bar);
        return;
    }
    // The two show... methods decide which controls exist. Those left out keep their members null,
    // and the methods that use them test for that.
    if (showPersonListPopoverButton()) {
        showLargePersonsListButton_ =
            new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("OpenLargePersonsListWidget")),
                                Platform::localizedString(QStringLiteral("_OpenLargePersonsListWidget"), QStringLiteral("EditPersonSheetPane")),
                                QString(), this, QStringLiteral("openLargePersonsListWidget:"));
        bar->addView(showLargePersonsListButton_.data(), true, int(ButtonBarPositionRight));
    }
    if (showSearchField()) searchField_ = ObjectSelectPaneSupport::addSearchFieldToBar(bar, 140);
    BaseDiagramFunctionPaneController::populateBottomButtonBar(bar);
    zoomToRootObjectButton_ = new ButtonBarButton(
        Platform::Images::imageNamed(QStringLiteral("ZoomToRootPerson")),
        Platform::localizedString(QStringLiteral("_BaseDiagramFunctionPaneController_ZoomToRootObjectButton"), StringsTable),
        Platform::localizedString(QStringLiteral("_BaseDiagramFunctionPaneController_ZoomToRootObjectButtonToolTip"), StringsTable),
        this, QStringLiteral("zoomToRootObject:"));
    bar->addView(zoomToRootObjectButton_.data(), true, int(ButtonBarPositionLeft));
}

// ---------------------------------------------------------------- person list

void BasePersonSelectDiagramFunctionPaneController::sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList*,
                                                                                      Person* person)
{
    FunctionPaneDescription* description = functionPaneDescription();
    PathPaneContainerController* path = pathPaneContainerController();
    // Taken before the description changes, so the history keeps the previous person. There is no
    // snapshot while a description is being applied, when the selection is cleared, when the chart
    // has no objects, or when no person was set before.
    if (!isCurrentlyUpdatingFunctionPaneDescription_ && person && !objectsContainer()->objects().isEmpty()
        && personOfDescription(description) && path && path->functionPaneDescriptionContainer())
        path->functionPaneDescriptionContainer()->takeHistorySnapshotOfCurrentFunctionPaneDescriptions();
    // Must come before the attribute changes: the observed person is found through the
    // description, and afterwards the old one could no longer be looked up.
    if (path) path->removeObserverForDisplayNameForPane(this);
    // A null person is stored as an invalid QVariant, which clears the choice.
    if (description) description->setLocalFunctionPaneAttribute(PersonObjectKey, person ? Platform::toVariant(person) : QVariant());
    if (path) {
        // Now observes the new person. The manual update is needed because choosing someone else
        // changes the title without any change to a name.
        path->addObserverForDisplayNameForPane(this);
        path->manualUpdateForDisplayNameChange();
    }
    // Comes after the description is updated, since selectedPerson reads it when there is no list.
    rebuild();
    // The handoff information carries the selected person's ID, so its state is renewed after each
    // selection.
    if (auto* controller = qobject_cast<MyDocumentController*>(Platform::DocumentController::sharedDocumentController()))
        controller->updateHandoffState();
}

QVariant BasePersonSelectDiagramFunctionPaneController::personToSelectInitiallyForSectionedPersonList(QObject*)
{
    FunctionPaneDescription* description = functionPaneDescription();
    // Returns the stored variant unconverted; without a description it is invalid and the list
    // gets no initial person.
    return description ? description->localFunctionPaneAttributes().value(PersonObjectKey) : QVariant();
}

void BasePersonSelectDiagramFunctionPaneController::personListDidClickEditButtonForPerson(QVariant person)
{
    ObjectSelectPaneSupport::appendEditPaneForObject(this, Platform::objectFromVariant<Person>(person));
}

void BasePersonSelectDiagramFunctionPaneController::largePersonsListWidget(LargePersonsListWidget*, Person* person)
{
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(person);
}

// ---------------------------------------------------------------- actions

void BasePersonSelectDiagramFunctionPaneController::openLargePersonsListWidget(QObject* sender)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    auto* widget = new LargePersonsListWidget(context, selectedPerson());
    widget->setLargePersonsListWidgetDelegate(this);
    const QSizeF size = ObjectSelectPaneSupport::largeListWidgetSize(this);
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // When the sender is not a view, the button in the bar serves as anchor; it is null if that
    // button was never made, and the widget is then not shown.
    if (!anchor) anchor = showLargePersonsListButton_.data();
    if (anchor) widget->showAttachedToView(anchor, size, Platform::RectEdge::MinY);
    // Gives up the reference that came with new, also when the widget was never shown. It must not
    // be used here after this.
    widget->release();
}

void BasePersonSelectDiagramFunctionPaneController::zoomToRootObject(QObject*)
{
    BaseDiagramGenerator* generator = diagramGenerator();
    DiagramView* view = diagramView();
    BaseDiagramObject* root = generator ? generator->rootObject() : nullptr;
    // No generator, no root object or no diagram sub view means there is nothing to zoom to.
    if (!root || !view) return;
    // The factor goes back to 1 before the view is asked to focus, so the root is brought into
    // view at normal size.
    view->setZoomFactor(1.0f, true);
    view->focusOnDiagramObject(root);
}
