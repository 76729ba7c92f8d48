/*
 * Tests a media gallery on two levels, first the drawing layer alone and then the pane that hosts
 * it with a scroller, a preview and options. The fixture inserts records and media into a managed
 * object context and processes the pending changes; a test then either builds a bare layer with a
 * recording delegate or opens a whole pane in a window. Layer tests read the list of tiles, the
 * rendered image and the delegate's log, while pane tests drive wheel, scroller, keys and settings
 * and read back offsets, stored defaults and opened panes. Geometry is counted from the bottom up,
 * so the first row of tiles lies at the greatest y and the top end of the gallery is the largest
 * scroll offset.
 */
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Media/ClassesMediaRegistration.h"
#include "Classes/FunctionPanes/OptionsPresenter.h"
#include "Classes/Media/MediaGalleryPane.h"
#include "OrvantaCore/Layers/MediaGalleryLayer.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Window.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSpinBox>
#include <QKeyEvent>
#include <QWheelEvent>

#include <memory>

namespace MediaGalleryTestFile {

// Encodes a plain block of one colour as PNG, so that media carry real image data which the
// gallery has to decode.
QByteArray pngOf(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes, and QImage::save needs it open for writing
    // beforehand.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Hears the gallery as the pane would, and says which part is in sight.
class RecordingDelegate : public MediaGalleryLayerProtocol {
public:
    // One entry for each reported click or dismissal, in order of arrival, prefixed with its kind,
    // such as "edit:b1". A test that compares the whole list therefore also proves that nothing
    // else was reported.
    QStringList calls;
    // The media passed with the latest click of any kind; a later click overwrites it, so read it
    // before clicking again.
    QList<BaseMediaRef> lastScope;
    // The answer given when the layer asks what is in sight. Changing it tells the layer nothing
    // by itself: call visibleRectHasBeenChanged() afterwards.
    QRectF visible;
    int countChanges = 0;

    void mediaGalleryLayerDidClickOnMediaContainer(MediaGalleryLayer*, BaseObject* container,
                                                   const QList<BaseMediaRef>& scope) override
    {
        calls << QStringLiteral("record:") + container->objectDescription();
        lastScope = scope;
    }
    // Clicking a medium is merely logged here and no preview opens. Layer tests that want one call
    // presentPreviewLayerForMediaContainer themselves, whereas in the pane tests the click on its
    // own brings the preview up.
    void mediaGalleryLayerDidClickOnMedia(MediaGalleryLayer*, BaseMedia* media, BaseObject*,
                                          const QList<BaseMediaRef>& scope) override
    {
        calls << QStringLiteral("media:") + media->title();
        lastScope = scope;
    }
    void mediaGalleryLayerDidClickOnEditForMedia(MediaGalleryLayer*, BaseMedia* media, BaseObject*,
                                                 const QList<BaseMediaRef>& scope) override
    {
        calls << QStringLiteral("edit:") + media->title();
        lastScope = scope;
    }
    void mediaGalleryLayerWillDismissPreviewLayer(MediaGalleryLayer*, Platform::Layer*) override
    {
        calls << QStringLiteral("dismiss");
    }
    QRectF visibleRectOfMediaGalleryLayer(MediaGalleryLayer*) override { return visible; }
    void mediaGalleryLayerDidChangeGalleryLayerCount(MediaGalleryLayer*) override { ++countChanges; }
};

// Reduces media to their titles, so that a failed comparison prints readable names instead of
// pointers.
QStringList titlesOf(const QList<BaseMediaRef>& media)
{
    QStringList titles;
    for (const BaseMediaRef& m : media) titles << m->title();
    return titles;
}

} // namespace MediaGalleryTestFile

using MediaGalleryTestFile::RecordingDelegate;

// Builds on the tree fixture's context. Layer tests go through makeFixture() and gallery(), pane
// tests through openPane(), which fills description, pane and window for the test to inspect.
class MediaGalleryTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The defaults are put in place before anything else, since the pane tests count on
        // default settings such as 200-point tiles and 30 points of spacing.
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesFunctionPanesClasses();
        registerClassesMediaClasses();
        // Without this a fading preview or a moving layer could still be on its way when the next
        // line checks the result.
        Platform::Layer::setAnimationsCompleteImmediately(true);
    }
    void TearDown() override
    {
        // The pane goes before the window that shows it. Left to the destructors the order would
        // be reversed, because window is declared after pane and members are destroyed last to
        // first.
        pane.reset();
        window.reset();
        // Objects handed to deleteLater() wait for an event loop that does not run between tests,
        // so their deletion is carried out here, before it can spill into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Inserts a record by entity name. The new reference is taken while the one returned by
    // insertNewObject() still exists, so the object is held throughout. An entity that is not a
    // BaseObject gives a null reference.
    BaseObjectRef insert(const char* entity)
    {
        return BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QLatin1String(entity)).get()));
    }
    BaseObjectRef person(const QString& first, const QString& last)
    {
        BaseObjectRef object = insert("Person");
        auto* p = dynamic_cast<Person*>(object.get());
        p->setFirstName(first);
        p->setLastName(last);
        return object;
    }
    // Adds a picture to a record; an empty date leaves the medium undated, which the date sorting
    // places last. Callers still have to process the context's pending changes before the gallery
    // can be expected to show it.
    BaseMediaRef picture(BaseObject* record, const QString& title, const QString& date = QString())
    {
        Platform::Ref<MediaPicture> medium = MediaContainer::createNewMediaPicture(record);
        // The title picks one of 36 hues, 0 to 350 in steps of 10. With saturation 140 and value
        // 200 the strongest channel is 200 and the weakest about 90, so a picture can never be
        // mistaken for the greys 120 and 225 that the drawing test rules out.
        medium->setPictureData(MediaGalleryTestFile::pngOf(QSize(60, 40), QColor::fromHsv((qHash(title) % 36) * 10, 140, 200)));
        medium->setTitle(title);
        if (!date.isEmpty()) medium->setDate(date);
        return BaseMediaRef(medium.get());
    }
    BaseMediaRef web(BaseObject* record, const QString& title)
    {
        Platform::Ref<MediaURL> medium = MediaContainer::createNewMediaURL(record);
        medium->setUrl(QStringLiteral("https://example.org/") + title);
        medium->setTitle(title);
        return BaseMediaRef(medium.get());
    }

    // Two persons, a source and a person event with pictures; one web address.
    void makeFixture()
    {
        dahl = person(QStringLiteral("Carl"), QStringLiteral("Dahl"));
        berg = person(QStringLiteral("Anna"), QStringLiteral("Berg"));
        album = insert("Source");
        album->setValueForKey(QStringLiteral("Album"), QStringLiteral("title"));
        picture(dahl.get(), QStringLiteral("d1"), QStringLiteral("1900"));
        // b2 goes in before b1 although it is later by title and by date. The record's own order,
        // b2 then b1, thus differs from both sorted orders, and a sorting mode that did nothing
        // would be noticed.
        picture(berg.get(), QStringLiteral("b2"), QStringLiteral("1990"));
        picture(berg.get(), QStringLiteral("b1"), QStringLiteral("1950"));
        // This picture stays undated on purpose, to send its record to the end when sorting by
        // date.
        picture(album.get(), QStringLiteral("a1"));
        web(album.get(), QStringLiteral("w1"));
        context->processPendingChanges();
    }

    // The wall read from the top left: "[record]" tiles and media titles.
    static QStringList wall(const MediaGalleryLayer& layer)
    {
        QStringList out;
        // A tile without a medium is the card of a record; its container then supplies the name.
        for (const MediaGalleryLayer::Tile& tile : layer.tiles())
            out << (tile.media ? tile.media->title() : QStringLiteral("[") + tile.container->objectDescription() + QStringLiteral("]"));
        return out;
    }

    // Makes a layer of 100-point tiles 20 points apart, showing the whole gallery at once. With
    // the usual fixture's seven tiles at 760 points it becomes 260 points tall.
    Platform::Ref<MediaGalleryLayer> gallery(double width = 760)
    {
        auto layer = MediaGalleryLayer::initWithManagedObjectContext(context.get());
        layer->setMediaGalleryDelegate(&delegate);
        layer->setImagesSize(QSizeF(100, 100));
        layer->setSpacing(20);
        // The order matters from here on: the required height depends on the tiles that rebuild()
        // fetches, tile positions are measured from the top of the frame, and the visible
        // rectangle is taken from the finished bounds.
        layer->rebuild();
        layer->setFrame(QRectF(0, 0, width, double(layer->requiredHeightForWidth(qint64(width)))));
        layer->align();
        delegate.visible = layer->bounds();
        layer->visibleRectHasBeenChanged();
        return layer;
    }

    // Renders the layer as a host would, at its own size.
    static QImage render(MediaGalleryLayer& layer)
    {
        QImage image(layer.bounds().size().toSize(), QImage::Format_ARGB32_Premultiplied);
        // Mid grey marks pixels on which the layer drew nothing; the drawing test compares against
        // this very colour.
        image.fill(QColor(120, 120, 120));
        QPainter painter(&image);
        {
            // The inner block ends the graphics context before the image is handed back. It is
            // given the image's height along with the painter.
            Platform::GraphicsContext context(&painter, false, image.height());
            layer.renderInContext(context);
        }
        return image;
    }

    // The pane in a window (400 × 300 points unless asked), added as its path would add it.
    MediaGalleryPane* openPane(const QVariant& recordedOffset = QVariant(), const QSizeF& size = QSizeF(400, 300))
    {
        // The recorded offset has to be in the description before the pane is built, because the
        // pane restores its scroll position from there while opening. An invalid variant leaves
        // the attribute out, as for a pane opened for the first time.
        description = FunctionPaneDescription::create(QStringLiteral("MediaGalleryPane"), context.get());
        if (recordedOffset.isValid())
            description->setLocalFunctionPaneAttribute(QStringLiteral("scrollYOffset"), recordedOffset);
        pane = std::make_unique<MediaGalleryPane>(description.get());
        window = std::make_unique<Platform::Window>(size);
        auto* content = new Platform::View(QRectF(QPointF(), size));
        window->setContentView(content);
        pane->addAsSubViewToContainerView(content);
        // Tells the pane that it now stands in its container, as the path would. The returned
        // pointer stays good until pane is reset or the next openPane() replaces it; tests that
        // reopen reset pane and window first.
        pane->pathPaneContainerControllerDidFinishAddingPane();
        return pane.get();
    }

    // Turns the wheel by whole notches. Qt counts 120 units to a notch and positive means away
    // from the user, so -3 gives a delta of -360, which the gallery answers by moving 30 points
    // down.
    void wheel(MediaGalleryView* view, int notches)
    {
        QWheelEvent event(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        view->scrollWheel(Platform::Event::fromWheelEvent(event, view));
    }

    // Declared ahead of the other members and so destroyed after them.
    RecordingDelegate delegate;
    BaseObjectRef dahl, berg, album;
    FunctionPaneDescriptionRef description;
    std::unique_ptr<MediaGalleryPane> pane;
    std::unique_ptr<Platform::Window> window;
};

