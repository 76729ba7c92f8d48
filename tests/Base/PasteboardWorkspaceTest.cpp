/*
 * Checks the pasteboard in three forms, the system clipboard, named in-process boards and a
 * read-only view of a QMimeData, and then the workspace that opens URLs and files. A writable
 * board has to be cleared before it is written to, and the clear is also what raises its change
 * count. Boards are shared by name across tests, so tests clear them first and compare counts with
 * a starting value. The workspace tests put a recording handler in place of the desktop, so what
 * would have been opened can be compared as URLs.
 */
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/Workspace.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

using namespace Platform;

namespace {

// --- Pasteboard: the same behaviour for the general (system clipboard) and
// an in-process pasteboard.

class PasteboardTest : public ::testing::TestWithParam<const char*> {
protected:
    // Looks the board up by name at each call, so a test also relies on the name leading to the
    // same board every time.
    Pasteboard& board() { return Pasteboard::pasteboardWithName(QString::fromLatin1(GetParam())); }
};

// Test names may not contain the hyphen of "pasteboard-test", so the generator supplies General
// and Named instead.
INSTANTIATE_TEST_SUITE_P(Pasteboard, PasteboardTest, ::testing::Values("general", "pasteboard-test"),
                         [](const auto& info) { return std::string(info.param) == "general" ? "General" : "Named"; });

TEST_P(PasteboardTest, RoundTripsSeveralTypesAsOneItem)
{
    // The length is given because the data contains zero bytes: without it the array would end
    // after the first 8 of its 16 bytes.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0binary", 16);
    const QVariantMap plist{{"ids", QVariantList{1, 2, 3}}, {"name", "Anna Lind"}};
    // The space is not allowed in a MIME type name, so this type tests that an awkward name comes
    // back unchanged.
    const QString customType = QStringLiteral("com.orvanta.person ids!");

    board().clearContents();
    ASSERT_TRUE(board().setString(QStringLiteral("Anna Lind — 1850"), Pasteboard::StringType));
    ASSERT_TRUE(board().setData(png, Pasteboard::PNGType));
    ASSERT_TRUE(board().setPropertyList(plist, customType));
    ASSERT_TRUE(board().setData("%PDF-1.4", Pasteboard::PDFType));
    ASSERT_TRUE(board().setString(QStringLiteral("first"), QStringLiteral("text/html")));
    ASSERT_TRUE(board().setString(QStringLiteral("<b>x</b>"), QStringLiteral("text/html"))); // replaces

    // Types are listed in the order they were written, and text/html, written twice, appears once.
    EXPECT_EQ(board().types(), (QStringList{Pasteboard::StringType, Pasteboard::PNGType, customType,
                                            Pasteboard::PDFType, QStringLiteral("text/html")}));
    EXPECT_EQ(board().stringForType(Pasteboard::StringType), QStringLiteral("Anna Lind — 1850"));
    EXPECT_EQ(board().dataForType(Pasteboard::PNGType), png);
    EXPECT_EQ(board().propertyListForType(customType), QVariant(plist));
    EXPECT_EQ(board().dataForType(Pasteboard::PDFType), QByteArray("%PDF-1.4"));
    EXPECT_EQ(board().stringForType(QStringLiteral("text/html")), QStringLiteral("<b>x</b>"));

    // Absent types read as nothing.
    EXPECT_TRUE(board().stringForType(Pasteboard::URLType).isNull());
    // Null, not just empty, is what tells an absent type from one written with no bytes.
    EXPECT_TRUE(board().dataForType(QStringLiteral("com.orvanta.absent")).isNull());
    EXPECT_FALSE(board().propertyListForType(QStringLiteral("com.orvanta.absent")).isValid());
}

TEST_P(PasteboardTest, AvailableTypeFromArrayAnswersTheFirstPresent)
{
    board().clearContents();
    ASSERT_TRUE(board().setString(QStringLiteral("x"), Pasteboard::StringType));
    ASSERT_TRUE(board().setData("p", Pasteboard::PNGType));

    struct Case {
        QStringList wanted;
        QString expected;
    };
    // The order of the wanted list decides, not the order of writing: the string was written
    // first, yet PNG wins when it is asked for first. In the second row PDF is absent, so the
    // search moves on to the string.
    const QList<Case> cases = {
        {{Pasteboard::PNGType, Pasteboard::StringType}, Pasteboard::PNGType},
        {{Pasteboard::PDFType, Pasteboard::StringType}, Pasteboard::StringType},
        {{Pasteboard::PDFType, Pasteboard::URLType}, QString()},
        {{}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.wanted.join(',')));
        EXPECT_EQ(board().availableTypeFromArray(c.wanted), c.expected);
    }
    // A null and an empty QString compare equal, so the table above cannot tell them apart and
    // null is checked here.
    EXPECT_TRUE(board().availableTypeFromArray({Pasteboard::PDFType}).isNull());
}

