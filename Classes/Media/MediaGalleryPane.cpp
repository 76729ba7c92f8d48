/*
 * Shows a scrollable gallery of media in a sidebar pane and lets the user configure it through an
 * options form. MediaGalleryPane reads the settings and passes them to the gallery layer;
 * MediaGalleryView hosts that layer, computes its height for the current width and moves it by a
 * scroll offset. The pane is also the layer's delegate: it answers which part is visible, opens
 * previews and edit panes on clicks, and reacts to a changed tile count with a new layout and a
 * delayed check for the empty-gallery badge. The order matters when opening: nibDidLoad configures
 * a hidden view, and pathPaneContainerControllerDidFinishAddingPane then builds the gallery, lays
 * it out, restores the saved offset and only afterwards lets offsets be recorded.
 */
#include "Classes/Media/MediaGalleryPane.h"

#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Scroller.h"
#include "Platform/UI/Window.h"

#include <QLabel>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace MediaGalleryPaneFile {

// String table that text() looks up the pane's titles and messages in.
const QString kTable = QStringLiteral("MediaGalleryPane");
// Attribute key of the saved scroll position. It is written in visibleRectOfMediaGalleryLayer and
// read back when the pane has been added, so both must use this constant.
const QString kScrollYOffset = QStringLiteral("scrollYOffset");

QString text(const char* key) { return Platform::localizedString(QLatin1String(key), kTable); }

// Settings that choose which records the media come from. preferenceValueForKeyHasBeenChanged
// answers a change of one of these with a rebuild of the gallery, not just a new layout, so a new
// record key belongs here as well as in passRecordKindOptions.
const QStringList& recordKindKeys()
{
    static const QStringList keys{QStringLiteral("usePersons"),  QStringLiteral("usePersonEvents"),
                                  QStringLiteral("useFamilies"), QStringLiteral("useFamilyEvents"),
                                  QStringLiteral("useSources"),  QStringLiteral("usePlaces")};
    return keys;
}

// Settings that choose which kinds of media are shown. A change is passed on for that single key
// and followed by a layout without rebuild(). Each key here needs its branch in
// passMediaKindOption, which ignores keys it doesn't know.
const QStringList& mediaKindKeys()
{
    static const QStringList keys{QStringLiteral("showPictures"), QStringLiteral("showPDFs"), QStringLiteral("showAudio"),
                                  QStringLiteral("showVideos"), QStringLiteral("showURLs")};
    return keys;
}

// Moves and resizes of the gallery never animate.
struct ActionsOff {
    ActionsOff()
    {
        Platform::Transaction::begin();
        Platform::Transaction::setDisableActions(true);
    }
    // The commit comes at the end of the enclosing scope, so the changes that must not animate
    // have to lie inside it. That is why callers open a block of their own around them.
    ~ActionsOff() { Platform::Transaction::commit(); }
};

// ---- the options nib

enum class Kind { Integer, Bool, Choice, Header };
// One row of the options form. The key is the name of the setting and is null for headers, which
// bind to nothing; choices is filled only for Kind::Choice.
struct Option {
    const char* key;
    Kind kind;
    const char* title;
    QList<const char*> choices;
};

constexpr int kWidth = 300;
constexpr int kRowHeight = 24;

