// bench-media: a tiled images viewer in an offscreen window, filled with
// 2,000 pictures of 4,000 × 3,000 pixels (JPEG files) through a delegate that
// names each picture's file, as the media section of an edit sheet does.
//
//   first-tiles-ms   from the reload to the tiles in sight drawn with their
//                    thumbnails (the tiles themselves made for all 2,000)
//   scroll-frame-ms  the median redraw of one scroll step while the other
//                    thumbnails still arrive
//   viewer-rss-mb    resident memory once every thumbnail is in: thumbnails
//                    are held, never the full pictures
//
// The pictures are eight generated photographs (noise over gradients, so they
// compress as photographs do, about 4 MB each) written as cameras write them,
// with a 160 × 120 thumbnail in their Exif block; each is linked under 250
// names, and the viewer reads every name as a file of its own.
// BENCH_MEDIA_NO_EXIF=1 leaves the Exif thumbnails out, as scanned or edited
// pictures come (first-tiles-ms then pays for decoding the pictures).
//
// Then the picture editor, on a sheet of 900 × 720 points over the window:
//
//   editor-open-ms     a 24-megapixel picture (6,000 × 4,000, decoded, as the
//                      picture pane hands it over) from making the sheet to
//                      the sheet drawn with the picture and its crop line
//   filter-preview-ms  the median of one step of an adjustment slider (each of
//                      the four in turn, all four away from neutral after the
//                      first steps) until the sheet is drawn again; while a
//                      slider moves the editor previews at half the shown size
//
// BENCH_VERBOSE adds the preview's pixels, one step of the crop line's
// animation, the filters on a full-size preview (what follows once a slider
// rests), the whole picture filtered as a commit makes it, and a quarter turn.
//
// BENCH_MEDIA_EDITOR_ONLY=1 measures the editor alone.
//
// Then the media gallery pane (800 × 600 window, default settings) over a
// tree file of 2,000 pictures held by 400 persons, their events, families,
// sources and places, each picture with its stored thumbnail (256 × 192,
// made from the photographs above), the tree opened anew so that every
// record is read from the file:
//
//   gallery-2000-first-ms    from making the pane to the tiles in sight drawn
//                            with their thumbnails
//   gallery-scroll-frame-ms  the median of one wheel step (36 points) and the
//                            redraw
//   gallery-rss-mb           resident memory after scrolling through the whole
//                            gallery to its bottom end and back
//
// BENCH_MEDIA_GALLERY_ONLY=1 measures the gallery alone.

#include "BenchSupport.h"

#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/Media/ClassesMediaRegistration.h"
#include "Classes/Media/EditPictureSheet.h"
#include "Classes/Media/MediaGalleryPane.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Classes/Media/EditPictureView.h"
#include "Classes/Media/TiledImagesViewer.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSlider>
#include <QWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace BenchMedia {

using namespace Platform;

constexpr int Pictures = 2000;
constexpr int DistinctPictures = 8;
constexpr int PictureWidth = 4000;
constexpr int PictureHeight = 3000;
constexpr qreal WindowWidth = 800;
constexpr qreal WindowHeight = 600;
constexpr int ScrollSteps = 200;
constexpr qreal ScrollStep = 36;
constexpr double WaitLimitSeconds = 600;

class Item : public Object {
public:
    Item(QString title, int order) : title(std::move(title)), order(order) {}
    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("order")) return order;
        return Object::valueForKey(key);
    }
    QString title;
    int order;
    QString file;
};

class Delegate : public QObject, public TiledImagesViewerDelegateProtocol {
public:
    QList<Ref<Item>> items;
    static Item* item(const QVariant& value) { return objectFromVariant<Item>(value); }

    qint64 numberOfImages() override { return items.size(); }
    QVariant representedObjectForImageAtIndex(qint64 index) override { return toVariant(items.at(index)); }
    QString keyOfRepresentedObjectForSorting() override { return QStringLiteral("order"); }
    QImage imageForRepresentedObject(const QVariant&) override
    {
        qFatal("a picture was asked for although its file was named");
    }
    QString titleForRepresentedObject(const QVariant& value) override { return item(value)->title; }
    QImage smallImageNextToTitleForRepresentedObject(const QVariant&) override { return QImage(); }
    QString imageFileForRepresentedObject(const QVariant& value) override { return item(value)->file; }
    // A menu without a parent becomes the tile's, which deletes it.
    Menu* optionsMenuForRepresentedObject(const QVariant&) override { return new Menu(QStringLiteral("Options")); }
    void itemViewHasBeenClicked(TiledImagesViewerItemView*, const QVariant&) override {}
    void reorderItemWithRepresentedObject(const QVariant&, qint64) override {}
    bool canAddNewImageFromFile(const QString&) override { return false; }
    bool addNewImageFromFile(const QString&, qint64) override { return false; }
};

