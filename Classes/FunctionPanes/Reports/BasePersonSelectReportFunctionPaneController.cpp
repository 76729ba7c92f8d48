/*
 * Makes a person the subject of the select-report layout by answering the base's questions with
 * Person objects. The person is read from the description under PersonObjectKey, and once the
 * person list exists its selection takes over. Choices made in the large list widget, by Handoff
 * or through setSelectedPerson() are passed to that list, which reports back through
 * sectionedPersonListDidSelectPerson() and so into the shared selection change. The static methods
 * work from a description or a Handoff map alone, without a pane.
 */
#include "Classes/FunctionPanes/Reports/BasePersonSelectReportFunctionPaneController.h"

#include "Classes/Application/MyDocument.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/ObjectSelectPaneSupport.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

BasePersonSelectReportFunctionPaneController::BasePersonSelectReportFunctionPaneController(FunctionPaneDescription* description,
                                                                                         QObject* parent)
    : BaseObjectSelectReportFunctionPaneController(description, parent)
{
}

BasePersonSelectReportFunctionPaneController::~BasePersonSelectReportFunctionPaneController() = default;

// ---------------------------------------------------------------- class operations

QString BasePersonSelectReportFunctionPaneController::displayNameWithReportName(const QString& reportName,
                                                                              FunctionPaneDescription* description)
{
    // A report name "Timeline" and a full name "Anna" give "Timeline Anna"; without a person the
    // report name stands alone.
    QString name = reportName;
    if (Person* person = personOfDescription(description)) name += QLatin1Char(' ') + person->fullName();
    return name;
}

Person* BasePersonSelectReportFunctionPaneController::personOfDescription(FunctionPaneDescription* description)
{
    return ObjectSelectPaneSupport::describedObject<Person>(description, PersonObjectKey);
}

bool BasePersonSelectReportFunctionPaneController::isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
{
    return ObjectSelectPaneSupport::isLiveObject(personOfDescription(description));
}

Platform::Ref<Person> BasePersonSelectReportFunctionPaneController::handoffPerson(const QVariantMap& userInfo,
                                                                                Platform::ManagedObjectContext* context)
{
    return ObjectSelectPaneSupport::handoffObject<Person>(userInfo, HandoffPersonIDKey, context, "person");
}

bool BasePersonSelectReportFunctionPaneController::canUpdateWithHandoffUserInformation(const QVariantMap& userInfo,
                                                                                     QObject* document)
{
    // A null document or one of another class fails the cast and is refused before any ID is
    // looked up.
    auto* myDocument = qobject_cast<MyDocument*>(document);
    return myDocument && handoffPerson(userInfo, myDocument->managedObjectContext()) != nullptr;
}

QVariant BasePersonSelectReportFunctionPaneController::classDefaultValueForKey(const QString& key)
{
    // The layout's own keys come first; an invalid value means the key is not one of them, and the
    // general report defaults answer.
    const QVariant value = layoutDefaultValueForKey(key, PersonListSubViewName);
    return value.isValid() ? value : BaseReportFunctionPaneController::classDefaultValueForKey(key);
}

QVariant BasePersonSelectReportFunctionPaneController::defaultValueForKey(const QString& key) const
{
    // The inherited instance default wins, and the class defaults fill in only where it gives no
    // valid value.
    const QVariant value = BaseObjectSelectReportFunctionPaneController::defaultValueForKey(key);
    return value.isValid() ? value : classDefaultValueForKey(key);
}

// ---------------------------------------------------------------- the person

SharedSubView_SectionedPersonList* BasePersonSelectReportFunctionPaneController::sectionedPersonList() const
{
    return dynamic_cast<SharedSubView_SectionedPersonList*>(objectList());
}

Person* BasePersonSelectReportFunctionPaneController::selectedPerson() const
{
    // An existing list decides alone: if nothing is selected in it, its answer is returned and the
    // description's person is not used instead.
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) return list->selectedPerson();
    return personOfDescription(functionPaneDescription());
}

