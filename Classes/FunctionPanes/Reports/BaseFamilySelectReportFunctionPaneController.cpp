/*
 * Ties a report pane to one family, taken from the pane description until a family list exists and
 * from the list's selection afterwards. Selections requested by code go through
 * selectObjectInList, while the list's own reports arrive in sectionedFamilyList and end in
 * listDidSelectObject. Handoff carries the selected family as an object ID string and resolves it
 * again in the receiving document's context. The large list widget is built here and hands its
 * pick back to the ordinary list.
 */
#include "Classes/FunctionPanes/Reports/BaseFamilySelectReportFunctionPaneController.h"

#include "Classes/Application/MyDocument.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/ObjectSelectPaneSupport.h"
#include "OrvantaCore/Model/Family.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

BaseFamilySelectReportFunctionPaneController::BaseFamilySelectReportFunctionPaneController(FunctionPaneDescription* description,
                                                                                         QObject* parent)
    : BaseObjectSelectReportFunctionPaneController(description, parent)
{
}

BaseFamilySelectReportFunctionPaneController::~BaseFamilySelectReportFunctionPaneController() = default;

// ---------------------------------------------------------------- class operations

QString BaseFamilySelectReportFunctionPaneController::displayNameWithReportName(const QString& reportName,
                                                                              FunctionPaneDescription* description)
{
    QString name = reportName;
    // Report name "Report" and family name "Smith" give "Report Smith"; without a family the
    // report name stands alone.
    if (Family* family = familyOfDescription(description)) name += QLatin1Char(' ') + family->familyName();
    return name;
}

Family* BaseFamilySelectReportFunctionPaneController::familyOfDescription(FunctionPaneDescription* description)
{
    return ObjectSelectPaneSupport::describedObject<Family>(description, FamilyObjectKey);
}

bool BaseFamilySelectReportFunctionPaneController::isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
{
    return ObjectSelectPaneSupport::isLiveObject(familyOfDescription(description));
}

Platform::Ref<Family> BaseFamilySelectReportFunctionPaneController::handoffFamily(const QVariantMap& userInfo,
                                                                                Platform::ManagedObjectContext* context)
{
    return ObjectSelectPaneSupport::handoffObject<Family>(userInfo, HandoffFamilyIDKey, context, "family");
}

bool BaseFamilySelectReportFunctionPaneController::canUpdateWithHandoffUserInformation(const QVariantMap& userInfo,
                                                                                     QObject* document)
{
    auto* myDocument = qobject_cast<MyDocument*>(document);
    // The type test comes first, so a null or foreign document is refused before its context is
    // asked for. This only checks that the family can be found; nothing is selected.
    return myDocument && handoffFamily(userInfo, myDocument->managedObjectContext()) != nullptr;
}

QVariant BaseFamilySelectReportFunctionPaneController::classDefaultValueForKey(const QString& key)
{
    // A layout default for the family list sub-view wins; only keys without one go on to the
    // general report defaults.
    const QVariant value = layoutDefaultValueForKey(key, FamilyListSubViewName);
    return value.isValid() ? value : BaseReportFunctionPaneController::classDefaultValueForKey(key);
}

QVariant BaseFamilySelectReportFunctionPaneController::defaultValueForKey(const QString& key) const
{
    // The inherited instance default comes first. Since valueForUndefinedKey asks this method
    // before the class object, a valid answer here settles the key.
    const QVariant value = BaseObjectSelectReportFunctionPaneController::defaultValueForKey(key);
    return value.isValid() ? value : classDefaultValueForKey(key);
}

// ---------------------------------------------------------------- the family

SharedSubView_SectionedFamilyList* BaseFamilySelectReportFunctionPaneController::familyList() const
{
    // Null when there is no list or it is of another type; callers use that to choose their
    // fallback.
    return dynamic_cast<SharedSubView_SectionedFamilyList*>(objectList());
}

Family* BaseFamilySelectReportFunctionPaneController::selectedFamily() const
{
    // Once a list exists its answer is final, even when it has no selection; the description is
    // not consulted again.
    if (SharedSubView_SectionedFamilyList* list = familyList()) return list->selectedFamily();
    return familyOfDescription(functionPaneDescription());
}