// ---------------------------------------------------------------- layout

TEST_F(MediaGalleryTest, LaysRecordsAndTheirMediaOutInEachSortingMode)
{
    makeFixture();
    const QString anna = berg->objectDescription(), carl = dahl->objectDescription(), source = album->objectDescription();
    auto r = [](const QString& name) { return QStringLiteral("[") + name + QStringLiteral("]"); };
    // Only mode 2 has its expectation written out, as the dates fix it. The empty lists of the
    // other modes are replaced further down, in the loop, by orders worked out from the names.
    struct Case {
        qint64 mode;
        QStringList expected;
    };
    // Pictures and PDFs only by default: the web address stays out.
    const QList<Case> cases{
        // by name; media in the record's own order
        {0, {}},
        // by kind of record: persons before sources
        {1, {}},
        // by date: the earliest medium of a record first, undated records last
        {2, {r(carl), QStringLiteral("d1"), r(anna), QStringLiteral("b1"), QStringLiteral("b2"), r(source), QStringLiteral("a1")}},
        // media by title
        {3, {}},
    };
    auto layer = gallery();
    // Names decide modes 0, 1 and 3; build their expectations from the sorted names.
    QStringList byName{anna, carl, source};
    // The same locale-aware comparison decides here and in the expected layout, so the test holds
    // whatever form objectDescription() gives a name and whichever locale it runs under.
    std::sort(byName.begin(), byName.end(), [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    QStringList nameOrder;
    QStringList titleOrder;
    for (const QString& name : byName) {
        nameOrder << r(name);
        titleOrder << r(name);
        if (name == anna) {
            nameOrder << QStringLiteral("b2") << QStringLiteral("b1");
            titleOrder << QStringLiteral("b1") << QStringLiteral("b2");
        } else if (name == carl) {
            nameOrder << QStringLiteral("d1");
            titleOrder << QStringLiteral("d1");
        } else {
            nameOrder << QStringLiteral("a1");
            titleOrder << QStringLiteral("a1");
        }
    }
    QStringList kindOrder;
    // Cuts each person's run out of the name order: the card and its media, three entries for Anna
    // with two pictures and two for Carl with one. The source's run is appended after the loop,
    // since its kind comes last.
    for (const QString& name : byName)
        if (name != source) kindOrder << nameOrder.mid(nameOrder.indexOf(r(name)), name == anna ? 3 : 2);
    kindOrder << r(source) << QStringLiteral("a1");

    for (const Case& c : cases) {
        // A new sorting mode needs just align(), not rebuild(): the records are already fetched
        // and merely change places.
        layer->setSortingMode(c.mode);
        layer->align();
        const QStringList expected = c.mode == 0 ? nameOrder : c.mode == 1 ? kindOrder : c.mode == 3 ? titleOrder : c.expected;
        EXPECT_EQ(wall(*layer), expected) << "sorting mode " << c.mode;
    }
    // d1, b1, b2 and a1. Cards of records are not counted, and the web address is hidden.
    EXPECT_EQ(layer->mediaLayersCount(), 4);

    // A record renamed: its card follows and takes its new place.
    layer->setSortingMode(0);
    layer->align();
    // Saving first leaves the renaming below as the one change the context has to report.
    ASSERT_TRUE(context->save());
    dynamic_cast<Person*>(berg.get())->setFirstName(QStringLiteral("Zora"));
    dynamic_cast<Person*>(berg.get())->setLastName(QStringLiteral("Zeller"));
    context->processPendingChanges();
    // Neither rebuild() nor align() is called after the renaming: the layer has to hear of the
    // change itself, and it catches up when the run loop advances.
    Testing::advance(0.01);
    const QString zora = berg->objectDescription();
    ASSERT_NE(zora, anna);
    QStringList cards;
    for (const MediaGalleryLayer::Tile& tile : layer->tiles())
        if (!tile.media) cards << tile.recordName;
    QStringList renamedOrder{zora, carl, source};
    std::sort(renamedOrder.begin(), renamedOrder.end(), [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    EXPECT_EQ(cards, renamedOrder);

    // Positions: 6 columns of 100 + 20 at 760 points; the top row at the top.
    layer->setSortingMode(2);
    layer->align();
    const QList<MediaGalleryLayer::Tile>& tiles = layer->tiles();
    ASSERT_EQ(tiles.size(), 7);
    // A tile's column gives x = 20 + 120 × column, so the sixth stands at 620. Its lower edge is
    // 120 points below the top for the first row, 20 of spacing and 100 of tile, and 240 for the
    // second.
    const double top = layer->bounds().height();
    EXPECT_EQ(tiles[0].frame, QRectF(20, top - 120, 100, 100));
    EXPECT_EQ(tiles[5].frame, QRectF(620, top - 120, 100, 100));
    EXPECT_EQ(tiles[6].frame, QRectF(20, top - 240, 100, 100)); // wrapped to the second row
    // Columns are the whole 120-point steps that fit after one spacing: (760 - 20) / 120 gives 6,
    // hence two rows and 2 × 120 + 20 = 260. At 260 points exactly two columns fit; one point less
    // leaves a single one.
    EXPECT_EQ(layer->requiredHeightForWidth(760), 260);
    EXPECT_EQ(layer->requiredHeightForWidth(260), 4 * 120 + 20); // 2 columns, 4 rows
    EXPECT_EQ(layer->requiredHeightForWidth(259), 7 * 120 + 20); // 1 column
    // Records are upright, media turned a little and stably.
    EXPECT_EQ(tiles[0].rotation, 0);
    EXPECT_LE(std::abs(tiles[1].rotation), 3.0);
    layer->rebuild();
    layer->align();
    EXPECT_EQ(layer->tiles()[1].rotation, tiles[1].rotation);
}

// Two kinds of switches take effect at different moments. Media kinds filter what has already been
// fetched and need align(), while record kinds decide what is fetched and need rebuild().
TEST_F(MediaGalleryTest, RecordAndMediaKindOptionsChooseWhatIsShown)
{
    makeFixture();
    auto layer = gallery();
    layer->setShowURLs(true);
    layer->align();
    // The four pictures and now w1 as well.
    EXPECT_EQ(layer->mediaLayersCount(), 5);
    EXPECT_TRUE(wall(*layer).contains(QStringLiteral("w1")));

    // Persons left out: only the source's media remain, after the refetch.
    layer->setFetchPersons(false);
    EXPECT_EQ(layer->mediaLayersCount(), 5) << "the record kinds apply on rebuild";
    layer->rebuild();
    layer->align();
    EXPECT_EQ(wall(*layer), (QStringList{QStringLiteral("[") + album->objectDescription() + QStringLiteral("]"), QStringLiteral("a1"),
                                         QStringLiteral("w1")}));

    // A record whose media are all hidden gets no tile at all; an empty gallery needs no height.
    layer->setShowPictures(false);
    layer->setShowURLs(false);
    layer->align();
    EXPECT_TRUE(layer->tiles().isEmpty());
    EXPECT_EQ(layer->mediaLayersCount(), 0);
    // Zero and not 20: the outer spacing is dropped when there is no tile to surround.
    EXPECT_EQ(layer->requiredHeightForWidth(760), 0);

    // Events of persons count as their own kind.
    BaseObjectRef event = insert("PersonEvent");
    picture(event.get(), QStringLiteral("e1"));
    context->processPendingChanges();
    layer->setShowPictures(true);
    // Persons are still switched off from above, so e1 appearing or not depends on the event
    // switch alone.
    layer->setFetchPersonEventsfromPersons(false);
    layer->rebuild();
    layer->align();
    EXPECT_FALSE(wall(*layer).contains(QStringLiteral("e1")));
    layer->setFetchPersonEventsfromPersons(true);
    layer->rebuild();
    layer->align();
    EXPECT_TRUE(wall(*layer).contains(QStringLiteral("e1")));
}

// ---------------------------------------------------------------- drawing

TEST_F(MediaGalleryTest, DrawsOnlyTheTilesInSightAndDropsFarThumbnails)
{
    BaseObjectRef owner = person(QStringLiteral("Eva"), QStringLiteral("Lund"));
    // Three-digit numbers keep the titles in step with the order of insertion, p000 to p299.
    for (int i = 0; i < 300; ++i) picture(owner.get(), QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')));
    context->processPendingChanges();
    auto layer = gallery(760);
    // The owner's card and 300 pictures. In six columns they fill 51 rows, 51 × 120 + 20 = 6140
    // points, far more than is ever in sight.
    ASSERT_EQ(layer->tiles().size(), 301);
    const double height = layer->bounds().height();
    ASSERT_GT(height, 5000);

    // The top 300 points in sight: 3 rows at most, not 301 tiles.
    delegate.visible = QRectF(0, height - 300, 760, 300);
    layer->visibleRectHasBeenChanged();
    QImage image = render(*layer);
    // The layer is expected to draw with a margin of 12 points around the visible part. Rows begin
    // 20, 140, 260 and 380 points below the top, so 300 points and the margin reach three rows of
    // six tiles, 18 in all.
    const qint64 inSight = layer->tilesInRect(delegate.visible.adjusted(-12, -12, 12, 12)).size();
    EXPECT_EQ(layer->lastDrawnTilesCount(), inSight);
    EXPECT_LE(inSight, 24);
    // Thumbnails come on the following passes when a frame's budget runs out.
    for (int pass = 0; pass < 20 && !layer->lastDrawHadAllThumbnails(); ++pass) {
        Testing::advance(0.01);
        image = render(*layer);
    }
    EXPECT_TRUE(layer->lastDrawHadAllThumbnails());
    EXPECT_GT(layer->cachedThumbnailsCount(), 0);
    EXPECT_LE(layer->cachedThumbnailsCount(), inSight);
    // The top left medium shows its picture in its middle, not the placeholder.
    const QPointF middle = layer->tiles()[1].frame.center();
    const QColor shown = image.pixelColor(int(middle.x()), int(height - middle.y()));
    EXPECT_NE(shown, QColor(120, 120, 120));
    EXPECT_NE(shown, QColor(225, 225, 225));

    // Far down, the top's thumbnails go.
    delegate.visible = QRectF(0, 0, 760, 300);
    layer->visibleRectHasBeenChanged();
    EXPECT_EQ(layer->cachedThumbnailsCount(), 0);
}

// ---------------------------------------------------------------- clicks

TEST_F(MediaGalleryTest, ClicksReachTheDelegateWithTheMediaInScope)
{
    makeFixture();
    auto layer = gallery();
    layer->setSortingMode(2);
    // Upright tiles make each frame exactly the area that can be hit, so the points chosen below
    // do not depend on a tilt.
    layer->setIrregularlyRotateImageLayers(false);
    layer->align();
    const QList<MediaGalleryLayer::Tile>& tiles = layer->tiles();
    // By date the wall starts with Carl's card and d1, which puts Anna's card at index 2 and b1 at
    // index 3. The check guards the two references taken next.
    ASSERT_EQ(wall(*layer).mid(2, 2), (QStringList{QStringLiteral("[") + berg->objectDescription() + QStringLiteral("]"), QStringLiteral("b1")}));
    const MediaGalleryLayer::Tile& annaTile = tiles[2];
    const MediaGalleryLayer::Tile& b1 = tiles[3];

    EXPECT_TRUE(layer->mouseClickAtPoint(annaTile.frame.center()));
    EXPECT_TRUE(layer->mouseClickAtPoint(b1.frame.center()));
    // The scope holds both of Anna's pictures in the order shown, not just the clicked one; the
    // preview steps through this list.
    EXPECT_EQ(MediaGalleryTestFile::titlesOf(delegate.lastScope), (QStringList{QStringLiteral("b1"), QStringLiteral("b2")}));
    // The badge lies on the tile but wins over it: the log gains "edit:b1" and no second
    // "media:b1".
    EXPECT_TRUE(layer->mouseClickAtPoint(MediaGalleryLayer::editBadgeRectForTileFrame(b1.frame).center()));
    // Between tiles nothing is hit.
    EXPECT_FALSE(layer->mouseClickAtPoint(QPointF(b1.frame.left() - 10, b1.frame.center().y())));
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("record:") + berg->objectDescription(), QStringLiteral("media:b1"),
                                           QStringLiteral("edit:b1")}));

    // The preview takes every click: arrows step through the scope, elsewhere it closes.
    delegate.calls.clear();
    // The recording delegate opens no preview of its own, so the test presents it with the scope
    // received from the last click.
    layer->presentPreviewLayerForMediaContainer(berg.get(), b1.media.get(), delegate.lastScope);
    ASSERT_TRUE(layer->currentlyHasPreviewLayer());
    const QRectF preview = layer->currentPreviewLayer()->frame();
    EXPECT_EQ(preview, layer->currentVisibleRect());
    // Twenty points in from the right edge is the arrow for the next medium. The scope has two
    // entries, so one click leads from b1 to b2 and a second one back to b1.
    EXPECT_TRUE(layer->mouseClickAtPoint(QPointF(preview.right() - 20, preview.center().y())));
    EXPECT_EQ(layer->previewedMedia()->title(), QStringLiteral("b2"));
    EXPECT_TRUE(layer->mouseClickAtPoint(QPointF(preview.right() - 20, preview.center().y())));
    EXPECT_EQ(layer->previewedMedia()->title(), QStringLiteral("b1")) << "wraps around";
    // Stepping is the preview's own affair, and none of these clicks may fall through to the tiles
    // beneath it.
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_TRUE(layer->mouseClickAtPoint(preview.center()));
    EXPECT_FALSE(layer->currentlyHasPreviewLayer());
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("dismiss")});

    // A turned medium is hit where it is drawn: not at the corners of its upright frame.
    // Each medium's tilt comes from its identity, which the store hands out:
    // more media join the album until one is turned that far (about every
    // second one is).
    layer->setIrregularlyRotateImageLayers(true);
    layer->align();
    const MediaGalleryLayer::Tile* turned = nullptr;
    for (int added = 0;; ++added) {
        // The pointer goes into the layer's tiles, so the loop must end before the next rebuild()
        // once one is found; that is why the test for it comes right after the search. At most 40
        // pictures are added.
        for (const MediaGalleryLayer::Tile& tile : layer->tiles())
            if (tile.media && std::abs(tile.rotation) >= 1.5) turned = &tile;
        if (turned || added == 40) break;
        picture(album.get(), QStringLiteral("extra%1").arg(added));
        context->processPendingChanges();
        layer->rebuild();
        // More tiles can need more rows, and positions are measured from the top of the frame, so
        // the height is renewed before aligning.
        layer->setFrame(QRectF(0, 0, 760, double(layer->requiredHeightForWidth(760))));
        layer->align();
    }
    ASSERT_NE(turned, nullptr) << "some medium is turned that far";
    delegate.calls.clear();
    // The corners are 49 points from the centre each way. Seen from a tile turned by 1.5 degrees,
    // one coordinate becomes 49 × (cos + sin) = 50.3, just beyond the half width of 50. A tilt
    // under about 1.2 degrees would still contain them, hence the threshold of 1.5.
    const QRectF inset = turned->frame.adjusted(1, 1, -1, -1);
    for (const QPointF& corner : {inset.topLeft(), inset.topRight(), inset.bottomLeft(), inset.bottomRight()})
        EXPECT_FALSE(layer->mouseClickAtPoint(corner));
    EXPECT_TRUE(layer->mouseClickAtPoint(turned->frame.center()));
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("media:") + turned->media->title()});
}

