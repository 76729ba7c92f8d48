// A new tree is filled on a worker whose rows go to the file on the store's
// own thread; an open tree is filled through the object layer on the calling
// thread. Both must leave the same rows behind.

#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Gedcom/GedcomRowWriter.h"

#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/ProgressWindowProtocol.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ObjectSlots.h"
#include "Platform/Store/SqliteStore.h"
#include "RealGedcomFiles.h"
#include "../TreeFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <sqlite3.h>

namespace GedcomBulkImportTestNs {

QString bulkFixturesFolder()
{
    return QStringLiteral(ORVANTA_RESOURCES_DIR "/../tests/OrvantaCore/Gedcom/fixtures");
}

QByteArray bulkReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool bulkWritePicture(const QString& path, Qt::GlobalColor color)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

// A folder of the test root holding picture.png in color and NAME.ged with
// contents; answers the GEDCOM file's path, or an empty one when either
// could not be written.
QString writeImportFolder(const QString& name, const QByteArray& contents, Qt::GlobalColor color)
{
    const QDir folder(QDir(Testing::testRoot()).filePath(name));
    if (!bulkWritePicture(folder.filePath(QStringLiteral("picture.png")), color)) return {};
    QFile file(folder.filePath(name + QStringLiteral(".ged")));
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) return {};
    return file.fileName();
}

// Every row of every entity and join table, as text, keyed by table; the
// creation and change dates are left out (they say when, not what).
using TableRows = QMap<QString, QStringList>;

QString columnText(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return QStringLiteral("NULL");
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return QString::number(sqlite3_column_double(statement, column), 'g', 17);
    case SQLITE_BLOB:
        return QStringLiteral("x'") + QString::fromLatin1(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                                                     sqlite3_column_bytes(statement, column)).toHex()) + QLatin1Char('\'');
    default:
        return QLatin1Char('"') + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                                     sqlite3_column_bytes(statement, column)) + QLatin1Char('"');
    }
}

TableRows readTables(const QString& path)
{
    TableRows tables;
    sqlite3* db = Platform::SqliteStore::openConnectionForReading(path);
    if (!db) return tables;
    QStringList names;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND (name LIKE 'e\\_%' ESCAPE '\\' OR name LIKE 'j\\_%' ESCAPE '\\')",
                       -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW) names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const QString& table : std::as_const(names)) {
        const QString order = table.startsWith(QLatin1String("j_")) ? QStringLiteral("a, pos, b") : QStringLiteral("id");
        const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(table, order).toUtf8();
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &rows, nullptr) != SQLITE_OK) continue;
        QStringList& out = tables[table];
        while (sqlite3_step(rows) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                const QString name = QString::fromUtf8(sqlite3_column_name(rows, c));
                if (name == QLatin1String("a_creationDate") || name == QLatin1String("a_changeDate")) continue;
                columns << name + QLatin1Char('=') + columnText(rows, c);
            }
            out << columns.join(QStringLiteral(", "));
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close_v2(db);
    return tables;
}

struct ImportResult {
    Platform::Error error;
    QStringList dropped;
    QStringList invalidDates;
    QList<qint64> statistics;
    double seconds = 0;
    GedcomImportStatistics::Phases phases;
    TableRows tables;
    QStringList mediaFiles;
};

// Imports the file into a fresh tree in folder: through a worker for a new
// tree (bulk), or through the object layer as into an open tree.
ImportResult importInto(const QString& folder, const QString& gedcomPath, bool bulk)
{
    ImportResult result;
    QDir().mkpath(folder);
    const QString storePath = QDir(folder).filePath(QStringLiteral("tree.sqlite"));
    {
        Platform::ManagedObjectContext context(orvantaModel());
        if (!context.openStore(storePath, Platform::ManagedObjectContext::OpenMode::CreateIfMissing)) return result;
        MediaStorage::setMediaFolder(&context, QDir(folder).filePath(QStringLiteral("Media")));
        GedcomImporter importer(context);
        importer.setSaveWhileImporting(bulk);
        result.error = importer.importFileAtPath(gedcomPath);
        if (!bulk && result.error.isNull()) context.save();
        for (const GedcomDroppedLine& line : importer.droppedLines())
            result.dropped << QStringLiteral("%1 %2 %3 [%4]").arg(line.lineNumber).arg(line.reason, line.text, line.context());
        for (const GedcomInvalidDate& date : importer.invalidDates())
            result.invalidDates << QStringLiteral("%1 %2 %3").arg(date.lineNumber).arg(date.date, date.objectDescription);
        const GedcomImportStatistics& s = importer.statistics();
        result.statistics = {s.persons, s.families, s.events,  s.facts, s.sources, s.citations, s.repositories,
                             s.places,  s.media,    s.notes,   s.toDos, s.invalidDates, s.lines};
        result.seconds = s.seconds;
        result.phases = s.phases;
        context.closeStore();
    }
    result.tables = readTables(storePath);
    result.mediaFiles = QDir(QDir(folder).filePath(QStringLiteral("Media"))).entryList(QDir::Files, QDir::Name);
    return result;
}

