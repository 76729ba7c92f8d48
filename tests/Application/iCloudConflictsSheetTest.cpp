/*
 * Runs the sheet that settles the conflicting versions of a cloud package against a cloud folder
 * made under the test root. Each package carries a short marker in its store file, so a test can
 * tell afterwards which version ended up where. A test adds conflict versions to the package, then
 * either runs the sheet modally, with a timer set beforehand to press a button, or builds the
 * sheet and calls its actions directly. The outcome is read from the package's marker, the cloud
 * folder's version lists and the contents of the local databases folder.
 */
#include "Classes/Application/iCloudConflictsSheet.h"

#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Services/Cloud/CloudFolder.h"
#include "Platform/Services/Cloud/PackageFiles.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>


using namespace Platform;

namespace iCloudConflictsSheetTestFile {

ScriptedAnswerer& answerer()
{
    return *ScriptedAnswerer::current();
}

// A minimal package: its store file holds a marker telling the versions apart.
QString makePackage(const QString& path, const QByteArray& marker)
{
    // Making the Media folder also makes the package folder around it, which must exist before the
    // store file can be created.
    QDir().mkpath(path + QStringLiteral("/Media"));
    QFile store(path + QStringLiteral("/Tree.sqlite"));
    // Opening for writing empties an existing store, so calling this again on the same path resets
    // its marker. The case loop in ResolvesToTheSelectedVersion depends on that.
    if (store.open(QIODevice::WriteOnly)) store.write(marker);
    return path;
}

// A store that is missing or can't be opened reads as an empty array, so a comparison with an
// expected marker fails cleanly.
QByteArray marker(const QString& package)
{
    QFile store(package + QStringLiteral("/Tree.sqlite"));
    return store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
}

CloudFolder& cloud()
{
    return CloudFolder::sharedCloudFolder();
}

} // namespace iCloudConflictsSheetTestFile

namespace icst = iCloudConflictsSheetTestFile;

// Gives each test an enabled cloud folder holding one package, Family, whose marker is "current".
// The cloud folder is a shared object that outlives the test, which is why TearDown() disables it
// again.
class iCloudConflictsSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerClassesFoundationClasses();
        const QString root = Testing::testRoot() + QStringLiteral("/cloud");
        QDir().mkpath(root);
        // The root has to be set before databasesFolderPath() is asked for below, so that the
        // package is made under the test root.
        icst::cloud().setRootPath(root);
        icst::cloud().setEnabled(true);
        package = icst::makePackage(icst::cloud().databasesFolderPath() + QStringLiteral("/Family.qvzpkg"), "current");
        local = DatabasesManager::sharedDatabasesManager()->localDatabasesURL();
    }

    void TearDown() override
    {
        Testing::advance(0);
        icst::cloud().setEnabled(false);
        // An alert that was expected but never shown fails the test here, and the descriptions of
        // those left over are printed.
        EXPECT_EQ(icst::answerer().pendingExpectations(), 0)
            << icst::answerer().pendingExpectationDescriptions().join(QLatin1Char('\n')).toStdString();
    }

    // A conflict version of the package saved on computer, its store holding marker.
    void addConflict(const QString& computer, const QByteArray& marker)
    {
        // The source folder is named after the marker, so two versions from one computer, such as
        // imac-1 and imac-2, still come from separate packages. Markers within a test should
        // therefore differ.
        const QString source = icst::makePackage(Testing::testRoot() + QStringLiteral("/sources/") + QString::fromLatin1(marker) +
                                                     QStringLiteral(".qvzpkg"),
                                                 marker);
        Error error;
        // Every conflict version gets the same saving time, so the order the tests expect in the
        // list can't come from the times.
        const CloudFileVersion version = icst::cloud().addConflictVersion(
            package, source, computer, QDateTime(QDate(2024, 6, 1), QTime(9, 30), Qt::UTC), &error);
        // A fatal assertion leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_FALSE(version.isNull()) << error.localizedDescription().toStdString();
    }

    QStringList localPackages() const
    {
        return QDir(local).entryList({QStringLiteral("*.qvzpkg")}, QDir::Dirs | QDir::Hidden, QDir::Name);
    }
    // Unlike localPackages(), this lists files, hidden entries and folders of any name, so remains
    // of an unfinished copy would show up too.
    QStringList everythingLocal() const
    {
        return QDir(local).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The path of the Family package in the cloud folder, and the path of the local databases
    // folder where kept versions go.
    QString package, local;
};