// ---------------------------------------------------------------- the pane

TEST_F(MediaGalleryTest, PaneOpensAtTheTopRestoresAndClampsTheRecordedOffset)
{
    // With the owner's card this makes 21 tiles in one column, 21 × 230 + 30 = 4860 points. In a
    // view of 300 points the offset then runs from 0 to 4560.
    BaseObjectRef owner = person(QStringLiteral("Eva"), QStringLiteral("Lund"));
    for (int i = 0; i < 20; ++i) picture(owner.get(), QStringLiteral("p%1").arg(i));
    context->processPendingChanges();

    MediaGalleryPane* gallery = openPane();
    MediaGalleryView* view = gallery->mediaGalleryView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isHidden());
    const double L = view->mediaGalleryLayer()->frame().height();
    const double V = view->bounds().height();
    ASSERT_GT(L, V);
    // Default settings: 200 × 200 tiles and 30 spacing; one column at 189 points less what spacing takes.
    EXPECT_EQ(view->scrollYOffset(), float(qint64(L - V))) << "opens at the top end";
    EXPECT_EQ(view->mediaGalleryLayer()->frame().top(), -qint64(L - V));
    EXPECT_FALSE(description->localFunctionPaneAttributes().contains(QStringLiteral("scrollYOffset")))
        << "restoring records nothing";
    EXPECT_FALSE(gallery->scroller()->isHidden());
    // The scroller runs against the offset: 0 at the top end, where the offset is largest, and 1
    // at the bottom.
    EXPECT_DOUBLE_EQ(gallery->scroller()->doubleValue(), 0.0);
    EXPECT_DOUBLE_EQ(gallery->scroller()->knobProportion(), V / L);

    // A mouse wheel scrolls 10 points per line, downwards by a negative delta; the offset is recorded.
    wheel(view, -3);
    // From 4560 to 4530. Unlike restoring, a scroll by the user is written to the description, so
    // that the path can bring it back.
    EXPECT_EQ(view->scrollYOffset(), float(qint64(L - V) - 30));
    EXPECT_EQ(description->localFunctionPaneAttributes().value(QStringLiteral("scrollYOffset")).toDouble(), qint64(L - V) - 30);

    // Clamped at both ends.
    view->setScrollYOffset(-50);
    EXPECT_EQ(view->scrollYOffset(), 0);
    EXPECT_DOUBLE_EQ(gallery->scroller()->doubleValue(), 1.0);
    view->setScrollYOffset(1e7f);
    EXPECT_EQ(view->scrollYOffset(), float(qint64(L - V)));

    // Back through the path history: the recorded offset is shown again.
    const QVariant recorded = 123.7;
    // Leaving the pane and returning: a new description carries the offset, just as the one kept
    // by the path would.
    pane.reset();
    window.reset();
    MediaGalleryPane* again = openPane(recorded);
    // The view drops the fraction, but the recorded 123.7 must stay as it was, because opening a
    // pane writes nothing back.
    EXPECT_EQ(again->mediaGalleryView()->scrollYOffset(), 123.0f);
    EXPECT_EQ(description->localFunctionPaneAttributes().value(QStringLiteral("scrollYOffset")), recorded);
    // Past the end (a gallery that shrank since): clamped to its top end.
    pane.reset();
    window.reset();
    MediaGalleryPane* shrunk = openPane(1e9);
    EXPECT_EQ(shrunk->mediaGalleryView()->scrollYOffset(), float(qint64(L - V)));
}

