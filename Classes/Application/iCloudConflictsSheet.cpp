/*
 * Shows the versions of a conflicted package in a table and either copies the conflict versions
 * out as separate packages or puts a chosen one in place. The constructor reads the versions, the
 * nib builder creates the views and hands them to the sheet, and nibDidLoad then turns the
 * versions into table rows. Each row carries its index into allConflicts_, which is how
 * resolveConflict gets from the selection back to a version. Both actions work in the same order:
 * write the contents, mark conflicts resolved, remove old versions, set the modal result, close.
 * An error before the removal step shows an alert and leaves the sheet open.
 */
#include "Classes/Application/iCloudConflictsSheet.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Services/Cloud/PackageFiles.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QUuid>
#include <QVBoxLayout>

using namespace Platform;

namespace iCloudConflictsSheetFile {

// A text of the main bundle, with the English text while the table lacks the key.
QString text(const char* key, const char* english)
{
    // A lookup that fails gives back the key itself, so getting the key back means that the table
    // has no such text.
    const QString k = QString::fromLatin1(key);
    const QString localized = localizedString(k);
    return localized == k ? QString::fromUtf8(english) : localized;
}

// Counted in UTF-16 units, not bytes. 64 units can take up to 192 bytes in UTF-8, so
// pathForKeptVersion measures the whole name again in bytes.
constexpr int kMaximumComputerNameLength = 64;
// File names are limited to 255 bytes; room is kept for " <number>".
constexpr int kMaximumFileNameBytes = 255;
// Only measured, never written into a name: its 7 bytes stand for the longest number suffix the
// length check allows for.
const QString kNumberReserve = QStringLiteral(" 999999");

// These keys tie the row maps of rowForVersion to the table columns made in registerNib; a key
// changed on one side only leaves its column empty.
const QString kSavingComputerKey = QStringLiteral("savingComputer");
const QString kModificationDateKey = QStringLiteral("modificationDate");
const QString kIndexKey = QStringLiteral("index");

// The errors made here share the code 1005, so callers can tell them apart only by their text.
Error makeError(const QString& description, const QString& suggestion = QString())
{
    return Error(QStringLiteral("Orvanta"), 1005, description, suggestion);
}

// Size in bytes as the file name limit counts them: "ü" is one QChar but two bytes.
qsizetype utf8Length(const QString& text)
{
    return text.toUtf8().size();
}

} // namespace iCloudConflictsSheetFile

namespace icsFile = iCloudConflictsSheetFile;

// Takes a snapshot of the versions that the rows and resolveConflict use for the sheet's whole
// life. A null current version is left out, so index 0 is not always the current one; isConflict
// tells them apart.
iCloudConflictsSheet::iCloudConflictsSheet(const QString& conflictedURL)
    : conflictedURL_(PackageFiles::pathFromURLString(conflictedURL))
{
    CloudFolder& cloud = CloudFolder::sharedCloudFolder();
    currentVersion_ = cloud.currentVersionOfItem(conflictedURL_);
    if (!currentVersion_.isNull()) allConflicts_.append(currentVersion_);
    allConflicts_.append(cloud.unresolvedConflictVersionsOfItem(conflictedURL_));
}

iCloudConflictsSheet::~iCloudConflictsSheet() = default;

// The nib is registered before the sheet is created, so its name can be found as soon as the sheet
// loads its views. Repeated calls are cheap because registerNib returns early.
std::shared_ptr<iCloudConflictsSheet> iCloudConflictsSheet::initWithConflictedICloudURL(const QString& conflictedURL)
{
    registerNib();
    return BaseSheet::create<iCloudConflictsSheet>(conflictedURL);
}

int iCloudConflictsSheet::runForConflictedPath(const QString& packagePath)
{
    // The local pointer keeps the sheet alive for the whole modal run. Any result other than 1 is
    // answered as 0.
    std::shared_ptr<iCloudConflictsSheet> sheet = initWithConflictedICloudURL(packagePath);
    return sheet->openAsModal() == 1 ? 1 : 0;
}

QString iCloudConflictsSheet::titleForHeader() const
{
    return icsFile::text("_iCloudConflictsSheet_Title", "Conflicting Versions of the Family Tree");
}

void iCloudConflictsSheet::nibDidLoad()
{
    // The controller is set by the nib builder, which has run by now. The rows go in before the
    // base hook, and i becomes the index that resolveConflict looks up later.
    if (conflictsArrayController_) {
        QVariantList rows;
        for (qint64 i = 0; i < allConflicts_.size(); ++i) rows.append(rowForVersion(allConflicts_[i], i));
        conflictsArrayController_->setContent(rows);
    }
    BaseSheet::nibDidLoad();
}