void BaseFamilySelectReportFunctionPaneController::setSelectedFamily(Family* family)
{
    selectObjectInList(family);
}

void BaseFamilySelectReportFunctionPaneController::selectObjectInList(Platform::ManagedObject* object)
{
    // An object that is not a family becomes null here and is passed on as an empty selection.
    auto* family = dynamic_cast<Family*>(object);
    if (SharedSubView_SectionedFamilyList* list = familyList())
        list->setSelectedFamily(family);
    else
        listDidSelectObject(family);
}

Platform::ManagedObject* BaseFamilySelectReportFunctionPaneController::subjectOfDescription(FunctionPaneDescription* description) const
{
    return familyOfDescription(description);
}

QStringList BaseFamilySelectReportFunctionPaneController::keysForObjectToObserveForDisplayNameChange() const
{
    // These keys belong to the family, whose familyName() is part of the display name.
    return {QStringLiteral("man"), QStringLiteral("woman")};
}

// ---------------------------------------------------------------- Handoff

QVariantMap BaseFamilySelectReportFunctionPaneController::handoffUserInformation() const
{
    Family* family = selectedFamily();
    // Uses the same key that handoffFamily reads, so both sides must change together. No selection
    // gives an empty map.
    return family ? QVariantMap{{HandoffFamilyIDKey, family->objectIDString()}} : QVariantMap();
}

void BaseFamilySelectReportFunctionPaneController::updateWithHandoffUserInformation(const QVariantMap& userInfo)
{
    // The Ref holds the family while it is being selected. If the ID resolves to nothing, the
    // current selection stays.
    if (const Platform::Ref<Family> family = handoffFamily(userInfo, managedObjectContext())) setSelectedFamily(family.get());
}

// ---------------------------------------------------------------- family list

void BaseFamilySelectReportFunctionPaneController::sectionedFamilyList(SharedSubView_SectionedFamilyList*, Family* family)
{
    // Goes straight to listDidSelectObject, because selectObjectInList would set the selection on
    // the list that has just reported it.
    listDidSelectObject(family);
}

QVariant BaseFamilySelectReportFunctionPaneController::familyToSelectInitiallyForSectionedFamilyList(QObject*)
{
    // Reads the description rather than selectedFamily(), which would ask the list for the very
    // selection it is trying to establish.
    Family* family = familyOfDescription(functionPaneDescription());
    return family ? Platform::toVariant(family) : QVariant();
}

void BaseFamilySelectReportFunctionPaneController::familyListDidClickEditButtonForFamily(QVariant family)
{
    ObjectSelectPaneSupport::appendEditPaneForObject(this, Platform::objectFromVariant<Family>(family));
}

void BaseFamilySelectReportFunctionPaneController::largeFamiliesListWidget(LargeFamiliesListWidget*, Family* family)
{
    // The pick is applied to the ordinary list rather than to the pane; without that list it is
    // ignored.
    if (SharedSubView_SectionedFamilyList* list = familyList()) list->setSelectedFamily(family);
}

// ---------------------------------------------------------------- large list

void BaseFamilySelectReportFunctionPaneController::openLargeFamiliesListWidget(QObject* sender)
{
    openLargeListWidgetFrom(sender);
}

ButtonBarButton* BaseFamilySelectReportFunctionPaneController::newLargeListButton()
{
    // The action is matched by text, so renaming openLargeFamiliesListWidget means changing this
    // string as well.
    return new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("OpenLargeFamiliesListWidget")),
                               Platform::localizedString(QStringLiteral("_OpenLargeFamiliesListWidget"), QStringLiteral("EditFamilySheetPane")),
                               QString(), this, QStringLiteral("openLargeFamiliesListWidget:"));
}

BaseFloatingWidget* BaseFamilySelectReportFunctionPaneController::newLargeListWidget()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    // Without a context there is nothing to list, so callers must expect null.
    if (!context) return nullptr;
    // The widget opens on the current selection and is returned without a parent set here. The
    // delegate link is what brings a pick back to largeFamiliesListWidget.
    auto* widget = new LargeFamiliesListWidget(context, selectedFamily());
    widget->setLargeFamiliesListWidgetDelegate(this);
    return widget;
}