// A gallery of known size: Eva's tile and her nine pictures stand in one
// column of 200-point tiles 30 points apart, 10 × 230 + 30 = 2330 points
// tall. The pane shows 300 of them, so the offset runs over 2030 points and
// the knob is 300/2330 of the track; the scroller's value is 0 at the top end
// (offset 2030) and 1 at the bottom end (offset 0).
TEST_F(MediaGalleryTest, TheScrollerShowsWhereTheViewStandsInAGalleryOfKnownSize)
{
    BaseObjectRef owner = person(QStringLiteral("Eva"), QStringLiteral("Lund"));
    for (int i = 0; i < 9; ++i) picture(owner.get(), QStringLiteral("p%1").arg(i));
    context->processPendingChanges();
    MediaGalleryPane* gallery = openPane();
    MediaGalleryView* view = gallery->mediaGalleryView();
    ASSERT_NE(view, nullptr);
    Platform::Scroller* scroller = gallery->scroller();
    ASSERT_NE(scroller, nullptr);
    MediaGalleryLayer* layer = view->mediaGalleryLayer();
    // These two sizes carry every number below, so the test stops here if the default tiles or the
    // pane's layout change.
    ASSERT_EQ(layer->frame().height(), 2330.0);
    ASSERT_EQ(view->bounds().height(), 300.0);
    const double proportion = 300.0 / 2330.0;

    // The offset asked for, where the view goes and what the scroller shows.
    struct Place {
        const char* what;
        float asked;
        float offset;
        double value;
    };
    const Place places[] = {
        {"the top end", 2030, 2030, 0.0},
        {"the bottom end", 0, 0, 1.0},
        {"half way", 1015, 1015, 0.5},
        {"a fraction, dropped", 507.9f, 507, 1.0 - 507.0 / 2030.0},
        {"past the top end", 5000, 2030, 0.0},
        {"past the bottom end", -40, 0, 1.0},
        {"one point below the top end", 2029, 2029, 1.0 / 2030.0},
    };
    for (const Place& c : places) {
        SCOPED_TRACE(c.what);
        view->setScrollYOffset(c.asked);
        EXPECT_EQ(view->scrollYOffset(), c.offset);
        // View and layer must agree: the offset reported by the view is also how far the layer has
        // been shifted down.
        EXPECT_EQ(layer->frame().top(), -double(c.offset)) << "the gallery moved under the view";
        EXPECT_FALSE(scroller->isHidden());
        EXPECT_TRUE(scroller->isEnabled());
        EXPECT_NEAR(scroller->doubleValue(), c.value, 1e-9);
        EXPECT_NEAR(scroller->knobProportion(), proportion, 1e-9);
    }

    // The scroller moved by the user: the knob to a value, a page (the
    // knob's share of the range, 2030 × 300/2330 = 261.4 points) or a line
    // (0.005 of it, 10.15 points) either way; the view stops at the ends.
    struct Move {
        const char* what;
        float from;
        Platform::ScrollerPart part;
        double knobValue; // for the knob
        float offset;
    };
    using Part = Platform::ScrollerPart;
    // Each result is the exact position cut to whole points. A quarter down is 0.75 × 2030 =
    // 1522.5, so 1522; a page down is 2030 - 261.4 = 1768.6, so 1768; a line down is 2030 - 10.15
    // = 2019.85, so 2019.
    const Move moves[] = {
        {"the knob a quarter down", 2030, Part::Knob, 0.25, 1522},
        {"the knob to the top", 0, Part::Knob, 0.0, 2030},
        {"the knob to the bottom", 2030, Part::Knob, 1.0, 0},
        {"a page down from the top end", 2030, Part::IncrementPage, 0, 1768},
        {"a page up from the bottom end", 0, Part::DecrementPage, 0, 261},
        {"a page up at the top end", 2030, Part::DecrementPage, 0, 2030},
        {"a page down at the bottom end", 0, Part::IncrementPage, 0, 0},
        {"a line down from the top end", 2030, Part::IncrementLine, 0, 2019},
        {"a line up from the bottom end", 0, Part::DecrementLine, 0, 10},
    };
    for (const Move& c : moves) {
        SCOPED_TRACE(c.what);
        // Placing the view first also sets the scroller, and pages and lines are counted from that
        // value.
        view->setScrollYOffset(c.from);
        // Dragging the knob means that the value is already changed when the action fires; for the
        // other parts performPart() moves the value itself.
        if (c.part == Part::Knob) scroller->setDoubleValue(c.knobValue);
        scroller->performPart(c.part);
        EXPECT_EQ(view->scrollYOffset(), c.offset);
        // The scroller takes its value back from the rounded offset: after the knob was put at
        // 0.25 the view stands at 1522, and the scroller reads 1 - 1522 / 2030, slightly more than
        // 0.25.
        EXPECT_NEAR(scroller->doubleValue(), 1.0 - double(c.offset) / 2030.0, 1e-9) << "the scroller follows the view";
    }
}