// A photograph-like picture: gradients with fine noise, saved as JPEG.
void writePicture(const QString& path, int seed)
{
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, PictureWidth, PictureHeight);
        gradient.setColorAt(0, QColor::fromHsv((seed * 45) % 360, 180, 230));
        gradient.setColorAt(1, QColor::fromHsv((seed * 45 + 120) % 360, 200, 90));
        painter.fillRect(image.rect(), gradient);
    }
    QRandomGenerator random(quint32(seed + 1));
    for (int y = 0; y < PictureHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < PictureWidth; ++x) {
            const int noise = int(random.bounded(48)) - 24;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + noise, 0, 255), std::clamp(qGreen(p) + noise, 0, 255),
                           std::clamp(qBlue(p) + noise, 0, 255));
        }
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "jpg", 85)) qFatal("cannot encode %s", qPrintable(path));
    }
    if (qEnvironmentVariableIsSet("BENCH_MEDIA_NO_EXIF")) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
        return;
    }
    // As a camera writes it: an Exif block with a 160 × 120 thumbnail right after the start marker.
    QByteArray thumbnail;
    {
        QBuffer buffer(&thumbnail);
        buffer.open(QIODevice::WriteOnly);
        image.scaled(160, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "jpg", 80);
    }
    QByteArray tiff("II*\0", 4);
    const auto put16 = [&](int v) { tiff.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    const auto put32 = [&](qint64 v) { put16(int(v & 0xFFFF)); put16(int((v >> 16) & 0xFFFF)); };
    put32(8);             // IFD0
    put16(0);             //   no entries
    put32(14);            //   IFD1
    put16(2);             //   two entries
    put16(0x0201); put16(4); put32(1); put32(44);                // where the thumbnail starts
    put16(0x0202); put16(4); put32(1); put32(thumbnail.size()); // its length
    put32(0);
    tiff.append(thumbnail);
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment;
    segment.append(char(0xFF)).append(char(0xE1));
    segment.append(char(((app1.size() + 2) >> 8) & 0xFF)).append(char((app1.size() + 2) & 0xFF));
    segment.append(app1);
    bytes.insert(2, segment);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}

template <class Done>
void runUntil(Done done, const char* what)
{
    static QTimer* wakeUp = nullptr;
    if (!wakeUp) {
        wakeUp = new QTimer(QCoreApplication::instance());
        wakeUp->start(50);
    }
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (Bench::secondsSince(start) > WaitLimitSeconds) qFatal("%s did not happen within %g s", what, WaitLimitSeconds);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void drawWindow(Window& window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    window.repaint();
}

QList<TiledImagesViewerItemView*> visibleTiles(const TiledImagesViewer& viewer, const ScrollView& scrollView)
{
    QList<TiledImagesViewerItemView*> result;
    const QRectF visible = scrollView.documentVisibleRect();
    for (TiledImagesViewerItemView* tile : viewer.itemViews())
        if (tile->frame().intersects(visible)) result.append(tile);
    return result;
}

bool allHavePictures(const QList<TiledImagesViewerItemView*>& tiles)
{
    return std::all_of(tiles.begin(), tiles.end(), [](auto* tile) { return !tile->image().isNull(); });
}

constexpr int EditorPictureWidth = 6000;
constexpr int EditorPictureHeight = 4000;
constexpr int FilterSteps = 40;

// A photograph-like picture in memory: a gradient with coarse noise.
QImage editorPicture()
{
    QImage image(EditorPictureWidth, EditorPictureHeight, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, EditorPictureWidth, EditorPictureHeight);
        gradient.setColorAt(0, QColor::fromHsv(30, 160, 220));
        gradient.setColorAt(1, QColor::fromHsv(210, 200, 80));
        painter.fillRect(image.rect(), gradient);
    }
    QRandomGenerator random(7);
    for (int y = 0; y < EditorPictureHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < EditorPictureWidth; x += 4) {
            const int noise = int(random.bounded(40)) - 20;
            for (int i = x; i < std::min(x + 4, EditorPictureWidth); ++i) {
                const QRgb p = line[i];
                line[i] = qRgb(std::clamp(qRed(p) + noise, 0, 255), std::clamp(qGreen(p) + noise, 0, 255),
                               std::clamp(qBlue(p) + noise, 0, 255));
            }
        }
    }
    return image;
}

