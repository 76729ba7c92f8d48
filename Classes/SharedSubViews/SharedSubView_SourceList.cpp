/*
 * Fills in the source-specific parts of a list whose table, array controller and selection
 * handling come from SharedSubView_ArrayControllerList. registerNib describes the table's columns,
 * and the small overrides give the base its sort order, header images and initial selection.
 * Selection changes go out through reportSelectionToPane, while optional requests to the pane are
 * made by method name with callPane, paneAnswers and paneAnswersYes. Menu items and the table's
 * double action name their handlers as strings such as "deleteSource:", so renaming a handler
 * means changing those strings too. Bookmark and privacy changes are written straight to the
 * sources, but editing and deleting are handed to the pane.
 */
#include "Classes/SharedSubViews/SharedSubView_SourceList.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/SharedSubViews/LabelMenus.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Menu.h"

namespace SharedSubView_SourceListFile {

QString sourceListText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), SharedSubView_SourceList::StringsTable);
}

// The title stays empty because headerImages supplies a picture for the same identifier. Equal
// width, minimum and maximum together with the no-resizing mask hold the column at 22.
Platform::TableColumn iconColumn(const QString& identifier, const QString& keyPath)
{
    Platform::TableColumn column(identifier, QString(), keyPath);
    column.dataCellKind = Platform::TableCellKind::Image;
    column.width = column.minWidth = column.maxWidth = 22;
    column.resizingMask = Platform::TableColumnNoResizing;
    column.alignment = Qt::AlignCenter;
    return column;
}

} // namespace SharedSubView_SourceListFile

SharedSubView_SourceList::SharedSubView_SourceList(QObject* parent) : SharedSubView_ArrayControllerList(parent) {}

SharedSubView_SourceList::~SharedSubView_SourceList() = default;

void SharedSubView_SourceList::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    // The base set-up comes first because the table is fetched from it on the next line; without a
    // table the double action is simply not set.
    SharedSubView_ArrayControllerList::initWithFunctionPaneContainerView(containerView);
    if (AquaSelectionContextualTableView* table = tableView()) table->setDoubleAction(QStringLiteral("rowDoubleClicked:"));
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QStringLiteral("SharedSubView_SourceList"));
}

QString SharedSubView_SourceList::subViewDisplayNameForClass()
{
    return SharedSubView_SourceListFile::sourceListText("_SharedSubView_SourceListName");
}

Platform::SortDescriptor SharedSubView_SourceList::defaultSortDescriptor() const
{
    return Platform::SortDescriptor(QStringLiteral("title"), true, Platform::SortDescriptor::CaseInsensitiveCompare);
}

// Pairs a column identifier with an image name. The identifiers must match those given to
// iconColumn in registerNib, or a column would have neither title nor picture.
QList<QPair<QString, QString>> SharedSubView_SourceList::headerImages() const
{
    return {{QStringLiteral("labelIcon"), QStringLiteral("LabelTableHeader")},
            {QStringLiteral("hasMediaIcon"), QStringLiteral("HasMediaTableHeader")},
            {QStringLiteral("hasNoteIcon"), QStringLiteral("HasNoteTableHeader")}};
}

Platform::ManagedObjectRef SharedSubView_SourceList::objectToSelectInitiallyFromPane()
{
    QVariant answer;
    // Without an answer from the pane the result is an empty reference, so the pane names no
    // source to start with.
    if (!callPane("sourceToSelectInitially", {}, &answer)) return {};
    return Platform::ManagedObjectRef(Platform::objectFromVariant<Source>(answer));
}

bool SharedSubView_SourceList::paneAdoptsProtocol() const
{
    return dynamic_cast<SharedSubView_SourceListProtocol*>(functionPane()) != nullptr;
}

void SharedSubView_SourceList::reportSelectionToPane(Platform::ManagedObject* object)
{
    // A pane that does not derive from the protocol hears nothing. A null object passes through
    // the cast as null, which is how the pane learns that no source is selected.
    if (auto* pane = dynamic_cast<SharedSubView_SourceListProtocol*>(functionPane()))
        pane->sourceListDidSelectSource(dynamic_cast<Source*>(object));
}

Source* SharedSubView_SourceList::selectedSource() const
{
    return dynamic_cast<Source*>(currentlySelectedObject());
}

void SharedSubView_SourceList::setSelectedSource(Source* source)
{
    selectObjectFromOutside(source);
}

