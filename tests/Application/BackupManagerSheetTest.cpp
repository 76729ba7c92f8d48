/*
 * Drives a backup manager sheet against two tree packages on disk and checks listing, deleting and
 * restoring by what is left in the folders and in the dialog. The fixture copies the trees through
 * the shared BackupManager, rewrites the date stored in each copy, and only then creates the
 * sheet. Tests find a backup by its URL in the sheet's array controller, queue the answers to the
 * coming alerts, trigger the action, and turn the run loop with Testing::advance. An answer still
 * queued at teardown fails the test.
 */
#include "Classes/Application/BackupManagerSheet.h"

#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Services/BackupManager.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Window.h"
#include "TreePackageFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <optional>

using namespace Platform;

namespace BackupManagerSheetTestFile {

ScriptedAnswerer& answerer()
{
    // There is no null check, so a ScriptedAnswerer must be current before a test uses this,
    // including in teardown.
    return *ScriptedAnswerer::current();
}

// Gives a backup the date it claims to have been made at.
void setBackupDate(const QString& backup, const QDateTime& date)
{
    QFile file(QDir(backup).filePath(QStringLiteral("Backup.json")));
    // A failed ASSERT leaves only this helper: the test is marked as failed, but its caller runs
    // on.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject info = QJsonDocument::fromJson(file.readAll()).object();
    // Closed before the second open, because QFile refuses to open a file that is already open.
    // Truncate then drops the old bytes, which matters if the new JSON is shorter.
    file.close();
    // Only this entry changes; the rest of the object read from the file is written back with it.
    info.insert(QStringLiteral("backupDate"), date.toString(Qt::ISODateWithMs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(info).toJson());
}

// Noon UTC on the first of a month in 2024, so day(3) is 1 March 2024, 12:00. The fixed zone keeps
// the order of dates independent of the machine.
QDateTime day(int month)
{
    return QDateTime(QDate(2024, month, 1), QTime(12, 0), Qt::UTC);
}

// Gives an empty string both for a variant that holds no row and for a row without the key, so a
// wrong row shows up as a failed comparison and not as a crash.
QString rowValue(const QVariant& row, const char* key)
{
    const auto* object = objectFromVariant<BackupManagerSheetRow>(row);
    return object ? object->values().value(QString::fromLatin1(key)).toString() : QString();
}

} // namespace BackupManagerSheetTestFile

namespace bmst = BackupManagerSheetTestFile;

class BackupManagerSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        databases = AppPaths::ensureDirectory(BackupManager::localDatabasesFolder());
        // The file names matter later: the list shows "Miller" and "Berg" without the ending, and
        // a restored copy's name starts with the name of its tree.
        miller = TreePackageFixtures::makePackage(QDir(databases).filePath(QStringLiteral("Miller.qvzpkg")), {"Anna"});
        berg = TreePackageFixtures::makePackage(QDir(databases).filePath(QStringLiteral("Berg.qvzpkg")), {"Otto", "Ida"});
        // Backups of two trees, made in an order that differs from their dates.
        millerOld = backup(miller, bmst::day(1));
        millerNew = backup(miller, bmst::day(3));
        bergMiddle = backup(berg, bmst::day(2));
        parent = std::make_unique<Window>(QSizeF(800, 600));
        parent->makeKeyAndOrderFront();
        sheet = BackupManagerSheet::createSheet();
        // A fatal failure in SetUp skips the test body but not TearDown, which is why TearDown
        // checks sheet for null.
        ASSERT_NE(sheet->sheet(), nullptr);
    }

    void TearDown() override
    {
        // The order counts: the sheet is closed and released first, then the run loop turns once,
        // and only after that does its parent window go away.
        if (sheet && sheet->isOpen()) sheet->close(nullptr);
        sheet.reset();
        Testing::advance(0);
        parent.reset();
        // One test installs a controller that lives on its own stack. It is gone by now, so the
        // shared pointer must not outlast it.
        DocumentController::setSharedDocumentController(nullptr);
        EXPECT_EQ(bmst::answerer().pendingExpectations(), 0)
            << bmst::answerer().pendingExpectationDescriptions().join(QLatin1Char('\n')).toStdString();
    }

    // Copies the tree, then overwrites the copy's date. EXPECT is used because ASSERT does not
    // compile in a function that returns a value, so after a failed copy the code still goes on
    // with the empty URL.
    QString backup(const QString& tree, const QDateTime& date)
    {
        Error error;
        const QString url = BackupManager::sharedBackupManager()->copyDatabaseAtURLToBackupSynchronously(tree, false, &error);
        EXPECT_FALSE(url.isEmpty()) << error.localizedDescription().toStdString();
        bmst::setBackupDate(url, date);
        return url;
    }

    // Keeps the controller's arranged order, so comparing this list checks the sorting as well as
    // the contents.
    QStringList listedURLs() const
    {
        QStringList urls;
        for (const QVariant& row : sheet->arrayController()->arrangedObjects()) urls << bmst::rowValue(row, "url");
        return urls;
    }

    void select(const QString& url)
    {
        // Clearing first makes an empty url mean "nothing selected", whatever an earlier round had
        // chosen.
        sheet->arrayController()->setSelectionIndexes({});
        const QStringList urls = listedURLs();
        if (!url.isEmpty()) {
            ASSERT_TRUE(sheet->arrayController()->setSelectionIndex(urls.indexOf(url)));
        }
    }

    QStringList packagesInDatabases() const
    {
        // Packages are folders, hence QDir::Dirs. Sorting by name lets tests compare against a
        // fixed list.
        return QDir(databases).entryList({QStringLiteral("*.qvzpkg")}, QDir::Dirs, QDir::Name);
    }

    QString databases, miller, berg, millerOld, millerNew, bergMiddle;
    std::unique_ptr<Window> parent;
    std::shared_ptr<BackupManagerSheet> sheet;
};