bool isShown(const Window* window)
{
    return window->windowHandle() && window->windowHandle()->isExposed();
}

// Draws the sheet now: what the window system would show after an event.
void drawSheet(EditPictureSheet& sheet)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    sheet.sheet()->repaint();
}

void benchEditor(Window& window, bool verbose)
{
    const QImage picture = editorPicture();
    auto start = std::chrono::steady_clock::now();
    std::shared_ptr<EditPictureSheet> sheet = BaseSheet::create<EditPictureSheet>(picture);
    if (!sheet->sheet() || !sheet->editPictureView()) qFatal("the picture editor did not load");
    sheet->sheet()->resize(900, 720);
    sheet->openAsSheetModalForWindow(&window);
    Bench::runUntil([&] { return isShown(sheet->sheet()); }, "the editor's window shown");
    drawSheet(*sheet);
    Bench::report(QStringLiteral("editor-open-ms"), Bench::millisecondsSince(start));
    EditPictureView* view = sheet->editPictureView();
    if (view->image().size() != picture.size()) qFatal("the editor holds no full picture");
    if (verbose) {
        const QImage preview = view->previewImage();
        Bench::report(QStringLiteral("editor-preview-px"), double(preview.width()) * preview.height(), 0);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) view->display();
        Bench::report(QStringLiteral("crop-line-step-ms"), Bench::millisecondsSince(start) / 20);
    }

    // One step of a slider at a time, as a drag moves it, each slider in turn.
    const QList<QSlider*> sliders{sheet->filterBrightnessSlider(), sheet->filterHueSlider(),
                                  sheet->filterSharpnessSlider(), sheet->filterNoiseReductionSlider()};
    for (QSlider* slider : sliders)
        if (!slider) qFatal("an adjustment slider is missing");
    std::vector<double> steps;
    for (int step = 0; step < FilterSteps; ++step) {
        QSlider* slider = sliders.at(step % sliders.size());
        const int delta = std::max(1, (slider->maximum() - slider->minimum()) / 50);
        const auto stepStart = std::chrono::steady_clock::now();
        slider->setValue(std::min(slider->maximum(), slider->value() + delta));
        drawSheet(*sheet);
        steps.push_back(Bench::millisecondsSince(stepStart));
    }
    Bench::report(QStringLiteral("filter-preview-ms"), Bench::median(steps));
    if (verbose) {
        std::sort(steps.begin(), steps.end());
        Bench::report(QStringLiteral("filter-preview-p90-ms"), steps[steps.size() * 9 / 10]);
        // At rest the preview is made at full size: the filters on a picture of that size.
        const QImage fullPreview = view->previewImage().scaled(view->previewImage().size() * 2);
        start = std::chrono::steady_clock::now();
        view->filteredImage(fullPreview);
        Bench::report(QStringLiteral("filter-full-preview-ms"), Bench::millisecondsSince(start));
        start = std::chrono::steady_clock::now();
        const QImage result = view->croppedImage();
        Bench::report(QStringLiteral("editor-full-result-ms"), Bench::millisecondsSince(start));
        if (result.size() != picture.size()) qFatal("the result is not the whole picture");
        start = std::chrono::steady_clock::now();
        sheet->rotateRight();
        drawSheet(*sheet);
        Bench::report(QStringLiteral("editor-turn-ms"), Bench::millisecondsSince(start));
    }
    sheet->close();
    QCoreApplication::processEvents();
}

constexpr int GalleryPictures = 2000;
constexpr int GalleryPersons = 400;

