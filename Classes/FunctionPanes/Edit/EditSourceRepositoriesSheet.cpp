#include "Classes/FunctionPanes/Edit/EditSourceRepositoriesSheet.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Sound.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace EditSourceRepositoriesSheetDetail {

const QString nibBaseName = QStringLiteral("EditSourceRepositoriesSheet");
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
        Platform::TableColumn column(key, text(spec.title), key, key, Platform::SortDescriptor::LocalizedCaseInsensitiveCompare);
        column.editable = true;
        column.width = spec.width;
        column.minWidth = 60;
        made.append(column);
    }
    return made;
}

} // namespace EditSourceRepositoriesSheetDetail

EditSourceRepositoriesSheet::EditSourceRepositoriesSheet(Platform::ManagedObjectContext* context) : context_(context)
{
    registerNib();
}

EditSourceRepositoriesSheet::~EditSourceRepositoriesSheet()
{
    if (sourceRepositoriesArrayController_) sourceRepositoriesArrayController_->removeObserver(this);
}

std::shared_ptr<EditSourceRepositoriesSheet> EditSourceRepositoriesSheet::createWithManagedObjectContext(
    Platform::ManagedObjectContext* context)
{
    if (!context) return nullptr;
    std::shared_ptr<EditSourceRepositoriesSheet> sheet = BaseSheet::create<EditSourceRepositoriesSheet>(context);
    if (Platform::Window* window = sheet->sheet()) window->setDelegate(sheet.get());
    return sheet;
}

Platform::UndoManager* EditSourceRepositoriesSheet::windowWillReturnUndoManager(QObject*) const
{
    return context_ ? context_->undoManager() : nullptr;
}

QString EditSourceRepositoriesSheet::titleForHeader() const
{
    return EditSourceRepositoriesSheetDetail::text("_EditSourceRepositoriesSheet_HeaderTitle");
}

void EditSourceRepositoriesSheet::nibDidLoad()
{
    // The columns are fitted to the table once it is shown (sheetDidAppear):
    // here it has no width yet, and fitting would squeeze every column to its minimum.
    Platform::ArrayController* controller = sourceRepositoriesArrayController_.data();
    if (!controller) return;
    controller->setManagedObjectContext(context_.data());
    controller->setSortDescriptors({Platform::SortDescriptor(EditSourceRepositoriesSheetDetail::nameKey, true,
                                                             Platform::SortDescriptor::LocalizedCaseInsensitiveCompare)});
    controller->prepareContent();
    QPointer<EditSourceRepositoriesSheet> self(this);
    controller->addObserver(this, QStringLiteral("selectionIndexes"), 0,
                            [self](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                if (self) self->updateButtons();
                            });
    updateButtons();
}

void EditSourceRepositoriesSheet::sheetWillAppear()
{
    Platform::Window* window = sheet();
    if (!window) return;
    // Also for a sheet made without createWithManagedObjectContext: its edits
    // are undone with the tree.
    window->setDelegate(this);
    if (!watchingSheetWindow_) {
        window->installEventFilter(this);
        watchingSheetWindow_ = true;
    }
}

void EditSourceRepositoriesSheet::sheetDidAppear()
{
    // Only now does the table have its width to share out.
    if (auto* table = sourceRepositoriesTableView_.data()) table->sizeToFit();
}

void EditSourceRepositoriesSheet::updateButtons()
{
    if (removeButton_ && sourceRepositoriesArrayController_)
        removeButton_->setEnabled(!sourceRepositoriesArrayController_->selectedObjects().isEmpty());
}

void EditSourceRepositoriesSheet::postSourceRepositoriesChanged()
{
    Platform::NotificationCenter::defaultCenter().postNotificationName(SourceRepositoriesChangedNotification);
}

void EditSourceRepositoriesSheet::add(QObject*)
{
    Platform::ManagedObjectContext* context = context_.data();
    if (!context) return;
    BaseObjectRef repository;
    {
        Platform::UndoGrouping group(context);
        repository = ContextAdditions::createNewSourceRepository(*context);
        // The table's controller learns of the insert from the context's change notification.
        context->processPendingChanges();
    }
    if (!repository) {
        Platform::log(QStringLiteral("Source repositories sheet: createNewSourceRepository failed; nothing was added."));
        Platform::beep();
        return;
    }
    if (Platform::ArrayController* controller = sourceRepositoriesArrayController_.data()) {
        controller->setSelectedObjects({Platform::toVariant(repository)});
        // Let the user name it at once.
        auto* table = sourceRepositoriesTableView_.data();
        const int row = int(controller->selectionIndex());
        const int column = table && table->columnsModel()
                               ? table->columnsModel()->columnForIdentifier(EditSourceRepositoriesSheetDetail::nameKey)
                               : -1;
        if (row >= 0 && column >= 0 && table->isVisible()) table->edit(table->model()->index(row, column));
    }
    postSourceRepositoriesChanged();
}

