/*
 * Exercises the photo import of ApertureIPhotoSheet on libraries, preference files and pictures
 * written to a temporary folder. The free helpers turn variants into property lists and PNG files,
 * while the fixture gives the sheet a home folder of its own and a window to open on. A test
 * writes its files and scripts the panel's answer first, because createWithMode() already reads
 * the library, and then checks the albums, photos or error found. Some tests go on to open the
 * sheet and compare what the Recorder delegate was handed.
 */
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/Media/ApertureIPhotoSheet.h"
#include "Platform/Base/Bookmark.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

#include <memory>

namespace PhotoLibraryImportTestFile {

// A property list as XML, enough for the album and preference files.
QString xmlValue(const QVariant& value)
{
    // The text is built from the inside out: a map or list calls xmlValue() again for each value
    // it holds. A map with A = 300.0 gives a dict with the key A followed by a real of 300.
    // QVariantMap sorts its keys, so the output does not follow the order in which a test listed
    // them.
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QString out = QStringLiteral("<dict>");
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            out += QStringLiteral("<key>%1</key>").arg(it.key().toHtmlEscaped()) + xmlValue(it.value());
        return out + QStringLiteral("</dict>");
    }
    case QMetaType::QVariantList: {
        QString out = QStringLiteral("<array>");
        for (const QVariant& item : value.toList()) out += xmlValue(item);
        return out + QStringLiteral("</array>");
    }
    case QMetaType::Double:
        // Seventeen significant digits are enough to read the same double back.
        return QStringLiteral("<real>%1</real>").arg(value.toDouble(), 0, 'g', 17);
    default:
        // Other types, an int included, end up as string elements, so a value that must appear as
        // a number has to be passed as a double.
        return QStringLiteral("<string>%1</string>").arg(value.toString().toHtmlEscaped());
    }
}

// Opening a file for writing does not create its folders, so they are made first. ASSERT_TRUE
// needs a function returning void, and its failure leaves only this helper: the calling test runs
// on, already marked as failed. The file closes when it goes out of scope, which flushes the bytes
// before a sheet reads them.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

void writePlist(const QString& path, const QVariantMap& root)
{
    writeBytes(path, (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") + xmlValue(root) +
                      QStringLiteral("</plist>\n"))
                         .toUtf8());
}

// Produces a real image of 40 by 30 pixels. The format is given explicitly, so the ending of the
// path does not choose it.
void writePicture(const QString& path, Qt::GlobalColor color = Qt::darkCyan)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

// Makes one entry for the "Master Image List". The time stays a double so that xmlValue() writes
// it as a real; it counts seconds from the start of 2001 in UTC, so 300 is read back as 00:05 on 1
// January 2001.
QVariantMap photo(const QString& caption, const QString& imagePath, const QString& thumbPath, double seconds)
{
    QVariantMap entry{{QStringLiteral("ImagePath"), imagePath}, {QStringLiteral("ThumbPath"), thumbPath},
                      {QStringLiteral("DateAsTimerInterval"), seconds}};
    // Only a null caption leaves the key out; an empty caption that is not null would still be
    // written. This is how p3 comes to have none.
    if (!caption.isNull()) entry.insert(QStringLiteral("Caption"), caption);
    return entry;
}

// Keeps the order of the list, so comparing the result with expected ids checks the sorting as
// well as the contents.
QStringList idsOf(const QList<ApertureIPhotoSheetPhotoRef>& photos)
{
    QStringList ids;
    for (const ApertureIPhotoSheetPhotoRef& p : photos) ids.append(p->photoID);
    return ids;
}

// Keeps an entry for each call instead of just the latest photos, so the number of entries shows
// that a cancelled sheet made no call, and an entry shows what one import handed over.
class Recorder : public QObject, public ApertureIPhotoSheetDelegateProtocol {
public:
    void apertureIPhotoSheetImportPhotos(const QVariantList& photos) override { calls.append(photos); }
    QList<QVariantList> calls;
};

} // namespace PhotoLibraryImportTestFile

class PhotoLibraryImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        registerClassesFoundationClasses();
        NibCache::removeAllNibs();
        // A panel or alert that the test did not announce becomes a test failure instead of
        // passing unnoticed.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        // A fatal failure in SetUp() makes gtest skip the test body, so no test runs without its
        // temporary folder.
        ASSERT_TRUE(files.isValid());
        home = QDir(files.path()).filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        // The override is static and would outlast this fixture, so TearDown() has to take it
        // back. It must be in place before a test creates a sheet, because libraries and
        // preference files are looked up below this folder.
        ApertureIPhotoSheet::setRealHomeFolderForTesting(home);
        window = std::make_unique<Platform::Window>(QSizeF(800, 600));
        window->setContentView(new Platform::View(QRectF(0, 0, 800, 600)));
        window->makeKeyAndOrderFront();
    }
    void TearDown() override
    {
        // The first pass handles what the test left pending while the window still exists. The
        // second handles deletions that destroying the window may have queued.
        finishEvent();
        window.reset();
        finishEvent();
        ApertureIPhotoSheet::setRealHomeFolderForTesting(QString());
    }
    // Does by hand what the end of an event would do, since the tests run no event loop. Qt holds
    // deferred deletions back until control returns to a loop; asking for that event type with a
    // null receiver delivers them for all objects.
    static void finishEvent()
    {
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString path(const QString& relative) const { return QDir(files.path()).filePath(relative); }

    // A library with two albums. Its photos: p1, p2 (with a diacritic), p3
    // (no caption) inside; "outside" names a file beside the library, "climb"
    // reaches it through "..", "sibling" lies in a folder whose name begins
    // with the library's, "link" is a link inside pointing out, "thumbOut" is
    // inside but its thumbnail is not, "gone" names no file.
    void writeLibrary(const QString& library, const QString& albumFileName = QStringLiteral("AlbumData.xml"))
    {
        using namespace PhotoLibraryImportTestFile;
        const QString masters = library + QStringLiteral("/Masters/");
        const QString thumbs = library + QStringLiteral("/Thumbnails/");
        // These four get a file in both folders, so "gone" has an entry in the list but no
        // picture. Writing them also creates the Masters folder, which the link made further down
        // needs.
        for (const char* name : {"p1", "p2", "p3", "thumbOut"}) {
            writePicture(masters + QLatin1String(name) + QStringLiteral(".png"));
            writePicture(thumbs + QLatin1String(name) + QStringLiteral(".png"), Qt::darkYellow);
        }
        // This picture exists and can be read, so an entry that points to it must be refused for
        // its place and not for a missing file.
        const QString outside = path(QStringLiteral("outside/secret.png"));
        writePicture(outside, Qt::red);
        // For a library folder named Lib this gives LibCopy/sibling.png, a path that begins with
        // the library's as text although the file lies beside it.
        const QString sibling = library + QStringLiteral("Copy/sibling.png");
        writePicture(sibling, Qt::red);
        // QFile::link() fails when the name is already taken. A second call for the same library
        // would therefore stop here, before the album file is written.
        ASSERT_TRUE(QFile::link(outside, masters + QStringLiteral("link.png")));
        // The times run against the order of the ids: p1, p2 and p3 have 300, 100 and 200, so
        // sorting by date gives p2, p3, p1 and cannot be confused with the order of the keys.
        // Refused entries have 10 and would come first if one slipped through. For a library in
        // the Pictures folder, "climb" goes up four folders from Masters, to the temporary folder,
        // and then down into "outside".
        const QVariantMap list{
            {QStringLiteral("p1"), photo(QStringLiteral("Harbour at dawn"), masters + QStringLiteral("p1.png"),
                                         thumbs + QStringLiteral("p1.png"), 300)},
            {QStringLiteral("p2"), photo(QStringLiteral("Église Saint-Pierre"), masters + QStringLiteral("p2.png"),
                                         thumbs + QStringLiteral("p2.png"), 100)},
            {QStringLiteral("p3"), photo(QString(), masters + QStringLiteral("p3.png"), thumbs + QStringLiteral("p3.png"), 200)},
            {QStringLiteral("thumbOut"),
             photo(QStringLiteral("Thumb out"), masters + QStringLiteral("thumbOut.png"), outside, 400)},
            {QStringLiteral("outside"), photo(QStringLiteral("Out"), outside, outside, 10)},
            {QStringLiteral("climb"), photo(QStringLiteral("Climb"), masters + QDir(masters).relativeFilePath(outside), outside, 10)},
            {QStringLiteral("sibling"), photo(QStringLiteral("Sibling"), sibling, sibling, 10)},
            {QStringLiteral("link"), photo(QStringLiteral("Link"), masters + QStringLiteral("link.png"), outside, 10)},
            {QStringLiteral("gone"), photo(QStringLiteral("Gone"), masters + QStringLiteral("gone.png"), outside, 10)},
        };
        // "unknown" has no entry in the list and "outside" has one that is refused, so the first
        // album covers both ways a key can be dropped. "gone" is in neither album and shows only
        // through masterImages().
        const QVariantList albums{
            QVariantMap{{QStringLiteral("AlbumName"), QStringLiteral("Holiday")},
                        {QStringLiteral("KeyList"), QVariantList{QStringLiteral("p1"), QStringLiteral("unknown"), QStringLiteral("p2"),
                                                                  QStringLiteral("outside"), QStringLiteral("p3")}}},
            QVariantMap{{QStringLiteral("AlbumName"), QStringLiteral("Odd ones")},
                        {QStringLiteral("KeyList"), QVariantList{QStringLiteral("thumbOut"), QStringLiteral("link"),
                                                                  QStringLiteral("climb"), QStringLiteral("sibling")}}},
        };
        writePlist(library + QLatin1Char('/') + albumFileName,
                   {{QStringLiteral("Master Image List"), list}, {QStringLiteral("List of Albums"), albums}});
    }
    QString defaultIPhotoLibrary() const { return home + QStringLiteral("/Pictures/iPhoto Library"); }
    void writePreferences(const char* fileName, const QVariantMap& values)
    {
        PhotoLibraryImportTestFile::writePlist(home + QStringLiteral("/Library/Preferences/") + QLatin1String(fileName), values);
    }
    // Gives an empty string for a file that does not exist, so expected values must be built from
    // files that are really there.
    QString canonical(const QString& file) const { return QFileInfo(file).canonicalFilePath(); }

    // gtest makes a new fixture for each test, so each starts with an empty folder. The folder and
    // its contents are deleted with the fixture, after TearDown().
    QTemporaryDir files;
    QString home;
    // Reset explicitly in TearDown() instead of being left to the destructor, so that an event
    // pass can still follow it.
    std::unique_ptr<Platform::Window> window;
};

