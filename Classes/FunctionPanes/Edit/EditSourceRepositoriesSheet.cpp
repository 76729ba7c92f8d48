/*
 * Edits source repositories in a table that writes directly into a managed object context. The
 * constructor registers the nib's builder, so the layout can be found by name when
 * createWithManagedObjectContext has the sheet built. Sorting and controls are set up in
 * nibDidLoad, while the column widths wait for sheetDidAppear. Adding and removing take the same
 * path: change the context inside one undo group, process the pending changes there, and post the
 * change notification only after success.
 */
#include "Classes/FunctionPanes/Edit/EditSourceRepositoriesSheet.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Sound.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/Window.h"

namespace EditSourceRepositoriesSheetDetail {

const QString nibBaseName = QStringLiteral("EditSourceRepositoriesSheet");
// Has to equal the "name" key in columns(): add() finds the cell to edit by it, and nibDidLoad
// prepares the controller with it.
const QString nameKey = QStringLiteral("name");

QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key)); }

// The table's columns: every text a repository keeps, each edited in place.
QList<Platform::TableColumn> columns()
{
    struct Spec {
        const char* key;
        const char* title;
        double width;
    };
    const Spec specs[] = {
        {"name", "_EditSourceRepositoriesSheet_NameColumn", 150},
        {"address", "_EditSourceRepositoriesSheet_AddressColumn", 180},
        {"phoneNumber", "_EditSourceRepositoriesSheet_PhoneColumn", 100},
        {"email", "_EditSourceRepositoriesSheet_EmailColumn", 120},
        {"url", "_EditSourceRepositoriesSheet_URLColumn", 110},
    };
    QList<Platform::TableColumn> made;
    for (const Spec& spec : specs) {
        const QString key = QString::fromLatin1(spec.key);
        // One key fills three arguments, so changing it in specs changes them together.
        Platform::TableColumn column(key, text(spec.title), key, key, Platform::SortDescriptor::LocalizedCaseInsensitiveCompare);
        column.editable = true;
        column.width = spec.width;
        // The preferred widths add up to 660 (150 + 180 + 100 + 120 + 110) of the 700 the nib is
        // laid out for; at the minimum the five columns need 300, which fits the smallest sheet
        // width of 520.
        column.minWidth = 60;
        made.append(column);
    }
    return made;
}

} // namespace EditSourceRepositoriesSheetDetail

EditSourceRepositoriesSheet::EditSourceRepositoriesSheet(Platform::ManagedObjectContext* context)
    : EditTableSheet(context, SourceRepositoriesChangedNotification)
{
    // Each new sheet calls this, but only the first call registers anything.
    registerNib();
}

std::shared_ptr<EditSourceRepositoriesSheet> EditSourceRepositoriesSheet::createWithManagedObjectContext(
    Platform::ManagedObjectContext* context)
{
    // Without a context the caller gets a null pointer and has to test for it.
    if (!context) return nullptr;
    std::shared_ptr<EditSourceRepositoriesSheet> sheet = BaseSheet::create<EditSourceRepositoriesSheet>(context);
    if (Platform::Window* window = sheet->sheet()) window->setDelegate(sheet.get());
    return sheet;
}

QString EditSourceRepositoriesSheet::titleForHeader() const
{
    return EditSourceRepositoriesSheetDetail::text("_EditSourceRepositoriesSheet_HeaderTitle");
}

void EditSourceRepositoriesSheet::nibDidLoad()
{
    // The columns are fitted to the table once it is shown (sheetDidAppear):
    // here it has no width yet, and fitting would squeeze every column to its minimum.
    if (!arrayController_) return;
    prepareArrayController(EditSourceRepositoriesSheetDetail::nameKey, {QStringLiteral("selectionIndexes")});
    updateControls();
}

void EditSourceRepositoriesSheet::sheetDidAppear()
{
    // Only now does the table have its width to share out.
    if (auto* table = sourceRepositoriesTableView()) table->sizeToFit();
}

