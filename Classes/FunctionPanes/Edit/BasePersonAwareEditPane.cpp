/*
 * Gives panes about one person or family a menu of further views, a validity test for their
 * descriptions and a set of shared commands. A menu item names an action of the pane; the action
 * asks the subclass for its person or family and hands it to openPane, which wraps it in a new
 * description and appends that to the path. The duplicate, merge and Kekule commands look up their
 * classes by name in the class registry and do nothing when a class is not registered. Other
 * helpers pass the pane on to EditPaneSupport.
 */
#include "Classes/FunctionPanes/Edit/BasePersonAwareEditPane.h"

#include "Classes/FunctionPanes/Edit/EditPaneSupport.h"

#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/DeleteQuestion.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Gedcom/PersonDuplicateSearch.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QPointer>

namespace BasePersonAwareEditPaneFile {

// One menu item: a localization key, an image name and an action. The action is the name of one of
// the pane's invokable methods with a colon for the sender, so renaming a method means changing
// its string in the table too.
struct Entry {
    const char* titleKey;
    const char* image;
    const char* action;
};

// In menu order; the first is left out in the interactive tree itself.
const Entry entries[] = {
    {"_BasePersonAwareEditPane_ShowInMyTreeEditPaneMenu", "InteractiveTreeMaskIcon", "showInMyTreeEditPane:"},
    {"_BasePersonAwareEditPane_CreateTreeChartMenu", "TreeDiagramMaskIcon", "createTreeChart:"},
    {"_BasePersonAwareEditPane_CreateHourglassChartMenu", "HourglassDiagramMaskIcon", "createHourglassChart:"},
    {"_BasePersonAwareEditPane_CreateAncestorChartMenu", "AncestorDiagramMaskIcon", "createAncestorChart:"},
    {"_BasePersonAwareEditPane_CreateDescendantChartMenu", "DescendancyReportMaskIcon", "createDescendantChart:"},
    {"_BasePersonAwareEditPane_CreateFanChartMenu", "FanDiagramMaskIcon", "createFanChart:"},
    {"_BasePersonAwareEditPane_CreateGenogramChartMenu", "GenogramDiagramMaskIcon", "createGenogramChart:"},
    {"_BasePersonAwareEditPane_CreateVirtualTreeChartMenu", "VirtualTreeMaskIcon", "createVirtualTreeChart:"},
    {"_BasePersonAwareEditPane_CreatePersonReportMenu", "PersonReportMaskIcon", "createPersonReport:"},
    {"_BasePersonAwareEditPane_CreateFamilyGroupReportMenu", "FamilyGroupReportMaskIcon", "createFamilyGroupReport:"},
    {"_BasePersonAwareEditPane_OpenWebSearchMenu", "WebSearchMaskIcon", "openWebSearch:"},
};

// Serves both to open the interactive tree and to recognise it, so the entry left out of the menu
// is the one that would open the same pane.
const QString myTreeEditPaneName = QStringLiteral("MyTreeEditPane");
// Written by openForPerson and read by the validity test, so both sides have to use this one key.
const QString personObjectKey = QStringLiteral("personObject");

} // namespace BasePersonAwareEditPaneFile

namespace BPAEP = BasePersonAwareEditPaneFile;

BasePersonAwareEditPane::BasePersonAwareEditPane(FunctionPaneDescription* description, QObject* parent)
    : BaseFunctionPaneController(description, parent)
{
}

BasePersonAwareEditPane::~BasePersonAwareEditPane() = default;

// The object's entity and its ancestors are compared by name, so an object of a sub-entity passes
// as well. For "Person", an entity derived from Person matches at the second step, while a chain
// that ends without that name gives false. A missing description gives false too.
bool BasePersonAwareEditPane::attributeIsLiveObject(FunctionPaneDescription* description, const QString& key,
                                                    const QString& entityName)
{
    if (!description) return false;
    auto* object = Platform::objectFromVariant<Platform::ManagedObject>(description->localFunctionPaneAttributes().value(key));
    // A description can outlast the object it refers to, so deletion and the loss of the context
    // are tested before the entity is looked at.
    if (!object || object->isDeleted() || !object->managedObjectContext()) return false;
    for (const Platform::EntityDescription* entity = object->entity(); entity; entity = entity->superentity())
        if (entity->name() == entityName) return true;
    return false;
}

// This is static, so a pane that shows another kind of object needs its own version with its own
// key and entity name.
bool BasePersonAwareEditPane::isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
{
    return attributeIsLiveObject(description, BPAEP::personObjectKey, QStringLiteral("Person"));
}