TEST_P(PasteboardTest, URLsTravelAsURIListsAndFileURLsAreTellable)
{
    board().clearContents();
    ASSERT_TRUE(board().setString(QStringLiteral("https://example.org/a?b=c"), Pasteboard::URLType));
    EXPECT_EQ(board().stringForType(Pasteboard::URLType), QStringLiteral("https://example.org/a?b=c"));
    // Lines of a URI list end in CR LF. The raw bytes show that ending, while the string form
    // above leaves it out.
    EXPECT_EQ(board().dataForType(Pasteboard::URLType), QByteArray("https://example.org/a?b=c\r\n"));
    // The file type is asked for first, but a web address does not count as one, so the answer is
    // the plain URL type.
    EXPECT_EQ(board().availableTypeFromArray({Pasteboard::FileURLType, Pasteboard::URLType}), Pasteboard::URLType);
    EXPECT_TRUE(board().stringForType(Pasteboard::FileURLType).isNull());
    EXPECT_TRUE(board().dataForType(Pasteboard::FileURLType).isEmpty());

    board().clearContents();
    ASSERT_TRUE(board().setString(QStringLiteral("/tmp/photo 1.jpg\nfile:///tmp/b.ged"), Pasteboard::FileURLType));
    // One write of file URLs makes three types available, so readers that ask for file names or
    // for plain URLs are served too.
    EXPECT_EQ(board().types(),
              (QStringList{Pasteboard::FileURLType, Pasteboard::FilenamesPboardType, Pasteboard::URLType}));
    EXPECT_EQ(board().stringForType(Pasteboard::FileURLType),
              QStringLiteral("file:///tmp/photo%201.jpg\nfile:///tmp/b.ged"));

    // A bad URL is refused and what was written stays.
    EXPECT_FALSE(board().setString(QStringLiteral("https://example.org"), Pasteboard::FileURLType));
    EXPECT_FALSE(board().setString(QStringLiteral("  \n "), Pasteboard::URLType));
    EXPECT_FALSE(board().setString(QStringLiteral("no scheme here"), Pasteboard::URLType));
    EXPECT_EQ(board().stringForType(Pasteboard::FileURLType),
              QStringLiteral("file:///tmp/photo%201.jpg\nfile:///tmp/b.ged"));
}

TEST_P(PasteboardTest, ChangeCountAndOwnership)
{
    // Earlier tests may have used the same board, so only differences from this value mean
    // anything.
    const qint64 before = board().changeCount();
    // clearContents returns the new count, which a caller can keep to notice later changes.
    EXPECT_EQ(board().clearContents(), before + 1);
    EXPECT_EQ(board().changeCount(), before + 1);
    ASSERT_TRUE(board().setString(QStringLiteral("a"), Pasteboard::StringType));
    ASSERT_TRUE(board().setData("b", QStringLiteral("com.orvanta.b")));
    EXPECT_EQ(board().changeCount(), before + 1); // writes between clears do not count
    EXPECT_EQ(board().clearContents(), before + 2);
    EXPECT_TRUE(board().types().isEmpty());

    EXPECT_FALSE(board().setData("x", QString())); // a type is required
}

TEST_P(PasteboardTest, UnsupportedPropertyListIsRefusedAndLosesNothing)
{
    board().clearContents();
    ASSERT_TRUE(board().setPropertyList(QVariantList{1, "two"}, QStringLiteral("com.orvanta.list")));
    // A QUrl is not a property list value, and one such value inside the map is enough to have the
    // whole map refused.
    EXPECT_FALSE(board().setPropertyList(QVariantMap{{"url", QUrl("https://example.org")}},
                                         QStringLiteral("com.orvanta.list")));
    EXPECT_FALSE(board().setPropertyList(QVariant(), QStringLiteral("com.orvanta.list")));
    // Both refused writes used the same type as the good one, so a write that dropped the old
    // value before checking the new one would show here.
    EXPECT_EQ(board().propertyListForType(QStringLiteral("com.orvanta.list")), QVariant(QVariantList{1, "two"}));

    // Data that is not a property list does not read as one.
    ASSERT_TRUE(board().setString(QStringLiteral("{\"not\": \"tagged\"}"), QStringLiteral("com.orvanta.text")));
    // The text parses as JSON, so reading a property list has to ask for more than a successful
    // parse.
    EXPECT_FALSE(board().propertyListForType(QStringLiteral("com.orvanta.text")).isValid());
}

