#include "ControllerTestObjects.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Store/Predicate.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/ImageBrowserView.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace Platform;
using ControllerTestObjects::ValuesObject;

namespace ImageBrowserViewTestDetail {

// A picture file of one colour written into the test's folder.
QString pictureFile(const QString& name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(Testing::testRoot()).filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

QVariantMap pathItem(const QString& uid, const QString& path, const QString& title, const QString& subtitle = {})
{
    return {{"imageUID", uid},
            {"imageRepresentationType", ImageBrowserPathRepresentationType},
            {"imageRepresentation", path},
            {"imageTitle", title},
            {"imageSubtitle", subtitle}};
}

// Lets the workers finish and their results arrive (not a timing check: the
// deadline only keeps a broken loader from hanging the run).
void waitForThumbnails(ImageBrowserView& browser)
{
    QElapsedTimer timer;
    timer.start();
    QApplication::processEvents();
    while (browser.pendingThumbnailCount() > 0 && timer.elapsed() < 20000) {
        QThread::msleep(2);
        QApplication::processEvents();
    }
    QApplication::processEvents();
    EXPECT_EQ(browser.pendingThumbnailCount(), 0);
}

// Paints the browser so that it asks for the thumbnails of the cells in view.
void paint(ImageBrowserView& browser)
{
    browser.grab();
}

void click(QWidget* viewport, QPoint at, QEvent::Type type = QEvent::MouseButtonPress,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &event);
}

struct RecordingDelegate : ImageBrowserDelegate {
    void imageBrowserSelectionDidChange(ImageBrowserView* browser) override { selections.append(browser->selectionIndexes()); }
    void imageBrowserCellWasDoubleClickedAtIndex(ImageBrowserView*, qint64 index) override { doubleClicked.append(index); }
    void imageBrowserCellWasRightClickedAtIndex(ImageBrowserView*, qint64 index, const QPoint&) override
    {
        rightClicked.append(index);
    }
    void imageBrowserBackgroundWasRightClicked(ImageBrowserView*, const QPoint&) override { ++backgroundClicks; }
    QList<QList<qint64>> selections;
    QList<qint64> doubleClicked;
    QList<qint64> rightClicked;
    int backgroundClicks = 0;
};

struct Pictures : ImageBrowserDataSource {
    qint64 numberOfItemsInImageBrowser(ImageBrowserView*) override { return items.size(); }
    QVariant imageBrowserItemAtIndex(ImageBrowserView*, qint64 index) override { return items.value(index); }
    QVariantList items;
};

} // namespace ImageBrowserViewTestDetail

using namespace ImageBrowserViewTestDetail;

TEST(ImageBrowserView, MakesThumbnailsOfEveryRepresentationOffTheMainThread)
{
    const QString wide = pictureFile("wide.png", {800, 400}, Qt::red);
    const QString small = pictureFile("small.png", {40, 30}, Qt::blue);
    const QString textFile = QDir(Testing::testRoot()).filePath("notes.png");
    {
        QFile file(textFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("these are words, not pixels");
    }
    QImage inMemory(600, 600, QImage::Format_ARGB32);
    inMemory.fill(Qt::green);
    Ref<ValuesObject> object(new ValuesObject({{"imageUID", "object"},
                                               {"imageRepresentationType", ImageBrowserURLRepresentationType},
                                               {"imageRepresentation", QUrl::fromLocalFile(small)},
                                               {"imageTitle", "Small"}}));
    const QVariantList items{
        pathItem("wide", wide, "Wide", "1 Jan 2001"),
        toVariant(object),
        QVariantMap{{"imageUID", "memory"},
                    {"imageRepresentationType", ImageBrowserImageRepresentationType},
                    {"imageRepresentation", inMemory},
                    {"imageTitle", "Memory"}},
        pathItem("missing", QDir(Testing::testRoot()).filePath("gone.png"), "Missing"),
        QVariantMap{{"imageUID", "remote"},
                    {"imageRepresentationType", ImageBrowserURLRepresentationType},
                    {"imageRepresentation", QUrl("https://example.org/a.png")},
                    {"imageTitle", "Remote"}},
        pathItem("not a picture", textFile, "Text"),
    };
    ImageBrowserView browser;
    browser.resize(900, 600);
    browser.setContent(items);
    ASSERT_EQ(browser.numberOfItems(), 6);
    browser.show();
    paint(browser);

    // Asked for and on their way: nothing has arrived on the main thread yet.
    EXPECT_EQ(browser.pendingThumbnailCount(), 5); // the remote URL is never fetched
    EXPECT_TRUE(browser.thumbnailAtIndex(0).isNull());

    waitForThumbnails(browser);
    struct Expected {
        qint64 index;
        QSize size;
        QRgb colour;
    };
    const Expected expected[] = {
        {0, {320, 160}, qRgb(255, 0, 0)},   // read scaled down, keeping its shape
        {1, {40, 30}, qRgb(0, 0, 255)},     // small pictures stay as they are
        {2, {320, 320}, qRgb(0, 255, 0)},
    };
    for (const Expected& e : expected) {
        const QImage thumbnail = browser.thumbnailAtIndex(e.index);
        EXPECT_EQ(thumbnail.size(), e.size) << e.index;
        EXPECT_EQ(thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2) & 0xFFFFFF, e.colour & 0xFFFFFF)
            << e.index;
    }
    for (qint64 index : {3, 4, 5}) EXPECT_TRUE(browser.thumbnailAtIndex(index).isNull()) << index;

    // Painting again asks for nothing more: failures are remembered too.
    paint(browser);
    EXPECT_EQ(browser.pendingThumbnailCount(), 0);
    EXPECT_EQ(browser.model()->data(browser.model()->index(0, 0), Qt::DisplayRole).toString(), "Wide");
    EXPECT_EQ(browser.model()->data(browser.model()->index(0, 0), Qt::ToolTipRole).toString(), "Wide\n1 Jan 2001");
}