TEST_F(BackupManagerSheetTest, ListsEveryTreesBackupsNewestFirst)
{
    // The backups were made in the order January, March, February. Neither that order, nor its
    // reverse, nor grouping by tree gives March, February, January.
    EXPECT_EQ(listedURLs(), (QStringList{millerNew, bergMiddle, millerOld}));

    const QVariant first = sheet->arrayController()->arrangedObjects().first();
    EXPECT_EQ(bmst::rowValue(first, "name"), QStringLiteral("Miller"));
    EXPECT_EQ(bmst::rowValue(first, "icon"), QStringLiteral("DocIcon"));
    EXPECT_EQ(bmst::rowValue(first, "date"), BackupManager::sharedBackupManager()->displayBackupDateForURL(millerNew));
    EXPECT_EQ(objectFromVariant<BackupManagerSheetRow>(first)->valueForKey(QStringLiteral("dateForSorting")).toDateTime(),
              bmst::day(3));

    // The table shows the rows in that order: icon as an image, then the texts.
    QAbstractItemModel* model = sheet->tableView()->model();
    ASSERT_EQ(model->rowCount(), 3);
    ASSERT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("Berg"));
    EXPECT_EQ(model->index(0, 0).data(Qt::DecorationRole).typeId(), QMetaType::QImage);
    // data() without a role asks for the display text. The icon cell must have none, or text would
    // appear beside the image.
    EXPECT_FALSE(model->index(0, 0).data().isValid());

    // Rendered as the user sees it.
    sheet->arrayController()->setSelectionIndex(1);
    QImage image = sheet->sheet()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 560);
    // Setting this environment variable to a path keeps the picture for viewing; the result of the
    // test does not depend on it.
    if (const QByteArray keep = qgetenv("BACKUPSHEET_TEST_PNG"); !keep.isEmpty()) image.save(QString::fromLocal8Bit(keep));
}