// Builds the options form from a table, one row per entry, and binds each control to "selection."
// plus its key, such as "selection.spacing". The keys must match those in classDefaultValueForKey
// and preferenceValueForKeyHasBeenChanged, or a control would change a setting that the gallery
// never gets.
void buildOptionsNib(Platform::NibContext& nib)
{
    // For a choice, the position of a title is the value that is stored, since the pop-up binds
    // its selected index. The default coloringMode of 1 thus selects ColoringRecord and the
    // default pinMode of 2 selects PinTape. Reordering the titles would change the meaning of
    // settings already saved.
    static const QList<Option> options{
        {"imagesWidth", Kind::Integer, "_MediaGalleryOptions_ImagesWidth", {}},
        {"imagesHeight", Kind::Integer, "_MediaGalleryOptions_ImagesHeight", {}},
        {"spacing", Kind::Integer, "_MediaGalleryOptions_Spacing", {}},
        {"coloringMode", Kind::Choice, "_MediaGalleryOptions_Coloring",
         {"_MediaGalleryOptions_ColoringPlain", "_MediaGalleryOptions_ColoringRecord", "_MediaGalleryOptions_ColoringMedia"}},
        {"sortingMode", Kind::Choice, "_MediaGalleryOptions_Sorting",
         {"_MediaGalleryOptions_SortingName", "_MediaGalleryOptions_SortingKind", "_MediaGalleryOptions_SortingDate",
          "_MediaGalleryOptions_SortingTitle"}},
        {"pinMode", Kind::Choice, "_MediaGalleryOptions_Pin",
         {"_MediaGalleryOptions_PinNone", "_MediaGalleryOptions_PinPin", "_MediaGalleryOptions_PinTape"}},
        {"irregularlyRotateImageLayers", Kind::Bool, "_MediaGalleryOptions_Rotate", {}},
        {nullptr, Kind::Header, "_MediaGalleryOptions_RecordsHeader", {}},
        {"usePersons", Kind::Bool, "_MediaGalleryOptions_UsePersons", {}},
        {"usePersonEvents", Kind::Bool, "_MediaGalleryOptions_UsePersonEvents", {}},
        {"useFamilies", Kind::Bool, "_MediaGalleryOptions_UseFamilies", {}},
        {"useFamilyEvents", Kind::Bool, "_MediaGalleryOptions_UseFamilyEvents", {}},
        {"useSources", Kind::Bool, "_MediaGalleryOptions_UseSources", {}},
        {"usePlaces", Kind::Bool, "_MediaGalleryOptions_UsePlaces", {}},
        {nullptr, Kind::Header, "_MediaGalleryOptions_MediaHeader", {}},
        {"showPictures", Kind::Bool, "_MediaGalleryOptions_ShowPictures", {}},
        {"showPDFs", Kind::Bool, "_MediaGalleryOptions_ShowPDFs", {}},
        {"showAudio", Kind::Bool, "_MediaGalleryOptions_ShowAudio", {}},
        {"showVideos", Kind::Bool, "_MediaGalleryOptions_ShowVideos", {}},
        {"showURLs", Kind::Bool, "_MediaGalleryOptions_ShowURLs", {}},
    };
    auto* controller = nib.make<Platform::ObjectController>();
    nib.addTopLevelObject(controller);
    // The 12 extra points are a margin of 6 above and 6 below the rows. With 20 entries the height
    // is 20 * 24 + 12 = 492; the last row starts at 6 + 19 * 24 = 462 and ends at 486.
    const int height = int(options.size()) * kRowHeight + 12;
    auto* view = nib.make<Platform::View>(QRectF(0, 0, kWidth, height));
    nib.addTopLevelObject(view);
    // Platform views count from the bottom: rows are placed from the top.
    auto placeFromTop = [height](Platform::View* v, int x, int top, int w, int h) {
        v->setFrame(QRectF(x, height - top - h, w, h));
    };
    int y = 6;
    for (const Option& option : options) {
        // Headers leave the loop body here, before their null key would be used for a key path.
        // They advance y themselves, because continue skips the step at the end of the loop.
        if (option.kind == Kind::Header) {
            auto* header = new QLabel(QStringLiteral("<b>%1</b>").arg(text(option.title)), view);
            header->setGeometry(10, y + 3, 260, 18);
            y += kRowHeight;
            continue;
        }
        const QString keyPath = QStringLiteral("selection.") + QLatin1String(option.key);
        switch (option.kind) {
        case Kind::Integer: {
            auto* label = new QLabel(text(option.title), view);
            label->setGeometry(10, y + 3, 140, 18);
            auto* spin = new QSpinBox(view);
            spin->setGeometry(160, y, 90, 22);
            // Spacing may be 0 to 200, the image width and height 50 to 600. The defaults of 30
            // and 200 lie within these ranges and should stay there, since a QSpinBox forces
            // values into its range.
            spin->setRange(option.key == QLatin1String("spacing") ? 0 : 50, option.key == QLatin1String("spacing") ? 200 : 600);
            // Without this the spin box would report values while the user is still typing, and
            // each reported size or spacing leads to a new layout of the gallery.
            spin->setKeyboardTracking(false);
            nib.bind(spin, Platform::ValueBinding, controller, keyPath);
            break;
        }
        case Kind::Bool: {
            auto* check = new Platform::Button(QRectF(), view);
            placeFromTop(check, 20, y + 2, 260, 18);
            check->setButtonType(Platform::ButtonType::Switch);
            check->setTitle(text(option.title));
            nib.bind(check, Platform::ValueBinding, controller, keyPath);
            break;
        }
        case Kind::Choice: {
            auto* label = new QLabel(text(option.title), view);
            label->setGeometry(10, y + 3, 140, 18);
            auto* popup = new Platform::PopUpButton(QRectF(), false, view);
            placeFromTop(popup, 160, y, 130, 22);
            for (const char* choice : option.choices) popup->addItemWithTitle(text(choice));
            nib.bind(popup, Platform::SelectedIndexBinding, controller, keyPath);
            break;
        }
        case Kind::Header: break;
        }
        y += kRowHeight;
    }
    // The owner receives the view and the controller under these outlet names; the controller is
    // the object that the bindings above go through.
    nib.connectOutlet(nib.owner(), QStringLiteral("optionsView"), view);
    nib.connectOutlet(nib.owner(), QStringLiteral("UIBindingsController"), controller);
}

} // namespace MediaGalleryPaneFile