// Both paths over one file; every difference is reported with the table and row.
// Answers what the bulk path gave.
ImportResult expectSameTree(const QString& name, const QString& gedcomPath)
{
    SCOPED_TRACE(name.toStdString());
    const QString root = QDir(Testing::testRoot()).filePath(name);
    const ImportResult objects = importInto(root + QStringLiteral("/objects"), gedcomPath, false);
    const ImportResult rows = importInto(root + QStringLiteral("/bulk"), gedcomPath, true);
    EXPECT_EQ(objects.error.code(), rows.error.code());
    EXPECT_EQ(objects.error.domain(), rows.error.domain());
    EXPECT_EQ(objects.dropped, rows.dropped);
    EXPECT_EQ(objects.invalidDates, rows.invalidDates);
    EXPECT_EQ(objects.statistics, rows.statistics);
    EXPECT_EQ(objects.mediaFiles.size(), rows.mediaFiles.size());
    EXPECT_FALSE(objects.tables.isEmpty());
    EXPECT_EQ(objects.tables.keys(), rows.tables.keys());
    for (auto it = objects.tables.cbegin(); it != objects.tables.cend(); ++it) {
        const QStringList other = rows.tables.value(it.key());
        EXPECT_EQ(it.value().size(), other.size()) << it.key().toStdString();
        for (qsizetype i = 0; i < std::min(it.value().size(), other.size()); ++i)
            if (it.value().at(i) != other.at(i)) {
                ADD_FAILURE() << it.key().toStdString() << " row " << i << "\n  objects: " << it.value().at(i).toStdString()
                              << "\n  bulk:    " << other.at(i).toStdString();
                break; // one row per table says enough
            }
    }
    return rows;
}

// A file of families of four over generations, with events, places,
// citations and a shared picture: enough records for many saves on the way.
QByteArray generatedFile(int families)
{
    QByteArray text = "0 HEAD\n1 CHAR UTF-8\n0 @S1@ SOUR\n1 TITL Parish register\n0 @O1@ OBJE\n1 FILE picture.png\n";
    for (int f = 1; f <= families; ++f) {
        for (int k = 0; k < 4; ++k) {
            const int p = (f - 1) * 4 + k + 1;
            // Now and then a date that is no date, or one with the calendar's escape.
            const QString day = p % 401 == 0 ? QStringLiteral("32 FOO 99999 x") : p % 13 == 0 ? QStringLiteral("@#DGREGORIAN@ %1 MAR 18").arg(1 + p % 28)
                                                                                             : QStringLiteral("%1 MAR 18").arg(1 + p % 28);
            text += QStringLiteral("0 @I%1@ INDI\n1 NAME Given%1 /Family%2/\n1 SEX %3\n1 BIRT\n2 DATE %4%5\n2 PLAC Town%6, County, State, Land\n"
                                   "2 SOUR @S1@\n3 PAGE p. %1\n1 OBJE @O1@\n1 %7 @F%2@\n")
                        .arg(p).arg(f).arg(k == 1 ? QStringLiteral("F") : QStringLiteral("M")).arg(day).arg(10 + p % 80)
                        .arg(p % 7).arg(k < 2 ? QStringLiteral("FAMS") : QStringLiteral("FAMC"))
                        .toUtf8();
        }
        const int first = (f - 1) * 4 + 1;
        text += QStringLiteral("0 @F%1@ FAM\n1 HUSB @I%2@\n1 WIFE @I%3@\n1 CHIL @I%4@\n1 CHIL @I%5@\n1 MARR\n2 DATE 18%6\n")
                    .arg(f).arg(first).arg(first + 1).arg(first + 2).arg(first + 3).arg(10 + f % 80)
                    .toUtf8();
    }
    return text + "0 TRLR\n";
}

QStringList indexNames(const QString& path)
{
    QStringList names;
    sqlite3* db = Platform::SqliteStore::openConnectionForReading(path);
    if (!db) return names;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name", -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW) names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    sqlite3_close_v2(db);
    return names;
}