void EditSourceRepositoriesSheet::add(QObject*)
{
    Platform::ManagedObjectContext* context = context_.data();
    if (!context) return;
    BaseObjectRef repository;
    {
        // The braces close the undo group before the name cell opens, so the creation is one step
        // and the typing that follows is not part of it.
        Platform::UndoGrouping group(context);
        repository = ContextAdditions::createNewSourceRepository(*context);
        // The table's controller learns of the insert from the context's change notification.
        context->processPendingChanges();
    }
    // Leaving here skips the notification too, so listeners are not told of a change that did not
    // happen.
    if (!repository) {
        Platform::log(QStringLiteral("Source repositories sheet: createNewSourceRepository failed; nothing was added."));
        Platform::beep();
        return;
    }
    if (Platform::ArrayController* controller = arrayController_.data()) {
        // The row is read back from the selection because sorting decides where the new repository
        // lands, which need not be the end. Selecting must therefore come before editCell.
        controller->setSelectedObjects({Platform::toVariant(repository)});
        // Let the user name it at once.
        editCell(int(controller->selectionIndex()), EditSourceRepositoriesSheetDetail::nameKey);
    }
    postChangedNotification();
}

void EditSourceRepositoriesSheet::remove(QObject*)
{
    Platform::ManagedObjectContext* context = context_.data();
    Platform::ArrayController* controller = arrayController_.data();
    if (!context || !controller) return;
    const QVariantList selected = controller->selectedObjects();
    if (selected.isEmpty()) return;
    // Only the last selected object is removed: with A, B and C selected, C goes and the other two
    // stay.
    auto* repository = Platform::objectFromVariant<Platform::ManagedObject>(selected.last());
    // Declared outside the block because the result is tested after the undo group has closed.
    bool removed = false;
    {
        Platform::UndoGrouping group(context);
        removed = ContextAdditions::removeSourceRepository(*context, repository);
        context->processPendingChanges();
    }
    if (!removed) {
        Platform::log(QStringLiteral("Source repositories sheet: removeSourceRepository failed; nothing was removed."));
        Platform::beep();
        return;
    }
    postChangedNotification();
}

void EditSourceRepositoriesSheet::registerNib()
{
    if (Platform::Nib::hasNib(EditSourceRepositoriesSheetDetail::nibBaseName)) return;
    // The builder captures nothing and asks nib.owner() for its sheet, so it can serve later
    // sheets after the one that registered it is gone.
    Platform::Nib::registerNib(EditSourceRepositoriesSheetDetail::nibBaseName, [](Platform::NibContext& nib) {
        using namespace EditSourceRepositoriesSheetDetail;
        auto* owner = qobject_cast<EditSourceRepositoriesSheet*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no EditSourceRepositoriesSheet"));
            return;
        }
        const qreal width = 700;
        TableNibParts parts = makeTableNibContent(nib, QSizeF(width, 300), QStringLiteral("SourceRepository"));
        // A renamed repository moves to its place by name at once.
        parts.controller->setAutomaticallyRearrangesObjects(true);

        // sourceRepositoriesTableView() casts the table statically to this class, so using another
        // table type here would make that cast invalid.
        auto* table = new AquaSelectionInfoTableView(parts.content);
        addTable(nib, parts, table, QStringLiteral("sourceRepositoriesTableView"), columns());
        table->setEmptyListInformativeString(text("_EditSourceRepositoriesSheet_EmptyList"));

        addButtonRow(parts, text("_EditSourceRepositoriesSheet_AddButton"), text("_EditSourceRepositoriesSheet_RemoveButton"));
        parts.addButton->setObjectName(QStringLiteral("addButton"));
        parts.removeButton->setObjectName(QStringLiteral("removeButton"));

        // Comes last because it works on the finished parts; it takes the same width the content
        // was made with.
        finishTableNib(nib, owner, parts, width);
    });
}

#include "moc_EditSourceRepositoriesSheet.cpp"