TEST_F(PhotoLibraryImportTest, ALibraryInThePicturesFolderIsReadWithoutPanelKeepingOnlyPathsInsideIt)
{
    // A preference file without "RootDirectory": the default library in the Pictures folder.
    writePreferences("com.apple.iPhoto.plist", {{QStringLiteral("ShowSidebar"), QStringLiteral("YES")}});
    writeLibrary(defaultIPhotoLibrary());
    std::shared_ptr<ApertureIPhotoSheet> sheet = ApertureIPhotoSheet::createWithMode(0);
    ASSERT_TRUE(sheet->error().isNull()) << sheet->error().description().toStdString();
    // The library was found by its usual place alone, so nobody was asked. With nothing chosen
    // there is no bookmark to store, and without a bookmark no access to hold, as the next two
    // checks confirm.
    EXPECT_TRUE(Testing::answerer().shownPanels().isEmpty());
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults()->dataForKey(ApertureIPhotoSheet::IPhotoBookmarkKey).isEmpty());
    EXPECT_TRUE(sheet->accessedSecurityScopedURL().isEmpty());

    // Paths out of the library, by "..", by a link, by a folder whose name
    // merely begins with the library's, and missing files are left out.
    EXPECT_EQ(QStringList(sheet->masterImages().keys()),
              (QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("thumbOut")}));
    const ApertureIPhotoSheetPhotoRef p1 = sheet->masterImages().value(QStringLiteral("p1"));
    EXPECT_EQ(p1->title, QStringLiteral("Harbour at dawn"));
    // The sheet keeps paths with links resolved. The expected path must be canonical too, or the
    // test would fail wherever the temporary folder is itself reached through a link.
    EXPECT_EQ(p1->imagePath, canonical(defaultIPhotoLibrary() + QStringLiteral("/Masters/p1.png")));
    EXPECT_EQ(p1->thumbnailPath, canonical(defaultIPhotoLibrary() + QStringLiteral("/Thumbnails/p1.png")));
    // 300 seconds after midnight on 1 January 2001 UTC is 00:05.
    EXPECT_EQ(p1->date, QDateTime(QDate(2001, 1, 1), QTime(0, 5), QTimeZone::utc()));
    // A thumbnail outside is never read: the photo shows without one.
    EXPECT_TRUE(sheet->masterImages().value(QStringLiteral("thumbOut"))->thumbnailPath.isEmpty());
    EXPECT_EQ(p1->browserItem().value(QStringLiteral("imageUID")), QStringLiteral("p1"));
    // The browser is given the thumbnail's path, not that of the full picture.
    EXPECT_EQ(p1->browserItem().value(QStringLiteral("imageRepresentation")), p1->thumbnailPath);

    // Albums in the file's order; unknown and refused keys skipped, by date.
    ASSERT_EQ(sheet->albumsArray().size(), 2);
    EXPECT_EQ(sheet->albumsArray().at(0)->title, QStringLiteral("Holiday"));
    // The keys p1, unknown, p2, outside, p3 lose two members. The rest, with times 300, 100 and
    // 200, are sorted to p2, p3, p1.
    EXPECT_EQ(PhotoLibraryImportTestFile::idsOf(sheet->albumsArray().at(0)->photos),
              (QStringList{QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p1")}));
    // Of this album's four keys, three name pictures outside the library. "thumbOut" stays because
    // only its thumbnail lies outside.
    EXPECT_EQ(PhotoLibraryImportTestFile::idsOf(sheet->albumsArray().at(1)->photos), QStringList{QStringLiteral("thumbOut")});
}

TEST_F(PhotoLibraryImportTest, PathsAreComparedByComponentsAfterLinksAreResolved)
{
    const QString library = path(QStringLiteral("Lib"));
    PhotoLibraryImportTestFile::writePicture(library + QStringLiteral("/a.png"));
    PhotoLibraryImportTestFile::writePicture(path(QStringLiteral("LibOther/b.png")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("LibOther/b.png")), library + QStringLiteral("/link.png")));
    // The library folder counts as lying inside itself. "Lib/../LibOther/b.png" and
    // "LibOther/b.png" both begin with "Lib" as text, so a comparison of plain prefixes would
    // wrongly accept them. The link lies in the folder but leads out of it, and a missing file is
    // refused although its path looks right.
    struct Case {
        const char* path;
        bool inside;
    } cases[] = {
        {"Lib/a.png", true},          {"Lib", true},          {"Lib/../LibOther/b.png", false},
        {"LibOther/b.png", false},    {"Lib/link.png", false}, {"Lib/missing.png", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApertureIPhotoSheet::pathLiesInside(path(QLatin1String(c.path)), library), c.inside) << c.path;
}

TEST_F(PhotoLibraryImportTest, AChosenLibraryIsBookmarkedAndFoundAgainWithoutPanel)
{
    // The preference file names a library outside the Pictures folder.
    const QString library = path(QStringLiteral("elsewhere/My Library"));
    writeLibrary(library);
    writePreferences("com.apple.iPhoto.plist", {{QStringLiteral("RootDirectory"), library}});

    // Must be scripted before createWithMode(), which shows the panel while it runs. The list is
    // the answer the panel gives back.
    Testing::answerer().expectOpenPanel({library});
    std::shared_ptr<ApertureIPhotoSheet> first = ApertureIPhotoSheet::createWithMode(0);
    ASSERT_TRUE(first->error().isNull());
    ASSERT_EQ(Testing::answerer().shownPanels().size(), 1);
    EXPECT_EQ(Testing::answerer().shownPanels().at(0).message, Platform::localizedString(QStringLiteral("_SelectiPhotoApertureLibMessage")));
    const QByteArray bookmark = Platform::UserDefaults::standardUserDefaults()->dataForKey(ApertureIPhotoSheet::IPhotoBookmarkKey);
    ASSERT_FALSE(bookmark.isEmpty());
    // Resolving the stored bytes shows that the bookmark stands for the chosen folder, not merely
    // that something was saved.
    EXPECT_EQ(Platform::Bookmark::resolveBookmarkData(bookmark).toLocalFile(), library);
    first.reset();

    // The next import resolves the bookmark: no panel, access held until the import ends.
    PhotoLibraryImportTestFile::Recorder recorder;
    std::shared_ptr<ApertureIPhotoSheet> second = ApertureIPhotoSheet::createWithMode(0, &recorder);
    ASSERT_TRUE(second->error().isNull());
    // Still the one panel from the first sheet, so the second found the library through its
    // bookmark.
    EXPECT_EQ(Testing::answerer().shownPanels().size(), 1);
    EXPECT_EQ(second->pathToLibrary(), library);
    EXPECT_EQ(second->accessedSecurityScopedURL(), QUrl::fromLocalFile(library));
    second->openAsSheetModalForWindow(window.get());
    second->import();
    // The access is given up by the import itself, while the sheet object still exists. The
    // delegate is called once even though this test selects no photo.
    EXPECT_TRUE(second->accessedSecurityScopedURL().isEmpty());
    EXPECT_EQ(recorder.calls.size(), 1);
    // Cancelling ends the access too, and imports nothing.
    std::shared_ptr<ApertureIPhotoSheet> cancelled = ApertureIPhotoSheet::createWithMode(0, &recorder);
    cancelled->openAsSheetModalForWindow(window.get());
    // Checked before cancelling, since the empty URL expected afterwards would prove nothing if
    // access had never begun.
    ASSERT_FALSE(cancelled->accessedSecurityScopedURL().isEmpty());
    cancelled->cancel();
    EXPECT_FALSE(cancelled->isOpen());
    EXPECT_TRUE(cancelled->accessedSecurityScopedURL().isEmpty());
    // The count stays at the one call made by the second sheet.
    EXPECT_EQ(recorder.calls.size(), 1);

    // A bookmark of a folder the preference path does not lie in is not used.
    writePreferences("com.apple.iPhoto.plist", {{QStringLiteral("RootDirectory"), library + QStringLiteral(" 2")}});
    // An empty list plays a panel closed without a choice. The sheet is then left with an error
    // and holds no access.
    Testing::answerer().expectOpenPanel({});
    std::shared_ptr<ApertureIPhotoSheet> third = ApertureIPhotoSheet::createWithMode(0);
    EXPECT_EQ(Testing::answerer().shownPanels().size(), 2);
    EXPECT_FALSE(third->error().isNull());
    EXPECT_TRUE(third->accessedSecurityScopedURL().isEmpty());
}

TEST_F(PhotoLibraryImportTest, EveryReadingFailureShowsTheModesNoLibraryAlertInsteadOfTheSheet)
{
    using namespace PhotoLibraryImportTestFile;
    const QString library = defaultIPhotoLibrary();
    const QString albumFile = library + QStringLiteral("/AlbumData.xml");
    // An album without a "KeyList", enough for the cases that need the list of albums to be there
    // while photos are missing or refused.
    const QVariantList oneAlbum{QVariantMap{{QStringLiteral("AlbumName"), QStringLiteral("A")}}};
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool cancelsPanel;
    };
    // The cases go from no library at all to a well-formed album file with nothing usable in it.
    // In the last one both lists are present, but the only photo lies outside the library and is
    // refused, so it must end like the case without photos. The lambdas capture by reference and
    // run later, inside the loop.
    const Case cases[] = {
        {"no library in the Pictures folder", [] {}, false},
        {"album file missing", [&] { QDir().mkpath(library); }, false},
        {"album file damaged", [&] { writeBytes(albumFile, "<plist><dict><key>x</key>"); }, false},
        {"album file not a dictionary", [&] { writeBytes(albumFile, "<plist><array/></plist>"); }, false},
        {"no photos", [&] { writePlist(albumFile, {{QStringLiteral("List of Albums"), oneAlbum}}); }, false},
        {"no albums",
         [&] {
             writePicture(library + QStringLiteral("/a.png"));
             writePlist(albumFile, {{QStringLiteral("Master Image List"),
                                     QVariantMap{{QStringLiteral("a"), photo(QStringLiteral("A"), library + QStringLiteral("/a.png"), QString(), 0)}}}});
         },
         false},
        {"only photos outside the library",
         [&] {
             writePicture(path(QStringLiteral("out.png")));
             writePlist(albumFile, {{QStringLiteral("Master Image List"),
                                     QVariantMap{{QStringLiteral("a"), photo(QStringLiteral("A"), path(QStringLiteral("out.png")), QString(), 0)}}},
                                    {QStringLiteral("List of Albums"), oneAlbum}});
         },
         false},
    };
    const QString headline = Platform::localizedString(QStringLiteral("_ApertureIPhotoSheet_NoIPhotoLibraryFoundHeadline"));
    // Guards the comparisons below: if the key itself came back as the text, they would match
    // without any real headline being found.
    EXPECT_NE(headline, QStringLiteral("_ApertureIPhotoSheet_NoIPhotoLibraryFoundHeadline"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must start without the library of the one before; a leftover album file would
        // turn "no library" or "album file missing" into another case.
        QDir(home + QStringLiteral("/Pictures")).removeRecursively();
        c.prepare();
        // Clears the alerts recorded so far, so the check for exactly one alert counts this case
        // alone.
        Testing::answerer().reset();
        if (c.cancelsPanel) Testing::answerer().expectOpenPanel({});
        std::shared_ptr<ApertureIPhotoSheet> sheet = ApertureIPhotoSheet::createWithMode(0);
        // The error is set by createWithMode() already; the alert appears only when the sheet is
        // opened.
        EXPECT_EQ(sheet->error().domain(), QStringLiteral("orvanta"));
        EXPECT_EQ(sheet->error().code(), 0);
        EXPECT_EQ(sheet->error().localizedDescription(), headline);
        EXPECT_EQ(sheet->error().localizedRecoverySuggestion(),
                  Platform::localizedString(QStringLiteral("_ApertureIPhotoSheet_NoIPhotoLibraryFoundText")));
        // The answer is scripted before the sheet opens. Opening must use it up, leaving no
        // expectation pending, and must not leave the sheet open.
        Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, headline);
        sheet->openAsSheetModalForWindow(window.get());
        EXPECT_FALSE(sheet->isOpen());
        ASSERT_EQ(Testing::answerer().shownAlerts().size(), 1);
        EXPECT_TRUE(Testing::answerer().shownAlerts().at(0).sheet);
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
        Testing::advance(0);
    }
    // The Aperture mode has its own texts.
    Testing::answerer().reset();
    // The panel's empty answer leaves mode 1 without a library, and its error must then carry a
    // headline different from that of mode 0.
    Testing::answerer().expectOpenPanel({});
    EXPECT_EQ(ApertureIPhotoSheet::createWithMode(1)->error().localizedDescription(),
              Platform::localizedString(QStringLiteral("_ApertureIPhotoSheet_NoApertureLibraryFoundHeadline")));
}

TEST_F(PhotoLibraryImportTest, AnApertureLibraryReadsItsOwnAlbumFileElseTheOtherOne)
{
    const QString library = home + QStringLiteral("/Pictures/Archive.aplibrary");
    writeLibrary(library);
    // The "~" must expand to the test's home folder, because the sheet is expected to report the
    // full path below it.
    writePreferences("com.apple.Aperture.plist", {{QStringLiteral("LibraryPath"), QStringLiteral("~/Pictures/Archive.aplibrary")}});
    std::shared_ptr<ApertureIPhotoSheet> sheet = ApertureIPhotoSheet::createWithMode(1);
    // writeLibrary() wrote only AlbumData.xml here, so success in mode 1 shows that it falls back
    // to that file.
    ASSERT_TRUE(sheet->error().isNull()) << sheet->error().description().toStdString();
    EXPECT_EQ(sheet->pathToLibrary(), library);
    EXPECT_EQ(sheet->albumsArray().size(), 2);

    // Without a library path the album file's own path is used; its folder is the library.
    writePreferences("com.apple.Aperture.plist",
                     {{QStringLiteral("XMLDataFilePath"), QStringLiteral("~/Pictures/Archive.aplibrary/AlbumData.xml")}});
    sheet = ApertureIPhotoSheet::createWithMode(1);
    ASSERT_TRUE(sheet->error().isNull());
    // pathToLibrary() keeps the path as given, here that of the album file, while libraryFolder()
    // gives the folder holding it with links resolved.
    EXPECT_EQ(sheet->pathToLibrary(), library + QStringLiteral("/AlbumData.xml"));
    EXPECT_EQ(sheet->libraryFolder(), canonical(library));
    // Four of the nine listed photos pass, the same as for a library in the Pictures folder, so
    // paths are judged against the folder and not against the album file.
    EXPECT_EQ(sheet->masterImages().size(), 4);

    // Given an ApertureData.xml, a library folder reads that one.
    writePreferences("com.apple.Aperture.plist", {{QStringLiteral("LibraryPath"), library}});
    // AlbumData.xml stays beside the new file with its two albums, so the single album "Only"
    // tells which of the two was read.
    PhotoLibraryImportTestFile::writePlist(
        library + QStringLiteral("/ApertureData.xml"),
        {{QStringLiteral("Master Image List"),
          QVariantMap{{QStringLiteral("a"), PhotoLibraryImportTestFile::photo(QStringLiteral("A"), library + QStringLiteral("/Masters/p1.png"),
                                                                               QString(), 0)}}},
         {QStringLiteral("List of Albums"),
          QVariantList{QVariantMap{{QStringLiteral("AlbumName"), QStringLiteral("Only")},
                                   {QStringLiteral("KeyList"), QVariantList{QStringLiteral("a")}}}}}});
    sheet = ApertureIPhotoSheet::createWithMode(1);
    ASSERT_EQ(sheet->albumsArray().size(), 1);
    EXPECT_EQ(sheet->albumsArray().at(0)->title, QStringLiteral("Only"));

    // A path that already names an album file comes back unchanged, and a folder gets a file name
    // added. /x/lib holds no ApertureData.xml, so mode 1 answers with AlbumData.xml there.
    struct Case {
        int mode;
        const char* path;
        const char* expected;
    } cases[] = {
        {0, "/x/AlbumData.xml", "/x/AlbumData.xml"}, {0, "/x/lib", "/x/lib/AlbumData.xml"},
        {1, "/x/ApertureData.xml", "/x/ApertureData.xml"}, {1, "/x/AlbumData.xml", "/x/AlbumData.xml"},
        {1, "/x/lib", "/x/lib/AlbumData.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApertureIPhotoSheet(c.mode).xmlDataPathForLibaryPath(QLatin1String(c.path)), QLatin1String(c.expected)) << c.path;
    // The real folder now holds ApertureData.xml, so the same method gives the other name: its
    // answer depends on what is on disk.
    EXPECT_EQ(sheet->xmlDataPathForLibaryPath(library), library + QStringLiteral("/ApertureData.xml"));
}

TEST_F(PhotoLibraryImportTest, TheSheetFiltersTheAlbumAndImportsTheSelectedPhotos)
{
    writeLibrary(defaultIPhotoLibrary());
    PhotoLibraryImportTestFile::Recorder recorder;
    std::shared_ptr<ApertureIPhotoSheet> sheet = ApertureIPhotoSheet::createWithMode(0, &recorder);
    sheet->openAsSheetModalForWindow(window.get());
    ASSERT_TRUE(sheet->isOpen());
    ASSERT_TRUE(sheet->albumsTableView() && sheet->imageBrowserView() && sheet->searchField() && sheet->importButton());
    EXPECT_EQ(sheet->albumsTableView()->count(), 2);
    // The first album is selected on opening, without a click, and its three remaining photos are
    // shown.
    EXPECT_EQ(sheet->selectedAlbumIndex(), 0);
    EXPECT_EQ(sheet->imageBrowserView()->numberOfItems(), 3);
    // Nothing is selected in the browser yet, so there is nothing to import.
    EXPECT_FALSE(sheet->importButton()->isEnabled());

    // Case and diacritics are ignored; an empty field shows all.
    struct Case {
        const char* search;
        QStringList ids;
    } cases[] = {
        {"eglise", {QStringLiteral("p2")}}, {"HARBOUR", {QStringLiteral("p1")}}, {"saint-pierre", {QStringLiteral("p2")}},
        {"nothing", {}},                    {"", {QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p1")}},
    };
    for (const Case& c : cases) {
        // setText() emits textChanged, and the checks follow at once with no event pass between,
        // so the filter has to run directly on that signal. The empty text comes last and brings
        // back all three photos after a search that found none.
        sheet->searchField()->setText(QString::fromUtf8(c.search));
        EXPECT_EQ(PhotoLibraryImportTestFile::idsOf(sheet->arrangedPhotos()), c.ids) << c.search;
        EXPECT_EQ(sheet->imageBrowserView()->numberOfItems(), c.ids.size());
    }

    // Another album clears the search.
    sheet->searchField()->setText(QStringLiteral("harbour"));
    sheet->albumsTableView()->setCurrentRow(1);
    EXPECT_TRUE(sheet->searchField()->text().isEmpty());
    EXPECT_EQ(PhotoLibraryImportTestFile::idsOf(sheet->arrangedPhotos()), QStringList{QStringLiteral("thumbOut")});
    sheet->albumsTableView()->setCurrentRow(0);

    // The first album shows p2, p3, p1, so the indexes 2 and 1 mean p1 and p3. They are given in
    // reverse to show that the import follows the browser's order, p3 before p1.
    sheet->imageBrowserView()->setSelectionIndexes(QList<qint64>{2, 1});
    EXPECT_TRUE(sheet->importButton()->isEnabled());
    // click() does nothing on a disabled button, so the import also depends on the selection
    // having enabled it.
    sheet->importButton()->click();
    EXPECT_FALSE(sheet->isOpen());
    ASSERT_EQ(recorder.calls.size(), 1);
    // In browser order; a photo without a caption hands its path only.
    const QVariantList expected{
        QVariantMap{{QStringLiteral("imagePath"), canonical(defaultIPhotoLibrary() + QStringLiteral("/Masters/p3.png"))}},
        QVariantMap{{QStringLiteral("imagePath"), canonical(defaultIPhotoLibrary() + QStringLiteral("/Masters/p1.png"))},
                    {QStringLiteral("title"), QStringLiteral("Harbour at dawn")}},
    };
    EXPECT_EQ(recorder.calls.at(0), expected);
}

TEST_F(PhotoLibraryImportTest, APhotoReplacedByALinkOutAfterReadingIsNotImported)
{
    writeLibrary(defaultIPhotoLibrary());
    PhotoLibraryImportTestFile::Recorder recorder;
    std::shared_ptr<ApertureIPhotoSheet> sheet = ApertureIPhotoSheet::createWithMode(0, &recorder);
    sheet->openAsSheetModalForWindow(window.get());
    const QString p2 = defaultIPhotoLibrary() + QStringLiteral("/Masters/p2.png");
    // The library has been read and p2 accepted by now, so only a check made again at import can
    // notice the change. The old file must go first, since QFile::link() does not replace an
    // existing one.
    ASSERT_TRUE(QFile::remove(p2));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/secret.png")), p2));
    // Index 0 is p2, now a link leading out of the library, and index 1 is p3. One refused photo
    // must not hold back the other.
    sheet->imageBrowserView()->setSelectionIndexes(QList<qint64>{0, 1});
    // A double-click imports what is selected.
    sheet->imageBrowserCellWasDoubleClickedAtIndex(sheet->imageBrowserView(), 1);
    ASSERT_EQ(recorder.calls.size(), 1);
    ASSERT_EQ(recorder.calls.at(0).size(), 1);
    EXPECT_EQ(recorder.calls.at(0).at(0).toMap().value(QStringLiteral("imagePath")),
              canonical(defaultIPhotoLibrary() + QStringLiteral("/Masters/p3.png")));
    // The photo left out is not dropped silently; the log has to mention it.
    EXPECT_TRUE(Testing::logContains(QStringLiteral("no longer a picture of the library")));
}