// A gallery lower than its view hangs from the top and has nothing to scroll, so the scroller is
// hidden and the wheel has no effect.
TEST_F(MediaGalleryTest, ShortGalleryStaysAtTheTopAndPreviewHoldsTheScroller)
{
    BaseObjectRef owner = person(QStringLiteral("Eva"), QStringLiteral("Lund"));
    picture(owner.get(), QStringLiteral("only"));
    context->processPendingChanges();
    MediaGalleryPane* gallery = openPane(QVariant(), QSizeF(800, 600));
    MediaGalleryView* view = gallery->mediaGalleryView();
    MediaGalleryLayer* layer = view->mediaGalleryLayer();
    const double L = layer->frame().height();
    const double V = view->bounds().height();
    ASSERT_LT(L, V);
    // The offset is negative here and must not be raised to 0, which would put the gallery at the
    // bottom of the view. For example, 260 points in a view of 600 give -340, and the layer starts
    // 340 points up.
    EXPECT_EQ(view->scrollYOffset(), float(qint64(L - V)));
    EXPECT_DOUBLE_EQ(layer->frame().top() + L, V) << "the gallery's top at the view's top";
    EXPECT_TRUE(gallery->scroller()->isHidden());
    wheel(view, -5);
    EXPECT_EQ(view->scrollYOffset(), float(qint64(L - V)));
}