TEST(PasteboardGeneral, WritesReachTheSystemClipboardAsOneItem)
{
    Pasteboard& general = Pasteboard::generalPasteboard();
    general.clearContents();
    ASSERT_TRUE(general.setString(QStringLiteral("Hedvig"), Pasteboard::StringType));
    ASSERT_TRUE(general.setData("img", Pasteboard::PNGType));
    ASSERT_TRUE(general.setData("ids", QStringLiteral("com.orvanta.ids")));

    // Reads through Qt instead of the pasteboard, to see what other programs are offered.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QStringLiteral("Hedvig"));
    EXPECT_EQ(mime->data("image/png"), QByteArray("img"));
    // A type without a standard MIME name travels under a prefixed one.
    EXPECT_EQ(mime->data("application/x-orvanta-com.orvanta.ids"), QByteArray("ids"));
}

TEST(PasteboardGeneral, ChangesByOthersCountAndEndOwnership)
{
    Pasteboard& general = Pasteboard::generalPasteboard();
    const qint64 mine = general.clearContents();
    ASSERT_TRUE(general.setString(QStringLiteral("ours"), Pasteboard::StringType));
    // Some platforms announce our own writes late; those are not changes by others.
    emit QGuiApplication::clipboard()->dataChanged();
    // The signal alone does not raise the count, because the clipboard still holds the board's own
    // data.
    EXPECT_EQ(general.changeCount(), mine);

    QGuiApplication::clipboard()->setText(QStringLiteral("from another program"));
    // Setting the text through Qt stands for another program: the count goes up by one although
    // the board itself was not called.
    EXPECT_EQ(general.changeCount(), mine + 1);
    EXPECT_EQ(general.stringForType(Pasteboard::StringType), QStringLiteral("from another program"));
    EXPECT_EQ(general.types(), QStringList{Pasteboard::StringType});

    // Writing now would mix our data into someone else's item.
    EXPECT_FALSE(general.setString(QStringLiteral("late"), Pasteboard::StringType));
    EXPECT_EQ(general.stringForType(Pasteboard::StringType), QStringLiteral("from another program"));

    // The foreign change made it mine + 1 and this clear adds one more. The clear also takes
    // ownership back, so the write below succeeds where the previous one was refused.
    EXPECT_EQ(general.clearContents(), mine + 2);
    EXPECT_TRUE(general.setString(QStringLiteral("ours again"), Pasteboard::StringType));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ours again"));
}

TEST(PasteboardNamed, IsSeparateFromTheClipboardAndNeedsClearContentsFirst)
{
    // A name used in this test alone, so no earlier clearContents can have opened the board for
    // writing.
    Pasteboard& fresh = Pasteboard::pasteboardWithName(QStringLiteral("pasteboard-test-fresh"));
    EXPECT_EQ(&fresh, &Pasteboard::pasteboardWithName(QStringLiteral("pasteboard-test-fresh")));
    EXPECT_EQ(&Pasteboard::pasteboardWithName(Pasteboard::GeneralName), &Pasteboard::generalPasteboard());
    EXPECT_FALSE(fresh.setString(QStringLiteral("x"), Pasteboard::StringType));

    Pasteboard& drag = Pasteboard::pasteboardWithName(QStringLiteral("drag"));
    const qint64 count = drag.clearContents();
    ASSERT_TRUE(drag.setString(QStringLiteral("dragged"), Pasteboard::StringType));
    QGuiApplication::clipboard()->setText(QStringLiteral("clipboard text"));
    // The clipboard's new text touches neither the count nor the content of the drag board.
    EXPECT_EQ(drag.changeCount(), count);
    EXPECT_EQ(drag.stringForType(Pasteboard::StringType), QStringLiteral("dragged"));
}

// --- Pasteboard over a QMimeData (what a drop from another program offers)

QByteArray encodedImage(const QImage& image, const char* format)
{
    // Declared before the buffer, which writes into it without owning it and so must be destroyed
    // first.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage sampleImage()
{
    // Halves of 16 pixels, so that JPEG's blocks keep the colours apart.
    QImage image(32, 16, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 10));
    // Columns 0 to 15 keep the reddish fill and columns 16 to 31 turn blue.
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x) image.setPixelColor(x, y, QColor(0, 0, 255));
    return image;
}