TEST(ImageBrowserView, OnlyCellsInViewGetThumbnailsAndANewVersionIsMadeAgain)
{
    const QString path = pictureFile("one.png", {64, 64}, Qt::darkCyan);
    QVariantList items;
    for (int i = 0; i < 300; ++i) items.append(pathItem(QString::number(i), path, QStringLiteral("Picture %1").arg(i)));
    ImageBrowserView browser;
    browser.resize(240, 200);
    browser.setZoomValue(0);
    browser.setContent(items);
    browser.show();
    paint(browser);
    waitForThumbnails(browser);
    EXPECT_FALSE(browser.thumbnailAtIndex(0).isNull());
    EXPECT_TRUE(browser.thumbnailAtIndex(299).isNull());

    browser.scrollToBottom();
    paint(browser);
    waitForThumbnails(browser);
    EXPECT_FALSE(browser.thumbnailAtIndex(299).isNull());

    // The same UID with a new version is read again; an unchanged one is kept.
    pictureFile("one.png", {64, 64}, Qt::yellow);
    QVariantMap changed = items[299].toMap();
    changed.insert("imageVersion", 2);
    items[299] = changed;
    browser.setContent(items);
    EXPECT_TRUE(browser.thumbnailAtIndex(299).isNull());
    paint(browser);
    waitForThumbnails(browser);
    EXPECT_EQ(browser.thumbnailAtIndex(299).pixel(5, 5), QColor(Qt::yellow).rgb());
    EXPECT_EQ(browser.thumbnailAtIndex(298).pixel(5, 5), QColor(Qt::darkCyan).rgb());
}

TEST(ImageBrowserView, ZoomSetsTheCellSizeWithinItsRange)
{
    ImageBrowserView browser;
    EXPECT_EQ(browser.zoomValue(), 0.5);
    const struct {
        double zoom;
        double kept;
        int side;
    } cases[] = {{0.0, 0.0, 48}, {1.0, 1.0, 320}, {0.5, 0.5, 184}, {-3.0, 0.0, 48}, {7.0, 1.0, 320}};
    for (const auto& c : cases) {
        browser.setZoomValue(c.zoom);
        EXPECT_EQ(browser.zoomValue(), c.kept) << c.zoom;
        EXPECT_EQ(browser.imageSide(), c.side) << c.zoom;
        EXPECT_EQ(browser.iconSize(), QSize(c.side, c.side)) << c.zoom;
        EXPECT_GT(browser.gridSize().width(), c.side) << c.zoom;
    }
    browser.setValueForKey(0.25, "zoomValue");
    EXPECT_EQ(browser.imageSide(), 116);
}

TEST(ImageBrowserView, SelectionIsObservableAndReachesTheDelegateFromCodeAndClicks)
{
    Pictures pictures;
    for (int i = 0; i < 5; ++i) pictures.items.append(pathItem(QString::number(i), QString(), QString::number(i)));
    RecordingDelegate delegate;
    ImageBrowserView browser;
    browser.resize(800, 400);
    browser.setDataSource(&pictures);
    browser.setDelegate(&delegate);
    browser.show();
    ASSERT_EQ(browser.numberOfItems(), 5);

    QObject owner;
    QList<QVariant> heard;
    browser.addObserver(&owner, "selectionIndexes", KeyValueObservingOptionNew,
                        [&](KeyValueCoding*, const QString&, const KeyValueChange& change) { heard.append(change.newValue); });

    browser.setSelectionIndexes(QList<qint64>{3, 9, 1, -1});
    EXPECT_EQ(browser.selectionIndexes(), (QList<qint64>{1, 3}));
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].value<QList<qint64>>(), (QList<qint64>{1, 3}));
    EXPECT_EQ(delegate.selections, (QList<QList<qint64>>{{1, 3}}));
    browser.setSelectionIndexes(QList<qint64>{1, 3});
    EXPECT_EQ(heard.size(), 1); // no change, no notice
    browser.setSelectionIndexes(QList<qint64>{4}, true);
    EXPECT_EQ(browser.selectionIndexes(), (QList<qint64>{1, 3, 4}));

    // Fewer items keep the indexes that still exist.
    pictures.items.removeLast();
    browser.reloadData();
    EXPECT_EQ(browser.selectionIndexes(), (QList<qint64>{1, 3}));

    // A click selects one cell; a double click reports it; right clicks name the cell or the background.
    const QPoint second = browser.visualRect(browser.model()->index(2, 0)).center();
    click(browser.viewport(), second);
    click(browser.viewport(), second, QEvent::MouseButtonRelease);
    EXPECT_EQ(browser.selectionIndexes(), (QList<qint64>{2}));
    EXPECT_EQ(browser.indexOfItemAtPoint(second), 2);
    click(browser.viewport(), second, QEvent::MouseButtonDblClick);
    EXPECT_EQ(delegate.doubleClicked, (QList<qint64>{2}));

    const QPoint first = browser.visualRect(browser.model()->index(0, 0)).center();
    QContextMenuEvent onCell(QContextMenuEvent::Mouse, first, browser.viewport()->mapToGlobal(first));
    QApplication::sendEvent(browser.viewport(), &onCell);
    EXPECT_EQ(delegate.rightClicked, (QList<qint64>{0}));
    EXPECT_EQ(browser.selectionIndexes(), (QList<qint64>{0}));
    const QPoint empty(790, 390);
    EXPECT_EQ(browser.indexOfItemAtPoint(empty), -1);
    QContextMenuEvent onBackground(QContextMenuEvent::Mouse, empty, browser.viewport()->mapToGlobal(empty));
    QApplication::sendEvent(browser.viewport(), &onBackground);
    EXPECT_EQ(delegate.backgroundClicks, 1);
    browser.setDelegate(nullptr);
}