void BasePersonAwareEditPane::populateBottomButtonBar(ButtonBar* bar)
{
    // The base goes first, so whatever it adds to the bar comes before this button. It is called
    // even for a null bar.
    BaseFunctionPaneController::populateBottomButtonBar(bar);
    if (!bar) return;
    // The button has no target or action of its own; the items of its menu carry them.
    auto* button = new ButtonBarPopUpButton(Platform::Images::imageNamed(QStringLiteral("FurtherViewsButton")),
                                            Platform::localizedString(QStringLiteral("_BasePersonAwareEditPane_FurtherViewsButton")),
                                            QString(), nullptr, QString());
    // A QPointer, so furtherViewsButton() answers null once the button has been deleted.
    furtherViewsButton_ = button;
    bar->addView(button, true, int(ButtonBarPositionCenter));

    // The button is the menu's parent, so the menu is deleted together with it.
    auto* menu = new Platform::Menu(QString(), button);
    const bool inMyTree = functionPaneDescription() && functionPaneDescription()->functionPaneName() == BPAEP::myTreeEditPaneName;
    for (const BPAEP::Entry& entry : BPAEP::entries) {
        // The entry is recognised by its action and not by its place, so the table can be
        // reordered. The interactive tree gets ten of the eleven entries, the other panes all of
        // them.
        if (inMyTree && QLatin1String(entry.action) == QLatin1String("showInMyTreeEditPane:")) continue;
        Platform::MenuItem* item =
            menu->addItemWithTitle(Platform::localizedString(QLatin1String(entry.titleKey)), QLatin1String(entry.action));
        item->setTarget(this);
        const QImage image = Platform::Images::imageNamed(
            QLatin1String(entry.image), QSizeF(furtherViewsSourceImageSize, furtherViewsSourceImageSize));
        item->setImage(resizeImageForFurtherViewsMenu(image));
    }
    button->setMenu(menu);
}