void iCloudConflictsSheet::sheetWillAppear()
{
    BaseSheet::sheetWillAppear();
    // Uses the package's display name as the window title, so the user sees which tree is meant.
    if (sheet()) sheet()->setTitle(PackageFiles::displayName(conflictedURL_));
}

// Builds the map that the table columns read by key. The date is stored twice: as short local text
// for display, and as the QDateTime itself, because localized text does not sort by time. An
// invalid date gives an empty text.
QVariantMap iCloudConflictsSheet::rowForVersion(const CloudFileVersion& version, qint64 index)
{
    const QDateTime date = version.modificationDate;
    return QVariantMap{
        {icsFile::kSavingComputerKey, version.localizedNameOfSavingComputer},
        {icsFile::kModificationDateKey, date.isValid() ? QLocale().toString(date.toLocalTime(), QLocale::ShortFormat) : QString()},
        {QStringLiteral("modificationDateForSorting"), date},
        {QStringLiteral("isCurrent"), !version.isConflict},
        {icsFile::kIndexKey, index},
    };
}

// --- naming

QString iCloudConflictsSheet::sanitizedComputerName(const QString& name)
{
    // Unwanted characters become spaces instead of vanishing, so words stay apart: "Anna/Mac"
    // becomes "Anna Mac", not "AnnaMac".
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        const bool unwanted = c == u'/' || c == u'\\' || category == QChar::Other_Control
                              || category == QChar::Other_Format || category == QChar::Separator_Line
                              || category == QChar::Separator_Paragraph || c.isSpace();
        cleaned.append(unwanted ? QChar(u' ') : c);
    }
    // Collapses the runs of spaces made above and trims both ends. The loop after it removes dots
    // and spaces together, so ". .Mac" ends as "Mac" and not as ".Mac".
    cleaned = cleaned.simplified();
    while (cleaned.startsWith(u'.') || cleaned.startsWith(u' ')) cleaned.remove(0, 1);
    if (cleaned.size() > icsFile::kMaximumComputerNameLength) {
        // Cuts by UTF-16 units, which can split a character stored as two units; the next check
        // drops a leftover first half.
        cleaned.truncate(icsFile::kMaximumComputerNameLength);
        // Never end on half a surrogate pair.
        if (!cleaned.isEmpty() && cleaned.back().isHighSurrogate()) cleaned.chop(1);
    }
    // The cut may have landed right after a space, so the end is trimmed once more.
    cleaned = cleaned.trimmed();
    // A name made only of dots, spaces or separators ends up empty here and gets the neutral word,
    // so the file name always has a computer part.
    if (cleaned.isEmpty()) cleaned = icsFile::text("_iCloudConflictsSheet_UnknownComputer", "Other Computer");
    return cleaned;
}

// Builds the file name from the tree's and the computer's name, then counts up until no entry in
// the folder has it. Nothing is created here: the name stays free only until something is put
// there, so a caller naming several versions must move each into place before asking for the next.
QString iCloudConflictsSheet::pathForKeptVersion(const QString& packagePath, const QString& savingComputer,
                                                 const QString& folder)
{
    const QString extension = QLatin1Char('.') + PackageFiles::packageExtension;
    QString base = PackageFiles::displayName(packagePath);
    QString computer = sanitizedComputerName(savingComputer);
    // Shorten the computer's name first, then the tree's, until the longest
    // numbered name still fits in a file name.
    auto tooLong = [&] {
        // Measures the longest form: base, space, computer, number suffix and extension. With a
        // base of 200 bytes, a computer name of 60 and an extension of 7, that is 200 + 1 + 60 + 7
        // + 7 = 275, so the computer name is cut to 40 bytes, which gives exactly 255. Both loops
        // chop two units when the end is a surrogate pair, so no character is split.
        return icsFile::utf8Length(base + QLatin1Char(' ') + computer + icsFile::kNumberReserve + extension) > icsFile::kMaximumFileNameBytes;
    };
    while (tooLong() && computer.size() > 1) computer.chop(computer.size() > 1 && computer.back().isLowSurrogate() ? 2 : 1);
    while (tooLong() && base.size() > 1) base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
    // Shortening can leave a space at the end of either part; trimming the parts avoids a double
    // space in the middle, and the outer trim covers a part that is empty.
    const QString stem = (base.trimmed() + QLatin1Char(' ') + computer.trimmed()).trimmed();

    const QDir dir(folder);
    QString candidate = dir.filePath(stem + extension);
    // QFileInfo::exists answers false for a link whose target is gone, so links are tested
    // separately; otherwise such a name would count as free. The plain name is tried first, then
    // the one ending in 1, then 2 and so on.
    for (int number = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++number)
        candidate = dir.filePath(QStringLiteral("%1 %2%3").arg(stem).arg(number).arg(extension));
    return candidate;
}