TEST(ImageBrowserView, ContentBoundToAnArrayControllerFollowsItsArrangement)
{
    QVariantList photos;
    for (const char* title : {"Beach", "Hills", "Harbour"})
        photos.append(toVariant(Ref<ValuesObject>(new ValuesObject(
            {{"imageUID", title}, {"imageTitle", title}, {"title", title}, {"imageRepresentationType", ImageBrowserPathRepresentationType}}))));
    ArrayController controller(photos);
    ImageBrowserView browser;
    ASSERT_TRUE(bind(&browser, ContentBinding, &controller, "arrangedObjects"));
    EXPECT_EQ(browser.numberOfItems(), 3);

    controller.setFilterPredicate(Predicate::predicateWithFormat("title BEGINSWITH[cd] %@", {QStringLiteral("h")}));
    ASSERT_EQ(browser.numberOfItems(), 2);
    EXPECT_EQ(browser.model()->data(browser.model()->index(1, 0), Qt::DisplayRole).toString(), "Harbour");

    // The import takes the arranged objects at the browser's selected indexes.
    browser.setSelectionIndexes(QList<qint64>{1});
    EXPECT_TRUE(isSameObject(controller.arrangedObjects().value(browser.selectionIndexes().first()), photos[2]));
    unbind(&browser, ContentBinding);
}

TEST(ImageBrowserView, BoundSelectionIndexesGoBothWays)
{
    QVariantList items;
    for (int i = 0; i < 4; ++i) items.append(pathItem(QString::number(i), QString(), QString::number(i)));
    Ref<ValuesObject> model(new ValuesObject({{"picked", QVariant::fromValue(QList<qint64>{2})}}));
    ImageBrowserView browser;
    browser.resize(600, 300);
    browser.setContent(items);
    browser.show();
    ASSERT_TRUE(bind(&browser, "selectionIndexes", toVariant(model), "picked"));
    EXPECT_EQ(browser.selectionIndexes(), (QList<qint64>{2}));

    model->set("picked", QVariantList{0, 3});
    EXPECT_EQ(browser.selectionIndexes(), (QList<qint64>{0, 3}));

    const QPoint second = browser.visualRect(browser.model()->index(1, 0)).center();
    click(browser.viewport(), second);
    click(browser.viewport(), second, QEvent::MouseButtonRelease);
    EXPECT_EQ(model->get("picked").value<QList<qint64>>(), (QList<qint64>{1}));
    unbind(&browser, "selectionIndexes");
}

TEST(ImageBrowserView, ABrowserGoingAwayWhileThumbnailsAreMadeLeavesTheOthersWorking)
{
    const QString path = pictureFile("big.png", {1600, 1200}, Qt::magenta);
    QVariantList items;
    for (int i = 0; i < 20; ++i) items.append(pathItem(QString::number(i), path, QString::number(i)));
    auto leaving = std::make_unique<ImageBrowserView>();
    ImageBrowserView staying;
    for (ImageBrowserView* browser : {leaving.get(), &staying}) {
        browser->resize(900, 900);
        browser->setZoomValue(0);
        browser->setContent(items);
        browser->show();
        paint(*browser);
    }
    EXPECT_GT(leaving->pendingThumbnailCount(), 0);
    leaving.reset(); // its jobs finish with no browser to report to
    waitForThumbnails(staying);
    EXPECT_EQ(staying.thumbnailAtIndex(19).size(), QSize(320, 240));
    EXPECT_EQ(staying.thumbnailAtIndex(19).pixel(10, 10), QColor(Qt::magenta).rgb());
}