// Events that must be objects (a to-do, a label, a medium under them or under
// their citations) beside events written as rows, on one person and one
// family: the cached dates come from both kinds, in the file's order.
const char* const mixedEventsFile = R"(0 HEAD
1 CHAR UTF-8
0 @S1@ SOUR
1 TITL Register
0 @O1@ OBJE
1 FILE picture.png
0 @N1@ NOTE Shared note
0 @I1@ INDI
1 NAME Anna /Berg/
1 SEX F
1 CHR
2 DATE 3 MAY 1850
2 PLAC Hill, Shire, State, Land
3 NOTE A note on the place
2 SOUR @S1@
3 PAGE 12
3 QUAY 0
3 DATA
4 TEXT Entry text
3 NOTE @N1@
1 BIRT
2 DATE 1 MAY 1850
2 _TODO Check the birth
3 _PRIO high
1 DEAT
2 DATE ABT 1900
2 _LABEL Checked
2 RESN privacy
1 BURI
2 DATE not a date
2 SOUR @S1@
3 OBJE @O1@
2 AGE 50
1 OCCU Weaver
2 DATE FROM 1870 TO 1880
2 _BOOKMARK Y
1 FAMS @F1@
0 @I2@ INDI
1 NAME Carl /Berg/
1 SEX M
1 FAMS @F1@
1 BURI
2 PLAC Hill, Shire, State, Land
0 @I3@ INDI
1 NAME Dora /Berg/
1 FAMC @F1@
2 PEDI adopted
0 @I4@ INDI
1 NAME Emil /Berg/
1 FAMC @F1@
2 NOTE Raised by the family
0 @F1@ FAM
1 HUSB @I2@
1 WIFE @I1@
1 CHIL @I3@
2 SLGC
3 DATE 1890
1 MARR
2 TYPE Civil
2 _TODO Find the record
1 MARR
2 DATE 12 JUN 1875
2 HUSB
3 AGE 30
2 SOUR Inline register
3 PAGE 7
1 DIV
2 DATE 1880
2 OBJE @O1@
0 TRLR
)";

// Persons and families a new tree writes as rows beside those that must stay
// objects: a fact, an associate and the one it names, a family holding a
// medium and so its partners, a second name; a family read before its
// persons, whose partner only a later FAMS names; a person without a name,
// and one without a cross-reference.
const char* const mixedRecordsFile = R"(0 HEAD
1 CHAR UTF-8
0 @O1@ OBJE
1 FILE picture.png
0 @F2@ FAM
1 WIFE @I5@
1 CHIL @I6@
2 _FREL adopted
1 MARR
2 DATE 1901
0 @I1@ INDI
1 NAME Anna /Berg/
2 _MARNM Lund
1 SEX F
1 RELI Lutheran
1 BIRT
2 DATE 2 FEB 1850
1 FAMS @F1@
0 @I2@ INDI
1 NAME Carl /von Berg/
2 SPFX von
1 SEX M
1 FAMS @F1@
1 DEAT Y
1 ASSO @I3@
2 RELA Godfather
0 @I3@ INDI
1 NAME Otto /Ek/
1 SEX M
1 NAME Otto /Eck/
0 @I4@ INDI
1 SEX F
1 FAMC @F1@
2 PEDI foster
0 @I5@ INDI
1 NAME Eva Sofia /Strand/ Sr.
2 NPFX Mrs.
1 SEX F
1 FAMS @F2@
0 @I6@ INDI
1 NAME Per /Strand/
1 FAMC @F2@
0 @I7@ INDI
1 NAME Nils /Holm/
1 SEX M
1 FAMS @F2@
1 FAMS @F3@
0 @I8@ INDI
1 NAME Lisa /Holm/
1 SEX F
1 FAMS @F3@
1 REFN 17
1 REFN 18
1 AFN 99
1 _FSFTID AB-12
1 RESN privacy
1 _BOOKMARK Y
0 INDI
1 NAME Nameless /Row/
1 BIRT
2 DATE ABT 1820
0 @F1@ FAM
1 HUSB @I2@
1 WIFE @I1@
1 CHIL @I4@
1 MARR
2 DATE 12 JUN 1875
0 @F3@ FAM
1 HUSB @I7@
1 WIFE @I8@
1 OBJE @O1@
1 ENGA
2 DATE 1910
1 MARR
2 DATE 1911
0 TRLR
)";

} // namespace GedcomBulkImportTestNs

using namespace GedcomBulkImportTestNs;

class GedcomBulkImportTest : public ::testing::Test {
protected:
    void SetUp() override { registerModelClasses(); }
};