TEST_F(BackupManagerSheetTest, DeletesTheSelectedBackupOnlyWhenConfirmed)
{
    struct Case {
        const char* what;
        int answer;
        bool selectOne;
        bool deleted;
    };
    // The cases share one sheet and one set of backups, so the one that really deletes has to come
    // last. In the second case the alert still appears, and agreeing to it removes nothing.
    const Case cases[] = {
        {"cancelled", AlertDefaultReturn, true, false},
        {"nothing selected", AlertAlternateReturn, false, false},
        {"confirmed", AlertAlternateReturn, true, true},
    };
    sheet->openAsSheetModalForWindow(parent.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bmst::answerer().reset();
        const QStringList before = listedURLs();
        select(c.selectOne ? bergMiddle : QString());
        bmst::answerer().expectAlert(c.answer, QStringLiteral("delete"));
        sheet->deleteButton()->click();
        Testing::advance(0);

        const QList<ScriptedAnswerer::AlertRecord> alerts = bmst::answerer().shownAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts[0].sheet);
        // Cancel is the first button, so AlertDefaultReturn cancels and AlertAlternateReturn
        // deletes.
        EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Delete")}));
        // The folder and the list are checked separately, since either could change without the
        // other.
        EXPECT_EQ(QFileInfo::exists(bergMiddle), !c.deleted);
        QStringList expected = before;
        if (c.deleted) expected.removeAll(bergMiddle);
        EXPECT_EQ(listedURLs(), expected);
        EXPECT_TRUE(sheet->isOpen());
    }
}

TEST_F(BackupManagerSheetTest, RestoresIntoAClosedTreeAndClosesTheDialog)
{
    sheet->openAsSheetModalForWindow(parent.get());
    select(millerOld);
    bmst::answerer().expectAlert(AlertAlternateReturn, QStringLiteral("restore"));
    sheet->restoreButton()->click();
    Testing::advance(0);

    const QList<ScriptedAnswerer::AlertRecord> alerts = bmst::answerer().shownAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Restore")}));
    const QStringList packages = packagesInDatabases();
    // Two trees plus the restored copy make three: restoring adds a package and leaves the
    // original in place.
    ASSERT_EQ(packages.size(), 3) << packages.join(QLatin1Char(',')).toStdString();
    // Only the fixed start of the new name is matched; what follows "(restored " is left open.
    EXPECT_TRUE(packages.filter(QStringLiteral("Miller (restored ")).size() == 1);
    EXPECT_FALSE(sheet->isOpen());
}

// Restoring is refused while the tree is open in this application, and any
// failure of the backup manager is shown; the dialog stays open either way.
TEST_F(BackupManagerSheetTest, RestoreRefusedForAnOpenTreeOrAFailureIsReported)
{
    struct Case {
        const char* what;
        const char* alertContains;
        bool openMiller;
        bool removeBackup;
    };
    const Case cases[] = {
        {"tree open", "is open", true, false},
        {"backup gone", "", false, true},
    };
    DocumentController controller;
    DocumentController::setSharedDocumentController(&controller);
    sheet->openAsSheetModalForWindow(parent.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bmst::answerer().reset();
        // Two levels of absence: the optional is unset when the round opened no document, and the
        // QPointer turns null once the document is destroyed.
        std::optional<QPointer<Document>> document;
        if (c.openMiller) {
            auto* doc = new Document();
            // Not locked: only the open document tells that the tree is in use.
            doc->setFileURL(QUrl::fromLocalFile(miller));
            controller.addDocument(doc);
            document = QPointer<Document>(doc);
            // The lookup goes by the backup's own tree: Miller's backup finds the open document,
            // while Berg's finds none although a document is open.
            EXPECT_EQ(BackupManagerSheet::openDocumentForBackupURL(millerOld), doc);
            EXPECT_EQ(BackupManagerSheet::openDocumentForBackupURL(bergMiddle), nullptr);
        }
        select(millerOld);
        // Removed only after the selection, so the row can still be found and restoring starts
        // from a folder that no longer exists.
        if (c.removeBackup) QDir(millerOld).removeRecursively();
        // Two alerts are expected in this order: first the question, answered with Restore, then
        // the message saying why it did not happen.
        bmst::answerer().expectAlert(AlertAlternateReturn, QStringLiteral("restore"));
        bmst::answerer().expectAlert(AlertFirstButtonReturn, QString::fromUtf8(c.alertContains));
        sheet->restore(nullptr);
        Testing::advance(0);
        Testing::advance(0);

        ASSERT_EQ(bmst::answerer().shownAlerts().size(), 2);
        EXPECT_EQ(packagesInDatabases(), (QStringList{QStringLiteral("Berg.qvzpkg"), QStringLiteral("Miller.qvzpkg")}));
        EXPECT_TRUE(sheet->isOpen());
        // Closed before the next round, which would otherwise also be refused because of the open
        // tree.
        if (document && *document) (*document)->close();
        Testing::advance(0);
    }
}