// ================================================================ MediaGalleryView

MediaGalleryView::MediaGalleryView(const QRectF& frame, Platform::ManagedObjectContext* context, QWidget* parent)
    : BaseCALayerNSView(frame, parent)
    , context_(context)
{
    mediaGalleryLayer_ = MediaGalleryLayer::initWithManagedObjectContext(context);
    Platform::Layer* host = hostLayer();
    {
        MediaGalleryPaneFile::ActionsOff off;
        mediaGalleryLayer_->setAnchorPoint(QPointF(1, 1));
        mediaGalleryLayer_->setFrame(host->bounds());
        mediaGalleryLayer_->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
        host->addSublayer(mediaGalleryLayer_.get());
        mediaGalleryLayer_->inheritContentScaleFromLayer(host);
        host->setMasksToBounds(true);
    }
    setIgnoreScrollWheelEvents(true);
    // A click makes the gallery the first responder, so that Escape reaches an open preview.
    setFocusPolicy(Qt::ClickFocus);
}

MediaGalleryView::~MediaGalleryView()
{
    // The layer is reference-counted and may live longer than this view, so it must not keep a
    // pointer to its delegate.
    if (mediaGalleryLayer_) mediaGalleryLayer_->setMediaGalleryDelegate(nullptr);
}

bool MediaGalleryView::isInWindow() const { return window() != this; }

void MediaGalleryView::viewFrameDidChange(const QRectF& frame)
{
    BaseCALayerNSView::viewFrameDidChange(frame);
    frameChanged();
}

// Recomputes the gallery's height from the view's width, then puts the scroll position back. Run
// it after anything that can change the height, such as image size, spacing, tile count or view
// width. If it returns early, frame and offset stay as they were.
void MediaGalleryView::frameChanged()
{
    if (!isInWindow() || !mediaGalleryLayer_) return;
    const qint64 width = qint64(bounds().width());
    const qint64 height = mediaGalleryLayer_->requiredHeightForWidth(width);
    // A gallery that fitted the view sat at its top; grown, it keeps its top in place.
    const bool fitted = mediaGalleryLayer_->frame().height() <= bounds().height();
    {
        MediaGalleryPaneFile::ActionsOff off;
        // This places the gallery at its bottom end for the moment; setScrollYOffset below moves
        // it to its real position.
        mediaGalleryLayer_->setFrame(QRectF(0, 0, double(width), double(height)));
    }
    mediaGalleryLayer_->align();
    mediaGalleryLayer_->visibleRectHasBeenChanged();
    mediaGalleryLayer_->setNeedsLayout();
    // 1e9 is beyond any real height and is clamped to the top end. Otherwise the old offset is
    // kept, which preserves the distance from the gallery's bottom end as far as the new height
    // allows.
    setScrollYOffset(fitted ? 1e9f : scrollYOffset());
    hostLayer()->setMasksToBounds(true);
}

void MediaGalleryView::boundsDidChange()
{
    if (!mediaGalleryLayer_) return;
    MediaGalleryPaneFile::ActionsOff off;
    mediaGalleryLayer_->visibleRectHasBeenChanged();
    mediaGalleryLayer_->setNeedsLayout();
    hostLayer()->setMasksToBounds(true);
}