TEST_F(iCloudConflictsSheetTest, ListsTheCurrentVersionFirstAndCloseLeavesTheConflicts)
{
    addConflict(QStringLiteral("iMac"), "imac-1");
    addConflict(QStringLiteral("Office PC"), "office");

    auto sheet = iCloudConflictsSheet::initWithConflictedICloudURL(package);
    ASSERT_NE(sheet->sheet(), nullptr);
    // Two conflict versions and the current one make three rows, with the current one at index 0.
    ASSERT_EQ(sheet->allConflicts().size(), 3);
    EXPECT_FALSE(sheet->allConflicts()[0].isConflict);
    EXPECT_EQ(sheet->allConflicts()[1].localizedNameOfSavingComputer, QStringLiteral("iMac"));
    EXPECT_EQ(sheet->allConflicts()[2].localizedNameOfSavingComputer, QStringLiteral("Office PC"));
    QAbstractItemModel* model = sheet->tableView()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("Office PC"));
    EXPECT_FALSE(model->index(2, 1).data().toString().isEmpty());
    EXPECT_EQ(sheet->conflictsArrayController()->selectionIndex(), 0); // the current version

    // Run as the document controller runs it, closed without a choice.
    QString title;
    QImage image;
    // The timer must be set before the sheet is run, because that call doesn't return until the
    // modal session ends. It fires inside the session, the only time the window can be found, so
    // title and picture are taken there before the click closes it.
    QTimer::singleShot(0, [&] {
        Window* window = ModalSession::modalWindow();
        ASSERT_NE(window, nullptr);
        title = window->title();
        image = window->grab().toImage();
        window->findChild<QPushButton*>(QStringLiteral("laterButton"))->click();
    });
    // The result is 1 only after a version was resolved to. Closing gives 0, and so does keeping
    // all versions.
    EXPECT_EQ(iCloudConflictsSheet::runForConflictedPath(package), 0);
    EXPECT_EQ(title, QStringLiteral("Family"));
    ASSERT_FALSE(image.isNull());
    // The picture is written out only when this variable names a file; the checks don't depend on
    // it.
    if (const QByteArray keep = qgetenv("CONFLICTSSHEET_TEST_PNG"); !keep.isEmpty()) image.save(QString::fromLocal8Bit(keep));
    EXPECT_EQ(icst::cloud().unresolvedConflictVersionsOfItem(package).size(), 2);
    EXPECT_EQ(icst::marker(package), "current");
    EXPECT_TRUE(localPackages().isEmpty());
}

TEST_F(iCloudConflictsSheetTest, KeepAllMakesSeparateLocalTreesAndLeavesNoConflicts)
{
    // Both versions come from the same computer, so their kept copies would want the same name.
    // The second has to get a number: "Family iMac", then "Family iMac 1".
    addConflict(QStringLiteral("iMac"), "imac-1");
    addConflict(QStringLiteral("iMac"), "imac-2");

    QTimer::singleShot(0, [] {
        ModalSession::modalWindow()->findChild<QPushButton*>(QStringLiteral("keepAllButton"))->click();
    });
    EXPECT_EQ(iCloudConflictsSheet::runForConflictedPath(package), 0);

    // The numbered copy was made second but is listed first, because a space sorts before the full
    // stop of the extension.
    EXPECT_EQ(everythingLocal(), (QStringList{QStringLiteral("Family iMac 1.qvzpkg"), QStringLiteral("Family iMac.qvzpkg")}));
    EXPECT_EQ(icst::marker(QDir(local).filePath(QStringLiteral("Family iMac.qvzpkg"))), "imac-1");
    EXPECT_EQ(icst::marker(QDir(local).filePath(QStringLiteral("Family iMac 1.qvzpkg"))), "imac-2");
    EXPECT_TRUE(DatabasesManager::sharedDatabasesManager()->localDatabaseNames().contains(QStringLiteral("Family iMac 1")));
    EXPECT_TRUE(icst::cloud().unresolvedConflictVersionsOfItem(package).isEmpty());
    // This list also holds resolved versions, so its being empty shows that the kept versions were
    // removed and not merely marked as resolved.
    EXPECT_TRUE(icst::cloud().otherVersionsOfItem(package).isEmpty());
    EXPECT_EQ(icst::marker(package), "current");
}