TEST_F(GedcomBulkImportTest, FixturesGiveTheSameRowsAsTheObjectPath)
{
    // Copied beside their pictures, so that media are imported as well.
    const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("fixtures"));
    ASSERT_TRUE(bulkWritePicture(QDir(folder).filePath(QStringLiteral("portrait.png")), Qt::red));
    ASSERT_TRUE(bulkWritePicture(QDir(folder).filePath(QStringLiteral("pictures/wedding.png")), Qt::blue));
    const QStringList names = QDir(bulkFixturesFolder()).entryList({QStringLiteral("*.ged")}, QDir::Files, QDir::Name);
    ASSERT_TRUE(names.contains(QStringLiteral("mapping.ged")));
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        ASSERT_TRUE(QFile::copy(QDir(bulkFixturesFolder()).filePath(name), path));
        expectSameTree(QFileInfo(name).completeBaseName(), path);
    }
}

TEST_F(GedcomBulkImportTest, GeneratedFileGivesTheSameRowsAsTheObjectPath)
{
    // Large enough for several saves while filling, with a shared medium and citations.
    const QString gedcom = writeImportFolder(QStringLiteral("generated"), generatedFile(1200), Qt::green);
    ASSERT_FALSE(gedcom.isEmpty());
    const ImportResult rows = expectSameTree(QStringLiteral("generated"), gedcom);
    // Read ahead on other threads or not, each date that is no date is reported once.
    EXPECT_EQ(rows.invalidDates.size(), 4800 / 401);
    for (const QString& invalid : rows.invalidDates) EXPECT_TRUE(invalid.contains(QStringLiteral("32 FOO 99999"))) << invalid.toStdString();
}

TEST_F(GedcomBulkImportTest, ANewTreesImportTimesItsPhasesAndAnOpenTreesDoesNot)
{
    const QString gedcom = writeImportFolder(QStringLiteral("phases"), generatedFile(60), Qt::green);
    ASSERT_FALSE(gedcom.isEmpty());
    const QString folder = QFileInfo(gedcom).absolutePath();
    const auto list = [](const GedcomImportStatistics::Phases& p) {
        return QList<double>{p.parse, p.prepare, p.makeAndLink, p.fill, p.release, p.save, p.indexesAndSync, p.close};
    };
    const ImportResult bulk = importInto(QDir(folder).filePath(QStringLiteral("bulk")), gedcom, true);
    ASSERT_TRUE(bulk.error.isNull());
    double sum = 0;
    for (const double seconds : list(bulk.phases)) {
        EXPECT_GE(seconds, 0);
        sum += seconds;
    }
    // The phases follow one another inside the whole, which also waits for the worker to start and end.
    EXPECT_LE(sum, bulk.seconds + 1e-6);
    EXPECT_GT(bulk.phases.parse, 0);
    EXPECT_GT(bulk.phases.fill, 0);
    EXPECT_GT(bulk.phases.indexesAndSync, 0);
    const ImportResult objects = importInto(QDir(folder).filePath(QStringLiteral("objects")), gedcom, false);
    ASSERT_TRUE(objects.error.isNull());
    for (const double seconds : list(objects.phases)) EXPECT_EQ(seconds, 0);
}

TEST_F(GedcomBulkImportTest, RowAndObjectEventsMixedGiveTheSameRowsAsTheObjectPath)
{
    const QString gedcom = writeImportFolder(QStringLiteral("mixed"), mixedEventsFile, Qt::yellow);
    ASSERT_FALSE(gedcom.isEmpty());
    const QString folder = QFileInfo(gedcom).absolutePath();
    expectSameTree(QStringLiteral("mixed"), gedcom);

    // The caches are really there (the birth comes from an event made as an
    // object, the marriage from one written as a row), and the indexes the
    // bulk load put off are all back.
    const QString bulkStore = QDir(folder).filePath(QStringLiteral("../mixed/bulk/tree.sqlite"));
    const QString objectStore = QDir(folder).filePath(QStringLiteral("../mixed/objects/tree.sqlite"));
    const TableRows tables = readTables(bulkStore);
    ASSERT_EQ(tables.value(QStringLiteral("e_Person")).size(), 4);
    EXPECT_TRUE(tables.value(QStringLiteral("e_Person")).at(0).contains(QStringLiteral("a_cached_birthDate=\"1 MAY 1850\"")))
        << tables.value(QStringLiteral("e_Person")).at(0).toStdString();
    EXPECT_TRUE(tables.value(QStringLiteral("e_Person")).at(0).contains(QStringLiteral("a_cached_hasDeathEvent=1")));
    ASSERT_EQ(tables.value(QStringLiteral("e_Family")).size(), 1);
    EXPECT_TRUE(tables.value(QStringLiteral("e_Family")).at(0).contains(QStringLiteral("a_cached_marriageDate=\"12 JUN 1875\"")));
    EXPECT_FALSE(indexNames(bulkStore).isEmpty());
    EXPECT_EQ(indexNames(bulkStore), indexNames(objectStore));
}