// The single place where the offset is stored, so the wheel, the scroller, a layout and the
// restored position share the same limits. With a gallery of 1000 and a view of 400, offsets run
// from 0 to 600: at 600 the layer starts at -600 and its top end meets the view's top edge.
void MediaGalleryView::setScrollYOffset(float value)
{
    if (!mediaGalleryLayer_) return;
    const double L = mediaGalleryLayer_->frame().height();
    const double V = bounds().height();
    qint64 offset = qint64(value);
    // When the gallery is no taller than the view, the given value is ignored. A gallery of 300 in
    // a view of 400 gets -100, so its layer starts at 100 and reaches the view's top edge. The
    // test also keeps the upper limit of the clamp from falling below 0.
    if (L > V) offset = std::clamp<qint64>(offset, 0, qint64(L - V));
    else offset = qint64(L - V);
    scrollYOffset_ = offset;
    {
        MediaGalleryPaneFile::ActionsOff off;
        QRectF frame = mediaGalleryLayer_->frame();
        frame.moveTop(-std::round(double(offset)));
        mediaGalleryLayer_->setFrame(frame);
    }
    // Comes after both the offset and the frame are set, so that a gallery asking for its visible
    // rectangle gets the new position.
    mediaGalleryLayer_->visibleRectHasBeenChanged();
    Platform::Scroller* scroller = scroller_.data();
    if (!scroller) return;
    const double proportion = L > 0 ? V / L : 1.0;
    // Below 1 means that L is greater than V, so the division by L - V is never by zero. The
    // scroller runs opposite to the offset: with 1000 and 400, offset 600 gives value 0 (top),
    // offset 0 gives 1 (bottom), and the knob fills 0.4 of the track.
    if (proportion < 1) {
        scroller->setHidden(false);
        scroller->setEnabled(!mediaGalleryLayer_->currentlyHasPreviewLayer());
        scroller->setDoubleValue(1.0 - double(offset) / (L - V));
        scroller->setKnobProportion(proportion);
    } else {
        scroller->setHidden(true);
    }
}

void MediaGalleryView::scrollWheel(const Platform::Event& event)
{
    if (!mediaGalleryLayer_ || mediaGalleryLayer_->currentlyHasPreviewLayer()) return;
    // A mouse wheel counts in lines (10 points each), a trackpad in points.
    const double delta = event.hasPreciseScrollingDeltas() ? event.scrollingDeltaY() : event.deltaY() * 10;
    // A positive delta moves towards the gallery's top end. A wheel delta of 3 lines adds 30
    // points; going past either end is caught by the clamp in setScrollYOffset.
    setScrollYOffset(float(double(scrollYOffset_) + delta));
}

void MediaGalleryView::keyDown(const Platform::Event& event)
{
    // Escape closes an open preview, as a click on its backdrop does.
    if (event.keyCode() == Platform::KeyCodeEscape && mediaGalleryLayer_ && mediaGalleryLayer_->currentlyHasPreviewLayer()) {
        mediaGalleryLayer_->removeCurrentPreviewLayer();
        return;
    }
    BaseCALayerNSView::keyDown(event);
}

bool MediaGalleryView::isGalleryLayer(Platform::Layer* layer) const
{
    // Climbs from the hit layer to its ancestors, so a hit on a layer nested inside a tile counts
    // too. The empty-gallery badge hangs in the host layer beside the gallery and therefore
    // doesn't count.
    for (Platform::Layer* l = layer; l; l = l->superlayer())
        if (l == mediaGalleryLayer_.get()) return true;
    return false;
}

bool MediaGalleryView::mouseDownInLayer(const Platform::Event& event, Platform::Layer* layer)
{
    Q_UNUSED(event);
    return isGalleryLayer(layer);
}

bool MediaGalleryView::mouseUpInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                                      bool mouseDraggedAfterDown)
{
    if (!isGalleryLayer(layer)) return false;
    // A release outside the pressed layer or after a drag is still reported as handled, but it is
    // no click and opens nothing.
    if (!inside || mouseDraggedAfterDown) return true;
    // The point goes through two conversions: from window to view coordinates, then from the host
    // layer into the gallery. The second takes the scroll position into account, as the gallery
    // layer is moved within its host.
    const QPointF inView = convertPointFromView(event.locationInWindow(), nullptr);
    const QPointF inGallery = mediaGalleryLayer_->convertPointFromLayer(inView, hostLayer());
    mediaGalleryLayer_->mouseClickAtPoint(inGallery);
    return true;
}

// ================================================================ MediaGalleryPane

MediaGalleryPane::MediaGalleryPane(FunctionPaneDescription* description, QObject* parent)
    : BaseOptionsFunctionPaneController(description, parent)
{
}