// While a preview is open, the gallery beneath it must hold still: its scroller is disabled and
// the wheel ignored, until the preview goes, here by opening the options.
TEST_F(MediaGalleryTest, PreviewDisablesTheScrollerAndTheWheelUntilDismissed)
{
    BaseObjectRef owner = person(QStringLiteral("Eva"), QStringLiteral("Lund"));
    // Eleven tiles cannot fit: 800 points hold at most three columns, which makes at least four
    // rows and 950 points. The wheel would therefore move the view if the preview did not prevent
    // it.
    for (int i = 0; i < 10; ++i) picture(owner.get(), QStringLiteral("p%1").arg(i));
    context->processPendingChanges();
    MediaGalleryPane* gallery = openPane(QVariant(), QSizeF(800, 600));
    MediaGalleryView* view = gallery->mediaGalleryView();
    MediaGalleryLayer* layer = view->mediaGalleryLayer();
    const MediaGalleryLayer::Tile* media = nullptr;
    // The pane opens at the top end, so the first medium lying wholly in sight is chosen; a tile
    // further down might be cut off or out of reach.
    for (const MediaGalleryLayer::Tile& tile : layer->tiles())
        if (tile.media && layer->currentVisibleRect().contains(tile.frame)) {
            media = &tile;
            break;
        }
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(layer->mouseClickAtPoint(media->frame.center()));
    EXPECT_TRUE(layer->currentlyHasPreviewLayer());
    EXPECT_FALSE(gallery->scroller()->isEnabled());
    const float offset = view->scrollYOffset();
    wheel(view, -2);
    EXPECT_EQ(view->scrollYOffset(), offset);

    // Opening the options closes the preview and frees the scroller.
    gallery->openOptionsWidget(nullptr);
    EXPECT_FALSE(layer->currentlyHasPreviewLayer());
    EXPECT_TRUE(gallery->scroller()->isEnabled());
    wheel(view, -2);
    // Two notches of 10 points. The two notches turned during the preview are lost and not made up
    // for.
    EXPECT_EQ(view->scrollYOffset(), offset - 20);
}

