/*
 * Tests the sheet that tells the user what a GEDCOM import could not take over cleanly: dropped
 * lines, unreadable dates, mixed date formats and media from outside folders. The fixture tests
 * import a short generated text with a GedcomImporter, build the sheet from that importer and
 * prepare it before opening it on a parent window. Save panels and alerts are answered by a
 * ScriptedAnswerer, whose replies are queued before the action that needs them. Testing::advance
 * runs after closing or saving, before the results are checked. The plain tests call the sheet's
 * static text functions without a window or tree.
 */
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "Classes/FunctionPanes/Tools/GedcomImporterWarningSheet.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace Platform;

namespace GedcomImporterWarningSheetTestDetail {

// One person whose birth and death dates are given, and optional extra
// lines inside the person record.
QByteArray gedcom(const QByteArray& birthDate, const QByteArray& deathDate, const QByteArray& extraLines = {})
{
    // Each GEDCOM line starts with its level: 0 opens a record, 1 belongs to the record, and 2
    // belongs to the level 1 line above it.
    QByteArray text = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Anna /Berg/\n";
    // An empty date leaves out the whole event, not just its DATE line.
    if (!birthDate.isEmpty()) text += "1 BIRT\n2 DATE " + birthDate + "\n";
    if (!deathDate.isEmpty()) text += "1 DEAT\n2 DATE " + deathDate + "\n";
    // These lines land inside the INDI record because they come before TRLR. They should start at
    // level 1, or they would attach to the death event, and each needs its own newline.
    text += extraLines;
    text += "0 TRLR\n";
    return text;
}

// Holds the importer, the sheet and its parent window for one test. The tree itself is the context
// inherited from TreeFixture.
class WarningSheetTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesToolsClasses();
        parent = std::make_unique<Window>(QSizeF(900, 700));
        parent->makeKeyAndOrderFront();
    }
    void TearDown() override
    {
        // An open sheet stays alive without our reference, so resetting the pointer alone would
        // not end it. It is closed first, then released, and the parent window goes last.
        if (sheet && sheet->isOpen()) sheet->close(nullptr);
        sheet.reset();
        Testing::advance(0);
        parent.reset();
    }

    // Imports text into the tree and prepares a sheet as the document does.
    void importAndPrepare(const QByteArray& text)
    {
        importer = std::make_shared<GedcomImporter>(*context);
        // A failed ASSERT leaves only this helper, not the test that called it.
        const Error error = importer->importData(text);
        ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
        sheet = GedcomImporterWarningSheet::createWithGedcomImporter(importer, nullptr);
        ASSERT_NE(sheet->sheet(), nullptr);
        sheet->prepareOpenWithManagedObjectContext(context.get());
        sheet->setWindowForSheet(parent.get());
    }

    std::unique_ptr<Window> parent;
    std::shared_ptr<GedcomImporter> importer;
    std::shared_ptr<GedcomImporterWarningSheet> sheet;
};

// The answerer the test main installs for every test.
ScriptedAnswerer& answerer()
{
    return *ScriptedAnswerer::current();
}

// A file with a dropped line, an unreadable date and dates in two formats.
const QByteArray kEverything = gedcom("03.04.1850", "06/05/1910",
                                      "1 BURI\n2 DATE sometime in spring\n1 _FAVOURITE_COLOUR green\n");

} // namespace GedcomImporterWarningSheetTestDetail

using namespace GedcomImporterWarningSheetTestDetail;