MediaGalleryPane::~MediaGalleryPane()
{
    // The delayed badge check captures this pane as a plain pointer, so a pending one has to be
    // cancelled before the pane is gone.
    Platform::RunLoop::main().cancelPreviousPerformRequests(this);
    if (MediaGalleryLayer* layer = galleryLayer()) layer->setMediaGalleryDelegate(nullptr);
    // The badge sits in the view's host layer, not in anything the pane owns, so releasing the
    // reference alone would not take it off the screen.
    if (errorBadgeLayer_) errorBadgeLayer_->removeFromSuperlayer();
}

void MediaGalleryPane::registerClasses(Platform::ClassRegistry& registry)
{
    registry.registerClass<BaseFunctionPaneControllerClassOf<MediaGalleryPane>>(QStringLiteral("MediaGalleryPane"),
                                                                                QStringLiteral("BaseOptionsFunctionPaneController"));
    // The content is made in code; the nib only gives the pane its moment to do so.
    if (!Platform::Nib::hasNib(QStringLiteral("MediaGalleryPane.nib")))
        Platform::Nib::registerNib(QStringLiteral("MediaGalleryPane.nib"), [](Platform::NibContext&) {});
    if (!Platform::Nib::hasNib(QStringLiteral("MediaGalleryOptionsPresenter.nib")))
        Platform::Nib::registerNib(QStringLiteral("MediaGalleryOptionsPresenter.nib"), &MediaGalleryPaneFile::buildOptionsNib);
}

QString MediaGalleryPane::nameForSavingPreferences() { return QStringLiteral("MediaGalleryPane_V3"); }

// Returns an invalid QVariant for a key without an entry. By default the gallery draws on all six
// record kinds but shows only pictures and PDFs.
QVariant MediaGalleryPane::classDefaultValueForKey(const QString& key)
{
    static const QVariantMap defaults{
        {QStringLiteral("imagesWidth"), 200},    {QStringLiteral("imagesHeight"), 200},
        {QStringLiteral("spacing"), 30},         {QStringLiteral("coloringMode"), 1},
        {QStringLiteral("pinMode"), 2},          {QStringLiteral("irregularlyRotateImageLayers"), true},
        {QStringLiteral("usePersons"), true},    {QStringLiteral("usePersonEvents"), true},
        {QStringLiteral("useFamilies"), true},   {QStringLiteral("useFamilyEvents"), true},
        {QStringLiteral("useSources"), true},    {QStringLiteral("usePlaces"), true},
        {QStringLiteral("showPictures"), true},  {QStringLiteral("showPDFs"), true},
        {QStringLiteral("showAudio"), false},    {QStringLiteral("showVideos"), false},
        {QStringLiteral("showURLs"), false},
    };
    // "sortingMode" has none: it reads as 0.
    return defaults.value(key);
}

QString MediaGalleryPane::displayNameWithDescription(FunctionPaneDescription*)
{
    return MediaGalleryPaneFile::text("_MediaGalleryPaneName");
}

QImage MediaGalleryPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("GalleryMaskIcon"));
}

// Null once the view has been destroyed, since the pane holds it through a QPointer. Callers have
// to test the result.
MediaGalleryLayer* MediaGalleryPane::galleryLayer() const
{
    return mediaGalleryView_ ? mediaGalleryView_->mediaGalleryLayer() : nullptr;
}

// The cast relies on errorBadgeLayer_ being set only from
// ErrorBadgeLayer::showErrorBadgeWithString. The field has the base type because the header merely
// forward-declares ErrorBadgeLayer.
ErrorBadgeLayer* MediaGalleryPane::errorBadgeLayer() const { return static_cast<ErrorBadgeLayer*>(errorBadgeLayer_.get()); }

