#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Media/TiledImagesViewer.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Services/Cloud/PackageFiles.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/View.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace TiledImagesViewerTestDetail {

using Platform::Ref;

// An item with a name and a number to sort by.
class Item : public Platform::Object {
public:
    Item(QString name, int order) : name(std::move(name)), order(order) {}
    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("name"))
            return name;
        if (key == QLatin1String("order"))
            return order;
        return Object::valueForKey(key);
    }
    QString name;
    int order;
};

QVariant var(const Ref<Item>& item)
{
    return Platform::toVariant(item);
}

Item* itemOf(const QVariant& value)
{
    return Platform::objectFromVariant<Item>(value);
}

// A delegate over a list of items that records what it is asked and does.
class Delegate : public QObject, public TiledImagesViewerDelegateProtocol {
    Q_OBJECT
public:
    QList<Ref<Item>> items;
    QString sortKey;
    QHash<QString, QString> files;     // item name -> picture file
    bool withMenus = false;
    bool acceptsFiles = true;          // addNewImageFromFile succeeds
    QHash<QString, int> picturesAsked; // item name -> times
    QHash<QString, int> filesAsked;    // item name -> times
    QStringList clicked;
    QList<qint64> reorderIndexes;
    QList<QPair<QString, qint64>> added; // (path, index)
    QStringList addedFileContents;       // what each added file held, read at once

    void renumber()
    {
        for (int i = 0; i < items.size(); ++i)
            items[i]->order = i;
    }

    qint64 numberOfImages() override { return items.size(); }
    QVariant representedObjectForImageAtIndex(qint64 index) override { return var(items.at(index)); }
    QString keyOfRepresentedObjectForSorting() override { return sortKey; }
    QImage imageForRepresentedObject(const QVariant& item) override
    {
        ++picturesAsked[itemOf(item)->name];
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }
    QString titleForRepresentedObject(const QVariant& item) override { return itemOf(item)->name; }
    QImage smallImageNextToTitleForRepresentedObject(const QVariant&) override { return QImage(); }
    QString imageFileForRepresentedObject(const QVariant& item) override
    {
        ++filesAsked[itemOf(item)->name];
        return files.value(itemOf(item)->name);
    }
    Platform::Menu* optionsMenuForRepresentedObject(const QVariant&) override
    {
        return withMenus ? new Platform::Menu(QStringLiteral("Options")) : nullptr;
    }
    void itemViewHasBeenClicked(TiledImagesViewerItemView*, const QVariant& item) override
    {
        clicked.append(itemOf(item)->name);
    }
    void reorderItemWithRepresentedObject(const QVariant& item, qint64 toIndex) override
    {
        reorderIndexes.append(toIndex);
        Ref<Item> moved(itemOf(item));
        items.removeOne(moved);
        items.insert(std::clamp<qint64>(toIndex, 0, items.size()), moved);
        renumber();
    }
    // Takes readable pictures only, judged by content.
    bool canAddNewImageFromFile(const QString& path) override
    {
        QImageReader reader(path);
        return reader.canRead();
    }
    bool addNewImageFromFile(const QString& path, qint64 index) override
    {
        added.append({path, index});
        QFile file(path);
        addedFileContents.append(file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.read(8).toHex())
                                                                : QString());
        return acceptsFiles && canAddNewImageFromFile(path);
    }
};