// Builds the menu afresh for the given selection, in the order edit, bookmark, private, labels,
// delete. Titles that depend on a state are taken from the first source alone, whatever the others
// hold.
Platform::Menu* SharedSubView_SourceList::buildMenuForSelectedObjects(const QVariantList& objects)
{
    using namespace SharedSubView_SourceListFile;
    QList<Platform::ManagedObjectRef> sources;
    // Values that are not sources are dropped here, which is what makes the static_cast of the
    // first entry valid. If none remain, there is no menu at all.
    for (const QVariant& value : objects)
        if (auto* source = Platform::objectFromVariant<Source>(value)) sources.append(Platform::ManagedObjectRef(source));
    if (sources.isEmpty()) return nullptr;
    auto* first = static_cast<Source*>(sources.first().get());
    auto* menu = new Platform::Menu;
    auto add = [&](const char* key, const char* action) {
        Platform::MenuItem* item = menu->addItemWithTitle(sourceListText(key), QString::fromLatin1(action));
        item->setTarget(this);
        return item;
    };
    // Editing is offered for exactly one source and only when the pane has the one-argument
    // callback. The separator belongs to this item, so the menu never starts with a separator.
    if (sources.size() == 1 && paneAnswers("sourceListDidClickEditButtonForSource", 1)) {
        add("_SharedSubView_SourceList_EditSourceContextualMenuItem", "editButtonClicked:");
        menu->addItem(Platform::MenuItem::separatorItem());
    }
    add(first->isBookmarked() ? "_SharedSubView_SourceList_RemoveBookmarkMenuItem" : "_SharedSubView_SourceList_AddBookmarkMenuItem",
        "toggleSourceBookmarked:");
    // The item carries the first source as its represented object, and toggleSourcePrivate reads
    // it back from there instead of from the selection. With three sources selected, only the
    // first one changes.
    add(first->isPrivate() ? "_SharedSubView_SourceList_SetIsNotPrivateInformation"
                           : "_SharedSubView_SourceList_SetIsPrivateInformation",
        "toggleSourcePrivate:")
        ->setRepresentedObject(Platform::toVariant(first));
    menu->addItem(Platform::MenuItem::separatorItem());
    Platform::MenuItem* labels = menu->addItemWithTitle(Platform::localizedString(
        QStringLiteral("_Common_ContextualMenu_ChangeLabel"), QStringLiteral("CoreCommon"), QStringLiteral("com.velmora.orvanta7core")));
    // The label submenu needs the first source's context; without one the item stays in the menu
    // but has no submenu. The submenu is given all the sources, not just the first.
    if (Platform::ManagedObjectContext* context = first->managedObjectContext())
        labels->setSubmenu(LabelMenus::labelMenuWithManagedObjectContext(*context, sources, this));
    if (paneAnswersYes("sourceListAllowsDeletition")) {
        menu->addItem(Platform::MenuItem::separatorItem());
        add("_SharedSubView_SourceList_DeleteSource", "deleteSource:");
    }
    return menu;
}

void SharedSubView_SourceList::deleteSource(QObject*)
{
    // The first name is the pane's callback that does the deleting, the second the question that
    // permits it. The second is the same one that decides whether the menu shows the delete item,
    // so the two must be changed together.
    deleteSelectedObjects("deleteSourceFromSourceList", "sourceListAllowsDeletition");
}

void SharedSubView_SourceList::toggleSourceBookmarked(QObject*)
{
    if (!arrayController()) return;
    // Each by itself: a mixed selection stays mixed, with the states swapped.
    for (const QVariant& value : arrayController()->selectedObjects())
        if (auto* source = Platform::objectFromVariant<Source>(value)) source->setIsBookmarked(!source->isBookmarked());
}

void SharedSubView_SourceList::toggleSourcePrivate(QObject* sender)
{
    // Both casts give null for a missing or different sender, so a call that does not come from a
    // menu item changes nothing.
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    if (auto* source = item ? Platform::objectFromVariant<Source>(item->representedObject()) : nullptr)
        source->setIsPrivate(!source->isPrivate());
}

void SharedSubView_SourceList::editButtonClicked(QObject*)
{
    // The callback is checked again because a double-click arrives here without passing through
    // the menu, where the item would have been left out.
    if (!paneAnswers("sourceListDidClickEditButtonForSource", 1) || !arrayController()) return;
    const QVariantList selected = arrayController()->selectedObjects();
    // With several sources selected, only the first in the controller's list goes to the pane.
    // With none selected, the reference passed is null.
    Source* source = selected.isEmpty() ? nullptr : Platform::objectFromVariant<Source>(selected.first());
    callPane("sourceListDidClickEditButtonForSource", {QVariant::fromValue(Platform::ObjectRef(source))});
}

void SharedSubView_SourceList::rowDoubleClicked(QObject* sender)
{
    AquaSelectionContextualTableView* table = tableView();
    // A double-click below the last row edits nothing.
    if (table && sender == table && table->clickedRow() < 0) return;
    editButtonClicked(sender);
}

void SharedSubView_SourceList::registerNib()
{
    using namespace SharedSubView_SourceListFile;
    // The title column compares without regard to case on the key "title", the same key and
    // comparison as defaultSortDescriptor.
    Platform::TableColumn title(QStringLiteral("title"), sourceListText("_SharedSubView_SourceList_TitleColumn"),
                                QStringLiteral("title"), QStringLiteral("title"), Platform::SortDescriptor::CaseInsensitiveCompare);
    title.width = 180;
    // The last column is identified as "labelIcon" but reads its picture from "labelImage"; the
    // identifier is what ties it to its header image.
    SharedSubView_ArrayControllerList::registerNib(
        QStringLiteral("SharedSubView_SourceList"), QStringLiteral("Source"),
        {title, iconColumn(QStringLiteral("hasMediaIcon"), QStringLiteral("hasMediaIcon")),
         iconColumn(QStringLiteral("hasNoteIcon"), QStringLiteral("hasNoteIcon")),
         iconColumn(QStringLiteral("labelIcon"), QStringLiteral("labelImage"))});
}

#include "moc_SharedSubView_SourceList.cpp"
