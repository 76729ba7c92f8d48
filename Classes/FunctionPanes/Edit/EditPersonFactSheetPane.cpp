/*
 * Runs the pane that edits one fact of a person. The pane keeps no copy of the fact: factOf()
 * reads it from the description's local attributes whenever it is needed, so title, icon, validity
 * and sheet root follow the description. The constructor makes just the container; the edit sheet
 * is found later through the container's sub-view and gets its root object once the path
 * controller reports the pane as added. As the sheet's delegate the pane then names the sections
 * and opens other objects in panes of their own.
 */
#include "Classes/FunctionPanes/Edit/EditPersonFactSheetPane.h"

#include "Classes/EditSheet/SharedSubView_EditSheetView.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"

namespace EditPersonFactSheetPaneDetail {

// A missing description gives null as well, so callers have to test just the fact.
PersonFact* factOf(FunctionPaneDescription* description)
{
    return description
               ? Platform::objectFromVariant<PersonFact>(description->localFunctionPaneAttributes().value(EditPersonFactSheetPane::FactAttribute))
               : nullptr;
}

} // namespace EditPersonFactSheetPaneDetail

EditPersonFactSheetPane::EditPersonFactSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BaseFunctionPaneController(description, parent)
{
    // The 300 by 300 points are a start size; the mask below lets the container follow its
    // superview in width and height.
    auto* content = new FunctionPaneContainerView(QRectF(0, 0, 300, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setFunctionPaneController(this);
    setContentView(content);
}

// The base gives up the content view.
EditPersonFactSheetPane::~EditPersonFactSheetPane() = default;

// ---------------------------------------------------------------- class operations

QString EditPersonFactSheetPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    // Without a fact the title is the bare localized name. A name "Edit Fact" and a type "Height"
    // give "Edit Fact Height".
    QString name = Platform::localizedString(QStringLiteral("_EditPersonFactPaneName"), StringsTable);
    if (PersonFact* fact = EditPersonFactSheetPaneDetail::factOf(description))
        name += QLatin1Char(' ') + fact->localizedFactTypeString();
    return name;
}

QImage EditPersonFactSheetPane::displayIconWithDescription(FunctionPaneDescription* description)
{
    PersonFact* fact = EditPersonFactSheetPaneDetail::factOf(description);
    // No fact, or a fact without an icon name, ends in a null image instead of a lookup with an
    // empty name.
    const QString icon = fact ? fact->objectIcon() : QString();
    return icon.isEmpty() ? QImage() : Platform::Images::imageNamed(icon);
}

QVariant EditPersonFactSheetPane::classDefaultValueForKey(const QString& key)
{
    // One answer serves both keys: the edit sheet is the sub-view the pane offers and also the one
    // it opens by default.
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames"))
        return QStringList{EditSheetSubViewName};
    if (key == EditSheetSubViewName + QLatin1String("_layoutGridPath")) return QStringLiteral("L;1.0;V");
    return BaseFunctionPaneController::classDefaultValueForKey(key);
}

bool EditPersonFactSheetPane::isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
{
    // A fact that has left its context is refused even when it is not marked deleted.
    const PersonFact* fact = EditPersonFactSheetPaneDetail::factOf(description);
    return fact && !fact->isDeleted() && fact->managedObjectContext();
}

// ---------------------------------------------------------------- pane

PersonFact* EditPersonFactSheetPane::personFact() const
{
    return EditPersonFactSheetPaneDetail::factOf(functionPaneDescription());
}

EditSheetView* EditPersonFactSheetPane::editSheetView() const
{
    // The container, the sub-view and the sheet can each be missing, which ends in null; callers
    // must test the result.
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    auto* host = container ? dynamic_cast<SharedSubView_EditSheetView*>(container->functionPaneSubViewControllerWithName(EditSheetSubViewName))
                           : nullptr;
    return host ? host->editSheetView() : nullptr;
}

void EditPersonFactSheetPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    PersonFact* fact = personFact();
    // The sheet is rebuilt even without a fact, then with an invalid variant as its root.
    if (EditSheetView* sheet = editSheetView()) sheet->rebuildWithRootObject(fact ? Platform::toVariant(fact) : QVariant());
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(PaneName);
}

QVariant EditPersonFactSheetPane::objectToObserveForDisplayNameChange() const
{
    // Works together with the key "type": displayNameWithDescription() puts the type's name into
    // the title, so a change of type makes the title stale.
    PersonFact* fact = personFact();
    return fact ? Platform::toVariant(fact) : QVariant();
}

QList<Platform::ManagedObjectRef> EditPersonFactSheetPane::objectsToAddToToDo() const
{
    if (PersonFact* fact = personFact()) return {Platform::ManagedObjectRef(fact)};
    return {};
}

// ---------------------------------------------------------------- the sheet's delegate

QStringList EditPersonFactSheetPane::contentSubViewClassNamesForEditSheetView(EditSheetView*)
{
    // The sections are named by class as strings, so renaming one of these classes calls for a
    // change here that the compiler does not ask for.
    return {QStringLiteral("EditPersonFactSheetPane_TitleContentView"),
            QStringLiteral("EditPersonFactSheetPane_FactPropertiesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"),
            QStringLiteral("SharedEditSheetContentSubView_MediaContentView"),
            QStringLiteral("SharedEditSheetContentSubView_NotesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_SourcesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_ChangeAndCreationDate"),
            QStringLiteral("SharedEditSheetContentSubView_ToDosContentView")};
}

void EditPersonFactSheetPane::editSheetViewRequestsEditForObject(QObject*, QVariant object)
{
    const FunctionPaneDescriptionRef description =
        ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(Platform::objectFromVariant<BaseObject>(object));
    // A pane outside a path has no controller to append to, so the request is dropped then too.
    if (description && pathPaneContainerController())
        pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

#include "moc_EditPersonFactSheetPane.cpp"