// --- actions

void iCloudConflictsSheet::reportError(const Error& error)
{
    // The error goes to the log as well as into an alert on this sheet. Nothing is closed and no
    // result is set, so the user can try again or choose another button.
    logf(QStringLiteral("Conflicts of %@ not settled: %@"), conflictedURL_, error.localizedDescription());
    Alert* alert = Alert::alertWithError(error);
    alert->beginSheetModalForWindow(sheet(), [](int) {});
}

// Copies each version in two steps, first to a hidden name and then to its final one, and appends
// to copies only what is in place. It works all or nothing: at the first failure the finished
// copies are removed again and copies is emptied. Both pointers must be valid. An empty list of
// conflicts succeeds without copying.
bool iCloudConflictsSheet::copyConflictVersions(const QList<CloudFileVersion>& conflicts, QStringList* copies,
                                                Error* error)
{
    CloudFolder& cloud = CloudFolder::sharedCloudFolder();
    const QString folder = DatabasesManager::sharedDatabasesManager()->localDatabasesURL();
    // Knows only the finished copies. A hidden partial file is not in the list and has to be
    // removed by the step that made it.
    auto undo = [copies] {
        for (const QString& copy : std::as_const(*copies)) PackageFiles::removeItem(copy, false);
        copies->clear();
    };
    // Checked before the first copy, so a missing folder gives a clear message and there is
    // nothing to undo.
    if (!QFileInfo(folder).isDir()) {
        *error = icsFile::makeError(format(icsFile::text("_iCloudConflictsSheet_Error_NoDatabasesFolder",
                                       "The databases folder “%@” is not available."), folder));
        return false;
    }
    for (const CloudFileVersion& version : conflicts) {
        // Asked for inside the loop, after the previous copy was moved into place. Two versions
        // from the same computer therefore get different names, the second one with a number.
        const QString target = pathForKeptVersion(conflictedURL_, version.localizedNameOfSavingComputer, folder);
        // The name comes partly from another computer, so the finished path is checked again to
        // lie directly in the folder before anything is written.
        if (!PackageFiles::isDirectChildOfFolder(target, folder)) {
            undo();
            *error = icsFile::makeError(format(icsFile::text("_iCloudConflictsSheet_Error_BadName",
                                           "No safe name was found for the version from “%@”."),
                                      version.localizedNameOfSavingComputer));
            return false;
        }
        // Written under a hidden name and renamed into place only when whole,
        // so a failed copy never shows up as a tree.
        const QString partial = QDir(folder).filePath(
            QStringLiteral(".keeping-%1.").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)) + PackageFiles::packageExtension);
        Error e;
        bool ok = cloud.replaceItem(version, partial, &e);
        // A copy can succeed and still bring an incomplete package, so the contents are checked
        // before the move makes them visible.
        if (ok && !PackageFiles::looksLikePackage(partial)) {
            ok = false;
            e = icsFile::makeError(format(icsFile::text("_iCloudConflictsSheet_Error_IncompleteVersion",
                                      "The version from “%@” is not a complete family tree."),
                                 version.localizedNameOfSavingComputer));
        }
        // Skipped when the copy or the check failed, so e still holds the first error.
        if (ok) ok = PackageFiles::moveItem(partial, target, &e);
        if (!ok) {
            // The partial file is removed here because undo does not know it.
            PackageFiles::removeItem(partial, false);
            undo();
            *error = e ? e : icsFile::makeError(format(icsFile::text("_iCloudConflictsSheet_Error_NotCopied",
                                                   "The version from “%@” could not be copied."),
                                              version.localizedNameOfSavingComputer));
            return false;
        }
        // Added only after the move, which keeps copies a list of whole packages at their final
        // names.
        copies->append(target);
    }
    return true;
}