// Each side is divided by 6 and rounded on its own: 96 x 96 becomes 16 x 16, and 100 x 50 becomes
// 17 x 8. A 2 x 2 image would round to 0, which Qt turns into a null image, so each side is kept
// at 1 or more. A null image comes back unchanged.
QImage BasePersonAwareEditPane::resizeImageForFurtherViewsMenu(const QImage& image)
{
    if (image.isNull()) return image;
    const QSize size(std::max(1, qRound(image.width() / 6.0)), std::max(1, qRound(image.height() / 6.0)));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The new description shares the context of this pane's description, or has none when the pane has
// no description. Without a path controller the new description is simply dropped.
void BasePersonAwareEditPane::openPane(const QString& paneName, const QString& attributeKey, Platform::ManagedObject* object)
{
    FunctionPaneDescriptionRef description =
        FunctionPaneDescription::create(paneName, functionPaneDescription() ? functionPaneDescription()->managedObjectContext() : nullptr);
    // No object leaves the key absent.
    description->setLocalFunctionPaneAttribute(attributeKey, object ? Platform::toVariant(object) : QVariant());
    if (PathPaneContainerController* path = pathPaneContainerController())
        path->appendFunctionPaneWithFunctionPaneDescription(description);
}

// A null person, which is the base class's answer, still opens the pane; its description then has
// no "personObject".
void BasePersonAwareEditPane::openForPerson(const QString& paneName)
{
    openPane(paneName, BPAEP::personObjectKey, personToUseForBottomBarButtons());
}

// The menu reaches these methods by the action names in the entries table. They differ only in the
// name of the pane they open.
void BasePersonAwareEditPane::showInMyTreeEditPane(QObject*) { openForPerson(BPAEP::myTreeEditPaneName); }
void BasePersonAwareEditPane::createTreeChart(QObject*) { openForPerson(QStringLiteral("TreeDiagramPane")); }
void BasePersonAwareEditPane::createHourglassChart(QObject*) { openForPerson(QStringLiteral("HourglassDiagramPane")); }
void BasePersonAwareEditPane::createAncestorChart(QObject*) { openForPerson(QStringLiteral("AncestorDiagramPane")); }
void BasePersonAwareEditPane::createGenogramChart(QObject*) { openForPerson(QStringLiteral("GenogramDiagramPane")); }
void BasePersonAwareEditPane::createDescendantChart(QObject*) { openForPerson(QStringLiteral("DescendantDiagramPane")); }
void BasePersonAwareEditPane::createFanChart(QObject*) { openForPerson(QStringLiteral("FanDiagramPane")); }
void BasePersonAwareEditPane::createVirtualTreeChart(QObject*) { openForPerson(QStringLiteral("VirtualTreeDiagramPane")); }
void BasePersonAwareEditPane::createPersonReport(QObject*) { openForPerson(QStringLiteral("PersonReportPane")); }
void BasePersonAwareEditPane::openWebSearch(QObject*) { openForPerson(QStringLiteral("WebSearchPane")); }

// The one entry that needs a family: it uses another key and never asks for the person, so a
// subclass that offers it has to answer familyToUseForBottomBarButtons.
void BasePersonAwareEditPane::createFamilyGroupReport(QObject*)
{
    openPane(QStringLiteral("FamilyGroupReportPane"), QStringLiteral("familyObject"), familyToUseForBottomBarButtons());
}

// The type of the object is not checked here. The handoffObject template casts the result and logs
// when the cast fails, which covers an empty ID and a null context as well.
Platform::ManagedObjectRef BasePersonAwareEditPane::handoffObjectForID(const QString& id,
                                                                      Platform::ManagedObjectContext* context)
{
    // objectForID answers null for malformed IDs, other stores' IDs and deleted objects.
    return context && !id.isEmpty() ? context->objectForID(id) : Platform::ManagedObjectRef();
}

// Called by the handoffObject template in the header, which therefore needs no include of
// EditPaneSupport.
void BasePersonAwareEditPane::logIgnoredHandoff(const QString& id, const char* what)
{
    EditPaneSupport::logIgnoredHandoff(id, what);
}

// ---------------------------------------------------------------- shared by the panes

void BasePersonAwareEditPane::registerPaneNib(const QString& name, std::function<void(Platform::NibContext&)> more)
{
    EditPaneSupport::registerPaneNib(name, std::move(more));
}

BaseFunctionPaneContainerSubViewController* BasePersonAwareEditPane::subViewControllerNamed(const QString& name) const
{
    return EditPaneSupport::subViewControllerNamed(this, name);
}

Platform::Window* BasePersonAwareEditPane::paneWindow() const { return EditPaneSupport::paneWindow(this); }

// deleteIt may run only after the question has been answered, so it has to hold whatever it needs
// by itself.
void BasePersonAwareEditPane::deleteAfterSafetyQuestion(const QString& message, const QString& suppressKey,
                                                        std::function<void()> deleteIt)
{
    askDeleteQuestion(this, paneWindow(), message, suppressKey, std::move(deleteIt));
}

Platform::TextField* BasePersonAwareEditPane::addSearchFieldToBar(ButtonBar* bar, qint64 width)
{
    return EditPaneSupport::addSearchFieldToBar(bar, width);
}

QSizeF BasePersonAwareEditPane::largeListWidgetSize() const { return EditPaneSupport::largeListWidgetSize(this); }

void BasePersonAwareEditPane::countPaneUse() const { EditPaneSupport::countPaneUse(this); }

// The search works in the pane's own context, so person should belong to that context.
void BasePersonAwareEditPane::searchForDuplicatesOfPerson(Person* person)
{
    const auto* sheetClass =
        Platform::ClassRegistry::shared().classNamed<PersonDuplicateSearchSheetClass>(QStringLiteral("PersonDuplicateSearchSheet"));
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!sheetClass || !person || !context) return;
    // Shared ownership lets the sheet keep the search after this method has returned.
    auto search = std::make_shared<PersonDuplicateSearch>(*context);
    search->setPersonsToMatch({Platform::ManagedObjectRef(person)});
    // The factory may answer null, in which case no sheet opens.
    if (std::shared_ptr<BaseSheet> sheet = sheetClass->createWithPersonDuplicateSearch(search))
        sheet->openAsSheetModalForWindow(paneWindow());
}

// The two persons go to the sheet in the order given, so the caller decides which comes first.
void BasePersonAwareEditPane::openMergeSheetForPersons(Person* person1, Person* person2)
{
    const auto* sheetClass = Platform::ClassRegistry::shared().classNamed<PersonMergeSheetClass>(QStringLiteral("PersonMergeSheet"));
    if (!sheetClass || !person1 || !person2) return;
    if (std::shared_ptr<BaseSheet> sheet = sheetClass->createWithPersons(person1, person2)) sheet->openAsSheetModalForWindow(paneWindow());
}

// A new generator is made for each run and the pane keeps none, so nothing carries over from one
// run to the next.
void BasePersonAwareEditPane::generateKekuleNumbersFromPerson(Person* person)
{
    const auto* generatorClass =
        Platform::ClassRegistry::shared().classNamed<KekuleNumberGeneratorClass>(QStringLiteral("KekuleNumberGenerator"));
    if (!generatorClass || !person) return;
    generatorClass->createWithManagedObjectContext(managedObjectContext())->generateKekuleNumberForPerson(person);
}

// Takes no person: the generator is given the pane's context alone, so the reset does not depend
// on the selection.
void BasePersonAwareEditPane::resetAllKekuleNumbers()
{
    if (const auto* generatorClass =
            Platform::ClassRegistry::shared().classNamed<KekuleNumberGeneratorClass>(QStringLiteral("KekuleNumberGenerator")))
        generatorClass->createWithManagedObjectContext(managedObjectContext())->resetKekuleNumbers();
}

#include "moc_BasePersonAwareEditPane.cpp"