void EditSourceRepositoriesSheet::remove(QObject*)
{
    Platform::ManagedObjectContext* context = context_.data();
    Platform::ArrayController* controller = sourceRepositoriesArrayController_.data();
    if (!context || !controller) return;
    const QVariantList selected = controller->selectedObjects();
    if (selected.isEmpty()) return;
    auto* repository = Platform::objectFromVariant<Platform::ManagedObject>(selected.last());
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
    postSourceRepositoriesChanged();
}

void EditSourceRepositoriesSheet::close(QObject* sender)
{
    if (closing_) return;
    closing_ = true;
    if (isOpen()) postSourceRepositoriesChanged();
    BaseSheet::close(sender);
    closing_ = false;
}

bool EditSourceRepositoriesSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != sheet() || !isOpen()) return BaseSheet::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close(nullptr);
            return true;
        }
        break;
    case QEvent::Close:
        // The sheet ends through its parent, not by closing on its own.
        event->ignore();
        close(nullptr);
        return true;
    case QEvent::Hide:
        // Ended from outside (the parent window closed): still tell everyone.
        if (!closing_) close(nullptr);
        break;
    default:
        break;
    }
    return BaseSheet::eventFilter(watched, event);
}

void EditSourceRepositoriesSheet::registerNib()
{
    if (Platform::Nib::hasNib(EditSourceRepositoriesSheetDetail::nibBaseName)) return;
    Platform::Nib::registerNib(EditSourceRepositoriesSheetDetail::nibBaseName, [](Platform::NibContext& nib) {
        using namespace EditSourceRepositoriesSheetDetail;
        auto* owner = qobject_cast<EditSourceRepositoriesSheet*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no EditSourceRepositoriesSheet"));
            return;
        }
        const qreal width = 700;

        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, width, 300));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(16, 12, 16, 8);
        layout->setSpacing(6);

        auto* controller = new Platform::ArrayController(QVariantList(), content);
        controller->setEntityName(QStringLiteral("SourceRepository"));
        controller->setAvoidsEmptySelection(false);
        // A renamed repository moves to its place by name at once.
        controller->setAutomaticallyRearrangesObjects(true);
        nib.add(controller);

        auto* table = new AquaSelectionInfoTableView(content);
        table->setObjectName(QStringLiteral("sourceRepositoriesTableView"));
        nib.add(table);
        table->setTableModel(new Platform::ArrayControllerTableModel(controller, columns(), table));
        table->verticalHeader()->hide();
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::ExtendedSelection);
        table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::SelectedClicked);
        table->horizontalHeader()->setStretchLastSection(true);
        table->setEmptyListInformativeString(text("_EditSourceRepositoriesSheet_EmptyList"));
        layout->addWidget(table, 1);

        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* addButton = new QPushButton(text("_EditSourceRepositoriesSheet_AddButton"), content);
        addButton->setObjectName(QStringLiteral("addButton"));
        auto* removeButton = new QPushButton(text("_EditSourceRepositoriesSheet_RemoveButton"), content);
        removeButton->setObjectName(QStringLiteral("removeButton"));
        for (QPushButton* button : {addButton, removeButton}) {
            button->setAutoDefault(false);
            row->addWidget(button);
        }
        row->addStretch(1);
        layout->addLayout(row);

        nib.addTopLevelObject(content);
        BaseSheet::addDoneBottomBar(nib, owner, width);
        nib.connectOutlet(owner, QStringLiteral("contentView"), content);
        owner->sourceRepositoriesTableView_ = table;
        owner->sourceRepositoriesArrayController_ = controller;
        owner->addButton_ = addButton;
        owner->removeButton_ = removeButton;
        BaseSheet::connectClicked(addButton, owner, &EditSourceRepositoriesSheet::add);
        BaseSheet::connectClicked(removeButton, owner, &EditSourceRepositoriesSheet::remove);
    });
}

#include "moc_EditSourceRepositoriesSheet.cpp"