// Copies first and marks as resolved second, so a failed copy leaves every conflict as it was.
// Without any conflicts it copies nothing, removes the other versions and closes.
void iCloudConflictsSheet::keepAllVersions(QObject* sender)
{
    CloudFolder& cloud = CloudFolder::sharedCloudFolder();
    // Read afresh instead of taken from allConflicts_, which dates from the constructor. The same
    // list drives copying and resolving, so a version is marked resolved only if it was copied.
    const QList<CloudFileVersion> conflicts = cloud.unresolvedConflictVersionsOfItem(conflictedURL_);

    QStringList copies;
    Error error;
    if (!copyConflictVersions(conflicts, &copies, &error)) {
        reportError(error);
        return;
    }
    if (!copies.isEmpty()) {
        logf(QStringLiteral("Conflict versions of %@ kept as %@"), conflictedURL_, copies.join(QStringLiteral(", ")));
        // Posted only when copies were made, so that lists of available trees can pick up the new
        // packages.
        NotificationCenter::defaultCenter().postNotificationName(AvailableDatabasesChangedNotification);
    }
    // Every version is safe in its copy now; only then do they go.
    for (const CloudFileVersion& version : conflicts) {
        if (!cloud.setResolved(version, true, &error)) {
            reportError(error);
            return;
        }
    }
    // The conflicts are settled by now, so a version that cannot be removed is only logged and
    // does not keep the sheet open.
    for (const CloudFileVersion& version : cloud.otherVersionsOfItem(conflictedURL_)) {
        Error removeError;
        if (!cloud.removeVersion(version, &removeError))
            logf(QStringLiteral("Version %@ not removed: %@"), version.contentPath, removeError.localizedDescription());
    }
    // Set before closing so the value is there when the modal run ends. It is 0 because no single
    // version was chosen.
    setModalSessionResult(0);
    close(sender);
}

// Puts the chosen version in place if it is a conflict version, marks all conflicts resolved, then
// removes the others. Without a valid selection it does nothing and the sheet stays open.
void iCloudConflictsSheet::resolveConflict(QObject* sender)
{
    if (!conflictsArrayController_) return;
    const QVariantList selected = conflictsArrayController_->selectedObjects();
    if (selected.isEmpty()) return;
    // The index comes from the row's own map and not from its position in the table, so it stays
    // right when the rows are shown in another order. A row without the key gives -1 and is turned
    // away by the range check.
    const qint64 index = selected.last().toMap().value(icsFile::kIndexKey, -1).toLongLong();
    if (index < 0 || index >= allConflicts_.size()) return;
    const CloudFileVersion chosen = allConflicts_[index];

    CloudFolder& cloud = CloudFolder::sharedCloudFolder();
    Error error;
    // When the current version was chosen, its contents are already in place and only the
    // resolving is left to do.
    if (chosen.isConflict) {
        // The package is replaced only by a complete tree; the cloud folder
        // swaps the copy in, so a failure leaves the current contents.
        if (!PackageFiles::looksLikePackage(chosen.contentPath)) {
            reportError(icsFile::makeError(format(icsFile::text("_iCloudConflictsSheet_Error_IncompleteVersion",
                                              "The version from “%@” is not a complete family tree."),
                                         chosen.localizedNameOfSavingComputer)));
            return;
        }
        if (!cloud.replaceItem(chosen, conflictedURL_, &error)) {
            reportError(error);
            return;
        }
    }
    // Comes after the replacement, so a failed replacement leaves the conflict unresolved and the
    // choice open.
    if (!cloud.setResolved(chosen, true, &error)) {
        reportError(error);
        return;
    }
    // Asks the cloud folder again, so the loop covers what is still unresolved now and not what
    // the constructor saw.
    for (const CloudFileVersion& version : cloud.unresolvedConflictVersionsOfItem(conflictedURL_)) {
        if (!cloud.setResolved(version, true, &error)) {
            reportError(error);
            return;
        }
    }
    for (const CloudFileVersion& version : cloud.otherVersionsOfItem(conflictedURL_)) {
        // The chosen conflict version is left out of the removal. When the current version was
        // chosen, the number is not compared and all other versions are removed.
        if (chosen.isConflict && version.number == chosen.number) continue;
        Error removeError;
        if (!cloud.removeVersion(version, &removeError))
            logf(QStringLiteral("Version %@ not removed: %@"), version.contentPath, removeError.localizedDescription());
    }
    setModalSessionResult(1);
    close(sender);
}

// --- nib