// A clicked medium's preview takes the keys: Escape closes it as a click on
// its backdrop would; other keys, and Escape with no preview, pass on.
TEST_F(MediaGalleryTest, EscapeClosesThePreview)
{
    makeFixture();
    MediaGalleryPane* gallery = openPane(QVariant(), QSizeF(800, 600));
    // Keys go to the focus widget of the window, so the window has to be the key window before
    // focus can be checked.
    window->makeKeyAndOrderFront();
    MediaGalleryView* view = gallery->mediaGalleryView();
    MediaGalleryLayer* layer = view->mediaGalleryLayer();
    // Returns whether somebody took the key. Qt passes an ignored key event on to the parent
    // widgets, so false means that neither the focus widget nor its parents wanted it; having no
    // focus widget counts as false too.
    const auto press = [&](Qt::Key key) {
        QWidget* focus = window->focusWidget();
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        if (focus) QApplication::sendEvent(focus, &event);
        return focus && event.isAccepted();
    };
    const MediaGalleryLayer::Tile* media = nullptr;
    for (const MediaGalleryLayer::Tile& tile : layer->tiles())
        if (tile.media && layer->currentVisibleRect().contains(tile.frame)) {
            media = &tile;
            break;
        }
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(layer->mouseClickAtPoint(media->frame.center()));
    ASSERT_TRUE(layer->currentlyHasPreviewLayer());
    // The click that opened the preview also gave the view the focus, without which Escape would
    // not arrive.
    EXPECT_EQ(window->firstResponder(), view);

    EXPECT_FALSE(press(Qt::Key_A));
    // A key the preview has no use for leaves it open.
    EXPECT_TRUE(layer->currentlyHasPreviewLayer());
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(layer->currentlyHasPreviewLayer());
    EXPECT_TRUE(gallery->scroller()->isEnabled()) << "the gallery heard of the dismissal";
    EXPECT_FALSE(press(Qt::Key_Escape)) << "nothing to close: Escape passes on";
}

// A click on a card opens the edit pane for that kind of record, a click on a badge the one for
// that kind of medium. Each pane has to carry the clicked object itself in its attributes.
TEST_F(MediaGalleryTest, PaneClicksOpenTheRecordsAndTheMediumsEditPanes)
{
    makeFixture();
    MediaGalleryPane* gallery = openPane(QVariant(), QSizeF(800, 600));
    // A path of its own for each click: the first pane it adds is the one asked for.
    auto path = std::make_unique<PathPaneContainerController>();
    gallery->setPathPaneContainerController(path.get());
    MediaGalleryLayer* layer = gallery->mediaGalleryView()->mediaGalleryLayer();
    // Finds a tile by the record's description or the medium's title. The pointer leads into the
    // layer's tiles and is used at once, before they can be laid out anew.
    auto tileOf = [&](const QString& title, bool record) -> const MediaGalleryLayer::Tile* {
        for (const MediaGalleryLayer::Tile& tile : layer->tiles()) {
            if (record && !tile.media && tile.container->objectDescription() == title) return &tile;
            if (!record && tile.media && tile.media->title() == title) return &tile;
        }
        return nullptr;
    };
    // Name and attributes of the pane added last to the path, or an empty pair when there is none,
    // so that a click without effect fails the comparison and does not crash.
    auto lastPane = [&]() -> std::pair<QString, QVariantMap> {
        FunctionPaneDescriptionsContainer* container = path->functionPaneDescriptionContainer();
        if (!container || container->functionPaneDescriptions().isEmpty()) return {};
        const FunctionPaneDescriptionRef& last = container->functionPaneDescriptions().last();
        return {last->functionPaneName(), last->localFunctionPaneAttributes()};
    };
    const MediaGalleryLayer::Tile* albumTile = tileOf(album->objectDescription(), true);
    ASSERT_NE(albumTile, nullptr);
    ASSERT_TRUE(layer->mouseClickAtPoint(albumTile->frame.center()));
    EXPECT_EQ(lastPane().first, QStringLiteral("EditSourceSheetPane"));
    EXPECT_EQ(Platform::objectFromVariant<BaseObject>(lastPane().second.value(QStringLiteral("sourceObject"))), album.get());

    path = std::make_unique<PathPaneContainerController>();
    // The gallery is given a plain pointer and does not keep the path alive, so it has to be told
    // of the new one directly after the old one is replaced.
    gallery->setPathPaneContainerController(path.get());
    const MediaGalleryLayer::Tile* a1 = tileOf(QStringLiteral("a1"), false);
    ASSERT_NE(a1, nullptr);
    ASSERT_TRUE(layer->mouseClickAtPoint(MediaGalleryLayer::editBadgeRectForTileFrame(a1->frame).center()));
    EXPECT_EQ(lastPane().first, QStringLiteral("EditPictureMediaSheetPane"));
    EXPECT_EQ(Platform::objectFromVariant<BaseObject>(lastPane().second.value(QStringLiteral("mediaObject"))), a1->media.get());
    // The badge leads straight to editing; the preview belongs to a click on the rest of the tile.
    EXPECT_FALSE(layer->currentlyHasPreviewLayer());
    // path ends with this function, while the pane lives on until TearDown(), so the pointer is
    // withdrawn first.
    gallery->setPathPaneContainerController(nullptr);
}

// Settings come from the stored defaults when the pane opens, and later changes made through its
// keys reach the layer at once, with no rebuild() or align() by the caller.
TEST_F(MediaGalleryTest, SettingsReachTheGalleryAndRecordKindsRefetch)
{
    makeFixture();
    // Stored before the pane is opened, as a user's earlier choice would be. Only the width is
    // set, so the height keeps its default and the tiles become 150 × 200.
    Platform::UserDefaults::standardUserDefaults()->setObject(150, QStringLiteral("MediaGalleryPane_V3_imagesWidth"));
    MediaGalleryPane* gallery = openPane();
    MediaGalleryLayer* layer = gallery->mediaGalleryView()->mediaGalleryLayer();
    EXPECT_EQ(layer->imagesSize(), QSizeF(150, 200));
    EXPECT_EQ(layer->spacing(), 30);
    EXPECT_EQ(layer->coloringMode(), 1);
    EXPECT_EQ(layer->sortingMode(), 0);
    EXPECT_EQ(layer->pinMode(), 2);
    EXPECT_TRUE(layer->irregularlyRotateImageLayers());
    EXPECT_FALSE(layer->showsMediaKind(MediaGalleryLayer::MediaKind::URL));
    EXPECT_EQ(layer->mediaLayersCount(), 4);

    gallery->setValueForKey(false, QStringLiteral("usePersons"));
    // Only the album's a1 is left of the four pictures. The next change, showing web addresses,
    // adds w1 and makes two.
    EXPECT_EQ(layer->mediaLayersCount(), 1) << "refetched without the persons";
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults()->objectForKey(QStringLiteral("MediaGalleryPane_V3_usePersons")),
              QVariant(false));
    gallery->setValueForKey(true, QStringLiteral("showURLs"));
    EXPECT_EQ(layer->mediaLayersCount(), 2);
    gallery->setValueForKey(0, QStringLiteral("pinMode"));
    EXPECT_EQ(layer->pinMode(), 0);
    gallery->setValueForKey(45.9, QStringLiteral("spacing"));
    EXPECT_EQ(layer->spacing(), 45) << "truncated";
}