TEST_F(WarningSheetTest, OpensOnlyWhenThereIsSomethingToSay)
{
    struct Case {
        const char* name;
        QByteArray text;
        bool opens;
        int dropped;
        int invalid;
        bool moreThanOneFormat;
    };
    // Each of the last three rows has a single reason to open the sheet, while the first two have
    // none. An unreadable date counts as invalid but not as a second format, so only 03.04.1850
    // beside 06/05/1910 sets moreThanOneFormat.
    const Case cases[] = {
        {"all dates in one format", gedcom("03.04.1850", "06.05.1910"), false, 0, 0, false},
        {"no dated events", gedcom({}, {}), false, 0, 0, false},
        {"one unreadable date", gedcom("03.04.1850", "sometime in spring"), true, 0, 1, false},
        {"two date formats", gedcom("03.04.1850", "06/05/1910"), true, 0, 0, true},
        {"a dropped line", gedcom("03.04.1850", {}, "1 _FAVOURITE_COLOUR green\n"), true, 1, 0, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree per case.
        context = std::make_unique<ManagedObjectContext>(orvantaModel());
        // The running index gives each case its own store file, case0.sqlite, case1.sqlite and so
        // on, so no case sees the people imported by an earlier one.
        ASSERT_TRUE(context->openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("case%1.sqlite").arg(index++)),
                                       ManagedObjectContext::OpenMode::CreateIfMissing));
        importAndPrepare(c.text);

        EXPECT_EQ(sheet->droppedLinesController()->contentArray().size(), c.dropped);
        EXPECT_EQ(sheet->invalidDatesController()->contentArray().size(), c.invalid);
        EXPECT_EQ(sheet->moreThanOneFormatUsed(), c.moreThanOneFormat);
        EXPECT_EQ(sheet->moreThanOneDateUsedWarningView()->isHidden(), !c.moreThanOneFormat);
        EXPECT_EQ(sheet->saveDroppedLinesAsTXTButton()->isEnabled(), c.dropped > 0);

        // The return value, the sheet's own state and the parent's attached sheet have to agree on
        // whether it opened.
        EXPECT_EQ(sheet->openSheetIfNeccessary(), c.opens);
        EXPECT_EQ(sheet->isOpen(), c.opens);
        EXPECT_EQ(parent->attachedSheet(), c.opens ? sheet->sheet() : nullptr);
        if (c.opens) {
            // The document lets go at once; the open sheet lives until closed.
            std::weak_ptr<GedcomImporterWarningSheet> weak = sheet;
            sheet.reset();
            Testing::advance(0);
            ASSERT_FALSE(weak.expired());
            // lock() gives a temporary shared pointer that holds the sheet during the call. It is
            // gone at the end of the statement, so the weak pointer can expire once the sheet has
            // closed.
            weak.lock()->commitSheet();
            Testing::advance(0);
            EXPECT_TRUE(weak.expired());
            EXPECT_EQ(parent->attachedSheet(), nullptr);
        }
    }
}

TEST_F(WarningSheetTest, ListsTheDroppedLinesAndTheUnreadableDates)
{
    // This text gives one entry for each table: the burial date cannot be read, and the
    // _FAVOURITE_COLOUR line is dropped.
    importAndPrepare(kEverything);
    EXPECT_TRUE(sheet->moreThanOneFormatUsed());

    const QVariantList dropped = sheet->droppedLinesController()->contentArray();
    // This has to be fatal, because first() must not be called on an empty list.
    ASSERT_EQ(dropped.size(), 1) << importer->droppedLinesText().toStdString();
    const QVariantMap line = dropped.first().toMap();
    EXPECT_EQ(line.value(QStringLiteral("tagString")).toString(), QStringLiteral("_FAVOURITE_COLOUR"));
    EXPECT_EQ(line.value(QStringLiteral("allSuperTagsForUserDisplay")).toString(), QStringLiteral("INDI"));
    EXPECT_EQ(line.value(QStringLiteral("content")).toString(), QStringLiteral("green"));

    const QVariantList invalid = sheet->invalidDatesController()->contentArray();
    ASSERT_EQ(invalid.size(), 1);
    const QVariantMap entry = invalid.first().toMap();
    EXPECT_EQ(entry.value(QStringLiteral("date")).toString(), QStringLiteral("sometime in spring"));
    EXPECT_TRUE(entry.value(QStringLiteral("objectDescription")).toString().contains(QStringLiteral("sometime in spring")));

    // The tables show the entries.
    EXPECT_EQ(sheet->droppedLinesTableView()->model()->rowCount(), 1);
    EXPECT_EQ(sheet->invalidDatesTableView()->model()->index(0, 0).data().toString(),
              QStringLiteral("sometime in spring"));
    EXPECT_EQ(sheet->droppedLinesTableView()->emptyListInformativeString(), QStringLiteral("All lines were imported"));
    EXPECT_EQ(sheet->minSize(), QSizeF(650, 600));
}