TEST_F(GedcomBulkImportTest, PersonsAndFamiliesAsRowsAndObjectsGiveTheSameRowsAsTheObjectPath)
{
    // Name formats other than the default, so that the cached names of rows
    // must come from the settings as an object's do.
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    defaults->setInteger(5, coreDataPackageController_NameFormatUserDefaultsKey);
    defaults->setInteger(6, coreDataPackageController_NameFormatForSortingUserDefaultsKey);
    defaults->setBool(false, coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey);
    const QString gedcom = writeImportFolder(QStringLiteral("records"), mixedRecordsFile, Qt::cyan);
    ASSERT_FALSE(gedcom.isEmpty());
    const QString folder = QFileInfo(gedcom).absolutePath();
    expectSameTree(QStringLiteral("records"), gedcom);

    const TableRows tables = readTables(QDir(folder).filePath(QStringLiteral("../records/bulk/tree.sqlite")));
    defaults->removeObjectForKey(coreDataPackageController_NameFormatUserDefaultsKey);
    defaults->removeObjectForKey(coreDataPackageController_NameFormatForSortingUserDefaultsKey);
    defaults->removeObjectForKey(coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey);
    const QStringList persons = tables.value(QStringLiteral("e_Person"));
    ASSERT_EQ(persons.size(), 9);
    // I5 and I4 went as rows (nothing on them needs an object).
    EXPECT_TRUE(persons.at(4).contains(QStringLiteral("a_cached_fullName=\"Strand, Mrs. Eva Sr.\""))) << persons.at(4).toStdString();
    EXPECT_TRUE(persons.at(4).contains(QStringLiteral("f_cached_fullNameForSorting=\"strand, eva sofia\""))) << persons.at(4).toStdString();
    EXPECT_TRUE(persons.at(3).contains(QStringLiteral("a_cached_fullName=NULL"))) << persons.at(3).toStdString();
    EXPECT_TRUE(persons.at(8).contains(QStringLiteral("a_cached_birthDate=\"ABT 1820\""))) << persons.at(8).toStdString();
    // F2 was read before I7, whose FAMS makes him its man.
    const QStringList families = tables.value(QStringLiteral("e_Family"));
    ASSERT_EQ(families.size(), 3);
    EXPECT_FALSE(families.at(0).contains(QStringLiteral("r_man=NULL"))) << families.at(0).toStdString();
}

TEST(GedcomImporterDegrees, ReadsHemispheresSignsAndSeparatorsAndRefusesTheRest)
{
    struct Case {
        const char* text;
        bool latitude;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"N55.0123", true, true, 55.0123},   {"S33.9", true, true, -33.9},      {"n 12.5", true, true, 12.5},
        {"12.5 s", true, true, -12.5},       {"-33.9", true, true, -33.9},      {"52,5", true, true, 52.5},
        {"E11.0388", false, true, 11.0388},  {"W0.5", false, true, -0.5},       {"179.99W", false, true, -179.99},
        {"  8  ", false, true, 8},           {"S-33.9", true, true, 33.9},      {"+5", true, true, 5},
        {"1e1", true, true, 10},             {".5", true, true, 0.5},           {"N91", true, false, 0},
        {"E180.5", false, false, 0},         {"N", true, false, 0},             {"", true, false, 0},
        {"N55.01.23", true, false, 0},       {"1,000.5", true, false, 0},       {"abc", true, false, 0},
        {"E55", true, false, 0},             {"1e400", true, false, 0},         {"-", false, false, 0},
    };
    for (const Case& c : cases) {
        double value = -1000;
        const bool ok = GedcomImporter::readDegrees(QString::fromUtf8(c.text), c.latitude, &value);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        else EXPECT_EQ(value, -1000) << c.text;
    }
}

TEST_F(GedcomBulkImportTest, OtherProgramsFilesGiveTheSameRowsAsTheObjectPath)
{
    const QDir dir(RealGedcomFiles::folder());
    const QStringList names = dir.entryList({QStringLiteral("*.ged")}, QDir::Files, QDir::Name);
    if (names.isEmpty()) GTEST_SKIP() << "no GEDCOM files of other programs at " << dir.path().toStdString();
    for (const QString& name : names) expectSameTree(QFileInfo(name).completeBaseName(), dir.filePath(name));
}

