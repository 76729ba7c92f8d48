/*
 * Drives picture libraries and the sheet that imports from them, from files on disk to the photo
 * maps a delegate receives. Some tests let a real library read a folder below the test root; its
 * results come in steps (sources, then a source's root group, then a group's pictures), and the
 * test must run the event loop between them. Others put a fake library under the sheet and set
 * sources, groups and pictures by hand, so each state of the sheet can be checked without waiting.
 * The last test joins the sheet to the add-media controller and looks at the media the person ends
 * up with.
 */
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/Media/AddMediaController.h"
#include "Classes/Media/AddMediaSourceClasses.h"
#include "Classes/Media/AppleMediaLibrarySheet.h"
#include "Classes/Media/ClassesMediaRegistration.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Media/MediaLibrary.h"
#include "Platform/UI/ImageBrowserView.h"
#include "Platform/UI/ProgressIndicator.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QTreeWidget>

#include <functional>

namespace MediaLibraryImportTestDetail {

// The library reads folders on worker threads and announces on the main
// thread: wait (in real time, briefly) for the announcement.
bool waitFor(const std::function<bool()>& done)
{
    // The condition is tested before the clock, so one that already holds returns true without
    // running any events. Otherwise events are processed in slices of up to 20 ms until it holds
    // or 5 seconds have passed. Callers wrap the result in ASSERT_TRUE because the lines after it
    // use what was waited for.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Saves a real 40 by 30 image, whose format QImage picks from the suffix, after making the folders
// above it. The assertion returns from this helper alone: a failed save is recorded, but the
// calling test goes on.
void writePicture(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path));
}

// A library whose announcements the test makes itself.
class FakeMediaLibrary : public Platform::MediaLibrary {
public:
    using Platform::MediaLibrary::MediaLibrary;

protected:
    // Doing nothing here means that no folder is read; the sources stay unknown until a test calls
    // setMediaSources.
    void loadSources() override {}
};

// The path serves as identifier, picture and thumbnail at once, and no file has to exist there. An
// empty path gives an empty URL, which the import test then replaces with a remote one.
Platform::MediaObject object(const QString& name, const QString& path, const QVariantMap& attributes = {})
{
    Platform::MediaObject result;
    result.identifier = path;
    result.name = name;
    result.url = QUrl::fromLocalFile(path);
    result.thumbnailURL = result.url;
    result.attributes = attributes;
    return result;
}

// Records calls instead of acting on them. Both lists grow together, so entry i of one belongs to
// entry i of the other, and the list size tells how often the sheet called.
class Delegate : public QObject, public AppleMediaLibrarySheetDelegate {
public:
    void appleMediaLibrarySheet(QObject* sheet, const QVariantList& photos) override
    {
        sheets.append(sheet);
        calls.append(photos);
    }
    QList<QObject*> sheets;
    QList<QVariantList> calls;
};

} // namespace MediaLibraryImportTestDetail

class MediaLibraryImportTest : public ::testing::Test {
protected:
    using FakeMediaLibrary = MediaLibraryImportTestDetail::FakeMediaLibrary;

    // Gives the path without creating the folder; it exists once a test has written a picture
    // below it. One test relies on that to check the state before there is a folder.
    QString pictures() const { return QDir(Testing::testRoot()).filePath(QStringLiteral("Pictures")); }

    // A sheet over a fake library; the library stays reachable through the sheet.
    std::shared_ptr<AppleMediaLibrarySheet> fakeSheet(QObject* delegate = nullptr)
    {
        // The library is moved into the sheet, so tests go through sheet->mediaLibrary() and must
        // not use it after the sheet is gone.
        auto library = std::make_unique<FakeMediaLibrary>(AppleMediaLibrarySheet::mediaLibraryOptions());
        return AppleMediaLibrarySheet::create(delegate, std::move(library));
    }