void MediaGalleryPane::nibDidLoad()
{
    BaseOptionsFunctionPaneController::nibDidLoad();
    auto* content = new Platform::View(QRectF(0, 0, 200, 200));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    setContentView(content);

    auto* view = new MediaGalleryView(QRectF(0, 0, 189, 200), managedObjectContext());
    // Stays hidden until the pane has been added and the gallery has been built and laid out, so
    // no half-finished state is seen.
    view->setHidden(true);
    view->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    // From here on the gallery can call back into the pane. While didFinishAddingPanes_ is false,
    // such calls neither start a layout nor record a scroll position.
    view->mediaGalleryLayer()->setMediaGalleryDelegate(this);
    content->addSubview(view);
    mediaGalleryView_ = view;

    // View and scroller share the initial width: 189 + 11 = 200. The flexible left margin keeps
    // the scroller at the right edge with its width fixed while the gallery view takes up the
    // rest.
    auto* scroller = new Platform::Scroller(QRectF(189, 0, 11, 200));
    scroller->setControlSize(Platform::ControlSize::Small);
    scroller->setAutoresizingMask(Platform::ViewMinXMargin | Platform::ViewHeightSizable);
    scroller->setTarget(this);
    // The action names the invokable method scrollerChanged; renaming one without the other would
    // break the connection.
    scroller->setAction(QStringLiteral("scrollerChanged:"));
    content->addSubview(scroller);
    scroller_ = scroller;
    view->setScroller(scroller);

    MediaGalleryLayer* layer = view->mediaGalleryLayer();
    layer->beginConfiguration();
    // Runs these keys through the same path as a later change by the user, including the base
    // class's part. The setters below then pass the complete set, with the settings this loop
    // leaves out, such as rotation and the record and media kinds.
    for (const char* key : {"imagesWidth", "spacing", "coloringMode", "sortingMode", "pinMode"})
        preferenceValueForKeyHasBeenChanged(QLatin1String(key));
    passImagesSize();
    layer->setSpacing(valueForKey(QStringLiteral("spacing")).toLongLong());
    layer->setColoringMode(valueForKey(QStringLiteral("coloringMode")).toLongLong());
    layer->setSortingMode(valueForKey(QStringLiteral("sortingMode")).toLongLong());
    layer->setPinMode(valueForKey(QStringLiteral("pinMode")).toLongLong());
    layer->setIrregularlyRotateImageLayers(boolSetting(QStringLiteral("irregularlyRotateImageLayers")));
    passRecordKindOptions();
    for (const QString& key : MediaGalleryPaneFile::mediaKindKeys()) passMediaKindOption(key);
    layer->endConfiguration();
}

void MediaGalleryPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseOptionsFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    MediaGalleryView* view = mediaGalleryView_.data();
    if (!view) return;
    // The steps build on each other: the tiles determine the height, the height determines the
    // limits of the offset, and only then can the saved position be restored. Set earlier, it
    // would be clamped to the height of an unfinished gallery.
    view->mediaGalleryLayer()->rebuild();
    view->frameChanged();
    view->setHidden(false);
    FunctionPaneDescription* description = functionPaneDescription();
    const QVariant recorded = description ? description->localFunctionPaneAttributes().value(MediaGalleryPaneFile::kScrollYOffset)
                                          : QVariant();
    // Without a recorded position the gallery opens at its top end.
    view->setScrollYOffset(recorded.isValid() ? recorded.toFloat() : 1000000.0f);
    // Set last on purpose. Until now visibleRectOfMediaGalleryLayer has not written to the
    // description, so the layout above could not overwrite the recorded position before it was
    // read.
    didFinishAddingPanes_ = true;
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QString::fromLatin1(metaObject()->className()));
}

void MediaGalleryPane::contentViewWillBeRemovedFromSuperView()
{
    // Done before the base class acts, so that changes to the gallery during the removal no longer
    // reach the pane.
    if (MediaGalleryLayer* layer = galleryLayer()) layer->setMediaGalleryDelegate(nullptr);
    BaseOptionsFunctionPaneController::contentViewWillBeRemovedFromSuperView();
}

void MediaGalleryPane::openOptionsWidget(QObject* sender)
{
    BaseOptionsFunctionPaneController::openOptionsWidget(sender);
    if (MediaGalleryLayer* layer = galleryLayer()) layer->removeCurrentPreviewLayer();
}

// Width and height are two settings but one value for the layer, so a change of either passes
// both.
void MediaGalleryPane::passImagesSize()
{
    if (MediaGalleryLayer* layer = galleryLayer())
        layer->setImagesSize(QSizeF(valueForKey(QStringLiteral("imagesWidth")).toDouble(),
                                    valueForKey(QStringLiteral("imagesHeight")).toDouble()));
}

// Only hands over the flags. The gallery has to be rebuilt afterwards: a changed setting does so
// at once, while nibDidLoad leaves it to pathPaneContainerControllerDidFinishAddingPane.
void MediaGalleryPane::passRecordKindOptions()
{
    MediaGalleryLayer* layer = galleryLayer();
    if (!layer) return;
    layer->setFetchPersons(boolSetting(QStringLiteral("usePersons")));
    layer->setFetchPersonEventsfromPersons(boolSetting(QStringLiteral("usePersonEvents")));
    layer->setFetchFamilies(boolSetting(QStringLiteral("useFamilies")));
    layer->setFetchFamilyEventsfromPersons(boolSetting(QStringLiteral("useFamilyEvents")));
    layer->setFetchSources(boolSetting(QStringLiteral("useSources")));
    layer->setFetchPlaces(boolSetting(QStringLiteral("usePlaces")));
}