void iCloudConflictsSheet::registerNib()
{
    // Makes registration happen once, however many sheets are created. The builder below is only
    // stored here and runs when the nib is loaded.
    if (Nib::hasNib(QString::fromLatin1(kNibName))) return;
    Nib::registerNib(QString::fromLatin1(kNibName), [](NibContext& nib) {
        // Null when the owner is of another class; the views are then still built, but the setters
        // and button connections at the end are skipped.
        auto* owner = qobject_cast<iCloudConflictsSheet*>(nib.owner());
        const qreal width = 540;
        const qreal barHeight = 48;

        View* content = nib.make<View>(QRectF(0, 0, width, 270));
        content->setObjectName(QStringLiteral("content"));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(20, 14, 20, 14);
        layout->setSpacing(10);

        auto* explanation = new QLabel(
            icsFile::text("_iCloudConflictsSheet_Explanation",
                 "This family tree was changed on more than one computer. Keep all versions as separate "
                 "family trees, or choose the version to keep. The current version is listed first."),
            content);
        explanation->setObjectName(QStringLiteral("explanation"));
        explanation->setWordWrap(true);
        explanation->setFont(Fonts::systemFontOfSize(12));
        layout->addWidget(explanation);

        // A child of the content view, so it goes away with it; the sheet holds only a weak
        // pointer to it. It starts empty, and nibDidLoad fills it.
        auto* controller = new ArrayController(QVariantList(), content);
        nib.add(controller);
        auto* table = new AquaSelectionInfoTableView(content);
        table->setObjectName(QStringLiteral("tableView"));
        nib.add(table);
        // The column keys must be those that rowForVersion writes. The model is a child of the
        // table and lives as long as it does.
        table->setTableModel(new ArrayControllerTableModel(
            controller,
            QList<TableColumn>{TableColumn(icsFile::kSavingComputerKey, icsFile::text("_iCloudConflictsSheet_ComputerColumn", "Saved on Computer"),
                         icsFile::kSavingComputerKey),
             TableColumn(icsFile::kModificationDateKey, icsFile::text("_iCloudConflictsSheet_DateColumn", "Modified"),
                         icsFile::kModificationDateKey)},
            table));
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        // One row at most, since resolveConflict puts exactly one version in place.
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setRowHeight(20);
        table->setColumnWidth(0, 260);
        // The computer column starts at 260 points and the date column takes up what is left of
        // the width.
        table->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(table, 1);

        View* bar = nib.make<View>(QRectF(0, 0, width, barHeight));
        bar->setObjectName(QStringLiteral("bottomBar"));
        bar->setAutoresizingMask(ViewWidthSizable);
        auto* barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(20, 9, 20, 9);
        auto* later = new QPushButton(icsFile::text("_iCloudConflictsSheet_LaterButton", "Decide Later"), bar);
        later->setObjectName(QStringLiteral("laterButton"));
        // With autoDefault off, focusing this button does not make it the default, so Return stays
        // with the button that keeps all versions.
        later->setAutoDefault(false);
        auto* keepAll = new QPushButton(icsFile::text("_iCloudConflictsSheet_KeepAllButton", "Keep All Versions"), bar);
        keepAll->setObjectName(QStringLiteral("keepAllButton"));
        keepAll->setDefault(true);
        auto* resolve = new QPushButton(icsFile::text("_iCloudConflictsSheet_ResolveButton", "Use Selected Version"), bar);
        resolve->setObjectName(QStringLiteral("resolveButton"));
        resolve->setAutoDefault(false);
        for (QPushButton* button : {later, keepAll, resolve}) button->setMinimumWidth(96);
        barLayout->addWidget(later);
        // The stretch pushes the two deciding buttons to the right and leaves this one alone on
        // the left.
        barLayout->addStretch(1);
        barLayout->addWidget(keepAll);
        barLayout->addWidget(resolve);

        nib.addTopLevelObject(content);
        nib.addTopLevelObject(bar);
        // The outlet names are the link between these views and the sheet; the content and the
        // button bar are connected separately.
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("bottomBarContentView"), bar);
        if (owner) {
            owner->setConflictsArrayController(controller);
            owner->setTableView(table);
            // The weak pointer lets a click that arrives after the sheet is gone do nothing. The
            // sheet is also the context object, so Qt drops the connections when it is destroyed.
            QPointer<iCloudConflictsSheet> guarded(owner);
            // Deciding later only closes: no version is touched and no result is set.
            QObject::connect(later, &QPushButton::clicked, owner, [guarded, later] {
                if (guarded) guarded->close(later);
            });
            QObject::connect(keepAll, &QPushButton::clicked, owner, [guarded, keepAll] {
                if (guarded) guarded->keepAllVersions(keepAll);
            });
            QObject::connect(resolve, &QPushButton::clicked, owner, [guarded, resolve] {
                if (guarded) guarded->resolveConflict(resolve);
            });
        }
    });
}

#include "moc_iCloudConflictsSheet.cpp"