TEST_F(GedcomBulkImportTest, CancelWhileFillingLeavesAnEmptyTreeAndNoFiles)
{
    // Cancels on the worker during the fill pass, after several saves went
    // to the store's thread.
    class CancellingProxy : public ProgressWindowProxy {
    public:
        using ProgressWindowProxy::ProgressWindowProxy;
        void setProgress(float progress) override
        {
            ProgressWindowProxy::setProgress(progress);
            if (progress >= 85 && !isCancelled()) cancel();
        }
    };
    const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("cancel"));
    ASSERT_TRUE(bulkWritePicture(QDir(folder).filePath(QStringLiteral("picture.png")), Qt::green));
    QFile file(QDir(folder).filePath(QStringLiteral("generated.ged")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(generatedFile(300));
    file.close();

    const QString storePath = QDir(folder).filePath(QStringLiteral("tree.sqlite"));
    Platform::ManagedObjectContext context(orvantaModel());
    ASSERT_TRUE(context.openStore(storePath, Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
    const QString media = QDir(folder).filePath(QStringLiteral("Media"));
    MediaStorage::setMediaFolder(&context, media);
    RecordingProgressWindow window;
    CancellingProxy proxy(&window);
    GedcomImporter importer(context);
    importer.setSaveWhileImporting(true);
    importer.setChunkSize(20);
    importer.setProgressWindow(&proxy);
    const Platform::Error error = importer.importFileAtPath(file.fileName());
    EXPECT_TRUE(proxy.isCancelled());
    EXPECT_EQ(error.code(), GedcomImportCancelledError);
    EXPECT_FALSE(importer.anyDataImported());
    EXPECT_TRUE(QDir(media).entryList(QDir::Files).isEmpty());

    // The file holds no row of it, and the tree takes new objects as before.
    context.closeStore();
    const TableRows tables = readTables(storePath);
    ASSERT_FALSE(tables.isEmpty());
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) EXPECT_TRUE(it.value().isEmpty()) << it.key().toStdString();
}

// ---- the store's writing thread ---------------------------------------------------

class SqliteStoreBackgroundWritingTest : public TreeFixture {};

TEST_F(SqliteStoreBackgroundWritingTest, ReadsSeeEverythingQueuedAndTheFileHoldsItAfterwards)
{
    Platform::SqliteStore* store = context->store();
    store->beginBackgroundWriting();
    EXPECT_TRUE(store->isWritingInBackground());
    for (int i = 0; i < 5000; ++i) context->insertNewObject(QStringLiteral("Note"))->setValueForKey(QStringLiteral("Note %1").arg(i), QStringLiteral("text"));
    ASSERT_TRUE(context->save());
    // Read on the same connection while the queue may still be full.
    const Platform::EntityDescription* note = context->entity(QStringLiteral("Note"));
    EXPECT_EQ(store->countRows(note, QString(), {}, nullptr), 5000);
    for (int i = 0; i < 3; ++i) context->insertNewObject(QStringLiteral("Note"))->setValueForKey(QStringLiteral("Late"), QStringLiteral("text"));
    ASSERT_TRUE(context->save());
    Platform::Error error;
    ASSERT_TRUE(store->endBackgroundWriting(&error)) << error.localizedDescription().toStdString();
    EXPECT_FALSE(store->isWritingInBackground());

    Platform::ManagedObjectContext second(orvantaModel());
    ASSERT_TRUE(second.openStore(path(), Platform::ManagedObjectContext::OpenMode::OpenExisting));
    EXPECT_EQ(second.countForFetchRequest(Platform::FetchRequest(QStringLiteral("Note"))), 5003);
}

TEST_F(SqliteStoreBackgroundWritingTest, AFailedWriteRollsBackAndIsReported)
{
    Platform::SqliteStore* store = context->store();
    context->insertNewObject(QStringLiteral("Note"))->setValueForKey(QStringLiteral("Kept"), QStringLiteral("text"));
    ASSERT_TRUE(context->save());
    // A table gone behind the store's back: the queued insert cannot be written.
    ASSERT_EQ(sqlite3_exec(store->db(), "DROP TABLE e_Place", nullptr, nullptr, nullptr), SQLITE_OK);
    store->beginBackgroundWriting();
    context->insertNewObject(QStringLiteral("Note"))->setValueForKey(QStringLiteral("Lost"), QStringLiteral("text"));
    context->insertNewObject(QStringLiteral("Place"));
    context->save(); // queued: may or may not know yet
    bool laterSaveFailed = false;
    for (int i = 0; i < 50 && !laterSaveFailed; ++i) {
        context->insertNewObject(QStringLiteral("Note"));
        laterSaveFailed = !context->save();
        store->countRows(context->entity(QStringLiteral("Note")), QString(), {}, nullptr); // waits for the queue
    }
    EXPECT_TRUE(laterSaveFailed);
    Platform::Error error;
    EXPECT_FALSE(store->endBackgroundWriting(&error));
    EXPECT_EQ(error.domain(), Platform::StoreErrorDomain);
    EXPECT_NE(error.code(), 0);

    // Only what was committed before the failure is in the file.
    context->rollback();
    Platform::ManagedObjectContext second(orvantaModel());
    ASSERT_TRUE(second.openStore(path(), Platform::ManagedObjectContext::OpenMode::OpenExisting));
    EXPECT_EQ(second.countForFetchRequest(Platform::FetchRequest(QStringLiteral("Note"))), 1);
}

TEST_F(SqliteStoreBackgroundWritingTest, RowsHandedOverInBatchesLandInBothModesAndAFailedBatchIsReported)
{
    Platform::SqliteStore* store = context->store();
    const Platform::EntityDescription* note = context->entity(QStringLiteral("Note"));
    const Platform::EntityDescription::Property* text = note->property(QStringLiteral("text"));
    auto batch = [&](int count, const QString& prefix) {
        Platform::SqliteStore::EncodedRows rows;
        for (int i = 0; i < count; ++i) {
            char* buffer = Platform::ObjectSlots::allocate(note);
            Platform::ObjectSlots::setValue(buffer, *text, QStringLiteral("%1 %2").arg(prefix).arg(i));
            rows.append(note, store->allocateID(note), buffer);
            Platform::ObjectSlots::destroy(note, buffer);
        }
        return rows;
    };
    for (const bool background : {false, true}) {
        if (background) store->beginBackgroundWriting();
        ASSERT_TRUE(store->begin(nullptr));
        Platform::SqliteStore::EncodedRows rows = batch(700, background ? QStringLiteral("Queued") : QStringLiteral("Direct"));
        ASSERT_TRUE(store->insertEncodedRows(std::move(rows), nullptr));
        EXPECT_TRUE(rows.empty()); // the store took them
        ASSERT_TRUE(store->insertEncodedRows(batch(300, QStringLiteral("More")), nullptr));
        ASSERT_TRUE(store->commit(nullptr));
        EXPECT_EQ(store->countRows(note, QString(), {}, nullptr), background ? 2000 : 1000);
    }
    Platform::Error error;
    ASSERT_TRUE(store->endBackgroundWriting(&error)) << error.localizedDescription().toStdString();
    QList<qint64> found;
    ASSERT_TRUE(store->selectIDs(note, QStringLiteral("a_text = ?"), {QStringLiteral("Queued 699")}, &found, nullptr));
    EXPECT_EQ(found.size(), 1);

    // A batch that cannot be written: its transaction goes, and so does every later write.
    ASSERT_EQ(sqlite3_exec(store->db(), "DROP TABLE e_Note", nullptr, nullptr, nullptr), SQLITE_OK);
    store->beginBackgroundWriting();
    store->begin(nullptr);
    store->insertEncodedRows(batch(10, QStringLiteral("Lost")), nullptr);
    store->commit(nullptr);
    EXPECT_FALSE(store->endBackgroundWriting(&error));
    EXPECT_EQ(error.domain(), Platform::StoreErrorDomain);
}

TEST_F(SqliteStoreBackgroundWritingTest, RowWriterEncodingOnItsOwnThreadKeepsOrderCommitsAtFlushAndReportsFailures)
{
    Platform::SqliteStore* store = context->store();
    const std::shared_ptr<const Platform::ManagedObjectModel> model = orvantaModel();
    const Platform::EntityDescription* note = context->entity(QStringLiteral("Note"));
    auto texts = [&] {
        QStringList found;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(store->db(), "SELECT a_text FROM e_Note ORDER BY id", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW) found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return found;
    };
    auto write = [&](GedcomRowWriter& rows, int from, int count) {
        for (int i = from; i < from + count; ++i) {
            GedcomRowWriter::Row* row = rows.makeRow(QStringLiteral("Note"));
            rows.setValue(row, QStringLiteral("text"), QStringLiteral("Note %1").arg(i));
            rows.finish(row);
        }
    };
    store->beginBackgroundWriting();
    {
        GedcomRowWriter rows(*store, *model);
        // Many batches, so that several wait for the encoding thread at once.
        write(rows, 0, 5000);
        Platform::Error error;
        ASSERT_TRUE(rows.flush(&error)) << error.localizedDescription().toStdString();
        write(rows, 5000, 1000);
        ASSERT_TRUE(rows.flush(&error));
        // Rows of an abandoned fill are rolled back, however far their encoding got.
        write(rows, 6000, 3000);
        rows.abandon();
    }
    Platform::Error error;
    ASSERT_TRUE(store->endBackgroundWriting(&error)) << error.localizedDescription().toStdString();
    QStringList expected;
    for (int i = 0; i < 6000; ++i) expected << QStringLiteral("Note %1").arg(i);
    EXPECT_EQ(texts(), expected);
    EXPECT_EQ(store->countRows(note, QString(), {}, nullptr), 6000);

    // A store that refuses the rows: the flush says so, with the store's error.
    ASSERT_EQ(sqlite3_exec(store->db(), "DROP TABLE e_Note", nullptr, nullptr, nullptr), SQLITE_OK);
    store->beginBackgroundWriting();
    {
        GedcomRowWriter rows(*store, *model);
        write(rows, 0, 2000);
        EXPECT_FALSE(rows.flush(&error));
        EXPECT_EQ(error.domain(), Platform::StoreErrorDomain);
        // Later rows are let go, not written.
        write(rows, 0, 600);
        EXPECT_FALSE(rows.flush(nullptr));
    }
    store->endBackgroundWriting(nullptr);
}

TEST_F(SqliteStoreBackgroundWritingTest, RowWriterQueuedFlushesCommitInOrderAndARefusalShowsByTheWaitingFlush)
{
    Platform::SqliteStore* store = context->store();
    const std::shared_ptr<const Platform::ManagedObjectModel> model = orvantaModel();
    const Platform::EntityDescription* note = context->entity(QStringLiteral("Note"));
    auto write = [&](GedcomRowWriter& rows, int from, int count) {
        for (int i = from; i < from + count; ++i) {
            GedcomRowWriter::Row* row = rows.makeRow(QStringLiteral("Note"));
            rows.setValue(row, QStringLiteral("text"), QStringLiteral("Note %1").arg(i));
            rows.finish(row);
        }
    };
    auto texts = [&] {
        QStringList found;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(store->db(), "SELECT a_text FROM e_Note ORDER BY id", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW) found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return found;
    };
    const Platform::EntityDescription* source = context->entity(QStringLiteral("Source"));
    const qint64 sourcesBefore = store->countRows(source, QString(), {}, nullptr);
    // Transactions queued one behind the other, with objects saved between
    // them as the import does, and the last flush waiting for all of them.
    store->beginBackgroundWriting();
    QStringList expected;
    {
        GedcomRowWriter rows(*store, *model);
        Platform::Error error;
        for (int part = 0; part < 5; ++part) {
            write(rows, part * 1200, 1200);
            ASSERT_TRUE(rows.flushQueued(&error)) << error.localizedDescription().toStdString();
            context->insertNewObject(QStringLiteral("Source"));
            ASSERT_TRUE(context->save(&error)) << error.localizedDescription().toStdString();
        }
        write(rows, 6000, 100);
        ASSERT_TRUE(rows.flush(&error)) << error.localizedDescription().toStdString();
    }
    Platform::Error error;
    ASSERT_TRUE(store->endBackgroundWriting(&error)) << error.localizedDescription().toStdString();
    for (int i = 0; i < 6100; ++i) expected << QStringLiteral("Note %1").arg(i);
    EXPECT_EQ(texts(), expected);
    EXPECT_EQ(store->countRows(note, QString(), {}, nullptr), 6100);
    EXPECT_EQ(store->countRows(source, QString(), {}, nullptr), sourcesBefore + 5);

    // A refusal the store had not come to when the queued flush answered:
    // the waiting flush reports it, and so does the end of the writing.
    ASSERT_EQ(sqlite3_exec(store->db(), "DROP TABLE e_Note", nullptr, nullptr, nullptr), SQLITE_OK);
    store->beginBackgroundWriting();
    {
        GedcomRowWriter rows(*store, *model);
        write(rows, 0, 2000);
        rows.flushQueued(nullptr); // true or false, whether or not the store came to the rows yet
        write(rows, 2000, 600);
        error = Platform::Error();
        EXPECT_FALSE(rows.flush(&error));
        EXPECT_EQ(error.domain(), Platform::StoreErrorDomain);
    }
    EXPECT_FALSE(store->endBackgroundWriting(&error));
}