// Goes through the real controls in the options view: each one must show the current setting and,
// when clicked, change both the stored default and the layer.
TEST_F(MediaGalleryTest, OptionsViewEditsThePaneSettings)
{
    makeFixture();
    MediaGalleryPane* gallery = openPane(QVariant(), QSizeF(800, 600));
    MediaGalleryLayer* layer = gallery->mediaGalleryView()->mediaGalleryLayer();
    OptionsPresenter presenter(gallery->optionsController(), gallery->optionsNibName());
    Platform::View* options = presenter.optionsView();
    ASSERT_NE(options, nullptr);
    // The controls take their states from the pane's settings through these bindings, so they are
    // enabled before anything is read.
    presenter.enableUIBindings();
    auto text = [](const char* key) { return Platform::localizedString(QLatin1String(key), QStringLiteral("MediaGalleryPane")); };
    // Looks a button up by its localized title, as a user would find it, and gives null when none
    // bears that title.
    auto check = [&](const char* title) -> Platform::Button* {
        for (auto* button : options->findChildren<Platform::Button*>())
            if (button->title() == text(title)) return button;
        return nullptr;
    };
    // Every setting has its control: 12 switches, 3 numbers, 3 choices.
    for (const char* title : {"_MediaGalleryOptions_Rotate", "_MediaGalleryOptions_UsePersons", "_MediaGalleryOptions_UsePersonEvents",
                              "_MediaGalleryOptions_UseFamilies", "_MediaGalleryOptions_UseFamilyEvents",
                              "_MediaGalleryOptions_UseSources", "_MediaGalleryOptions_UsePlaces", "_MediaGalleryOptions_ShowPictures",
                              "_MediaGalleryOptions_ShowPDFs", "_MediaGalleryOptions_ShowAudio", "_MediaGalleryOptions_ShowVideos",
                              "_MediaGalleryOptions_ShowURLs"})
        EXPECT_NE(check(title), nullptr) << title;
    EXPECT_EQ(options->findChildren<QSpinBox*>().size(), 3);
    const QList<Platform::PopUpButton*> choices = options->findChildren<Platform::PopUpButton*>();
    ASSERT_EQ(choices.size(), 3);
    // Colouring 1, sorting none (read as 0), fastening 2.
    QList<qint64> chosen;
    for (Platform::PopUpButton* choice : choices) chosen << choice->indexOfSelectedItem();
    // The order follows the controls in the view: colouring, sorting, fastening.
    EXPECT_EQ(chosen, (QList<qint64>{1, 0, 2}));

    Platform::Button* audio = check("_MediaGalleryOptions_ShowAudio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->state(), 0) << "shows the default";
    audio->performClick();
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults()->objectForKey(QStringLiteral("MediaGalleryPane_V3_showAudio")),
              QVariant(true));
    EXPECT_TRUE(layer->showsMediaKind(MediaGalleryLayer::MediaKind::Audio));

    Platform::Button* sources = check("_MediaGalleryOptions_UseSources");
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->state(), 1);
    sources->performClick();
    EXPECT_FALSE(layer->fetchesRecordKind(MediaGalleryLayer::RecordKind::Source));
    // d1, b1 and b2 remain. The change of a record kind has refetched the media, with no call from
    // the test.
    EXPECT_EQ(layer->mediaLayersCount(), 3) << "the source's picture left with it";
    // The bindings are cut while the controls and the pane they connect both still exist.
    presenter.disableUIBindings();
}

// The badge follows the number of media shown, not of records: Eva's record is there from the
// start, yet the gallery counts as empty until she has a picture.
TEST_F(MediaGalleryTest, EmptyGalleryShowsTheBadgeUntilAMediumComes)
{
    BaseObjectRef owner = person(QStringLiteral("Eva"), QStringLiteral("Lund"));
    context->processPendingChanges();
    MediaGalleryPane* gallery = openPane();
    EXPECT_EQ(gallery->errorBadgeLayer(), nullptr) << "checked a moment later";
    // The check for an empty gallery is delayed, so the badge is looked for only after the run
    // loop has advanced past it.
    Testing::advance(0.15);
    ASSERT_NE(gallery->errorBadgeLayer(), nullptr);
    EXPECT_EQ(gallery->errorBadgeLayer()->errorString(),
              Platform::localizedString(QStringLiteral("_NoMediaErrorString"), QStringLiteral("MediaGalleryPane")));
    // The keys themselves begin with an underscore, so this makes sure that a translated text is
    // shown and not the bare key.
    EXPECT_FALSE(gallery->errorBadgeLayer()->errorString().startsWith(QLatin1Char('_')));

    // A medium added to the tree: the gallery refetches and the badge goes.
    const BaseMediaRef medium = picture(owner.get(), QStringLiteral("new"));
    context->processPendingChanges();
    Testing::advance(0.15);
    MediaGalleryView* view = gallery->mediaGalleryView();
    EXPECT_EQ(view->mediaGalleryLayer()->mediaLayersCount(), 1);
    EXPECT_EQ(gallery->errorBadgeLayer(), nullptr);
    // The gallery grew to hold the new tile, at the top of the view.
    const qint64 needed = view->mediaGalleryLayer()->requiredHeightForWidth(qint64(view->bounds().width()));
    // Rules out an idle pass, as a gallery without tiles needs a height of 0. Eva's card and the
    // new picture in one column take 2 × 230 + 30 = 490 points.
    EXPECT_GT(needed, 0);
    EXPECT_EQ(view->mediaGalleryLayer()->frame().height(), double(needed));
    // With 490 points in a view of 300 the frame starts at -190, so the gallery's upper edge meets
    // the view's and the new tile's row is reached by scrolling down.
    EXPECT_EQ(view->mediaGalleryLayer()->frame().top() + double(needed), view->bounds().height());

    // Removed again: the badge comes back.
    MediaContainer::removeMedia(owner.get(), medium.get());
    context->processPendingChanges();
    Testing::advance(0.15);
    EXPECT_NE(gallery->errorBadgeLayer(), nullptr);
}