QStringList names(const TiledImagesViewer& viewer)
{
    QStringList result;
    for (TiledImagesViewerItemView* view : viewer.itemViews())
        result.append(itemOf(view->representedObject())->name);
    return result;
}

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// A JPEG of picture as a camera writes it: an Exif block after the start
// marker with thumbnail in IFD1 and, when not 0, an orientation in IFD0.
// thumbnailLengthDelta makes the recorded length wrong (a broken block).
QByteArray jpegWithExifThumbnail(const QImage& picture, const QImage& thumbnail, int orientation,
                                 int thumbnailLengthDelta = 0)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "jpg", 90);
    }
    QByteArray small;
    {
        QBuffer buffer(&small);
        buffer.open(QIODevice::WriteOnly);
        thumbnail.save(&buffer, "jpg", 95);
    }
    QByteArray tiff("MM\0*", 4); // big-endian, as some cameras write
    const auto put16 = [&](int v) { tiff.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF)); };
    const auto put32 = [&](qint64 v) { put16(int((v >> 16) & 0xFFFF)); put16(int(v & 0xFFFF)); };
    const int ifd0Entries = orientation ? 1 : 0;
    const int ifd1 = 8 + 2 + ifd0Entries * 12 + 4;
    put32(8);
    put16(ifd0Entries);
    if (orientation) {
        put16(0x0112); put16(3); put32(1); put16(orientation); put16(0);
    }
    put32(ifd1);
    put16(2);
    put16(0x0201); put16(4); put32(1); put32(ifd1 + 2 + 24 + 4);
    put16(0x0202); put16(4); put32(1); put32(small.size() + thumbnailLengthDelta);
    put32(0);
    tiff.append(small);
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment;
    segment.append(char(0xFF)).append(char(0xE1));
    segment.append(char(((app1.size() + 2) >> 8) & 0xFF)).append(char((app1.size() + 2) & 0xFF));
    bytes.insert(2, segment + app1);
    return bytes;
}

// A picture of two colours side by side.
QImage halves(int width, int height, Qt::GlobalColor left, Qt::GlobalColor right)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(right);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, QColor(left).rgb());
    return image;
}

bool near(QRgb pixel, Qt::GlobalColor colour)
{
    const QColor c(colour);
    return std::abs(qRed(pixel) - c.red()) < 60 && std::abs(qGreen(pixel) - c.green()) < 60
           && std::abs(qBlue(pixel) - c.blue()) < 60;
}

// A shown window content of 600 by 500 points holding a viewer at its top
// left, the viewer's delegate and a folder for files.
class TiledImagesViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<Platform::View>(QRectF(0, 0, 600, 500));
        viewer = new TiledImagesViewer(QRectF(0, 0, 450, 500));
        root->addSubview(viewer);
        viewer->setTiledImagesViewerDelegate(&delegate);
        root->show();
        ASSERT_TRUE(folder.isValid());
    }

    void setItems(const QStringList& itemNames)
    {
        delegate.items.clear();
        for (const QString& name : itemNames)
            delegate.items.append(Ref<Item>(new Item(name, int(delegate.items.size()))));
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Sends a mouse event to the tile, at a point given in the viewer's space.
    void mouse(TiledImagesViewerItemView* tile, QEvent::Type type, const QPointF& inViewer)
    {
        const QPointF inTile = tile->convertPointFromView(inViewer, viewer);
        const QPointF widgetPoint = tile->widgetPointFromBounds(inTile);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, widgetPoint, tile->mapToGlobal(widgetPoint), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &event);
    }

    // Waits (really) for the worker threads' thumbnails to arrive.
    void waitForThumbnails()
    {
        QDeadlineTimer deadline(20000);
        while (viewer->numberOfThumbnailsBeingRead() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(viewer->numberOfThumbnailsBeingRead(), 0);
    }

    Delegate delegate;
    std::unique_ptr<Platform::View> root;
    TiledImagesViewer* viewer = nullptr;
    QTemporaryDir folder;
};

// ---------------------------------------------------------------- geometry

TEST_F(TiledImagesViewerTest, ColumnsRowsAndHeightFollowTheWidth)
{
    struct Case {
        qint64 width;
        int tiles;
        qint64 columns;
        qint64 height;
    };
    const QList<Case> cases = {
        {450, 0, 3, 16},        // no tiles: the spacing
        {450, 3, 3, 160},       // 4 × 16 + 3 × 128 = 448 fits
        {447, 3, 2, 304},       // one point less: two columns
        {450, 4, 3, 304},
        {300, 3, 1, 448},       // 3 × 16 + 2 × 128 = 304 does not fit
        {304, 3, 2, 304},
        {100, 2, 1, 304},       // narrower than a tile: still one column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        QStringList itemNames;
        for (int i = 0; i < c.tiles; ++i)
            itemNames.append(QStringLiteral("t%1").arg(i));
        setItems(itemNames);
        viewer->reloadData();
        EXPECT_EQ(viewer->numberOfColumnsForWidth(qreal(c.width)), c.columns);
        EXPECT_EQ(viewer->requiredHeightForWidth(c.width), c.height);
    }
}