void MediaGalleryPane::passMediaKindOption(const QString& key)
{
    MediaGalleryLayer* layer = galleryLayer();
    if (!layer) return;
    const bool on = boolSetting(key);
    if (key == QLatin1String("showPictures")) layer->setShowPictures(on);
    else if (key == QLatin1String("showPDFs")) layer->setShowPDFs(on);
    else if (key == QLatin1String("showAudio")) layer->setShowAudio(on);
    else if (key == QLatin1String("showVideos")) layer->setShowVideos(on);
    else if (key == QLatin1String("showURLs")) layer->setShowURLs(on);
}

void MediaGalleryPane::relayout()
{
    if (MediaGalleryView* view = mediaGalleryView_.data()) view->frameChanged();
}

// Carries a changed setting to the gallery, followed by whatever update it needs. Record kinds
// need a rebuild and a layout, pinMode is passed without a layout, and the other keys handled here
// get a layout only. Other keys go no further than the base class.
void MediaGalleryPane::preferenceValueForKeyHasBeenChanged(const QString& key)
{
    BaseOptionsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
    MediaGalleryLayer* layer = galleryLayer();
    if (!layer) return;
    if (key == QLatin1String("imagesWidth") || key == QLatin1String("imagesHeight")) {
        passImagesSize();
        relayout();
    } else if (key == QLatin1String("spacing")) {
        layer->setSpacing(qint64(valueForKey(key).toDouble()));
        relayout();
    } else if (key == QLatin1String("coloringMode")) {
        layer->setColoringMode(valueForKey(key).toLongLong());
        relayout();
    } else if (key == QLatin1String("sortingMode")) {
        layer->setSortingMode(valueForKey(key).toLongLong());
        relayout();
    } else if (key == QLatin1String("irregularlyRotateImageLayers")) {
        layer->setIrregularlyRotateImageLayers(boolSetting(key));
        relayout();
    } else if (key == QLatin1String("pinMode")) {
        layer->setPinMode(valueForKey(key).toLongLong());
    } else if (MediaGalleryPaneFile::recordKindKeys().contains(key)) {
        passRecordKindOptions();
        layer->rebuild();
        relayout();
    } else if (MediaGalleryPaneFile::mediaKindKeys().contains(key)) {
        passMediaKindOption(key);
        relayout();
    }
}

// Fills in 0, the index of the first sorting title, when no value is found. toLongLong() would
// turn an invalid QVariant into 0 anyway, but a reader of the QVariant itself needs a valid one.
QVariant MediaGalleryPane::loadValueForKey(const QString& key)
{
    QVariant value = BaseOptionsFunctionPaneController::loadValueForKey(key);
    if (!value.isValid() && key == QLatin1String("sortingMode")) value = 0;
    return value;
}

// Turns the scroller's value, 0 at the top and 1 at the bottom, into an offset from the bottom
// end. With a gallery of 1000 and a view of 400, value 0.25 gives 0.75 * 600 = 450.
void MediaGalleryPane::scrollerChanged(QObject* sender)
{
    auto* scroller = qobject_cast<Platform::Scroller*>(sender);
    MediaGalleryView* view = mediaGalleryView_.data();
    if (!scroller || !view) return;
    double value = scroller->doubleValue();
    // Clicks on the page and line parts move relative to the current value. In a range of 600
    // points, a page with a knob of 0.4 is 240 points and a line is 0.005 * 600 = 3. The value may
    // leave 0 to 1 here; setScrollYOffset clamps the result and writes the corrected value back to
    // the scroller.
    switch (scroller->hitPart()) {
    case Platform::ScrollerPart::DecrementPage: value -= scroller->knobProportion(); break;
    case Platform::ScrollerPart::IncrementPage: value += scroller->knobProportion(); break;
    case Platform::ScrollerPart::DecrementLine: value -= 0.005; break;
    case Platform::ScrollerPart::IncrementLine: value += 0.005; break;
    default: break;
    }
    const double L = view->mediaGalleryLayer()->frame().height();
    const double V = view->bounds().height();
    view->setScrollYOffset(float((1.0 - value) * (L - V)));
}

