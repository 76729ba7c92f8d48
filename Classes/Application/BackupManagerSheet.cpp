/*
 * Lists the known backups in a sortable table and deletes or restores the selected one. The
 * builder in registerNib() makes the table, its array controller and the buttons and hands them to
 * the sheet; nibDidLoad() then sets the sort order, and update() fills the controller with row
 * objects made from the shared backup manager. Both commands run in two steps: an alert asks, and
 * its completion handler reads the selection and calls the manager between opening and closing a
 * progress window. The handlers hold the sheet weakly, so an answer that arrives after the sheet
 * is gone does nothing.
 */
#include "Classes/Application/BackupManagerSheet.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/MyImageCell.h"
#include "Classes/Foundation/ProgressWindow.h"
#include "OrvantaCore/Services/BackupManager.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Services/Cloud/PackageFiles.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>

using namespace Platform;

namespace BackupManagerSheetFile {

// A text of the main bundle, with the English text while the table lacks the key.
QString text(const char* key, const char* english)
{
    // The lookup is taken as failed when it returns the key itself, so a translation spelled
    // exactly like its key would also be replaced by the English text.
    const QString k = QString::fromLatin1(key);
    const QString localized = localizedString(k);
    return localized == k ? QString::fromUtf8(english) : localized;
}

// A text of the framework's common table, likewise.
QString commonText(const char* key, const char* english)
{
    const QString k = QString::fromLatin1(key);
    const QString localized = localizedString(k, QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
    return localized == k ? QString::fromUtf8(english) : localized;
}

// These keys join the values stored by rowForBackupURL() to the table columns that read them, and
// selectedBackupURL() finds the path of a row again under "url".
const QString kIconKey = QStringLiteral("icon");
const QString kNameKey = QStringLiteral("name");
const QString kDateKey = QStringLiteral("date");
// Kept apart from "date", which is the text shown: the date column displays one and sorts by the
// other.
const QString kDateForSortingKey = QStringLiteral("dateForSorting");
const QString kVersionKey = QStringLiteral("version");
const QString kURLKey = QStringLiteral("url");

// The icon column shows the image named by the row's "icon" as decoration
// (drawn by MyImageCellDelegate) instead of its name.
class IconTableModel : public ArrayControllerTableModel {
public:
    using ArrayControllerTableModel::ArrayControllerTableModel;

    // Answers for the icon column itself and leaves the other columns to the base model. The base
    // model's display text for the icon column is the image name, which is fetched first and then
    // turned into a picture.
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The range test comes before the lookup in columns(), so a column number beyond the list
        // falls through to the base model instead of reading past the end.
        const bool isIcon = index.isValid() && index.column() < columns().size()
                            && columns()[index.column()].identifier == kIconKey;
        if (!isIcon) return ArrayControllerTableModel::data(index, role);
        if (role == Qt::DecorationRole) {
            const QString name = ArrayControllerTableModel::data(index, Qt::DisplayRole).toString();
            // A row without an image name gets an invalid variant, which a view treats as no
            // decoration. The 20 point picture fits the row height of 22 set in the nib.
            return name.isEmpty() ? QVariant() : QVariant(Images::imageNamed(name, QSizeF(20, 20)));
        }
        // Without this the image name would appear as text beside the picture and again as its
        // tool tip.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QVariant();
        return ArrayControllerTableModel::data(index, role);
    }
};

// Brings a path into a form in which two spellings of the same package compare equal. If no
// canonical path comes back, the path is tidied as plain text instead: "/a/b/../c" becomes "/a/c",
// without looking at the disk.
QString samePath(const QString& path)
{
    const QString canonical = PackageFiles::canonicalPath(path);
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace BackupManagerSheetFile

namespace bmsFile = BackupManagerSheetFile;

BackupManagerSheet::BackupManagerSheet() = default;

BackupManagerSheet::~BackupManagerSheet() = default;

// Both nibs are registered before the sheet is made: the sheet's own, named by nibName(), and that
// of the progress window, which the two commands open later.
std::shared_ptr<BackupManagerSheet> BackupManagerSheet::createSheet()
{
    registerNib();
    ProgressWindow::registerNib();
    return BaseSheet::create<BackupManagerSheet>();
}

QString BackupManagerSheet::titleForHeader() const
{
    return bmsFile::text("_BackupManagerSheet_Title", "Manage Backups");
}

void BackupManagerSheet::nibDidLoad()
{
    // Set before update() fills the list. The false asks for descending order, which puts the
    // newest backup on top.
    if (arrayController_)
        arrayController_->setSortDescriptors({SortDescriptor(bmsFile::kDateForSortingKey, false)});
    if (tableView_) {
        tableView_->setEmptyListInformativeString(bmsFile::text("_BackupManagerSheet_NoBackups", "There are no backups yet."));
        tableView_->horizontalHeader()->setStretchLastSection(true);
    }
    // The list is filled before the base class finishes loading, so the rows are already there
    // when its part runs.
    update();
    BaseSheet::nibDidLoad();
}

void BackupManagerSheet::setButtons(QPushButton* deleteButton, QPushButton* restoreButton)
{
    deleteButton_ = deleteButton;
    restoreButton_ = restoreButton;
}

// Asks the manager for each value at the time of the call. The row is therefore a snapshot, and a
// later change to the backup shows after the next update().
QVariantMap BackupManagerSheet::rowForBackupURL(const QString& url)
{
    const BackupManager* manager = BackupManager::sharedBackupManager();
    return QVariantMap{
        {bmsFile::kIconKey, manager->displayIconForURL(url)},
        {bmsFile::kNameKey, manager->displayNameForURL(url)},
        {bmsFile::kDateKey, manager->displayBackupDateForURL(url)},
        {bmsFile::kDateForSortingKey, manager->backupDateForURL(url)},
        {bmsFile::kVersionKey, manager->displayQVZVersionForURL(url)},
        {bmsFile::kURLKey, url},
    };
}

// Replaces the whole content instead of changing single rows. Two trees with three and two backups
// give five rows, appended tree by tree; the order on screen comes from the controller's sort
// descriptor.
void BackupManagerSheet::update()
{
    const BackupManager* manager = BackupManager::sharedBackupManager();
    QVariantList rows;
    for (const QString& treeName : manager->allBackupTreeNames())
        for (const QString& url : manager->backupURLsForTreeName(treeName))
            rows.append(toVariant(Ref<BackupManagerSheetRow>(new BackupManagerSheetRow(rowForBackupURL(url)))));
    if (arrayController_) arrayController_->setContent(rows);
    // A table view draws its rows in the viewport, so the repaint is requested there and not on
    // the view itself.
    if (tableView_) tableView_->viewport()->update();
}

// Returns an empty string for a missing controller, an empty selection or an object that is not a
// backup row. Both completion handlers take the empty string as nothing to do.
QString BackupManagerSheet::selectedBackupURL() const
{
    if (!arrayController_) return QString();
    const QVariantList selected = arrayController_->selectedObjects();
    if (selected.isEmpty()) return QString();
    const auto* row = objectFromVariant<BackupManagerSheetRow>(selected.last());
    return row ? row->values().value(bmsFile::kURLKey).toString() : QString();
}

// Attaches the alert to this sheet. The completion handler is empty because nothing is left to do
// once the user has read the message.
void BackupManagerSheet::reportError(const Error& error)
{
    Alert* alert = Alert::alertWithError(error);
    alert->beginSheetModalForWindow(sheet(), [](int) {});
}

// Returns true although nothing has been deleted yet: delete_() just opens the question and
// returns, and the work happens in deleteAlertDidEnd().
bool BackupManagerSheet::aquaSelectionContextualTableViewPerformDeleteAction()
{
    delete_(nullptr);
    return true;
}

// --- delete

void BackupManagerSheet::delete_(QObject*)
{
    // The order of the buttons matters. Cancel comes first as the default, and Delete comes
    // second, so it is the one that yields AlertAlternateReturn, the code deleteAlertDidEnd()
    // waits for.
    Alert* alert = Alert::alertWithMessageText(
        bmsFile::text("_BackupManagerSheet_DeleteAlertMessage", "Do you really want to delete the selected backup?"),
        bmsFile::commonText("_Common_CancelButton", "Cancel"), bmsFile::commonText("_Common_DeleteButton", "Delete"), QString(),
        bmsFile::text("_BackupManagerSheet_DeleteAlertInformative", "The backup is removed for good. This cannot be undone."));
    // weak_from_this() yields the base type, hence the cast back in the handler. A shared pointer
    // here would keep the sheet alive for as long as the alert holds its handler.
    std::weak_ptr<BaseSheet> weak = weak_from_this();
    alert->beginSheetModalForWindow(sheet(), [weak](int returnCode) {
        if (auto self = std::static_pointer_cast<BackupManagerSheet>(weak.lock())) self->deleteAlertDidEnd(returnCode);
    });
}

void BackupManagerSheet::deleteAlertDidEnd(int returnCode)
{
    if (returnCode != AlertAlternateReturn) return;
    // The selection is read after the answer, not when the question was asked. If no row is
    // selected by then, the command ends quietly.
    const QString url = selectedBackupURL();
    if (url.isEmpty()) return;

    BackupManager* manager = BackupManager::sharedBackupManager();
    std::shared_ptr<ProgressWindow> progress = ProgressWindow::initWithWindowForSheet(sheet());
    progress->setHeadlineTextString(bmsFile::text("_BackupManagerSheet_DeleteBackupProgressHeadline", "Deleting Backup…"));
    progress->setInformativeTextString(
        bmsFile::text("_BackupManagerSheet_DeleteBackupProgressInformative", "The selected backup is being deleted."));
    progress->setIcon(manager->displayIconForURL(url));
    progress->setProgress(-1);
    progress->open();
    Error error;
    // The call blocks until the manager is done, so the progress window frames it: opened just
    // before, closed just after.
    const bool deleted = manager->deleteBackupAtURL(url, &error);
    // Runs after a failed deletion as well, so the list shows what the manager reports now and not
    // what was expected.
    update();
    progress->close();
    if (!deleted) {
        // The manager may fail without filling in the error. A general message with the backup's
        // path then takes its place, so that the alert has something to say.
        if (error.isNull()) error = BackupManagerFiles::makeError(
            format(bmsFile::text("_BackupManagerSheet_DeleteFailed", "The backup “%@” could not be deleted."), url));
        reportError(error);
    }
}

// --- restore

void BackupManagerSheet::restore(QObject*)
{
    // Asks in the same way as delete_(): Restore is the second button and so yields
    // AlertAlternateReturn.
    Alert* alert = Alert::alertWithMessageText(
        bmsFile::text("_BackupManagerSheet_RestoreAlertMessage", "Do you want to restore the selected backup?"),
        bmsFile::commonText("_Common_CancelButton", "Cancel"), bmsFile::text("_BackupManagerSheet_RestoreButton", "Restore"), QString(),
        bmsFile::text("_BackupManagerSheet_RestoreAlertInformative",
             "The backup becomes a family tree of its own in your databases folder."));
    std::weak_ptr<BaseSheet> weak = weak_from_this();
    alert->beginSheetModalForWindow(sheet(), [weak](int returnCode) {
        if (auto self = std::static_pointer_cast<BackupManagerSheet>(weak.lock())) self->restoreAlertDidEnd(returnCode);
    });
}

// The checks run from cheap to costly: the answer, the selection, then the open documents. Nothing
// has been written when one of them ends the command.
void BackupManagerSheet::restoreAlertDidEnd(int returnCode)
{
    if (returnCode != AlertAlternateReturn) return;
    const QString url = selectedBackupURL();
    if (url.isEmpty()) return;

    BackupManager* manager = BackupManager::sharedBackupManager();
    // Restoring a tree while this application has it open would leave the
    // open window on one copy and the user's expectations on the other.
    if (openDocumentForBackupURL(url)) {
        reportError(BackupManagerFiles::makeError(
            format(bmsFile::text("_BackupManagerSheet_TreeIsOpenMessage", "The family tree “%@” is open."),
                   manager->displayNameForURL(url)),
            bmsFile::text("_BackupManagerSheet_TreeIsOpenInformative",
                 "Close the family tree before you restore one of its backups.")));
        return;
    }

    std::shared_ptr<ProgressWindow> progress = ProgressWindow::initWithWindowForSheet(sheet());
    progress->setHeadlineTextString(bmsFile::text("_BackupManagerSheet_RestoreBackupProgressHeadline", "Restoring Backup…"));
    progress->setInformativeTextString(
        bmsFile::text("_BackupManagerSheet_RestoreBackupProgressInformative", "The selected backup is being restored."));
    progress->setIcon(manager->displayIconForURL(url));
    progress->setProgress(-1);
    progress->open();
    Error error;
    // The result is the sign of success: an empty string means failure, whether or not the error
    // was filled in.
    const QString restored = manager->restoreBackupFromDatabaseURL(url, &error);
    progress->close();
    if (restored.isEmpty()) {
        if (error.isNull()) error = BackupManagerFiles::makeError(
            format(bmsFile::text("_BackupManagerSheet_RestoreFailed", "The backup “%@” could not be restored."), url));
        reportError(error);
        return;
    }
    // Reached after success alone, since the failure branch returns earlier and leaves the sheet
    // up for another try.
    close(nullptr);
}

// Collects up to two candidate paths. A backup named "Family" gives the package "Family" with the
// package extension in the local databases folder, and its Backup.json may add the path of the
// package it was made from. The paths need not exist.
QStringList BackupManagerSheet::treePathsForBackupURL(const QString& url)
{
    const BackupManager* manager = BackupManager::sharedBackupManager();
    QStringList paths;
    // The display name becomes part of a path, so it is used only when it passes as an item name;
    // otherwise this candidate is left out.
    const QString name = manager->displayNameForURL(url);
    if (PackageFiles::isValidItemName(name))
        paths.append(QDir(BackupManager::localDatabasesFolder()).filePath(name + QLatin1Char('.') + PackageFiles::packageExtension));
    // The package the backup was made from, as the backup recorded it.
    bool readable = false;
    const QByteArray info = Platform::SafeFile::read(QDir(url).filePath(QStringLiteral("Backup.json")), {64 * 1024, url, false}, &readable);
    if (readable) {
        // Broken JSON needs no check of its own: Qt then gives a null document, an empty object
        // and at last an empty string, which the next test drops.
        const QString original = QJsonDocument::fromJson(info).object().value(QStringLiteral("originalPath")).toString();
        // A relative path would depend on the current directory of the process, so it is ignored.
        if (!original.isEmpty() && QDir::isAbsolutePath(original)) paths.append(QDir::cleanPath(original));
    }
    // A backup of a tree that still lies in the local folder gives the same path twice.
    paths.removeDuplicates();
    return paths;
}

// Compares file paths, not names, so a tree opened from elsewhere under the same name does not
// block the restore.
Document* BackupManagerSheet::openDocumentForBackupURL(const QString& url)
{
    QStringList trees;
    // Both sides of the comparison go through samePath(); treating just one of them would miss a
    // package reached by another spelling.
    for (const QString& path : treePathsForBackupURL(url)) trees.append(bmsFile::samePath(path));
    if (trees.isEmpty()) return nullptr;
    for (Document* document : DocumentController::sharedDocumentController()->documents()) {
        // A document that is already closing does not count as open and so does not hold up the
        // restore.
        if (!document || document->isClosing()) continue;
        const QUrl fileURL = document->fileURL();
        // This also skips a document that was never saved: its empty URL is not a local file.
        if (!fileURL.isLocalFile()) continue;
        if (trees.contains(bmsFile::samePath(fileURL.toLocalFile()))) return document;
    }
    return nullptr;
}

// --- nib

void BackupManagerSheet::registerNib()
{
    // Makes repeated calls harmless: the application registers the nib at start and createSheet()
    // asks again.
    if (Nib::hasNib(QString::fromLatin1(kNibName))) return;
    Nib::registerNib(QString::fromLatin1(kNibName), [](NibContext& nib) {
        // The cast gives null for an owner of another class. The views are built all the same, but
        // the wiring at the end is left out.
        auto* owner = qobject_cast<BackupManagerSheet*>(nib.owner());
        const qreal width = 620;
        const qreal barHeight = 48;

        View* content = nib.make<View>(QRectF(0, 0, width, 330));
        content->setObjectName(QStringLiteral("content"));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(20, 14, 20, 14);

        // An empty selection is allowed, so neither command has a target until the user picks a
        // backup.
        auto* controller = new ArrayController(QVariantList(), content);
        controller->setAvoidsEmptySelection(false);
        nib.add(controller);

        // The icon column has no title and names no sort key, unlike the other three.
        TableColumn icon(bmsFile::kIconKey, QString(), bmsFile::kIconKey);
        TableColumn name(bmsFile::kNameKey, bmsFile::text("_BackupManagerSheet_NameColumn", "Family Tree"), bmsFile::kNameKey, bmsFile::kNameKey,
                         SortDescriptor::LocalizedCaseInsensitiveCompare);
        // Sorting the shown text would put "10 May" before "2 May", so the column names the
        // sorting date as its sort key.
        TableColumn date(bmsFile::kDateKey, bmsFile::text("_BackupManagerSheet_DateColumn", "Backup Date"), bmsFile::kDateKey,
                         bmsFile::kDateForSortingKey);
        date.sortAscending = false;
        // Compared as numbers, version 10 follows version 9; compared as text it would come first.
        TableColumn version(bmsFile::kVersionKey, bmsFile::text("_BackupManagerSheet_VersionColumn", "Version"), bmsFile::kVersionKey,
                            bmsFile::kVersionKey, SortDescriptor::NumericCompare);
        auto* table = new AquaSelectionContextualTableView(content);
        table->setObjectName(QStringLiteral("tableView"));
        nib.add(table);
        table->setTableModel(new bmsFile::IconTableModel(controller, {icon, name, date, version}, table));
        // The delegate is bound to position 0, while the model finds the icon column by its
        // identifier. If the columns are reordered, this number has to change with them.
        table->setItemDelegateForColumn(0, new MyImageCellDelegate(table));
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setSortingEnabled(true);
        table->setRowHeight(22);
        table->setColumnWidth(0, 30);
        table->setColumnWidth(1, 220);
        table->setColumnWidth(2, 190);
        table->horizontalHeader()->setStretchLastSection(true);
        table->setArrayControllerForContextualMenuSelection(controller);
        layout->addWidget(table);

        View* bar = nib.make<View>(QRectF(0, 0, width, barHeight));
        bar->setObjectName(QStringLiteral("bottomBar"));
        bar->setAutoresizingMask(ViewWidthSizable);
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(20, 9, 20, 9);
        auto* deleteButton = new QPushButton(bmsFile::commonText("_Common_DeleteButton", "Delete"), bar);
        deleteButton->setObjectName(QStringLiteral("deleteButton"));
        // Inside a QDialog, Qt lets a focused push button answer the Return key. Turning that off
        // here and for Restore leaves Return to Done.
        deleteButton->setAutoDefault(false);
        auto* restoreButton = new QPushButton(bmsFile::text("_BackupManagerSheet_RestoreButton", "Restore"), bar);
        restoreButton->setObjectName(QStringLiteral("restoreButton"));
        restoreButton->setAutoDefault(false);
        auto* doneButton = new QPushButton(bmsFile::text("_BackupManagerSheet_DoneButton", "Done"), bar);
        doneButton->setObjectName(QStringLiteral("doneButton"));
        doneButton->setDefault(true);
        for (QPushButton* button : {deleteButton, restoreButton, doneButton}) button->setMinimumWidth(96);
        barLayout->addWidget(deleteButton);
        barLayout->addStretch(1);
        barLayout->addWidget(restoreButton);
        barLayout->addWidget(doneButton);

        // The list and the button bar are separate top-level views, handed to the owner through
        // two outlets of its own.
        nib.addTopLevelObject(content);
        nib.addTopLevelObject(bar);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("bottomBarContentView"), bar);
        if (owner) {
            owner->setArrayController(controller);
            owner->setTableView(table);
            owner->setButtons(deleteButton, restoreButton);
            // Pressing Delete in the list reaches
            // aquaSelectionContextualTableViewPerformDeleteAction() of the sheet through this.
            table->setKeyboardDelegate(owner);
            // The owner is also the context object of the connections, so Qt drops them when the
            // sheet is destroyed.
            QPointer<BackupManagerSheet> guarded(owner);
            QObject::connect(deleteButton, &QPushButton::clicked, owner, [guarded, deleteButton] {
                if (guarded) guarded->delete_(deleteButton);
            });
            QObject::connect(restoreButton, &QPushButton::clicked, owner, [guarded, restoreButton] {
                if (guarded) guarded->restore(restoreButton);
            });
            QObject::connect(doneButton, &QPushButton::clicked, owner, [guarded, doneButton] {
                if (guarded) guarded->close(doneButton);
            });
        }
    });
}

#include "moc_BackupManagerSheet.cpp"