void BasePersonSelectReportFunctionPaneController::setSelectedPerson(Person* person)
{
    selectObjectInList(person);
}

// With a list, only the selection is set here, and the list's report back does the rest; calling
// listDidSelectObject() as well would apply the change twice. Without a list nobody reports back,
// so it is called directly. An object that is not a Person is passed on as null.
void BasePersonSelectReportFunctionPaneController::selectObjectInList(Platform::ManagedObject* object)
{
    auto* person = dynamic_cast<Person*>(object);
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList())
        list->setSelectedPerson(person);
    else
        listDidSelectObject(person);
}

Platform::ManagedObject* BasePersonSelectReportFunctionPaneController::subjectOfDescription(FunctionPaneDescription* description) const
{
    return personOfDescription(description);
}

QStringList BasePersonSelectReportFunctionPaneController::keysForObjectToObserveForDisplayNameChange() const
{
    // The title is built from the person's full name, so a change to either name part has to
    // refresh it.
    return {QStringLiteral("firstName"), QStringLiteral("lastName")};
}

// ---------------------------------------------------------------- Handoff

QVariantMap BasePersonSelectReportFunctionPaneController::handoffUserInformation() const
{
    Person* person = selectedPerson();
    return person ? QVariantMap{{HandoffPersonIDKey, person->objectIDString()}} : QVariantMap();
}

void BasePersonSelectReportFunctionPaneController::updateWithHandoffUserInformation(const QVariantMap& userInfo)
{
    // The ID is resolved again in this pane's own context. If it yields no person, the current
    // selection stays. The Ref holds the person while the selection is being changed.
    if (const Platform::Ref<Person> person = handoffPerson(userInfo, managedObjectContext())) setSelectedPerson(person.get());
}

// ---------------------------------------------------------------- person list

void BasePersonSelectReportFunctionPaneController::sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList*,
                                                                                     Person* person)
{
    listDidSelectObject(person);
}

QVariant BasePersonSelectReportFunctionPaneController::personToSelectInitiallyForSectionedPersonList(QObject*)
{
    // Reads the description and not selectedPerson(), which would ask the very list that is still
    // waiting for its first selection.
    Person* person = personOfDescription(functionPaneDescription());
    return person ? Platform::toVariant(person) : QVariant();
}

void BasePersonSelectReportFunctionPaneController::personListDidClickEditButtonForPerson(QVariant person)
{
    ObjectSelectPaneSupport::appendEditPaneForObject(this, Platform::objectFromVariant<Person>(person));
}

void BasePersonSelectReportFunctionPaneController::largePersonsListWidget(LargePersonsListWidget*, Person* person)
{
    // Goes through the shared list, so a choice in the widget has the same effects as one made in
    // the list itself.
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(person);
}

// ---------------------------------------------------------------- large list

void BasePersonSelectReportFunctionPaneController::openLargePersonsListWidget(QObject* sender)
{
    openLargeListWidgetFrom(sender);
}

ButtonBarButton* BasePersonSelectReportFunctionPaneController::newLargeListButton()
{
    // The action is given as text, so renaming openLargePersonsListWidget() means changing this
    // string too.
    return new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("OpenLargePersonsListWidget")),
                               Platform::localizedString(QStringLiteral("_OpenLargePersonsListWidget"), QStringLiteral("EditPersonSheetPane")),
                               QString(), this, QStringLiteral("openLargePersonsListWidget:"));
}

BaseFloatingWidget* BasePersonSelectReportFunctionPaneController::newLargeListWidget()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return nullptr;
    // The widget starts from the current person and sends its choice to largePersonsListWidget()
    // through the delegate set here. The caller, openLargeListWidgetFrom(), shows and releases it.
    auto* widget = new LargePersonsListWidget(context, selectedPerson());
    widget->setLargePersonsListWidgetDelegate(this);
    return widget;
}