TEST_F(TiledImagesViewerTest, LayoutPlacesTilesInRowsFromTheTopLeft)
{
    struct Case {
        qreal width;
        QList<QRectF> frames;
    };
    const QList<Case> cases = {
        {450, {QRectF(16, 16, 128, 128), QRectF(160, 16, 128, 128), QRectF(304, 16, 128, 128),
               QRectF(16, 160, 128, 128)}},
        {300, {QRectF(16, 16, 128, 128), QRectF(16, 160, 128, 128), QRectF(16, 304, 128, 128),
               QRectF(16, 448, 128, 128)}},
    };
    setItems({"a", "b", "c", "d"});
    viewer->reloadData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        viewer->setFrameSize(QSizeF(c.width, 600)); // lays out through the frame notification
        for (int i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(viewer->itemViews().at(i)->frame(), c.frames.at(i)) << i;
    }
}

TEST_F(TiledImagesViewerTest, IndexUnderAPointIsTheSlotTheLayoutShowsThere)
{
    setItems({"a", "b", "c", "d", "e"});
    viewer->reloadData();
    struct Case {
        qreal width;
        QPointF point;
        qint64 index;
    };
    const QList<Case> cases = {
        {450, QPointF(20, 20), 0},
        {450, QPointF(200, 50), 1},
        {450, QPointF(440, 50), 3},    // right of the row's last tile: the slot after it
        {450, QPointF(170, 170), 4},
        {450, QPointF(300, 170), 5},   // past the last tile: the end
        {450, QPointF(-50, -50), 0},   // outside: clamped
        {450, QPointF(200, 5000), 5},
        // One column at 300 points: every row holds one tile, so a point over
        // the second row's tile is index 1, and right of it the slot after it.
        {300, QPointF(20, 170), 1},
        {300, QPointF(250, 170), 2},   // right of row 1's tile: after it
        {300, QPointF(20, 320), 2},
        {300, QPointF(20, 460), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1: %2,%3").arg(c.width).arg(c.point.x()).arg(c.point.y()).toStdString());
        viewer->setFrameSize(QSizeF(c.width, 900));
        EXPECT_EQ(viewer->indexForPoint(c.point), c.index);
    }
    // At every width the point at a tile's centre gives that tile's index.
    for (qreal width : {300.0, 447.0, 450.0, 600.0}) {
        SCOPED_TRACE(width);
        viewer->setFrameSize(QSizeF(width, 900));
        for (int i = 0; i < viewer->itemViews().size(); ++i)
            EXPECT_EQ(viewer->indexForPoint(viewer->itemViews().at(i)->frame().center()), i);
    }
}

// ---------------------------------------------------------------- reload

TEST_F(TiledImagesViewerTest, ReloadKeepsTilesOfRemainingItemsAndTheirPictures)
{
    setItems({"a", "b", "c"});
    viewer->reloadData();
    Testing::advance(1.0);
    ASSERT_FALSE(viewer->isLoadingTimerRunning());
    QPointer<TiledImagesViewerItemView> tileA = viewer->itemViews().at(0);
    QPointer<TiledImagesViewerItemView> tileB = viewer->itemViews().at(1);
    QPointer<TiledImagesViewerItemView> tileC = viewer->itemViews().at(2);
    ASSERT_FALSE(tileA->image().isNull());

    // b goes, d comes, a is renamed.
    delegate.items.removeAt(1);
    delegate.items.append(Ref<Item>(new Item("d", 3)));
    delegate.items[0]->name = QStringLiteral("a2");
    delegate.picturesAsked.clear();
    viewer->reloadData();
    Testing::advance(1.0);

    EXPECT_EQ(viewer->itemViews().size(), 3);
    EXPECT_EQ(viewer->itemViews().at(0), tileA.data());
    EXPECT_EQ(viewer->itemViews().at(1), tileC.data());
    EXPECT_FALSE(viewer->itemViews().contains(tileB.data()));
    EXPECT_TRUE(tileB.isNull() || tileB->superview() == nullptr);
    EXPECT_EQ(names(*viewer), QStringList({"a2", "c", "d"}));
    EXPECT_EQ(tileA->title(), QStringLiteral("a2")); // titles are refreshed at every reload
    // Only the new tile's picture was asked for.
    EXPECT_EQ(delegate.picturesAsked, (QHash<QString, int>{{"d", 1}}));
    for (TiledImagesViewerItemView* view : viewer->itemViews())
        EXPECT_EQ(view->superview(), viewer);
}

TEST_F(TiledImagesViewerTest, TilesFollowTheSortKeyOrElseTheOrderTheyWereMadeIn)
{
    setItems({"a", "b", "c"});
    delegate.items[0]->order = 3;
    delegate.items[1]->order = 1;
    delegate.items[2]->order = 2;
    viewer->reloadData();
    EXPECT_EQ(names(*viewer), QStringList({"a", "b", "c"})); // no key: as made

    // A new item reported first still comes last without a key.
    delegate.items.prepend(Ref<Item>(new Item("z", 0)));
    viewer->reloadData();
    EXPECT_EQ(names(*viewer), QStringList({"a", "b", "c", "z"}));

    delegate.sortKey = QStringLiteral("order");
    viewer->reloadData();
    EXPECT_EQ(names(*viewer), QStringList({"z", "b", "c", "a"}));
    EXPECT_EQ(viewer->itemViews().at(0)->frame().topLeft(), QPointF(16, 16));
}

TEST_F(TiledImagesViewerTest, LoadingAsksForOnePicturePerTickAndRefreshesTitlesMeanwhile)
{
    setItems({"a", "b", "c"});
    viewer->reloadData();
    EXPECT_TRUE(viewer->isLoadingTimerRunning());
    EXPECT_TRUE(delegate.picturesAsked.isEmpty());
    Testing::advance(0.1);
    EXPECT_EQ(delegate.picturesAsked, (QHash<QString, int>{{"a", 1}}));
    EXPECT_EQ(viewer->itemViews().at(0)->title(), QStringLiteral("a"));
    EXPECT_TRUE(viewer->itemViews().at(1)->title().isEmpty());
    Testing::advance(0.2);
    EXPECT_EQ(delegate.picturesAsked.size(), 3);
    Testing::advance(0.1);
    EXPECT_FALSE(viewer->isLoadingTimerRunning());

    // A reload with every picture there refreshes all titles in one tick.
    delegate.items[2]->name = QStringLiteral("c2");
    viewer->reloadData();
    Testing::advance(0.1);
    EXPECT_EQ(viewer->itemViews().at(2)->title(), QStringLiteral("c2"));
    EXPECT_FALSE(viewer->isLoadingTimerRunning());
    EXPECT_EQ(delegate.picturesAsked.value("c"), 1);
}

TEST_F(TiledImagesViewerTest, PictureFilesAreReadAsThumbnailsOffTheMainThread)
{
    TiledImagesViewer::clearThumbnailCache();
    QImage big(1200, 900, QImage::Format_RGB32);
    big.fill(Qt::blue);
    const QString jpeg = folder.filePath("big.jpg");
    ASSERT_TRUE(big.save(jpeg, "jpg"));
    setItems({"photo", "broken", "plain"});
    delegate.files.insert("photo", jpeg);
    delegate.files.insert("broken", writeFile("broken.jpg", "not a picture at all"));
    viewer->reloadData();
    viewer->reloadData(); // as each step of a drag does: pictures on their way are not asked for again
    EXPECT_EQ(delegate.filesAsked.value("photo"), 1);
    waitForThumbnails();

    TiledImagesViewerItemView* photo = viewer->itemViews().at(0);
    EXPECT_EQ(photo->image().size(), QSize(128, 96));
    EXPECT_TRUE(viewer->itemViews().at(1)->image().isNull()); // placeholder stays
    EXPECT_TRUE(Testing::logContains("No picture could be read from"));
    Testing::advance(1.0);
    // Files were not asked of the delegate as pictures; the plain item was.
    EXPECT_EQ(delegate.picturesAsked, (QHash<QString, int>{{"plain", 1}}));
    EXPECT_EQ(photo->title(), QStringLiteral("photo"));

    // A second viewer of the same file takes the cached thumbnail at once.
    TiledImagesViewer other(QRectF(0, 0, 450, 300));
    other.setTiledImagesViewerDelegate(&delegate);
    other.reloadData();
    EXPECT_EQ(other.numberOfThumbnailsBeingRead(), 1); // only the broken one again
    EXPECT_EQ(other.itemViews().at(0)->image().cacheKey(), photo->image().cacheKey());
    QDeadlineTimer deadline(20000);
    while (other.numberOfThumbnailsBeingRead() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(TiledImagesViewerTest, ACamerasEmbeddedThumbnailIsUsedWhenItServes)
{
    // The picture is green and blue; the embedded thumbnail red and yellow,
    // so the tile shows which was read.
    const QImage picture = halves(1600, 1200, Qt::green, Qt::blue);
    struct Case {
        const char* name;
        QImage thumbnail;
        int orientation;
        int lengthDelta;
        Qt::GlobalColor left; // what the tile shows at its left
        Qt::GlobalColor right;
    };
    const QList<Case> cases = {
        {"embedded", halves(160, 120, Qt::red, Qt::yellow), 0, 0, Qt::red, Qt::yellow},
        {"turned upside down", halves(160, 120, Qt::red, Qt::yellow), 3, 0, Qt::yellow, Qt::red},
        {"too small", halves(80, 60, Qt::red, Qt::yellow), 0, 0, Qt::green, Qt::blue},
        {"other proportions", halves(160, 160, Qt::red, Qt::yellow), 0, 0, Qt::green, Qt::blue},
        {"length past the block", halves(160, 120, Qt::red, Qt::yellow), 0, 100000, Qt::green, Qt::blue},
    };
    TiledImagesViewer::clearThumbnailCache();
    QStringList itemNames;
    for (const Case& c : cases) {
        itemNames.append(QString::fromLatin1(c.name));
        delegate.files.insert(itemNames.last(),
                              writeFile(itemNames.last() + ".jpg",
                                        jpegWithExifThumbnail(picture, c.thumbnail, c.orientation, c.lengthDelta)));
    }
    setItems(itemNames);
    viewer->reloadData();
    waitForThumbnails();
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases.at(i).name);
        const QImage image = viewer->itemViews().at(i)->image();
        ASSERT_EQ(image.size(), QSize(128, 96));
        EXPECT_TRUE(near(image.pixel(10, 48), cases.at(i).left));
        EXPECT_TRUE(near(image.pixel(117, 48), cases.at(i).right));
    }
}

TEST_F(TiledImagesViewerTest, ThumbnailCacheStaysWithinItsBound)
{
    TiledImagesViewer::clearThumbnailCache();
    const qint64 limit = TiledImagesViewer::thumbnailCacheLimit();
    TiledImagesViewer::setThumbnailCacheLimit(100 * 1024); // two 128 × 96 thumbnails
    QStringList itemNames;
    for (int i = 0; i < 6; ++i) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(QColor(40 * i, 0, 0));
        const QString path = folder.filePath(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(image.save(path));
        itemNames.append(QStringLiteral("p%1").arg(i));
        delegate.files.insert(itemNames.last(), path);
    }
    setItems(itemNames);
    viewer->reloadData();
    waitForThumbnails();
    EXPECT_LE(TiledImagesViewer::thumbnailCacheSize(), 100 * 1024);
    for (TiledImagesViewerItemView* view : viewer->itemViews())
        EXPECT_EQ(view->image().size(), QSize(128, 96));
    TiledImagesViewer::setThumbnailCacheLimit(limit);
}

// ---------------------------------------------------------------- tiles

TEST_F(TiledImagesViewerTest, OptionsButtonOnlyForItemsWithAMenuAndClicksOpenEither)
{
    for (bool withMenus : {false, true}) {
        SCOPED_TRACE(withMenus);
        Platform::View::setCursorPositionForTesting(QPoint(-1000, -1000)); // away from the window
        delegate.withMenus = withMenus;
        delegate.clicked.clear();
        setItems({"a", "b"});
        viewer->reloadData();
        Testing::advance(1.0);
        TiledImagesViewerItemView* tile = viewer->itemViews().at(1);
        EXPECT_EQ(tile->hasOptionsMenu(), withMenus);
        EXPECT_EQ(tile->optionsPopUpButton(), nullptr); // not before the mouse comes

        // The pointer over the tile shows the button at the picture's upper
        // right corner; leaving hides it again.
        const QPointF inside = tile->frame().center();
        Platform::View::setCursorPositionForTesting(
            tile->mapToGlobal(tile->widgetPointFromBounds(tile->convertPointFromView(inside, viewer))).toPoint());
        EXPECT_EQ(tile->optionsPopUpButton() != nullptr, withMenus);
        if (withMenus) {
            ImagePopUpButton* button = tile->optionsPopUpButton();
            EXPECT_EQ(button->alphaValue(), 1.0);
            const QRectF picture = tile->rectForImage();
            EXPECT_EQ(button->frame(), QRectF(std::round(picture.right() - 26), std::round(picture.bottom() - 26), 24, 24));
            EXPECT_NE(tile->menuForImagePopUpButton(button), nullptr);
            // The pointer over another tile: this one's button fades out.
            const QPointF other = viewer->itemViews().at(0)->frame().center();
            Platform::View::setCursorPositionForTesting(
                viewer->mapToGlobal(viewer->widgetPointFromBounds(other)).toPoint());
            EXPECT_EQ(button->alphaValue(), 0.0);
            EXPECT_EQ(viewer->itemViews().at(0)->optionsPopUpButton()->alphaValue(), 1.0);
        }
        Platform::View::setCursorPositionForTesting(std::nullopt);
        // A click inside opens; a press released outside the tile opens nothing.
        const QPointF centre = tile->frame().center();
        mouse(tile, QEvent::MouseButtonPress, centre);
        mouse(tile, QEvent::MouseButtonRelease, centre);
        EXPECT_EQ(delegate.clicked, QStringList({"b"}));
        EXPECT_TRUE(delegate.reorderIndexes.isEmpty());
    }
}

TEST_F(TiledImagesViewerTest, DraggingATileReordersAtTheSlotUnderThePointerAndSnapsIn)
{
    delegate.sortKey = QStringLiteral("order");
    setItems({"a", "b", "c", "d", "e"});
    viewer->reloadData();
    TiledImagesViewerItemView* tile = viewer->itemViews().at(0);
    const QPointF start = tile->frame().center(); // (80, 80)

    mouse(tile, QEvent::MouseButtonPress, start);
    mouse(tile, QEvent::MouseMove, QPointF(372, 80)); // over the third slot (index 2)
    EXPECT_TRUE(tile->isCurrentlyDragging());
    EXPECT_EQ(names(*viewer), QStringList({"b", "c", "a", "d", "e"}));
    // The dragged tile follows the pointer on top of the others.
    EXPECT_EQ(tile->frame(), QRectF(308, 16, 128, 128));
    EXPECT_EQ(viewer->subviews().last(), tile);
    EXPECT_EQ(viewer->itemViews().at(0)->frame().topLeft(), QPointF(16, 16));

    // Past the viewer's edge the tile stays wholly inside.
    mouse(tile, QEvent::MouseMove, QPointF(2000, -300));
    EXPECT_EQ(tile->frame(), QRectF(450 - 128, 0, 128, 128));
    EXPECT_EQ(delegate.reorderIndexes.last(), 3); // right of row 0's last tile

    // In the second row, to the slot of "e".
    mouse(tile, QEvent::MouseMove, QPointF(200, 200));
    mouse(tile, QEvent::MouseButtonRelease, QPointF(200, 200));
    EXPECT_FALSE(tile->isCurrentlyDragging());
    EXPECT_EQ(names(*viewer), QStringList({"b", "c", "d", "e", "a"}));
    EXPECT_EQ(tile->frame(), QRectF(160, 160, 128, 128)); // snapped into its slot
    EXPECT_TRUE(delegate.clicked.isEmpty());
}

// ---------------------------------------------------------------- drops

TEST_F(TiledImagesViewerTest, DroppedFilesAreAddedAtTheSlotUnderThePointer)
{
    setItems({"a", "b", "c", "d"});
    viewer->reloadData();
    const QString one = writeFile("one.png", pngBytes(20, 20));
    const QString two = writeFile("two.png", pngBytes(30, 20));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)});

    EXPECT_EQ(Platform::DragTesting::drop(viewer, data, QPointF(200, 50)), Platform::DragOperationCopy);
    ASSERT_EQ(delegate.added.size(), 2);
    EXPECT_EQ(delegate.added.at(0), qMakePair(one, qint64(1)));
    EXPECT_EQ(delegate.added.at(1), qMakePair(two, qint64(1)));
}