TEST(PasteboardMimeData, AnswersFileNamesURLsAndImagesFromWhatTheDataCarries)
{
    const QImage image = sampleImage();
    const QByteArray png = encodedImage(image, "png");
    const QByteArray tiff = encodedImage(image, "tiff");
    const QString absent; // a null string: the type is not there

    struct Case {
        const char* name;
        // Fills the data the way another program would, without going through the pasteboard's own
        // writing code.
        std::function<void(QMimeData&)> fill;
        QVariant fileNames;   // invalid when absent
        QString urlType;      // URLType when present
        bool tiffPresent;
    };
    const QList<Case> cases = {
        {"local files and a web address",
         [](QMimeData& d) {
             // Of these four lines, the first gives a file name with %20 decoded to a space, the
             // second is a comment and is skipped, the third counts as a URL but not as a file,
             // and the fourth is local because its host is localhost.
             d.setData("text/uri-list", "file:///home/anna/Photo%201.jpg\r\n# a comment\r\n"
                                        "https://example.org/x.png\r\nfile://localhost/tmp/b.tif\r\n");
         },
         QVariantList{"/home/anna/Photo 1.jpg", "/tmp/b.tif"}, Pasteboard::URLType, false},
        {"web addresses and a file on another host",
         [](QMimeData& d) { d.setData("text/uri-list", "https://example.org/x.png\nfile://server/share/y.png\n"); },
         QVariant(), Pasteboard::URLType, false},
        {"an unparsable URI list", [](QMimeData& d) { d.setData("text/uri-list", "::: not a url\n\n"); }, QVariant(),
         absent, false},
        {"PNG bytes", [&](QMimeData& d) { d.setData("image/png", png); }, QVariant(), absent, true},
        {"JPEG bytes", [&](QMimeData& d) { d.setData("image/jpeg", encodedImage(image, "jpeg")); }, QVariant(), absent,
         true},
        {"an image of this program", [&](QMimeData& d) { d.setImageData(image); }, QVariant(), absent, true},
        {"TIFF bytes", [&](QMimeData& d) { d.setData("image/tiff", tiff); }, QVariant(), absent, true},
        {"broken image bytes",
         [&](QMimeData& d) {
             // Twenty bytes keep the PNG signature but cut the header chunk short, so recognising
             // the signature alone would wrongly promise a TIFF.
             d.setData("image/png", png.left(20));
             d.setData("image/tiff", QByteArray("II*\0garbage"));
         },
         QVariant(), absent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        c.fill(data);
        // The board reads from data, which is declared earlier and therefore outlives it.
        const auto board = Pasteboard::pasteboardWithMimeData(&data);
        const QStringList types = board->types();

        // An invalid variant stands for absence here, so the same comparison serves rows with and
        // without file names.
        EXPECT_EQ(board->propertyListForType(Pasteboard::FilenamesPboardType), c.fileNames);
        EXPECT_EQ(types.contains(Pasteboard::FilenamesPboardType), c.fileNames.isValid());
        EXPECT_EQ(board->availableTypeFromArray({Pasteboard::URLType}), c.urlType);
        EXPECT_EQ(types.contains(Pasteboard::TIFFPboardType), c.tiffPresent);
        // The old and the new name of the TIFF type have to appear together or not at all.
        EXPECT_EQ(types.contains(Pasteboard::TIFFType), c.tiffPresent);
        EXPECT_FALSE(types.contains(Pasteboard::FilesPromisePboardType));
        EXPECT_TRUE(board->dataForType(Pasteboard::FilesPromisePboardType).isEmpty());

        const QByteArray tiffOut = board->dataForType(Pasteboard::TIFFPboardType);
        // The listed types and the delivered bytes must agree: a type that is offered has data
        // behind it, even when that data is converted from PNG, JPEG or an image object.
        EXPECT_EQ(tiffOut.isEmpty(), !c.tiffPresent);
        if (c.tiffPresent) {
            // Readable TIFF showing the image (JPEG is lossy: compare roughly).
            QImage back;
            ASSERT_TRUE(back.loadFromData(tiffOut, "tiff"));
            // Checked before the pixels, since reading outside a smaller image would give invalid
            // colours and misleading failures.
            ASSERT_EQ(back.size(), image.size());
            // Both points lie well inside their halves, away from the edge at x = 16 where JPEG
            // mixes the colours.
            const QColor red = back.pixelColor(4, 8), blue = back.pixelColor(28, 8);
            // With a tolerance of 20, a red value from 180 to 220 passes.
            EXPECT_NEAR(red.red(), 200, 20);
            EXPECT_NEAR(red.blue(), 10, 20);
            EXPECT_NEAR(blue.blue(), 255, 20);
            EXPECT_NEAR(blue.red(), 0, 20);
        }
    }

    // TIFF offered as TIFF is handed on byte for byte.
    QMimeData tiffOnly;
    tiffOnly.setData("image/tiff", tiff);
    // Comparing bytes, not pixels, shows that the data was not decoded and encoded again.
    EXPECT_EQ(Pasteboard::pasteboardWithMimeData(&tiffOnly)->dataForType(Pasteboard::TIFFType), tiff);
}

TEST(PasteboardMimeData, TextAndOwnTypesReadAndTheBoardIsReadOnly)
{
    // Held by a pointer so that the test can destroy the data while the board still exists.
    auto data = std::make_unique<QMimeData>();
    data->setText(QStringLiteral("Anna Lind"));
    // Stored under the MIME name that the pasteboard derives from the type; types() has to turn
    // that name back into the original.
    data->setData(Pasteboard::mimeTypeForType(QStringLiteral("com.orvanta.tile")), "7");
    const auto board = Pasteboard::pasteboardWithMimeData(data.get());

    EXPECT_EQ(board->types(), (QStringList{Pasteboard::StringType, QStringLiteral("com.orvanta.tile")}));
    EXPECT_EQ(board->stringForType(Pasteboard::StringType), QStringLiteral("Anna Lind"));
    EXPECT_EQ(board->dataForType(QStringLiteral("com.orvanta.tile")), QByteArray("7"));

    // Nothing can be written into a dragged item's data.
    EXPECT_TRUE(board->isReadOnly());
    board->clearContents();
    EXPECT_FALSE(board->setString(QStringLiteral("x"), Pasteboard::StringType));
    EXPECT_EQ(board->stringForType(Pasteboard::StringType), QStringLiteral("Anna Lind"));
    EXPECT_EQ(data->text(), QStringLiteral("Anna Lind"));

    // Once the data is gone every type is absent.
    data.reset();
    // The board does not own the data, so it has to notice that the data is gone instead of
    // reading through a dangling pointer.
    EXPECT_TRUE(board->types().isEmpty());
    EXPECT_TRUE(board->stringForType(Pasteboard::StringType).isNull());
}

TEST(PasteboardMimeData, FileNamesWrittenForADragReachOtherProgramsAsFileURLs)
{
    Pasteboard& drag = Pasteboard::pasteboardWithName(Pasteboard::DragName);
    drag.clearContents();
    // Paths are written as a plain list, and the board turns them into file URLs for programs that
    // know nothing of this type.
    ASSERT_TRUE(drag.setPropertyList(QVariantList{"/tmp/a b.jpg", "/home/x/y.png"}, Pasteboard::FilenamesPboardType));
    ASSERT_TRUE(drag.setData(encodedImage(sampleImage(), "png"), Pasteboard::PNGType));
    // Relative paths and promised files are refused; what was written stays.
    EXPECT_FALSE(drag.setPropertyList(QVariantList{"relative/c.jpg"}, Pasteboard::FilenamesPboardType));
    // An empty list is refused as well, so the file names written above are not replaced by
    // nothing.
    EXPECT_FALSE(drag.setPropertyList(QVariantList{}, Pasteboard::FilenamesPboardType));
    EXPECT_FALSE(drag.setData("x", Pasteboard::FilesPromisePboardType));

    // The caller owns the returned copy, and the unique_ptr frees it.
    std::unique_ptr<QMimeData> mime(drag.copyMimeData());
    EXPECT_EQ(mime->urls(), (QList<QUrl>{QUrl::fromLocalFile("/tmp/a b.jpg"), QUrl::fromLocalFile("/home/x/y.png")}));
    // Closes the circle: what the drag board wrote is read back as a drop from another program
    // would be.
    const auto dropped = Pasteboard::pasteboardWithMimeData(mime.get());
    EXPECT_EQ(dropped->propertyListForType(Pasteboard::FilenamesPboardType),
              QVariant(QVariantList{"/tmp/a b.jpg", "/home/x/y.png"}));
    // Only PNG was written, yet TIFF is answered, because the reading side offers images as TIFF
    // whatever format they came in.
    EXPECT_EQ(dropped->availableTypeFromArray({Pasteboard::TIFFPboardType, Pasteboard::FilenamesPboardType}),
              Pasteboard::TIFFPboardType);
}

// --- Workspace

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        // From here on, URLs that pass the workspace's checks land in opened_ and do not reach the
        // desktop. The handler belongs to the shared workspace and captures this fixture, so
        // TearDown has to put the previous one back before the fixture is destroyed.
        previousHandler_ = Workspace::sharedWorkspace().setOpenHandlerForTesting([this](const QUrl& url) {
            opened_.append(url);
            return answer_;
        });
    }
    void TearDown() override { Workspace::sharedWorkspace().setOpenHandlerForTesting(previousHandler_); }

    // Creates an empty file and returns its full path. The tests need the file to exist; its
    // content plays no part.
    QString makeFile(const QString& name)
    {
        QFile file(tmp_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }

    QTemporaryDir tmp_;
    Workspace::OpenHandler previousHandler_;
    QList<QUrl> opened_;
    // What the recording handler reports as the outcome of an opening; a test sets it to false to
    // play a desktop that fails.
    bool answer_ = true;
};