// Shared by clicks on a container and on a preview's edit control. Nothing is opened when the
// object, the path controller or an edit description for the object is missing.
void MediaGalleryPane::appendEditPaneFor(BaseObject* object)
{
    PathPaneContainerController* path = pathPaneContainerController();
    if (!object || !path) return;
    if (FunctionPaneDescriptionRef edit = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(object))
        path->appendFunctionPaneWithFunctionPaneDescription(edit);
}

void MediaGalleryPane::mediaGalleryLayerDidClickOnMediaContainer(MediaGalleryLayer*, BaseObject* container,
                                                                 const QList<BaseMediaRef>&)
{
    appendEditPaneFor(container);
}

void MediaGalleryPane::mediaGalleryLayerDidClickOnMedia(MediaGalleryLayer* layer, BaseMedia* media, BaseObject* container,
                                                        const QList<BaseMediaRef>& mediaInScope)
{
    layer->presentPreviewLayerForMediaContainer(container, media, mediaInScope);
    // The gallery must not move under an open preview. The wheel is blocked by the test in
    // scrollWheel, and mediaGalleryLayerWillDismissPreviewLayer enables the scroller again.
    if (scroller_) scroller_->setEnabled(false);
    // The keys go to the preview, however it was opened.
    if (MediaGalleryView* view = mediaGalleryView_.data())
        if (auto* window = qobject_cast<Platform::Window*>(view->QWidget::window())) window->makeFirstResponder(view);
}

void MediaGalleryPane::mediaGalleryLayerDidClickOnEditForMedia(MediaGalleryLayer*, BaseMedia* media, BaseObject*,
                                                               const QList<BaseMediaRef>&)
{
    appendEditPaneFor(media);
}

void MediaGalleryPane::mediaGalleryLayerWillDismissPreviewLayer(MediaGalleryLayer*, Platform::Layer*)
{
    if (scroller_) scroller_->setEnabled(true);
}

// Answers in the gallery's coordinates, where the offset is the lower edge of the visible part:
// offset 600 in a view of 400 gives 600 to 1000. It also records the offset in the pane's
// description, so asking for the rectangle is what saves the scroll position.
QRectF MediaGalleryPane::visibleRectOfMediaGalleryLayer(MediaGalleryLayer*)
{
    MediaGalleryView* view = mediaGalleryView_.data();
    if (!view) return QRectF();
    const qint64 offset = qint64(view->scrollYOffset());
    QRectF rect = view->bounds();
    rect.translate(0, double(offset));
    if (didFinishAddingPanes_) {
        if (FunctionPaneDescription* description = functionPaneDescription())
            description->setLocalFunctionPaneAttribute(MediaGalleryPaneFile::kScrollYOffset, double(offset));
    }
    return rect;
}

void MediaGalleryPane::mediaGalleryLayerDidChangeGalleryLayerCount(MediaGalleryLayer*)
{
    // The gallery refetches by itself when the tree's media change: its
    // height and the scroller follow.
    if (didFinishAddingPanes_) relayout();
    // The badge is checked 0.1 seconds later, by the tile count at that time, so a gallery that is
    // empty only for a moment during a refetch need not show it. The destructor cancels a check
    // that is still waiting.
    Platform::RunLoop::main().performAfterDelay(this, QStringLiteral("checkErrorBadgeNecessary"), 0.1,
                                                [this] { checkErrorBadgeNecessary(); });
}

// Can run any number of times: errorBadgeLayer_ tells whether a badge is up, so a second one is
// never added and an absent one is never removed. The badge goes into the host layer and so stays
// in place when the gallery scrolls.
void MediaGalleryPane::checkErrorBadgeNecessary()
{
    MediaGalleryView* view = mediaGalleryView_.data();
    MediaGalleryLayer* layer = galleryLayer();
    if (!view || !layer) return;
    if (layer->mediaLayersCount() == 0 && !errorBadgeLayer_) {
        errorBadgeLayer_ = ErrorBadgeLayer::showErrorBadgeWithString(MediaGalleryPaneFile::text("_NoMediaErrorString"), Qt::black,
                                                                    view->hostLayer());
    } else if (layer->mediaLayersCount() > 0 && errorBadgeLayer_) {
        errorBadgeLayer_->removeFromSuperlayer();
        errorBadgeLayer_ = nullptr;
    }
}