// The tree file: records of every kind the gallery fetches, each with media
// whose stored thumbnails come from the photographs (as adding them leaves).
void writeGalleryTree(const QString& storePath, const QString& pictureFolder)
{
    QList<QByteArray> thumbnails;
    for (int i = 0; i < DistinctPictures; ++i) {
        QImageReader reader(pictureFolder + QStringLiteral("/source-%1.jpg").arg(i));
        reader.setScaledSize(QSize(256, 192));
        const QImage image = reader.read();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        thumbnails.append(bytes);
    }
    Platform::ManagedObjectContext context(orvantaModel());
    if (!context.openStore(storePath, Platform::ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot make the tree");
    QList<BaseObjectRef> records;
    for (int i = 0; i < GalleryPersons; ++i) {
        BaseObjectRef person = ContextAdditions::createNewPerson(context);
        auto* p = dynamic_cast<Person*>(person.get());
        p->setFirstName(QStringLiteral("Given%1").arg(i));
        p->setLastName(QStringLiteral("Family%1").arg(i % 97));
        records.append(person);
        if (i % 4 == 0) records.append(BaseObjectRef(dynamic_cast<BaseObject*>(context.insertNewObject(QStringLiteral("PersonEvent")).get())));
        if (i % 8 == 0) records.append(ContextAdditions::createNewFamily(context));
        if (i % 10 == 0) records.append(ContextAdditions::createNewSource(context));
        if (i % 10 == 5) records.append(BaseObjectRef(dynamic_cast<BaseObject*>(context.insertNewObject(QStringLiteral("Place")).get())));
    }
    for (int i = 0; i < GalleryPictures; ++i) {
        BaseObject* record = records.at(i % records.size()).get();
        Ref<MediaPicture> picture = MediaContainer::createNewMediaPicture(record);
        picture->setTitle(QStringLiteral("Picture %1").arg(i + 1));
        picture->setDate(QStringLiteral("%1").arg(1850 + i % 170));
        picture->setValueForKey(thumbnails.at(i % DistinctPictures), QStringLiteral("thumbnailData"));
    }
    if (!context.save()) qFatal("cannot save the tree");
}

void benchGallery(const QString& folder, const QString& pictureFolder, bool verbose)
{
    StandardUserDefaults::setStandardUserDefaults();
    registerModelClasses();
    registerClassesFoundationClasses();
    registerClassesFunctionPanesClasses();
    registerClassesMediaClasses();
    const QString storePath = folder + QStringLiteral("/gallery.sqlite");
    auto start = std::chrono::steady_clock::now();
    writeGalleryTree(storePath, pictureFolder);
    if (verbose) Bench::report(QStringLiteral("gallery-tree-seconds"), Bench::secondsSince(start));

    Platform::ManagedObjectContext context(orvantaModel());
    if (!context.openStore(storePath, Platform::ManagedObjectContext::OpenMode::OpenExisting)) qFatal("cannot open the tree");
    Window window(QSizeF(WindowWidth, WindowHeight));
    auto* content = new View(QRectF(0, 0, WindowWidth, WindowHeight));
    window.setContentView(content);
    window.makeKeyAndOrderFront();
    drawWindow(window);
    const double residentBefore = Bench::residentMegabytes();

    start = std::chrono::steady_clock::now();
    FunctionPaneDescriptionRef description = FunctionPaneDescription::create(QStringLiteral("MediaGalleryPane"), &context);
    auto pane = std::make_unique<MediaGalleryPane>(description.get());
    pane->addAsSubViewToContainerView(content);
    pane->pathPaneContainerControllerDidFinishAddingPane();
    MediaGalleryView* view = pane->mediaGalleryView();
    MediaGalleryLayer* layer = view->mediaGalleryLayer();
    // Drawn until every tile in sight shows its thumbnail (the gallery decodes
    // a few per frame and asks for the next frame itself).
    const auto drawUntilComplete = [&](const char* what) {
        const auto since = std::chrono::steady_clock::now();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            drawWindow(window);
            if (layer->lastDrawnTilesCount() > 0 && layer->lastDrawHadAllThumbnails()) return;
            if (Bench::secondsSince(since) > WaitLimitSeconds) qFatal("%s did not happen", what);
        }
    };
    drawUntilComplete("the gallery's first thumbnails");
    Bench::report(QStringLiteral("gallery-2000-first-ms"), Bench::millisecondsSince(start));
    if (layer->mediaLayersCount() != GalleryPictures) qFatal("%lld media tiles", layer->mediaLayersCount());
    if (verbose) {
        Bench::report(QStringLiteral("gallery-tiles-drawn"), double(layer->lastDrawnTilesCount()), 0);
        Bench::report(QStringLiteral("gallery-height-points"), layer->frame().height(), 0);
    }
    if (const QString png = qEnvironmentVariable("BENCH_MEDIA_GALLERY_PNG"); !png.isEmpty()) window.grab().save(png);

    // Wheel steps downwards from the top end, each drawn.
    std::vector<double> frames;
    for (int step = 0; step < ScrollSteps; ++step) {
        const auto frameStart = std::chrono::steady_clock::now();
        view->setScrollYOffset(view->scrollYOffset() - float(ScrollStep));
        drawWindow(window);
        frames.push_back(Bench::millisecondsSince(frameStart));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    Bench::report(QStringLiteral("gallery-scroll-frame-ms"), Bench::median(frames));
    if (verbose) {
        std::sort(frames.begin(), frames.end());
        Bench::report(QStringLiteral("gallery-scroll-frame-p90-ms"), frames[frames.size() * 9 / 10]);
    }

    // Through the whole gallery a screen at a time, every screen complete, and back up.
    const auto throughScreen = [&](float offset) {
        view->setScrollYOffset(offset);
        drawUntilComplete("a screen's thumbnails");
    };
    for (float offset = view->scrollYOffset(); offset > 0; offset -= float(WindowHeight)) throughScreen(offset);
    throughScreen(0);
    for (float offset = 0; offset < layer->frame().height(); offset += float(WindowHeight) * 4) throughScreen(offset);
    throughScreen(1e9f);
    Bench::report(QStringLiteral("gallery-rss-mb"), Bench::residentMegabytes(), 1);
    if (verbose) {
        Bench::report(QStringLiteral("gallery-rss-before-mb"), residentBefore, 1);
        Bench::report(QStringLiteral("gallery-thumbnails-held"), double(layer->cachedThumbnailsCount()), 0);
    }
    pane.reset();
}

} // namespace BenchMedia

int main(int argc, char** argv)
{
    using namespace BenchMedia;
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::prepareOffscreenProcess(dir.path());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    RunLoop::main().setVirtualClock(false);

    if (qEnvironmentVariableIsSet("BENCH_MEDIA_EDITOR_ONLY")) {
        Window window(QSizeF(WindowWidth, WindowHeight));
        window.setContentView(new View(QRectF(0, 0, WindowWidth, WindowHeight)));
        window.makeKeyAndOrderFront();
        drawWindow(window);
        benchEditor(window, verbose);
        return 0;
    }

    // --- the pictures, made in parallel
    auto start = std::chrono::steady_clock::now();
    const QString folder = dir.path() + QStringLiteral("/pictures");
    QDir().mkpath(folder);
    {
        std::vector<std::thread> makers;
        const unsigned threads = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
        for (unsigned t = 0; t < threads; ++t)
            makers.emplace_back([&, t] {
                for (int i = int(t); i < DistinctPictures; i += int(threads))
                    writePicture(folder + QStringLiteral("/source-%1.jpg").arg(i), i);
            });
        for (std::thread& maker : makers) maker.join();
    }
    if (qEnvironmentVariableIsSet("BENCH_MEDIA_GALLERY_ONLY")) {
        benchGallery(dir.path(), folder, verbose);
        return 0;
    }
    Delegate delegate;
    for (int i = 0; i < Pictures; ++i) {
        const QString source = folder + QStringLiteral("/source-%1.jpg").arg(i % DistinctPictures);
        const QString path = folder + QStringLiteral("/Picture %1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0
            && !QFile::copy(source, path))
            qFatal("cannot make %s", qPrintable(path));
        Ref<Item> item(new Item(QStringLiteral("Picture %1").arg(i + 1), i));
        item->file = path;
        delegate.items.append(item);
    }
    if (verbose) {
        Bench::report(QStringLiteral("pictures-seconds"), Bench::secondsSince(start));
        Bench::report(QStringLiteral("picture-file-kb"), QFileInfo(folder + "/source-0.jpg").size() / 1024.0, 0);
    }

    // --- the window with an empty scroll view, drawn once
    Window window(QSizeF(WindowWidth, WindowHeight));
    auto* content = new View(QRectF(0, 0, WindowWidth, WindowHeight));
    window.setContentView(content);
    auto* scrollView = new ScrollView(QRectF(0, 0, WindowWidth, WindowHeight));
    scrollView->setHasVerticalScroller(true);
    content->addSubview(scrollView);
    window.makeKeyAndOrderFront();
    drawWindow(window);
    const double residentBefore = Bench::residentMegabytes();

    // --- first tiles: the viewer made, reloaded, sized, and the tiles in sight drawn with their thumbnails
    start = std::chrono::steady_clock::now();
    const qreal width = scrollView->contentSize().width();
    auto* viewer = new TiledImagesViewer(QRectF(0, 0, width, WindowHeight));
    viewer->setTiledImagesViewerDelegate(&delegate);
    scrollView->setDocumentView(viewer);
    viewer->reloadData();
    if (verbose) Bench::report(QStringLiteral("reload-data-ms"), Bench::millisecondsSince(start));
    viewer->setFrameSize(QSizeF(width, qreal(viewer->requiredHeightForWidth(qint64(width)))));
    const double reloadMs = Bench::millisecondsSince(start);
    const QList<TiledImagesViewerItemView*> firstTiles = visibleTiles(*viewer, *scrollView);
    if (firstTiles.isEmpty()) qFatal("no tile in sight");
    runUntil([&] { return allHavePictures(firstTiles); }, "the first thumbnails");
    const double thumbnailsMs = Bench::millisecondsSince(start);
    drawWindow(window);
    Bench::report(QStringLiteral("first-tiles-ms"), Bench::millisecondsSince(start));
    if (verbose) {
        Bench::report(QStringLiteral("reload-ms"), reloadMs);
        Bench::report(QStringLiteral("first-thumbnails-ms"), thumbnailsMs);
        Bench::report(QStringLiteral("tiles-in-sight"), firstTiles.size(), 0);
    }
    if (viewer->itemViews().size() != Pictures) qFatal("%lld tiles", qint64(viewer->itemViews().size()));
    for (TiledImagesViewerItemView* tile : firstTiles)
        if (tile->image().width() > 256 || tile->image().height() > 256) qFatal("a thumbnail is the full picture");
    // BENCH_MEDIA_PNG=file: the window as drawn, to look at.
    if (const QString png = qEnvironmentVariable("BENCH_MEDIA_PNG"); !png.isEmpty()) window.grab().save(png);

    // --- scrolling while the other thumbnails arrive
    std::vector<double> frames;
    std::vector<double> scrollTimes; // the part before drawing
    qreal y = 0;
    const qreal maxY = viewer->frame().height() - scrollView->contentSize().height();
    for (int step = 0; step < ScrollSteps; ++step) {
        y = std::min(maxY, y + ScrollStep);
        const auto frameStart = std::chrono::steady_clock::now();
        scrollView->contentView()->scrollToPoint(QPointF(0, y));
        scrollView->reflectScrolledClipView(scrollView->contentView());
        scrollTimes.push_back(Bench::millisecondsSince(frameStart));
        drawWindow(window);
        frames.push_back(Bench::millisecondsSince(frameStart));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    Bench::report(QStringLiteral("scroll-frame-ms"), Bench::median(frames));
    if (verbose) {
        std::sort(frames.begin(), frames.end());
        Bench::report(QStringLiteral("scroll-frame-p90-ms"), frames[frames.size() * 9 / 10]);
        Bench::report(QStringLiteral("scroll-without-drawing-ms"), Bench::median(scrollTimes));
    }

    // --- every thumbnail in
    start = std::chrono::steady_clock::now();
    runUntil([&] { return allHavePictures(viewer->itemViews()); }, "all thumbnails");
    if (verbose) Bench::report(QStringLiteral("all-thumbnails-seconds"), Bench::secondsSince(start));
    drawWindow(window);
    Bench::report(QStringLiteral("viewer-rss-mb"), Bench::residentMegabytes(), 1);
    if (verbose) {
        Bench::report(QStringLiteral("rss-before-viewer-mb"), residentBefore, 1);
        Bench::report(QStringLiteral("thumbnail-cache-mb"), TiledImagesViewer::thumbnailCacheSize() / 1048576.0, 1);
    }

    // --- the picture editor
    benchEditor(window, verbose);

    // --- the gallery, in a process of its own so that its memory is its own
    QProcess gallery;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BENCH_MEDIA_GALLERY_ONLY"), QStringLiteral("1"));
    gallery.setProcessEnvironment(environment);
    gallery.setProcessChannelMode(QProcess::ForwardedChannels);
    gallery.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!gallery.waitForFinished(int(WaitLimitSeconds * 1000)) || gallery.exitCode() != 0) qFatal("the gallery's run failed");
    return 0;
}