TEST_F(WorkspaceTest, OpensWebAddressesMailAndExistingFiles)
{
    Workspace& workspace = Workspace::sharedWorkspace();
    const QString file = makeFile("Family Tree.pdf");

    EXPECT_TRUE(workspace.openURL(QUrl("https://example.org/page?q=1")));
    // URL schemes do not depend on case, so the upper-case form has to be accepted as well.
    EXPECT_TRUE(workspace.openURL(QUrl("HTTP://example.org")));
    EXPECT_TRUE(workspace.openURL(QUrl("mailto:anna@example.org")));
    EXPECT_TRUE(workspace.openURL(QUrl::fromLocalFile(file)));
    EXPECT_TRUE(workspace.openFile(file));
    EXPECT_TRUE(workspace.selectFile(file));

    // Stops the test if a call was refused or opened twice, because the indexes below assume one
    // URL per call in the order of the calls.
    ASSERT_EQ(opened_.size(), 6);
    EXPECT_EQ(opened_[0], QUrl("https://example.org/page?q=1"));
    EXPECT_EQ(opened_[2], QUrl("mailto:anna@example.org"));
    EXPECT_EQ(opened_[3], QUrl::fromLocalFile(file));
    // openFile hands over the same URL as openURL did for that file.
    EXPECT_EQ(opened_[4], QUrl::fromLocalFile(file));
    EXPECT_EQ(opened_[5], QUrl::fromLocalFile(tmp_.path())); // the folder holding it

    answer_ = false; // the desktop's failure is passed on
    EXPECT_FALSE(workspace.openURL(QUrl("https://example.org")));
}