    // A source whose root group holds one group per name, each with objects.
    static Platform::MediaSource* sourceWithGroups(const QString& identifier,
                                                   const QList<std::pair<QString, QList<Platform::MediaObject>>>& groups)
    {
        // The tree is complete before the source gets its root, so a sheet that is told of the
        // source finds groups and pictures in place. For "lib" with a group "Family" the
        // identifiers are lib, lib/root, lib/Family and Family/deeper.
        auto* source = new Platform::MediaSource(identifier, QString());
        auto* root = new Platform::MediaGroup(identifier + QStringLiteral("/root"), identifier, QString());
        for (const auto& [name, objects] : groups) {
            auto* group = new Platform::MediaGroup(identifier + QLatin1Char('/') + name, name, QString());
            group->setMediaObjects(objects);
            // This child never gets setMediaObjects, so it stays in the loading state until a test
            // fills it. With several groups there are several items named "deeper".
            group->addChildGroup(new Platform::MediaGroup(name + QStringLiteral("/deeper"), QStringLiteral("deeper"), QString()));
            root->addChildGroup(group);
        }
        source->setRootMediaGroup(root);
        return source;
    }

    // Searches the whole tree, not just the top level. With equal names the first match wins, and
    // no match gives null, which callers have to check.
    static QTreeWidgetItem* itemNamed(QTreeWidget* outline, const QString& name)
    {
        const QList<QTreeWidgetItem*> found = outline->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Changes the current item of the outline, so the sheet has to follow the selection by itself.
    // The assertion leaves this helper alone, so after an unknown name the test carries on with
    // the old selection.
    static void selectGroup(AppleMediaLibrarySheet* sheet, const QString& name)
    {
        QTreeWidgetItem* item = itemNamed(sheet->outlineView(), name);
        ASSERT_TRUE(item) << name.toStdString();
        sheet->outlineView()->setCurrentItem(item);
    }

    // Names in the order the sheet shows them, after its search filter; comparing whole lists
    // therefore checks order as well as content.
    static QStringList arrangedNames(const AppleMediaLibrarySheet* sheet)
    {
        QStringList names;
        for (const Platform::MediaObject& object : sheet->arrangedObjects()) names.append(object.name);
        return names;
    }
};

TEST_F(MediaLibraryImportTest, PicturesFolderIsReadAsSourcesGroupsAndPicturesWithoutTheBoothOrLinks)
{
    using namespace MediaLibraryImportTestDetail;
    const QString root = pictures();
    // One picture lies directly in the root, one in a folder and one in a folder within that
    // folder, so that the checks below can tell whether a group lists its own pictures or those of
    // its subfolders too.
    writePicture(root + QStringLiteral("/top.png"));
    writePicture(root + QStringLiteral("/Holiday/beach.jpg"));
    writePicture(root + QStringLiteral("/Holiday/Day two/dunes.png"));
    // With the sheet's own options this folder may appear neither as a source nor as a group below
    // the root. Once the exclusion is removed further down, there are two sources.
    writePicture(root + QStringLiteral("/Webcam/snapshot.png"));
    QFile notes(root + QStringLiteral("/Holiday/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    // A link out of the folder is no group and no picture of the library.
    const QString outside = QDir(Testing::testRoot()).filePath(QStringLiteral("Elsewhere"));
    writePicture(outside + QStringLiteral("/private.png"));
    // One link leads to a folder and one to a file, because they would turn up in different
    // places: the first among the child groups, the second among the root's pictures.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/LinkedAway")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/private.png"), root + QStringLiteral("/linked.png")));

    // Starting from the sheet's options keeps its exclusions in the test; just the folder to read
    // is replaced.
    QVariantMap options = AppleMediaLibrarySheet::mediaLibraryOptions();
    options.insert(Platform::MediaLoadPicturesFolderKey, root);
    Platform::MediaLibrary library(options);
    int announcements = 0;
    // Connected before the sources are first asked for, so the announcement can't slip by
    // uncounted.
    QObject::connect(&library, &Platform::MediaLibrary::mediaSourcesChanged, [&] { ++announcements; });
    // An empty optional means "not known yet". That differs from a known but empty set of sources,
    // which the folder that doesn't exist gives below.
    EXPECT_FALSE(library.mediaSources().has_value()) << "sources are announced later, not answered at once";
    ASSERT_TRUE(waitFor([&] { return library.mediaSources().has_value(); }));
    // The wait above may ask for the sources many times; asking again must not lead to further
    // announcements.
    EXPECT_EQ(announcements, 1);
    const QMap<QString, Platform::MediaSource*> sources = *library.mediaSources();
    EXPECT_EQ(sources.keys(), QStringList{Platform::MediaSourcePicturesFolderIdentifier}) << "the booth is left out";
    Platform::MediaSource* source = sources.first();
    // The root group comes in a second step: a source can be announced while its root is still
    // null.
    ASSERT_TRUE(waitFor([&] { return source->rootMediaGroup() != nullptr; }));
    Platform::MediaGroup* rootGroup = source->rootMediaGroup();
    QStringList childNames;
    for (Platform::MediaGroup* child : rootGroup->childGroups()) childNames.append(child->name());
    EXPECT_EQ(childNames, QStringList{QStringLiteral("Holiday")});
    // value(0) gives null for an empty list, so a failed read ends at the assertion instead of in
    // a crash.
    Platform::MediaGroup* holiday = rootGroup->childGroups().value(0);
    ASSERT_TRUE(holiday);
    ASSERT_EQ(holiday->childGroups().size(), 1);
    EXPECT_EQ(holiday->childGroups().first()->name(), QStringLiteral("Day two"));

    // Pictures are read group by group. Holiday is still without a value on the second pass, which
    // shows that reading the root's pictures doesn't read those of its subfolders.
    for (Platform::MediaGroup* group : {rootGroup, holiday}) {
        EXPECT_FALSE(group->mediaObjects().has_value());
        ASSERT_TRUE(waitFor([&] { return group->mediaObjects().has_value(); }));
    }
    const QList<Platform::MediaObject> top = *rootGroup->mediaObjects();
    ASSERT_EQ(top.size(), 1) << "the linked picture stays out";
    // The name is the file name without its suffix: top.png becomes "top".
    EXPECT_EQ(top.first().name, QStringLiteral("top"));
    const QList<Platform::MediaObject> beach = *holiday->mediaObjects();
    // Holiday holds beach.jpg, notes.txt and the folder "Day two". A count of one shows that the
    // text file is passed over and that dunes.png stays with its own group.
    ASSERT_EQ(beach.size(), 1);
    EXPECT_EQ(beach.first().url.toLocalFile(), root + QStringLiteral("/Holiday/beach.jpg"));
    const QVariantMap item = beach.first().imageBrowserItem();
    EXPECT_EQ(item.value(QStringLiteral("imageRepresentationType")).toString(), Platform::ImageBrowserURLRepresentationType);
    EXPECT_EQ(item.value(QStringLiteral("imageTitle")).toString(), QStringLiteral("beach"));

    // Without the exclusion, the booth is a source of its own.
    QVariantMap withBooth = options;
    withBooth.remove(Platform::MediaLoadExcludeSourcesKey);
    Platform::MediaLibrary everything(withBooth);
    everything.mediaSources();
    ASSERT_TRUE(waitFor([&] { return everything.mediaSources().has_value(); }));
    EXPECT_EQ(everything.mediaSources()->size(), 2);

    // No pictures folder: the sources arrive, and there are none.
    QVariantMap missing = options;
    missing.insert(Platform::MediaLoadPicturesFolderKey, QDir(Testing::testRoot()).filePath(QStringLiteral("none")));
    Platform::MediaLibrary empty(missing);
    empty.mediaSources();
    ASSERT_TRUE(waitFor([&] { return empty.mediaSources().has_value(); }));
    EXPECT_TRUE(empty.mediaSources()->isEmpty());
    // Availability is asked with a path and answered at once, with no library and no waiting.
    EXPECT_FALSE(AppleMediaLibrarySheet::appleMediaLibrarySheetIsAvailable(missing.value(Platform::MediaLoadPicturesFolderKey).toString()));
    EXPECT_TRUE(AppleMediaLibrarySheet::appleMediaLibrarySheetIsAvailable(root));
}

TEST_F(MediaLibraryImportTest, OutlineAppearsOnlyOnceEverySourceHasItsRootGroup)
{
    auto sheet = fakeSheet();
    auto* library = sheet->mediaLibrary();
    // Still loading: the progress runs, the main area is hidden.
    EXPECT_TRUE(sheet->mainViewsContainerView()->isHidden());
    EXPECT_FALSE(sheet->mainProgressIndicator()->isHidden());
    EXPECT_TRUE(sheet->mainProgressIndicator()->isAnimating());

    // Neither source has a root group yet, so both count as not loaded once they are handed over.
    auto* first = new Platform::MediaSource(QStringLiteral("first"), QString());
    auto* second = new Platform::MediaSource(QStringLiteral("second"), QString());
    library->setMediaSources({{QStringLiteral("first"), first}, {QStringLiteral("second"), second}});
    EXPECT_TRUE(sheet->noMediaLibrariesFoundMessageTextField()->isHidden());
    EXPECT_EQ(sheet->notLoadedMediaSources().size(), 2);
    EXPECT_TRUE(sheet->mainViewsContainerView()->isHidden());

    // This source is just a means to build a group tree. Its root is handed to the first source,
    // and it never enters the library itself.
    Platform::MediaSource* filled = sourceWithGroups(QStringLiteral("tmp"), {{QStringLiteral("Weddings"), {}}});
    Platform::MediaGroup* firstRoot = filled->rootMediaGroup();
    first->setRootMediaGroup(firstRoot);
    EXPECT_TRUE(sheet->mainViewsContainerView()->isHidden()) << "one source is still waiting";
    EXPECT_TRUE(sheet->mainProgressIndicator()->isAnimating());
    EXPECT_EQ(sheet->outlineView()->topLevelItemCount(), 0);

    // The last outstanding root group switches the view. Having no groups below it doesn't matter;
    // it is enough that the root is there.
    second->setRootMediaGroup(new Platform::MediaGroup(QStringLiteral("r2"), QStringLiteral("Second library"), QString()));
    EXPECT_FALSE(sheet->mainViewsContainerView()->isHidden());
    EXPECT_FALSE(sheet->mainProgressIndicator()->isAnimating());
    EXPECT_TRUE(sheet->mainProgressIndicator()->isHidden());
    EXPECT_EQ(sheet->loadedMediaSourceRootGroups().size(), 2);
    QTreeWidget* outline = sheet->outlineView();
    ASSERT_EQ(outline->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(outline->topLevelItem(i)->isExpanded());
    QTreeWidgetItem* weddings = itemNamed(outline, QStringLiteral("Weddings"));
    ASSERT_TRUE(weddings);
    EXPECT_FALSE(weddings->isExpanded()) << "only the top level opens";
    EXPECT_EQ(sheet->groupForItem(weddings), firstRoot->childGroups().first());
    // The helper source was never given to the library, so the test has to delete it.
    delete filled;
}

TEST_F(MediaLibraryImportTest, NoSourceShowsTheMessageAndKeepsImportDisabled)
{
    auto sheet = fakeSheet();
    // An empty map is an answer too: loading ends, but the message appears in place of the main
    // area.
    sheet->mediaLibrary()->setMediaSources({});
    EXPECT_FALSE(sheet->noMediaLibrariesFoundMessageTextField()->isHidden());
    EXPECT_TRUE(sheet->mainViewsContainerView()->isHidden());
    EXPECT_FALSE(sheet->mainProgressIndicator()->isAnimating());
    EXPECT_FALSE(sheet->importButton()->isEnabled());
}

TEST_F(MediaLibraryImportTest, GroupPicturesLoadSearchIgnoresCaseAndAccentsAndSwitchingClearsTheSearch)
{
    using MediaLibraryImportTestDetail::object;
    auto sheet = fakeSheet();
    const QString dir = pictures();
    Platform::MediaSource* source = sourceWithGroups(
        QStringLiteral("lib"),
        {{QStringLiteral("Family"),
          {object(QStringLiteral("Grand-Mère"), dir + "/1.png"), object(QStringLiteral("Portrait"), dir + "/2.png"),
           object(QStringLiteral("MERE LOUISE"), dir + "/3.png")}},
         {QStringLiteral("Travel"), {object(QStringLiteral("Bridge"), dir + "/4.png")}}});
    sheet->mediaLibrary()->setMediaSources({{QStringLiteral("lib"), source}});
    selectGroup(sheet.get(), QStringLiteral("Family"));
    EXPECT_EQ(sheet->selectedMediaGroup()->name(), QStringLiteral("Family"));
    EXPECT_EQ(arrangedNames(sheet.get()).size(), 3);
    EXPECT_EQ(sheet->mediaObjectsImageBrowser()->numberOfItems(), 3);

    // Case and accents are ignored on both sides, and the text may match anywhere in the name.
    // "mere" finds "Grand-Mère" and "MERE LOUISE"; "MÈRE l" is matched as one piece including the
    // space, so "Grand-Mère", which ends after "Mère", drops out. "trait" matches inside
    // "Portrait", and an empty search brings back all three in their first order.
    const struct {
        const char* search;
        QStringList expected;
    } searches[] = {
        {"mere", {QStringLiteral("Grand-Mère"), QStringLiteral("MERE LOUISE")}},
        {"MÈRE l", {QStringLiteral("MERE LOUISE")}},
        {"trait", {QStringLiteral("Portrait")}},
        {"nobody", {}},
        {"", {QStringLiteral("Grand-Mère"), QStringLiteral("Portrait"), QStringLiteral("MERE LOUISE")}},
    };
    for (const auto& row : searches) {
        sheet->searchField()->setText(QString::fromUtf8(row.search));
        EXPECT_EQ(arrangedNames(sheet.get()), row.expected) << row.search;
        // The browser has to be reloaded along with the filter. If its count lagged behind,
        // selected indexes would point at the wrong pictures.
        EXPECT_EQ(sheet->mediaObjectsImageBrowser()->numberOfItems(), row.expected.size()) << row.search;
    }

    // "portrait" doesn't match "Bridge", so a filter that survived the switch would leave the
    // Travel group empty.
    sheet->searchField()->setText(QStringLiteral("portrait"));
    selectGroup(sheet.get(), QStringLiteral("Travel"));
    EXPECT_TRUE(sheet->searchField()->text().isEmpty());
    EXPECT_EQ(arrangedNames(sheet.get()), QStringList{QStringLiteral("Bridge")}) << "the old filter is gone";

    // A group still loading shows its progress instead of the thumbnails.
    Platform::MediaGroup* deeper = sheet->groupForItem(itemNamed(sheet->outlineView(), QStringLiteral("deeper")));
    ASSERT_TRUE(deeper);
    sheet->setSelectedMediaGroup(deeper);
    EXPECT_TRUE(sheet->mediaObjectsImageBrowser()->isHidden());
    EXPECT_TRUE(sheet->mediaObjectProgressIndicator()->isAnimating());
    EXPECT_TRUE(sheet->arrangedObjects().isEmpty());
    // Filling the group that is already selected must be enough for the sheet to swap the progress
    // for the thumbnails; nothing is selected again.
    deeper->setMediaObjects({object(QStringLiteral("Late"), dir + "/5.png")});
    EXPECT_FALSE(sheet->mediaObjectsImageBrowser()->isHidden());
    EXPECT_FALSE(sheet->mediaObjectProgressIndicator()->isAnimating());
    EXPECT_EQ(arrangedNames(sheet.get()), QStringList{QStringLiteral("Late")});
}

TEST_F(MediaLibraryImportTest, ImportHandsTheSelectionOverInOrderAndCloses)
{
    using MediaLibraryImportTestDetail::object;
    MediaLibraryImportTestDetail::Delegate delegate;
    Platform::Window window(QSizeF(900, 600));
    window.makeKeyAndOrderFront();
    auto sheet = fakeSheet(&delegate);
    const QString dir = pictures();
    // 86,400 seconds after the reference date.
    const QVariantMap dated{{Platform::MediaObjectDateAsTimeIntervalKey, 86400.5}};
    QUrl remote(QStringLiteral("https://example.invalid/x.png"));
    // Stands at index 2, between pictures that can be imported, so leaving it out must not shift
    // or drop its neighbours.
    Platform::MediaObject notLocal = object(QStringLiteral("Remote"), QString());
    notLocal.url = remote;
    Platform::MediaSource* source = sourceWithGroups(
        QStringLiteral("lib"), {{QStringLiteral("All"),
                                 {object(QStringLiteral("Named"), dir + "/a.png"), object(QString(), dir + "/b.png", dated),
                                  notLocal, object(QStringLiteral("Last"), dir + "/d.png", dated)}}});
    sheet->mediaLibrary()->setMediaSources({{QStringLiteral("lib"), source}});
    sheet->openAsSheetModalForWindow(&window);
    ASSERT_TRUE(sheet->isOpen());
    selectGroup(sheet.get(), QStringLiteral("All"));

    // Nothing selected: nothing happens.
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    // Called directly because click() does nothing on a disabled button; import itself has to cope
    // with an empty selection and leave the sheet open.
    sheet->import();
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_TRUE(sheet->isOpen());

    // The selection is given out of order on purpose. The photos must follow the order of the
    // list: 0, 1 and 3 arrive as a.png, b.png and d.png, while 2 has no local file.
    sheet->mediaObjectsImageBrowser()->setSelectionIndexes(QList<qint64>{3, 0, 1, 2});
    EXPECT_TRUE(sheet->importButton()->isEnabled());
    sheet->importButton()->click();
    ASSERT_EQ(delegate.calls.size(), 1);
    EXPECT_EQ(delegate.sheets.first(), sheet.get());
    const QVariantList photos = delegate.calls.first();
    ASSERT_EQ(photos.size(), 3) << "the picture that is no local file is left out";
    const QVariantMap named = photos.at(0).toMap();
    EXPECT_EQ(named.value(QStringLiteral("imagePath")).toString(), dir + "/a.png");
    EXPECT_EQ(named.value(QStringLiteral("title")).toString(), QStringLiteral("Named"));
    // A value the picture lacks is left out of the map rather than sent empty, here the date and
    // for the next picture the title.
    EXPECT_FALSE(named.contains(QStringLiteral("date")));
    const QVariantMap unnamed = photos.at(1).toMap();
    EXPECT_EQ(unnamed.value(QStringLiteral("imagePath")).toString(), dir + "/b.png");
    EXPECT_FALSE(unnamed.contains(QStringLiteral("title")));
    // The reference date is the start of 1 January 2001 in UTC. 86400.5 seconds are one day and
    // 500 ms, which gives 2 January 2001, 00:00:00.500; the fraction must survive.
    const QDateTime expected = QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), QTimeZone::utc());
    EXPECT_EQ(unnamed.value(QStringLiteral("date")).toDateTime(), expected);
    EXPECT_EQ(photos.at(2).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Last"));
    // The delegate has been called by the time click() returns, but the closing is checked after
    // pending work has run.
    Testing::runUntilIdle();
    EXPECT_FALSE(sheet->isOpen());
}

TEST_F(MediaLibraryImportTest, DoubleClickImportsAndTheChooserFindsTheSheetByName)
{
    using MediaLibraryImportTestDetail::object;
    MediaLibraryImportTestDetail::Delegate delegate;
    auto sheet = fakeSheet(&delegate);
    Platform::MediaSource* source =
        sourceWithGroups(QStringLiteral("lib"), {{QStringLiteral("All"), {object(QStringLiteral("One"), pictures() + "/1.png")}}});
    sheet->mediaLibrary()->setMediaSources({{QStringLiteral("lib"), source}});
    selectGroup(sheet.get(), QStringLiteral("All"));
    sheet->mediaObjectsImageBrowser()->setSelectionIndexes(QList<qint64>{0});
    // The handler is called as the browser would call it. The sheet was never opened on a window,
    // so handing over the pictures must not depend on that.
    sheet->imageBrowserCellWasDoubleClickedAtIndex(sheet->mediaObjectsImageBrowser(), 0);
    ASSERT_EQ(delegate.calls.size(), 1);
    EXPECT_EQ(delegate.calls.first().first().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("One"));

    // The registry is shared by the whole process, so an earlier test may have registered the
    // classes already; they are registered here just when the name isn't found.
    if (!Platform::ClassRegistry::shared().classNamed<AppleMediaLibrarySheetClass>(QStringLiteral("AppleMediaLibrarySheet")))
        registerClassesMediaClasses();
    const auto* cls = Platform::ClassRegistry::shared().classNamed<AppleMediaLibrarySheetClass>(QStringLiteral("AppleMediaLibrarySheet"));
    ASSERT_TRUE(cls);
    EXPECT_TRUE(dynamic_cast<const AppleMediaLibrarySheetClassObject*>(cls));
    // Under the tests' paths the user's pictures folder is the test's own.
    EXPECT_FALSE(cls->appleMediaLibrarySheetIsAvailable()) << "no pictures folder yet";
    // Has to come after the check above, since it creates the very folder whose absence that check
    // needs.
    MediaLibraryImportTestDetail::writePicture(pictures() + QStringLiteral("/Own/own.png"));
    EXPECT_TRUE(cls->appleMediaLibrarySheetIsAvailable());
    std::shared_ptr<BaseSheet> made = cls->createAppleMediaLibrarySheet(&delegate);
    auto* ownSheet = dynamic_cast<AppleMediaLibrarySheet*>(made.get());
    ASSERT_TRUE(ownSheet);
    EXPECT_EQ(ownSheet->appleMediaLibrarySheetDelegate(), &delegate);
    // This sheet was made through the registry and reads the real folder, so its main area appears
    // after a wait, unlike with the fake library.
    ASSERT_TRUE(MediaLibraryImportTestDetail::waitFor([&] { return !ownSheet->mainViewsContainerView()->isHidden(); }));
    EXPECT_TRUE(itemNamed(ownSheet->outlineView(), QStringLiteral("Own")));
}

TEST_F(MediaLibraryImportTest, ReadingThatEndsAfterTheSheetOrLibraryIsGoneIsDropped)
{
    using namespace MediaLibraryImportTestDetail;
    const QString root = pictures();
    for (int i = 0; i < 20; ++i) writePicture(root + QStringLiteral("/Folder %1/p.png").arg(i));
    QVariantMap options = AppleMediaLibrarySheet::mediaLibraryOptions();
    options.insert(Platform::MediaLoadPicturesFolderKey, root);

    // A library dropped while its sources are looked for.
    {
        auto library = std::make_unique<Platform::MediaLibrary>(options);
        // Asking for the sources gets the reading under way; the library is then destroyed at the
        // closing brace before any event has run.
        EXPECT_FALSE(library->mediaSources().has_value());
    }
    // A sheet closed while the root group and a group's pictures are read.
    {
        auto sheet = AppleMediaLibrarySheet::create(nullptr, std::make_unique<Platform::MediaLibrary>(options));
        ASSERT_TRUE(waitFor([&] { return !sheet->mainViewsContainerView()->isHidden(); }));
        selectGroup(sheet.get(), QStringLiteral("Folder 3"));
        // No events run between the selection and this check, so the announcement can't have been
        // delivered yet, however fast the worker was. The sheet is thus sure to go away while it
        // still waits for these pictures.
        EXPECT_TRUE(sheet->mediaObjectProgressIndicator()->isAnimating());
    }
    // The results arrive to nobody; a fresh library still loads as usual.
    Platform::MediaLibrary library(options);
    library.mediaSources();
    // The wait also runs the event loop for whatever the destroyed library and sheet left behind.
    // In the condition the order matters: the optional is checked before it is read, and the map
    // before first() is called on it.
    ASSERT_TRUE(waitFor([&] {
        const auto sources = library.mediaSources();
        return sources && !sources->isEmpty() && sources->first()->rootMediaGroup();
    }));
    EXPECT_EQ(library.mediaSources()->first()->rootMediaGroup()->childGroups().size(), 20);
}

// The whole way: pictures of a folder, chosen in the sheet, become media of
// the record through the add-media chooser.
class MediaLibraryImportIntoRecordTest : public TreeFixture {
protected:
    // The base class has to be set up here as well, since the test works in the context it
    // provides. The registrations let classes be looked up by name, as the double-click test does
    // for the sheet.
    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        registerClassesMediaClasses();
    }
};

TEST_F(MediaLibraryImportIntoRecordTest, ChosenPicturesBecomeTheRecordsMedia)
{
    using namespace MediaLibraryImportTestDetail;
    const QString root = QDir(Testing::testRoot()).filePath(QStringLiteral("Pictures"));
    writePicture(root + QStringLiteral("/Wedding/Church.png"));
    writePicture(root + QStringLiteral("/Wedding/Dance.png"));
    writePicture(root + QStringLiteral("/Wedding/Cake.png"));
    Platform::Window window(QSizeF(900, 600));
    auto* anchor = new Platform::View(QRectF(0, 0, 900, 600));
    // The same view is the window's content and the anchor given to the controller, so it has to
    // stay in place as long as the controller is used.
    window.setContentView(anchor);
    window.makeKeyAndOrderFront();
    BaseObjectRef person(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
    context->processPendingChanges();
    auto controller = std::make_unique<AddMediaController>(person.get(), &window, context.get(), anchor);

    QVariantMap options = AppleMediaLibrarySheet::mediaLibraryOptions();
    options.insert(Platform::MediaLoadPicturesFolderKey, root);
    // The controller is the sheet's delegate, so the import button hands the photos straight to
    // the code that creates the media.
    auto sheet = AppleMediaLibrarySheet::create(controller.get(), std::make_unique<Platform::MediaLibrary>(options));
    sheet->openAsSheetModalForWindow(&window);
    ASSERT_TRUE(waitFor([&] { return !sheet->mainViewsContainerView()->isHidden(); }));
    QTreeWidgetItem* wedding = sheet->outlineView()->findItems(QStringLiteral("Wedding"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_TRUE(wedding);
    sheet->outlineView()->setCurrentItem(wedding);
    // The main area appears as soon as the groups are known; the pictures of the chosen group
    // follow later and need a wait of their own.
    ASSERT_TRUE(waitFor([&] { return sheet->arrangedObjects().size() == 3; }));
    // The capital letter matches the small e in "Cake" and "Dance", while "Church" has none.
    sheet->searchField()->setText(QStringLiteral("E"));
    ASSERT_EQ(sheet->arrangedObjects().size(), 2) << "Cake and Dance";
    // Indexes count within the filtered list, so 0 and 1 mean Cake and Dance. Church must not be
    // imported, although it belongs to the same group.
    sheet->mediaObjectsImageBrowser()->setSelectionIndexes(QList<qint64>{0, 1});
    sheet->importButton()->click();
    Testing::runUntilIdle();
    EXPECT_FALSE(sheet->isOpen());

    QStringList titles;
    for (const BaseMediaRef& medium : MediaContainer::allMedia(person.get())) titles.append(medium->title());
    // The titles come from the file names: Cake.png was named "Cake" by the library, and that name
    // travelled through the photo map to the medium.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Cake"), QStringLiteral("Dance")}));
    // The controller goes first, while the window, anchor and person it was given still exist;
    // then the main run loop is flushed within the test.
    controller.reset();
    Platform::RunLoop::main().flushEndOfPass();
}