TEST(GedcomImporterWarningSheetText, WritesOneLinePerDroppedLine)
{
    // Builds an entry with the same keys that entryForDroppedLine fills in. An invalid QVariant as
    // content stands for a line that has only a tag.
    auto entry = [](const char* tag, const char* superTags, const QVariant& content) {
        return QVariant(QVariantMap{{QStringLiteral("tagString"), QString::fromUtf8(tag)},
                                    {QStringLiteral("allSuperTagsForUserDisplay"), QString::fromUtf8(superTags)},
                                    {QStringLiteral("content"), content}});
    };
    struct Case {
        const char* name;
        QVariantList lines;
        QString expected;
    };
    // An entry is written as tag, super tags in brackets, a space, then "-- " and the content if
    // there is any, and ends in a carriage return. Without content the space after the bracket
    // stays, as in "_UID (INDI) \r".
    const Case cases[] = {
        {"with content", {entry("NOTE", "INDI", QStringLiteral("x"))}, QStringLiteral("NOTE (INDI) -- x\r")},
        {"without content", {entry("_UID", "INDI", QVariant())}, QStringLiteral("_UID (INDI) \r")},
        {"several, in order",
         {entry("DATE", "BIRT, INDI", QStringLiteral("grün")), entry("_X", "FAM", QVariant())},
         QStringLiteral("DATE (BIRT, INDI) -- grün\r_X (FAM) \r")},
        {"none", {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GedcomImporterWarningSheet::stringForDroppedLines(c.lines), c.expected);
    }
}

TEST(GedcomImporterWarningSheetText, TakesTagAndContentFromTheLineText)
{
    struct Case {
        const char* text;
        const char* tag;
        QVariant content;
    };
    // The level number is skipped, and so is a record identifier such as @N1@. The next word is
    // the tag and the rest is the content, inner spaces included: "1 _FOO bar baz" gives _FOO and
    // "bar baz". With nothing after the tag, the content is an invalid QVariant and not an empty
    // string.
    const Case cases[] = {
        {"1 _FOO bar baz", "_FOO", QStringLiteral("bar baz")},
        {"0 @N1@ _BAR", "_BAR", QVariant()},
        {"2 DATE", "DATE", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GedcomDroppedLine line;
        line.text = QString::fromUtf8(c.text);
        // The chain runs from the nearest enclosing tag outwards, so a line under a birth in a
        // person record shows "BIRT, INDI".
        line.superTags = GedcomTagChain::fromList({QStringLiteral("BIRT"), QStringLiteral("INDI")});
        const QVariantMap entry = GedcomImporterWarningSheet::entryForDroppedLine(line);
        EXPECT_EQ(entry.value(QStringLiteral("tagString")).toString(), QString::fromUtf8(c.tag));
        EXPECT_EQ(entry.value(QStringLiteral("content")), c.content);
        EXPECT_EQ(entry.value(QStringLiteral("allSuperTagsForUserDisplay")).toString(), QStringLiteral("BIRT, INDI"));
    }
}

TEST_F(WarningSheetTest, SavesTheDroppedLinesAsUtf8Text)
{
    importAndPrepare(kEverything);
    ASSERT_TRUE(sheet->openSheetIfNeccessary());
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("dropped.txt"));

    // Cancel writes nothing.
    answerer().expectSavePanel(QString());
    sheet->saveDroppedLines();
    Testing::advance(0);
    EXPECT_FALSE(QFile::exists(path));

    // The second save goes through the button, which shows that the button is wired to the same
    // action as the direct call above.
    answerer().expectSavePanel(path);
    sheet->saveDroppedLinesAsTXTButton()->click();
    Testing::advance(0);
    // The cancelled panel counts too, so there are two records and last() is the one that saved.
    ASSERT_EQ(answerer().shownPanels().size(), 2);
    const ScriptedAnswerer::PanelRecord panel = answerer().shownPanels().last();
    EXPECT_TRUE(panel.sheet);
    EXPECT_EQ(panel.allowedFileTypes, QStringList{QStringLiteral("txt")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without QIODevice::Text, so the bytes are compared as written, with the
    // bare carriage return at the end.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("_FAVOURITE_COLOUR (INDI) -- green\r"));
    EXPECT_TRUE(answerer().shownAlerts().isEmpty());
}

TEST_F(WarningSheetTest, AFailedWriteIsReportedWithAnAlert)
{
    importAndPrepare(kEverything);
    ASSERT_TRUE(sheet->openSheetIfNeccessary());
    // The folder in this path is never created, which is what makes the write fail.
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("missing folder/dropped.txt"));

    answerer().expectSavePanel(path);
    // Both replies are queued up front, since the failed write brings up the alert after the panel
    // has been answered.
    answerer().expectAlert(AlertFirstButtonReturn, QStringLiteral("could not be saved"));
    sheet->saveDroppedLines();
    Testing::advance(0);
    Testing::advance(0);
    // Nothing left pending means that both the panel and the alert were really shown.
    EXPECT_EQ(answerer().pendingExpectations(), 0);
    ASSERT_EQ(answerer().shownAlerts().size(), 1);
    EXPECT_TRUE(answerer().shownAlerts().first().sheet);
    EXPECT_TRUE(answerer().shownAlerts().first().informativeText.contains(path));
    EXPECT_FALSE(QFile::exists(path));
    // A failed save leaves the sheet open, so the user can still try another place.
    EXPECT_TRUE(sheet->isOpen());
}

TEST_F(WarningSheetTest, TheShellReachesTheSheetByClassName)
{
    // The lookup works because SetUp has registered the tools classes. From here on the test uses
    // only the interface, until the cast below.
    const auto* cls = ClassRegistry::shared().classNamed<GedcomImporterWarningSheetClass>(
        QStringLiteral("GedcomImporterWarningSheet"));
    ASSERT_NE(cls, nullptr);
    importer = std::make_shared<GedcomImporter>(*context);
    ASSERT_TRUE(importer->importData(gedcom("03.04.1850", "sometime in spring")).isNull());
    std::shared_ptr<GedcomImporterWarningSheetInterface> made = cls->createWithGedcomImporter(importer, nullptr);
    made->prepareOpenWithManagedObjectContext(context.get());
    made->setWindowForSheet(parent.get());
    std::weak_ptr<GedcomImporterWarningSheetInterface> weak = made;
    EXPECT_TRUE(made->openSheetIfNeccessary());
    made.reset();
    ASSERT_FALSE(weak.expired());
    // The raw pointer outlives the temporary from lock(). It stays valid because the open sheet
    // keeps itself alive until cancelSheet() and the following advance.
    auto* opened = dynamic_cast<GedcomImporterWarningSheet*>(weak.lock().get());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(parent->attachedSheet(), opened->sheet());
    opened->cancelSheet();
    Testing::advance(0);
    EXPECT_TRUE(weak.expired());
}

TEST_F(WarningSheetTest, RendersTheOpenSheet)
{
    // Besides the usual entries, this text has a tag without a value and a second unreadable date
    // with an unknown tag beside it, nested under RESI.
    importAndPrepare(gedcom("03.04.1850", "06/05/1910",
                            "1 BURI\n2 DATE sometime in spring\n1 _FAVOURITE_COLOUR green\n1 _UID\n"
                            "1 RESI\n2 DATE about the war\n2 _SQUARE 14\n"));
    ASSERT_TRUE(sheet->openSheetIfNeccessary());
    Testing::advance(1);
    const QImage image = sheet->sheet()->grab().toImage();
    EXPECT_EQ(image.size(), QSize(650, 600));
    EXPECT_TRUE(image.save(QDir(Testing::testRoot()).filePath(QStringLiteral("GedcomImporterWarningSheet.png"))));
    // An unset variable reads as empty, so the extra copy is written only on request, and its
    // result is not checked.
    if (const QByteArray keep = qgetenv("WARNINGSHEET_TEST_PNG"); !keep.isEmpty()) image.save(QString::fromLocal8Bit(keep));
}

// Media files the import took from elsewhere on the disk are listed by their
// real paths, and are reason enough to show the sheet.
TEST_F(WarningSheetTest, ListsTheMediaTakenFromOutsideTheFilesFolder)
{
    const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString picture = QDir(folder).filePath(QStringLiteral("portrait.png"));
    QImage image(12, 9, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture, "PNG"));
    // Both dates share one format and no line is dropped, so the picture alone has to make the
    // sheet open below.
    importAndPrepare(gedcom("03.04.1850", "06.05.1910", "1 OBJE\n2 FILE " + picture.toUtf8() + "\n"));

    const QVariantList outside = sheet->mediaFromOutsideController()->contentArray();
    ASSERT_EQ(outside.size(), 1);
    // canonicalFilePath() resolves symbolic links and returns an empty string for a file that does
    // not exist, so the picture has to be on disk by now.
    EXPECT_EQ(outside.first().toMap().value(QStringLiteral("path")).toString(), QFileInfo(picture).canonicalFilePath());
    EXPECT_FALSE(sheet->mediaFromOutsideView()->isHidden());
    EXPECT_TRUE(sheet->droppedLinesController()->contentArray().isEmpty());
    ASSERT_TRUE(sheet->openSheetIfNeccessary());
    Testing::advance(1);
    const QImage shown = sheet->sheet()->grab().toImage();
    if (const QByteArray keep = qgetenv("WARNINGSHEET_OUTSIDE_TEST_PNG"); !keep.isEmpty()) shown.save(QString::fromLocal8Bit(keep));
}