TEST_F(WorkspaceTest, RefusesOtherSchemesAndMalformedURLs)
{
    // The file really exists, so the URL with otherhost below is refused for its host and not
    // because the path is missing.
    const QString file = makeFile("x.txt");
    const QList<QUrl> refused = {
        QUrl("javascript:alert(1)"),
        QUrl("ftp://example.org/file"),
        QUrl("smb://server/share"),
        QUrl("data:text/html,<script>x</script>"),
        QUrl("x-scheme-handler://run"),
        QUrl("file://otherhost" + file),
        QUrl("https://"),
        QUrl("mailto:"),
        QUrl("relative/path"),
        QUrl(),
    };
    for (const QUrl& url : refused) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_FALSE(Workspace::sharedWorkspace().openURL(url));
    }
    // A refusal has to come before the handler is called, so a false result alone would not be
    // enough.
    EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(WorkspaceTest, MissingFilesAreNotOpened)
{
    Workspace& workspace = Workspace::sharedWorkspace();
    // A path inside the temporary folder that is never created.
    const QString missing = tmp_.filePath("gone.ged");
    EXPECT_FALSE(workspace.openFile(missing));
    EXPECT_FALSE(workspace.openFile(QString()));
    EXPECT_FALSE(workspace.openURL(QUrl::fromLocalFile(missing)));
    // The folder that selectFile would open does exist, so this shows that the file itself is
    // checked first.
    EXPECT_FALSE(workspace.selectFile(missing));
    EXPECT_TRUE(opened_.isEmpty());
}

} // namespace