TEST_F(iCloudConflictsSheetTest, ResolvesToTheSelectedVersion)
{
    struct Case {
        const char* what;
        int row;
        QByteArray contentsAfter;
        int versionsLeft; // the chosen conflict version stays, resolved
    };
    // Row 0 keeps the package as it is and drops both conflict versions, leaving 0. Row 2 is
    // Office PC, added after iMac: its contents replace the package's, iMac's version goes and its
    // own remains, leaving 1.
    const Case cases[] = {
        {"current version", 0, "current", 0},
        {"conflict version", 2, "office", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts afresh. A resolved version left from an earlier case would be counted
        // in versionsLeft, and a replaced store would hide whether this case changed anything.
        for (const CloudFileVersion& version : icst::cloud().otherVersionsOfItem(package)) icst::cloud().removeVersion(version);
        icst::makePackage(package, "current");
        addConflict(QStringLiteral("iMac"), "imac-1");
        addConflict(QStringLiteral("Office PC"), "office");

        QTimer::singleShot(0, [row = c.row] {
            Window* window = ModalSession::modalWindow();
            ASSERT_NE(window, nullptr);
            auto* table = window->findChild<QAbstractItemView*>(QStringLiteral("tableView"));
            // The sheet opens with row 0 selected, so the old selection is cleared to leave the
            // wanted row as the only choice.
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            window->findChild<QPushButton*>(QStringLiteral("resolveButton"))->click();
        });
        EXPECT_EQ(iCloudConflictsSheet::runForConflictedPath(package), 1);
        EXPECT_EQ(icst::marker(package), c.contentsAfter);
        EXPECT_TRUE(icst::cloud().unresolvedConflictVersionsOfItem(package).isEmpty());
        EXPECT_EQ(icst::cloud().otherVersionsOfItem(package).size(), c.versionsLeft);
        EXPECT_TRUE(localPackages().isEmpty());
    }
}

TEST_F(iCloudConflictsSheetTest, HostileComputerNamesStayInsideTheDatabasesFolder)
{
    struct Case {
        QString name;
        QString expected;
    };
    // Separators, line breaks and control characters count as spaces, and leading dots and spaces
    // go. A name with nothing left becomes "Other Computer", and 300 letters are cut to 64.
    const Case cases[] = {
        {QStringLiteral("../x"), QStringLiteral("x")},
        {QStringLiteral(".."), QStringLiteral("Other Computer")},
        {QStringLiteral("a/b\\c"), QStringLiteral("a b c")},
        {QStringLiteral("  .hidden\tname\n"), QStringLiteral("hidden name")},
        {QStringLiteral("line\u2028break\x01"), QStringLiteral("line break")},
        {QString(), QStringLiteral("Other Computer")},
        {QString(300, QLatin1Char('m')), QString(64, QLatin1Char('m'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(iCloudConflictsSheet::sanitizedComputerName(c.name), c.expected);
    }

    // A long tree name and a long computer name still give a file name that fits.
    const QString longPath = QDir(local).filePath(QString(240, QChar(u'ä')) + QStringLiteral(".qvzpkg"));
    const QString kept = iCloudConflictsSheet::pathForKeptVersion(longPath, QString(100, QLatin1Char('c')), local);
    // The limit counts bytes, not characters: 240 times ä is already 480 bytes in UTF-8. The name
    // must also leave seven bytes spare.
    EXPECT_LE(QFileInfo(kept).fileName().toUtf8().size() + 7, 255);
    EXPECT_TRUE(PackageFiles::isValidItemName(QFileInfo(kept).fileName()));

    addConflict(QStringLiteral("../x"), "up");
    addConflict(QStringLiteral("/etc/evil"), "root");
    auto sheet = iCloudConflictsSheet::initWithConflictedICloudURL(package);
    sheet->keepAllVersions(nullptr);
    // The same names are now taken through a whole keep-all run: "/etc/evil" loses its leading
    // separator and the other becomes a space, giving "Family etc evil".
    EXPECT_EQ(everythingLocal(), (QStringList{QStringLiteral("Family etc evil.qvzpkg"), QStringLiteral("Family x.qvzpkg")}));
    // Looks in the folder above the databases folder, where the "../" of the raw name points.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(local).dir().filePath(QStringLiteral("x.qvzpkg"))));
    EXPECT_TRUE(icst::cloud().otherVersionsOfItem(package).isEmpty());
}

// A version that is not a whole tree (a sync tool delivered it in part)
// fails to copy: whatever was already copied goes again and no version is
// resolved or removed; the dialog reports it and stays.
TEST_F(iCloudConflictsSheetTest, AFailingCopyRemovesNothing)
{
    addConflict(QStringLiteral("iMac"), "imac-1");
    addConflict(QStringLiteral("Laptop"), "laptop");
    const QList<CloudFileVersion> before = icst::cloud().unresolvedConflictVersionsOfItem(package);
    ASSERT_EQ(before.size(), 2);
    // Only the second version loses its store. The iMac version comes before it and is whole, so a
    // copy of it has to be taken back when Laptop fails.
    ASSERT_TRUE(QFile::remove(before[1].contentPath + QStringLiteral("/Tree.sqlite")));

    auto sheet = iCloudConflictsSheet::initWithConflictedICloudURL(package);
    // The answer is queued before the action, since the alert comes up while the action is being
    // carried out.
    icst::answerer().expectAlert(AlertFirstButtonReturn, QStringLiteral("Laptop"));
    sheet->keepAllVersions(nullptr);
    Testing::advance(0);
    EXPECT_TRUE(everythingLocal().isEmpty()) << everythingLocal().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(icst::cloud().unresolvedConflictVersionsOfItem(package).size(), 2);

    // Resolving to that version does not touch the package either.
    icst::answerer().expectAlert(AlertFirstButtonReturn, QStringLiteral("Laptop"));
    // Index 2 is Laptop, the incomplete version, after the current one and iMac.
    sheet->conflictsArrayController()->setSelectionIndex(2);
    // Resolving successfully gives 1, so starting from a known 0 lets the check below show that
    // the failed attempt set no such result.
    sheet->setModalSessionResult(0);
    sheet->resolveConflict(nullptr);
    Testing::advance(0);
    EXPECT_EQ(sheet->modalSessionResult(), 0);
    EXPECT_EQ(icst::marker(package), "current");
    EXPECT_EQ(icst::cloud().unresolvedConflictVersionsOfItem(package).size(), 2);
    EXPECT_EQ(icst::cloud().otherVersionsOfItem(package).size(), 2);
    // One alert for each of the two failed actions.
    EXPECT_EQ(icst::answerer().shownAlerts().size(), 2);
}