TEST_F(TiledImagesViewerTest, ADragWithAFileTheDelegateRefusesIsRefusedWhole)
{
    setItems({"a"});
    viewer->reloadData();
    const QString good = writeFile("good.png", pngBytes(20, 20));
    const QString bad = writeFile("bad.jpg", "plain text, not a picture");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(good), QUrl::fromLocalFile(bad)});

    EXPECT_EQ(Platform::DragTesting::drop(viewer, data, QPointF(50, 50)), Platform::DragOperationNone);
    EXPECT_TRUE(delegate.added.isEmpty());
}

TEST_F(TiledImagesViewerTest, DroppedImageDataGoesThroughATemporaryFileThatIsAlwaysDeleted)
{
    setItems({"a", "b"});
    viewer->reloadData();
    const QString temporaryFolder = DatabasesManager::sharedDatabasesManager()->pathToOrvantaTempFolder();
    ASSERT_FALSE(temporaryFolder.isEmpty());
    for (bool accepts : {true, false}) {
        SCOPED_TRACE(accepts);
        delegate.acceptsFiles = accepts;
        delegate.added.clear();
        delegate.addedFileContents.clear();
        Testing::clearCapturedLog();
        QMimeData data;
        data.setData("image/png", pngBytes(16, 16));

        EXPECT_EQ(Platform::DragTesting::drop(viewer, data, QPointF(300, 400)), Platform::DragOperationCopy);
        ASSERT_EQ(delegate.added.size(), 1);
        const QString path = delegate.added.at(0).first;
        EXPECT_EQ(delegate.added.at(0).second, 2); // below the tiles: the end
        EXPECT_TRUE(Platform::PackageFiles::isInsideFolder(path, temporaryFolder)) << path.toStdString();
        // The file held a picture (TIFF as the pasteboard gives it) while it was added.
        EXPECT_TRUE(delegate.addedFileContents.at(0).startsWith(QLatin1String("49492a00"))
                    || delegate.addedFileContents.at(0).startsWith(QLatin1String("4d4d002a")))
            << delegate.addedFileContents.at(0).toStdString();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(Testing::logContains("Dropped image data not added"), !accepts);
    }
    EXPECT_TRUE(QDir(temporaryFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(TiledImagesViewerTest, PromisedFilesAreWaitedForWithoutBlockingAndKeptInTheTemporaryFolder)
{
    const QString temporaryFolder = DatabasesManager::sharedDatabasesManager()->pathToOrvantaTempFolder();
    setItems({"a", "b"});
    viewer->reloadData();

    // Names that would leave the folder are refused at once.
    for (const QString& name : {QStringLiteral("../escape.png"), QStringLiteral("sub/../../escape.png"),
                                QStringLiteral("/etc/passwd"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        Testing::clearCapturedLog();
        EXPECT_FALSE(viewer->addPromisedFileNamed(name, 0));
        EXPECT_TRUE(Testing::logContains("Promised file refused"));
    }
    viewer->delayedAddPromisedFileFromDictionary({{"filePath", folder.filePath("elsewhere.png")}, {"index", 0}});
    Testing::advance(6);
    EXPECT_TRUE(delegate.added.isEmpty());

    // Written late: the call returns at once and the file is added once it is there.
    ASSERT_TRUE(viewer->addPromisedFileNamed(QStringLiteral("late.png"), 1));
    Testing::advance(1.0);
    EXPECT_TRUE(delegate.added.isEmpty());
    QFile late(temporaryFolder + "/late.png");
    ASSERT_TRUE(late.open(QIODevice::WriteOnly));
    late.write(pngBytes(10, 10));
    late.close();
    Testing::advance(0.1);
    ASSERT_EQ(delegate.added.size(), 1);
    EXPECT_EQ(delegate.added.at(0), qMakePair(temporaryFolder + "/late.png", qint64(1)));

    // Never written: handed over after five seconds all the same, and refused.
    delegate.added.clear();
    Testing::clearCapturedLog();
    ASSERT_TRUE(viewer->addPromisedFileNamed(QStringLiteral("never.png"), 0));
    Testing::advance(4.0);
    EXPECT_TRUE(delegate.added.isEmpty());
    Testing::advance(2.0);
    ASSERT_EQ(delegate.added.size(), 1);
    EXPECT_TRUE(Testing::logContains("Promised file not added"));
}

} // namespace TiledImagesViewerTestDetail

#include "TiledImagesViewerTest.moc"
