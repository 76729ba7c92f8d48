/*
 * Lays out media fetched from a managed object context as a wall of tiles, one card per record
 * followed by its media, and draws the part in view. Data runs from rebuild (groups_) through
 * sortGroups (the media of a group) to layoutTiles (tiles_), which drawing and hit testing read.
 * Setters mark the layout stale through configurationChanged, and a begin/end configuration pair
 * gathers their effects into one pass. Thumbnails are decoded while drawing, under a time budget
 * shared by the pass, and cached by medium. A preview sublayer covers the visible rectangle and
 * takes the clicks while it is shown.
 */
#include "OrvantaCore/Layers/MediaGalleryLayer.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace MediaGalleryLayerFile {

// Thumbnails decoded per frame at most, in milliseconds: the rest follow on
// the next pass so that scrolling into new rows never stalls a frame.
constexpr double kDecodeBudgetMs = 6.0;
// Thumbnails farther than this many heights of the visible rect are dropped.
constexpr double kKeepScreens = 2.0;

// A stable small angle for a medium, within ±3°: its identity within the
// tree (entity and number, without the store's random identifier) hashed, so
// a medium keeps its tilt in every copy of the tree.
double rotationFor(const BaseMedia* media)
{
    const QString id = media->objectIDString();
    const qsizetype hostEnd = id.indexOf(u'/', id.indexOf(QLatin1String("://")) + 3);
    const uint h = qHash(hostEnd > 0 ? id.mid(hostEnd) : id, 0x5a17u);
    return (double(h % 601) / 100.0) - 3.0;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Paints in a tile's own y-down space centred on the tile (painter already
// moved there), so text and pictures stand upright.
void beginTileSpace(QPainter& painter, const QRectF& frame, double rotation, bool contextFlipped)
{
    // The order matters: mirror first, then turn, so that a positive angle turns clockwise in the
    // y-down space. pointInTileSpace builds the same chain and must follow a change here.
    painter.translate(frame.center());
    if (!contextFlipped) painter.scale(1, -1);
    if (rotation != 0) painter.rotate(rotation);
}

// A point of the layer in a tile's upright space (see beginTileSpace; the
// layer's own space is y up).
QPointF pointInTileSpace(const QPointF& point, const QRectF& frame, double rotation)
{
    // Builds the tile-to-layer transform in the order beginTileSpace uses and inverts it. For an
    // unturned frame centred at (100, 100), the point (110, 120) maps to (10, -20), right of and
    // above the centre.
    QTransform toLayer;
    toLayer.translate(frame.center().x(), frame.center().y());
    toLayer.scale(1, -1);
    toLayer.rotate(rotation);
    return toLayer.inverted().map(point);
}

int mediaKindIndex(const BaseMedia* media) { return int(MediaGalleryLayer::mediaKindOf(media)); }

// The preview over the visible part of the gallery: drawn by the gallery
// from what it is showing.
class PreviewLayer : public Platform::Layer {
public:
    PreviewLayer() = default;
    void setPicture(const QImage& picture) { picture_ = picture; setNeedsDisplay(); }
    void setCaption(const QString& title, const QString& records) { title_ = title; records_ = records; setNeedsDisplay(); }
    // Asks for no redraw itself; presentPreviewLayerForMediaContainer goes on to layoutPreview,
    // which does.
    void setShowsArrows(bool on) { arrows_ = on; }
    bool showsArrows() const { return arrows_; }
    // The arrow strips run the full height and are 60 wide, the width drawInContext gives the
    // arrow signs. Clicks are tested against them in the preview's own coordinates.
    QRectF leftArrowRect() const { return QRectF(bounds().left(), bounds().top(), 60, bounds().height()); }
    QRectF rightArrowRect() const { return QRectF(bounds().right() - 60, bounds().top(), 60, bounds().height()); }
    QRectF pictureRect() const { return bounds().adjusted(70, 70, -70, -30); }

    void drawInContext(Platform::GraphicsContext& context) override
    {
        QPainter* painter = context.painter();
        if (!painter || bounds().isEmpty()) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->fillRect(bounds(), QColor(0, 0, 0, 200));
        // Upright space: y down from the top of the preview.
        painter->translate(bounds().left(), bounds().bottom());
        if (!context.isFlipped()) painter->scale(1, -1);
        const double w = bounds().width();
        const double h = bounds().height();
        const QRectF area(70, 30, w - 140, h - 100);
        if (!picture_.isNull() && area.width() > 0 && area.height() > 0) {
            QSizeF size = QSizeF(picture_.size());
            // Small pictures are enlarged up to four times to fill the preview.
            const double scale = std::min({area.width() / size.width(), area.height() / size.height(), 4.0});
            size *= scale;
            const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                                size.height());
            painter->fillRect(target.adjusted(-6, -6, 6, 6), Qt::white);
            painter->drawImage(target, picture_);
        }
        QFont font = painter->font();
        font.setPixelSize(15);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(Qt::white);
        const QRectF titleRect(20, h - 62, w - 40, 22);
        painter->drawText(titleRect, Qt::AlignCenter,
                          QFontMetricsF(font).elidedText(title_, Qt::ElideMiddle, titleRect.width()));
        font.setBold(false);
        font.setPixelSize(12);
        painter->setFont(font);
        painter->setPen(QColor(220, 220, 220));
        const QRectF recordsRect(20, h - 38, w - 40, 20);
        painter->drawText(recordsRect, Qt::AlignCenter,
                          QFontMetricsF(font).elidedText(records_, Qt::ElideRight, recordsRect.width()));
        if (arrows_) {
            font.setPixelSize(44);
            painter->setFont(font);
            painter->setPen(MediaGalleryLayerFile::withAlpha(Qt::white, 0.8));
            painter->drawText(QRectF(0, 0, 60, h), Qt::AlignCenter, QStringLiteral("\u2039"));
            painter->drawText(QRectF(w - 60, 0, 60, h), Qt::AlignCenter, QStringLiteral("\u203A"));
        }
        painter->restore();
    }

private:
    QImage picture_;
    QString title_;
    QString records_;
    bool arrows_ = false;
};

// Looks the icon up once per kind and keeps the result, a null image included. The reference
// points into the hash, where a later insert may move the entry, so callers use or copy it before
// asking for another kind. The names are indexed by the enum value and must keep its order.
const QImage& kindIcon(MediaGalleryLayer::MediaKind kind)
{
    static QHash<int, QImage> icons;
    auto it = icons.find(int(kind));
    if (it != icons.end()) return *it;
    static const char* names[] = {"MediaPictureIcon", "MediaPDFIcon", "MediaAudioIcon", "MediaVideoIcon", "MediaURLIcon"};
    return *icons.insert(int(kind), Platform::Images::imageNamed(QLatin1String(names[int(kind)])));
}

// The icon of a record's kind, made once per name at the size cards draw it.
const QImage& recordIcon(const QString& name)
{
    static QHash<QString, QImage> icons;
    auto it = icons.find(name);
    if (it != icons.end()) return *it;
    return *icons.insert(name, Platform::Images::imageNamed(name, QSizeF(64, 64)));
}

QString kindLabel(MediaGalleryLayer::MediaKind kind)
{
    switch (kind) {
    case MediaGalleryLayer::MediaKind::Picture: return QStringLiteral("IMG");
    case MediaGalleryLayer::MediaKind::PDF: return QStringLiteral("PDF");
    case MediaGalleryLayer::MediaKind::Audio: return QStringLiteral("\u266B");
    case MediaGalleryLayer::MediaKind::Video: return QStringLiteral("\u25B6");
    case MediaGalleryLayer::MediaKind::URL: return QStringLiteral("www");
    }
    return QString();
}

} // namespace MediaGalleryLayerFile

MediaGalleryLayer::MediaGalleryLayer(Platform::ManagedObjectContext* context)
    : context_(context)
    , guard_(std::make_unique<QObject>())
{
    observeContext();
}

// The observer and the delayed calls capture this, so both are withdrawn before the members go.
// guard_ is the owner both were registered with, which lets the run loop find the waiting
// requests.
MediaGalleryLayer::~MediaGalleryLayer()
{
    if (observation_) Platform::NotificationCenter::defaultCenter().removeObserver(observation_);
    Platform::RunLoop::main().cancelPreviousPerformRequests(guard_.get());
}

Platform::ManagedObjectContext* MediaGalleryLayer::managedObjectContext() const { return context_.data(); }

// ---------------------------------------------------------------- configuration

void MediaGalleryLayer::beginConfiguration() { ++configurationDepth_; }

// Closes one level opened by beginConfiguration. Levels nest, and the outermost end does the
// gathered work: begin, setSpacing, setSortingMode, end leads to a single sort and a single layout
// request. An end without a begin is ignored, which keeps the depth from falling below 0.
void MediaGalleryLayer::endConfiguration()
{
    if (configurationDepth_ == 0) return;
    if (--configurationDepth_ == 0 && pendingLayout_) {
        pendingLayout_ = false;
        sortGroups();
        // No real width equals -1, so drawing and hit testing find the tiles out of date and lay
        // them out themselves if the layout pass has not run yet.
        laidOutWidth_ = -1;
        setNeedsLayout();
        setNeedsDisplay();
    }
}

// With relayout false the tiles keep their places and are just redrawn. Inside a configuration
// even such a change sets pendingLayout_, so the outermost end sorts and lays out for it too.
void MediaGalleryLayer::configurationChanged(bool relayout)
{
    if (relayout) laidOutWidth_ = -1;
    if (configurationDepth_ > 0) {
        pendingLayout_ = true;
        return;
    }
    if (relayout) setNeedsLayout();
    setNeedsDisplay();
}

void MediaGalleryLayer::setImagesSize(const QSizeF& size)
{
    const QSizeF valid(std::max(16.0, size.width()), std::max(16.0, size.height()));
    if (valid == imagesSize_) return;
    imagesSize_ = valid;
    thumbnails_.clear(); // scaled for the old size
    configurationChanged(true);
}

void MediaGalleryLayer::setSpacing(qint64 spacing)
{
    // A negative spacing could bring the cell step in layoutTiles, which is a divisor there, to
    // zero or below.
    spacing = std::clamp<qint64>(spacing, 0, 500);
    if (spacing == spacing_) return;
    spacing_ = spacing;
    configurationChanged(true);
}

void MediaGalleryLayer::setColoringMode(qint64 mode)
{
    // Mode 0 leaves cards and frames neutral, 1 colours both by record kind, and 2 colours cards
    // by record kind but media frames by media kind. Positions do not depend on it, so a redraw is
    // enough.
    coloringMode_ = std::clamp<qint64>(mode, 0, 2);
    configurationChanged(false);
}

void MediaGalleryLayer::setSortingMode(qint64 mode)
{
    mode = std::clamp<qint64>(mode, 0, 3);
    if (mode == sortingMode_) return;
    sortingMode_ = mode;
    if (configurationDepth_ == 0) sortGroups();
    configurationChanged(true);
}

void MediaGalleryLayer::setPinMode(qint64 mode)
{
    pinMode_ = std::clamp<qint64>(mode, 0, 2);
    configurationChanged(false);
}

void MediaGalleryLayer::setIrregularlyRotateImageLayers(bool on)
{
    if (on == rotate_) return;
    rotate_ = on;
    configurationChanged(true);
}

// Shows or hides one kind of medium. The count comes from groups_ and not from tiles_, so it is
// right before the new layout has run. The delegate is told when the number differs, not when a
// kind without media is switched.
void MediaGalleryLayer::setShow(MediaKind kind, bool on)
{
    if (show_[int(kind)] == on) return;
    const qint64 before = mediaLayersCount();
    show_[int(kind)] = on;
    configurationChanged(true);
    if (delegate_ && before != mediaLayersCount()) delegate_->mediaGalleryLayerDidChangeGalleryLayerCount(this);
}
void MediaGalleryLayer::setShowPictures(bool on) { setShow(MediaKind::Picture, on); }
void MediaGalleryLayer::setShowPDFs(bool on) { setShow(MediaKind::PDF, on); }
void MediaGalleryLayer::setShowAudio(bool on) { setShow(MediaKind::Audio, on); }
void MediaGalleryLayer::setShowVideos(bool on) { setShow(MediaKind::Video, on); }
void MediaGalleryLayer::setShowURLs(bool on) { setShow(MediaKind::URL, on); }

// ---------------------------------------------------------------- fetching

MediaGalleryLayer::RecordKind MediaGalleryLayer::recordKindOf(const BaseObject* container, bool* known)
{
    // A null or unsupported container falls through the casts; known then turns false and the
    // Person returned is a mere filler, so a caller that may meet other types must pass known.
    if (known) *known = true;
    if (dynamic_cast<const Person*>(container)) return RecordKind::Person;
    if (dynamic_cast<const PersonEvent*>(container)) return RecordKind::PersonEvent;
    if (dynamic_cast<const Family*>(container)) return RecordKind::Family;
    if (dynamic_cast<const FamilyEvent*>(container)) return RecordKind::FamilyEvent;
    if (dynamic_cast<const Source*>(container)) return RecordKind::Source;
    if (dynamic_cast<const Place*>(container)) return RecordKind::Place;
    if (known) *known = false;
    return RecordKind::Person;
}

MediaGalleryLayer::MediaKind MediaGalleryLayer::mediaKindOf(const BaseMedia* media)
{
    // What matches none of the casts counts as a picture, a null pointer included.
    if (dynamic_cast<const MediaPDF*>(media)) return MediaKind::PDF;
    if (dynamic_cast<const MediaAudio*>(media)) return MediaKind::Audio;
    if (dynamic_cast<const MediaVideo*>(media)) return MediaKind::Video;
    if (dynamic_cast<const MediaURL*>(media)) return MediaKind::URL;
    return MediaKind::Picture;
}

// Fetches groups_ anew from the context, prunes what belonged to media that are gone, and sorts.
// It marks the layout stale but does not lay out; scheduleRebuild follows with align for that. The
// delegate is told on each call, whether or not the count differs.
void MediaGalleryLayer::rebuild()
{
    const qint64 countBefore = mediaLayersCount();
    groups_.clear();
    Platform::ManagedObjectContext* context = context_.data();
    if (context) {
        // One fetch of every relation; records and media are reached through them.
        const QList<Platform::ManagedObjectRef> relations =
            context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("MediaRelation")));
        QHash<const BaseObject*, qsizetype> groupOf;
        QHash<const BaseObject*, QList<std::pair<qint64, BaseMediaRef>>> ordered;
        for (const Platform::ManagedObjectRef& object : relations) {
            auto* relation = dynamic_cast<MediaRelation*>(object.get());
            if (!relation || relation->isDeleted()) continue;
            BaseObjectRef container = relation->mediaContainer();
            BaseMediaRef media = relation->baseMedia();
            if (!container || !media || container->isDeleted() || media->isDeleted()) continue;
            bool known = false;
            const RecordKind kind = recordKindOf(container.get(), &known);
            // fetch_ filters record kinds here, so a change to it takes effect with a rebuild,
            // while show_ hides media kinds at layout and needs no new fetch.
            if (!known || !fetch_[int(kind)]) continue;
            if (!groupOf.contains(container.get())) {
                groupOf.insert(container.get(), groups_.size());
                groups_.append(Group{container, kind, container->objectDescription(), {}, {}});
            }
            ordered[container.get()].append({relation->order(), media});
        }
        for (Group& group : groups_) {
            auto& list = ordered[group.container.get()];
            // Equal order numbers keep the order of the fetch.
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& entry : list) group.ordered.append(entry.second);
        }
    }
    // Thumbnails of media no longer shown go.
    QSet<const BaseMedia*> present;
    for (const Group& group : groups_)
        for (const BaseMediaRef& media : group.ordered) present.insert(media.get());
    // The keys are raw pointers: an entry left behind could match a new object at the same address
    // and show the wrong picture.
    for (auto it = thumbnails_.begin(); it != thumbnails_.end();)
        it = present.contains(it.key()) ? std::next(it) : thumbnails_.erase(it);
    if (previewMedia_ && !present.contains(previewMedia_.get())) removeCurrentPreviewLayer();
    // Fills group.media from group.ordered; until then mediaLayersCount gives 0, so this comes
    // before the delegate is told of the count.
    sortGroups();
    laidOutWidth_ = -1;
    if (configurationDepth_ > 0) {
        pendingLayout_ = true;
    } else {
        setNeedsLayout();
        setNeedsDisplay();
    }
    Q_UNUSED(countBefore);
    if (delegate_) delegate_->mediaGalleryLayerDidChangeGalleryLayerCount(this);
}

// Orders the media inside each group and then the groups. Mode 1 puts groups by record kind, 2 by
// date, 0 and 3 by name; modes 2 and 3 also reorder the media, while 0 and 1 leave them in
// relation order.
void MediaGalleryLayer::sortGroups()
{
    const auto byName = [](const Group& a, const Group& b) {
        const int c = QString::localeAwareCompare(a.name, b.name);
        return c != 0 ? c < 0 : int(a.kind) < int(b.kind);
    };
    // Undated media are passed over; a group without a dated medium gets an invalid date and sorts
    // behind the dated groups.
    const auto earliest = [](const QList<BaseMediaRef>& media) {
        QDateTime best;
        for (const BaseMediaRef& m : media) {
            const QDateTime d = m->dateForSearching();
            if (d.isValid() && (!best.isValid() || d < best)) best = d;
        }
        return best;
    };
    for (Group& group : groups_) {
        // Starts from the relation order each time, so the result does not depend on the mode used
        // before.
        group.media = group.ordered;
        if (sortingMode_ == 2) {
            std::stable_sort(group.media.begin(), group.media.end(), [](const BaseMediaRef& a, const BaseMediaRef& b) {
                const QDateTime da = a->dateForSearching(), db = b->dateForSearching();
                // Dates 1900, none, 1850 come out as 1850, 1900, none. Two undated media compare
                // as equal and keep their relation order.
                if (da.isValid() != db.isValid()) return da.isValid(); // undated last
                return da.isValid() && da < db;
            });
        } else if (sortingMode_ == 3) {
            std::stable_sort(group.media.begin(), group.media.end(), [](const BaseMediaRef& a, const BaseMediaRef& b) {
                return QString::localeAwareCompare(a->objectDescription(), b->objectDescription()) < 0;
            });
        }
    }
    switch (sortingMode_) {
    case 1:
        std::stable_sort(groups_.begin(), groups_.end(), [&](const Group& a, const Group& b) {
            return a.kind != b.kind ? int(a.kind) < int(b.kind) : byName(a, b);
        });
        break;
    case 2: {
        QHash<const BaseObject*, QDateTime> dates;
        // Worked out once per group before sorting, since the comparison may look at the same
        // group many times.
        for (const Group& group : groups_) dates.insert(group.container.get(), earliest(group.media));
        std::stable_sort(groups_.begin(), groups_.end(), [&](const Group& a, const Group& b) {
            const QDateTime da = dates.value(a.container.get()), db = dates.value(b.container.get());
            if (da.isValid() != db.isValid()) return da.isValid();
            if (da.isValid() && da != db) return da < db;
            return byName(a, b);
        });
        break;
    }
    default:
        std::stable_sort(groups_.begin(), groups_.end(), byName);
        break;
    }
}

// Listens for object changes in this one context. A change to media or relations queues a full
// rebuild, while a changed record name leads just to a new sort and layout. Without a context
// there is nothing to observe.
void MediaGalleryLayer::observeContext()
{
    if (!context_) return;
    observation_ = Platform::NotificationCenter::defaultCenter().addObserver(
        guard_.get(), Platform::ManagedObjectContextObjectsDidChangeNotification,
        QVariant::fromValue<QObject*>(context_.data()), [this](const Platform::Notification& notification) {
            // Media and their relations coming and going change the wall;
            // other edits (a renamed person) only redraw it.
            bool media = false;
            for (const QString& key : {Platform::InsertedObjectsKey, Platform::DeletedObjectsKey, Platform::UpdatedObjectsKey}) {
                for (const QVariant& value : notification.userInfo.value(key).toList()) {
                    auto* object = Platform::objectFromVariant<Platform::ManagedObject>(value);
                    if (dynamic_cast<MediaRelation*>(object) || dynamic_cast<BaseMedia*>(object)) {
                        media = true;
                        break;
                    }
                }
                if (media) break;
            }
            if (media) {
                scheduleRebuild();
                return;
            }
            // A record renamed: its card follows, and its place in the order.
            bool renamed = false;
            // (Records made since the last save report their changes as inserted.)
            const QVariantList updated = notification.userInfo.value(Platform::UpdatedObjectsKey).toList()
                                         + notification.userInfo.value(Platform::InsertedObjectsKey).toList();
            if (updated.isEmpty() || groups_.isEmpty()) return;
            QHash<const BaseObject*, qsizetype> groupOf;
            // These indices hold until groups_ is sorted, which is why sortGroups waits until the
            // loop below has ended.
            for (qsizetype i = 0; i < groups_.size(); ++i) groupOf.insert(groups_[i].container.get(), i);
            for (const QVariant& value : updated) {
                auto* object = Platform::objectFromVariant<BaseObject>(value);
                const auto it = object ? groupOf.constFind(object) : groupOf.constEnd();
                if (it == groupOf.constEnd()) continue;
                const QString name = object->objectDescription();
                if (name != groups_[*it].name) {
                    groups_[*it].name = name;
                    renamed = true;
                }
            }
            if (renamed) {
                sortGroups();
                configurationChanged(true);
                // Lays out at once, so tiles_ already carries the new names and order when the
                // handler returns; inside a configuration the outermost end sees to it.
                if (configurationDepth_ == 0) align();
            }
        });
}

// Queues the rebuild on the main run loop instead of running it inside the change notification.
// The destructor cancels a request still waiting.
void MediaGalleryLayer::scheduleRebuild()
{
    Platform::RunLoop::main().performAfterDelay(guard_.get(), QStringLiteral("rebuild"), 0.0, [this] {
        // The order matters: rebuild makes the groups and align the tiles; then the visible
        // rectangle is asked for again, as the delegate may have resized the gallery on hearing
        // the new count.
        rebuild();
        align();
        visibleRectHasBeenChanged();
    });
}

// ---------------------------------------------------------------- layout

qint64 MediaGalleryLayer::mediaLayersCount() const
{
    // Counts media tiles without the record cards; a medium attached to two records counts twice.
    qint64 count = 0;
    for (const Group& group : groups_)
        for (const BaseMediaRef& media : group.media)
            if (show_[MediaGalleryLayerFile::mediaKindIndex(media.get())]) ++count;
    return count;
}

// Gives the height layoutTiles needs and must use the same column formula. With 100 by 80 images,
// spacing 10 and width 450 there are (450 - 10) / 110 = 4 columns; one record with 6 shown media
// takes 7 cells, its card included, hence 2 rows and 2 * 90 + 10 = 190. Nothing shown gives 0.
qint64 MediaGalleryLayer::requiredHeightForWidth(qint64 width) const
{
    qint64 cells = 0;
    for (const Group& group : groups_) {
        qint64 shown = 0;
        for (const BaseMediaRef& media : group.media)
            if (show_[MediaGalleryLayerFile::mediaKindIndex(media.get())]) ++shown;
        if (shown > 0) cells += shown + 1;
    }
    if (cells == 0) return 0;
    const double cellW = imagesSize_.width() + double(spacing_);
    const qint64 columns = std::max<qint64>(1, qint64((double(width) - double(spacing_)) / cellW));
    const qint64 rows = (cells + columns - 1) / columns;
    return qint64(std::ceil(double(rows) * (imagesSize_.height() + double(spacing_)) + double(spacing_)));
}

// Rebuilds tiles_ from the groups in their present order. One index runs across the groups, so a
// record's card follows directly on the last medium of the record before, in the same row if there
// is space. Pointers to the old tiles end here.
void MediaGalleryLayer::layoutTiles()
{
    tiles_.clear();
    const QRectF b = bounds();
    const double w = imagesSize_.width(), h = imagesSize_.height(), s = double(spacing_);
    const qint64 columns = std::max<qint64>(1, qint64((b.width() - s) / (w + s)));
    qint64 index = 0;
    // Rows count from the top while the layer's y runs up, so top is taken off the height. With
    // the numbers in requiredHeightForWidth, cell 5 is column 1, row 1: top is 100, x is 120 and y
    // is 190 - 100 - 80 = 10.
    auto place = [&](qint64 i) {
        const qint64 column = i % columns, row = i / columns;
        const double top = s + double(row) * (h + s);
        return QRectF(b.left() + s + double(column) * (w + s), b.top() + b.height() - top - h, w, h);
    };
    for (const Group& group : groups_) {
        QList<BaseMediaRef> shown;
        for (const BaseMediaRef& media : group.media)
            if (show_[MediaGalleryLayerFile::mediaKindIndex(media.get())]) shown.append(media);
        if (shown.isEmpty()) continue;
        tiles_.append(Tile{group.container, BaseMediaRef(), group.kind, place(index++), 0, group.name});
        for (const BaseMediaRef& media : shown)
            tiles_.append(Tile{group.container, media, group.kind, place(index++),
                               rotate_ ? MediaGalleryLayerFile::rotationFor(media.get()) : 0.0, QString()});
    }
    laidOutWidth_ = b.width();
}

// Lays out at once, unlike setNeedsLayout, which leaves it to the layer's layout pass. Inside a
// configuration it just notes that work is due.
void MediaGalleryLayer::align()
{
    if (configurationDepth_ > 0) {
        pendingLayout_ = true;
        return;
    }
    layoutTiles();
    layoutPreview();
    setNeedsDisplay();
}

void MediaGalleryLayer::layoutSublayers()
{
    if (configurationDepth_ > 0) return;
    layoutTiles();
    layoutPreview();
}

void MediaGalleryLayer::setFrame(const QRectF& frame)
{
    const QSizeF before = bounds().size();
    Platform::Layer::setFrame(frame);
    // The whole size is compared because tiles are placed down from the top edge: a new height
    // moves them even when the columns stay, and laidOutWidth_ alone would not show it.
    if (bounds().size() != before) {
        laidOutWidth_ = -1;
        if (configurationDepth_ == 0) layoutTiles();
        setNeedsDisplay();
    }
}

// The pointers lead into tiles_ and last until the next layoutTiles. Frames are tested unturned,
// so a corner that a tilt pushes out of its frame does not count.
QList<const MediaGalleryLayer::Tile*> MediaGalleryLayer::tilesInRect(const QRectF& rect) const
{
    QList<const Tile*> found;
    for (const Tile& tile : tiles_)
        if (tile.frame.intersects(rect)) found.append(&tile);
    return found;
}

// The badge takes 14 percent of the tile's width, held between 16 and 28: width 100 gives 16, 150
// gives 21, 300 gives 28. drawTile repeats these numbers, so a change must be made in both places.
QRectF MediaGalleryLayer::editBadgeRectForTileFrame(const QRectF& frame)
{
    const double side = std::clamp(frame.width() * 0.14, 16.0, 28.0);
    return QRectF(frame.right() - side - 4, frame.bottom() - side - 4, side, side); // y up: bottom() is the top edge
}

// ---------------------------------------------------------------- visible part and thumbnails

void MediaGalleryLayer::visibleRectHasBeenChanged()
{
    const QRectF rect = delegate_ ? delegate_->visibleRectOfMediaGalleryLayer(this) : bounds();
    if (rect == visibleRect_) return;
    // Stored first, as both calls below read it.
    visibleRect_ = rect;
    dropFarThumbnails();
    layoutPreview();
    setNeedsDisplay();
}

void MediaGalleryLayer::dropFarThumbnails()
{
    if (thumbnails_.isEmpty()) return;
    // A visible height of 600 keeps thumbnails within 1200 above and below. The margin spares
    // decoding them again on a short scroll back, while the cache stays bound to what is near.
    const double margin = visibleRect_.height() * MediaGalleryLayerFile::kKeepScreens;
    const QRectF keep = visibleRect_.adjusted(0, -margin, 0, margin);
    QSet<const BaseMedia*> near;
    for (const Tile& tile : tiles_)
        if (tile.media && tile.frame.intersects(keep)) near.insert(tile.media.get());
    for (auto it = thumbnails_.begin(); it != thumbnails_.end();)
        it = near.contains(it.key()) ? std::next(it) : thumbnails_.erase(it);
}

// Returns the cached picture or decodes it at the cost of the pass's budget. With the budget used
// up it clears complete and caches nothing, so a later pass, which drawInContext schedules, tries
// again.
QImage MediaGalleryLayer::thumbnailFor(BaseMedia* media, double& decodeBudgetMs, bool& complete)
{
    auto it = thumbnails_.constFind(media);
    if (it != thumbnails_.constEnd()) return *it;
    // The check comes before the work, so one decode may overrun: from 6 ms, three of 2.5 ms leave
    // -1.5, and the fourth waits.
    if (decodeBudgetMs <= 0) {
        complete = false;
        return QImage();
    }
    QElapsedTimer timer;
    timer.start();
    QImage image = media->thumbnail();
    if (!image.isNull()) {
        // Kept at the size drawn, so a frame only copies pixels.
        const double scale = std::max(1.0, contentsScale());
        // Images are made smaller here but not larger: 100 by 80 tiles at scale 2 give a target of
        // 200 by 160, and a 1600 by 800 image becomes 200 by 100.
        const QSize target = (imagesSize_ * scale).toSize();
        if (image.width() > target.width() || image.height() > target.height())
            image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // QPainter is quick with premultiplied ARGB, so the conversion is paid once here and not
        // in each frame.
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // A medium without a picture is remembered too (drawn with its kind's sign).
    thumbnails_.insert(media, image);
    decodeBudgetMs -= double(timer.nsecsElapsed()) / 1e6;
    return image;
}

QColor MediaGalleryLayer::recordColor(RecordKind kind) const
{
    switch (kind) {
    case RecordKind::Person: return QColor(86, 130, 190);
    case RecordKind::PersonEvent: return QColor(222, 150, 60);
    case RecordKind::Family: return QColor(96, 160, 96);
    case RecordKind::FamilyEvent: return QColor(196, 110, 150);
    case RecordKind::Source: return QColor(150, 120, 90);
    case RecordKind::Place: return QColor(70, 160, 160);
    }
    return Qt::gray;
}

// Mode 1 takes a lighter shade of the record colour, so the dark caption still stands out; mode 2
// reads a table that must keep the order of MediaKind. Otherwise the frame is near white.
QColor MediaGalleryLayer::frameColor(const Tile& tile) const
{
    if (coloringMode_ == 1) return recordColor(tile.recordKind).lighter(150);
    if (coloringMode_ == 2 && tile.media) {
        static const QColor kinds[] = {QColor(250, 250, 245), QColor(250, 225, 215), QColor(225, 235, 250),
                                       QColor(230, 220, 245), QColor(220, 245, 225)};
        return kinds[MediaGalleryLayerFile::mediaKindIndex(tile.media.get())];
    }
    return QColor(250, 250, 250);
}

// Draws a tile around the origin, y down, as beginTileSpace left the painter. It changes pen,
// brush and font without putting them back, so the caller wraps it in save and restore.
void MediaGalleryLayer::drawTile(QPainter& painter, const Tile& tile, double& decodeBudgetMs, bool& complete)
{
    const double w = tile.frame.width(), h = tile.frame.height();
    const QRectF local(-w / 2, -h / 2, w, h);
    QFont font = painter.font();
    if (!tile.media) {
        // The record's card: its kind's colour, its name.
        const QColor base = coloringMode_ == 0 ? QColor(235, 235, 235) : recordColor(tile.recordKind);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MediaGalleryLayerFile::withAlpha(Qt::black, 0.18));
        painter.drawRoundedRect(local.translated(2, 3), 10, 10);
        painter.setBrush(base);
        painter.drawRoundedRect(local, 10, 10);
        const QColor text = coloringMode_ == 0 ? QColor(40, 40, 40) : Qt::white;
        painter.setPen(text);
        font.setPixelSize(int(std::clamp(h / 11.0, 10.0, 18.0)));
        font.setBold(true);
        painter.setFont(font);
        QRectF textRect = local.adjusted(12, 12, -12, -12);
        const QImage& icon = MediaGalleryLayerFile::recordIcon(tile.container->objectIcon());
        // Below a height of 80 the name gets the whole card. At 120 the icon is 30 high and spans
        // 16 to 46 from the top, and the text area starts at 54.
        if (!icon.isNull() && h >= 80) {
            const double side = std::min(40.0, h / 4);
            painter.setOpacity(0.85);
            painter.drawImage(QRectF(-side / 2, local.top() + 16, side, side), icon);
            painter.setOpacity(1);
            textRect = local.adjusted(12, side + 24, -12, -12);
        }
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, tile.recordName);
        return;
    }
    // A medium: a framed picture with a shadow, a pin or tape, the edit badge.
    const QRectF card = local.adjusted(4, 4, -4, -4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MediaGalleryLayerFile::withAlpha(Qt::black, 0.22));
    painter.drawRect(card.translated(3, 4));
    painter.setBrush(frameColor(tile));
    painter.drawRect(card);
    // The deeper margin below holds the caption. A 100 by 80 tile has a 92 by 72 card and leaves
    // 76 by 38 for the picture.
    const QRectF inner = card.adjusted(8, 8, -8, -26);
    const QImage image = thumbnailFor(tile.media.get(), decodeBudgetMs, complete);
    if (!image.isNull()) {
        QSizeF size = QSizeF(image.size());
        const double scale = std::min(inner.width() / size.width(), inner.height() / size.height());
        size *= scale;
        painter.drawImage(QRectF(inner.center().x() - size.width() / 2, inner.center().y() - size.height() / 2, size.width(),
                                 size.height()),
                          image);
    } else {
        // Reached both by media without a picture and by those whose decode was put off; the
        // latter can get their picture in a later pass.
        painter.setBrush(QColor(225, 225, 225));
        painter.drawRect(inner);
        const MediaKind kind = mediaKindOf(tile.media.get());
        const QImage& icon = MediaGalleryLayerFile::kindIcon(kind);
        if (!icon.isNull()) {
            const double side = std::min(inner.width(), inner.height()) * 0.5;
            painter.drawImage(QRectF(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side), icon);
        } else {
            painter.setPen(QColor(120, 120, 120));
            font.setPixelSize(int(std::clamp(inner.height() / 4, 10.0, 36.0)));
            font.setBold(true);
            painter.setFont(font);
            painter.drawText(inner, Qt::AlignCenter, MediaGalleryLayerFile::kindLabel(kind));
            painter.setPen(Qt::NoPen);
        }
    }
    painter.setPen(QColor(50, 50, 50));
    font.setPixelSize(11);
    font.setBold(false);
    painter.setFont(font);
    const QRectF caption(card.left() + 6, card.bottom() - 22, card.width() - 12, 18);
    painter.drawText(caption, Qt::AlignCenter,
                     QFontMetricsF(font).elidedText(tile.media->objectDescription(), Qt::ElideMiddle, caption.width()));
    painter.setPen(Qt::NoPen);
    if (pinMode_ == 1) {
        painter.setBrush(QColor(200, 40, 40));
        painter.drawEllipse(QPointF(0, card.top() + 2), 6, 6);
        painter.setBrush(MediaGalleryLayerFile::withAlpha(Qt::white, 0.6));
        painter.drawEllipse(QPointF(-2, card.top()), 2, 2);
    } else if (pinMode_ == 2) {
        painter.setBrush(QColor(245, 240, 200, 190));
        // -1 is the left corner and 1 the right. Turning by -45 and 45 degrees lays a strip across
        // each corner; save and restore keep one strip's transform out of the next.
        for (int side : {-1, 1}) {
            painter.save();
            painter.translate(card.left() + (side < 0 ? 0 : card.width()), card.top());
            painter.rotate(side * 45);
            painter.drawRect(QRectF(-18, -7, 36, 14));
            painter.restore();
        }
    }
    // The edit badge (top right, upright space).
    const double side = std::clamp(w * 0.14, 16.0, 28.0);
    // The y-down mirror image of editBadgeRectForTileFrame; the two must agree, or clicks would
    // miss the drawn badge.
    const QRectF badge(local.right() - side - 4, local.top() + 4, side, side);
    painter.setBrush(MediaGalleryLayerFile::withAlpha(QColor(40, 40, 40), 0.75));
    painter.drawEllipse(badge);
    painter.setPen(QPen(Qt::white, std::max(1.5, side / 10)));
    painter.drawLine(QPointF(badge.left() + side * 0.3, badge.bottom() - side * 0.3),
                     QPointF(badge.right() - side * 0.3, badge.top() + side * 0.3));
    painter.setPen(Qt::NoPen);
}

// Paints the tiles that touch the visible rectangle and skips the rest, so the painting cost
// follows what is in view and not the size of the gallery. Inside a configuration nothing is
// drawn.
void MediaGalleryLayer::drawInContext(Platform::GraphicsContext& context)
{
    QPainter* painter = context.painter();
    if (!painter || configurationDepth_ > 0) return;
    if (laidOutWidth_ != bounds().width()) layoutTiles();
    const QRectF visible = visibleRect_.isValid() ? visibleRect_ : bounds();
    // Turned tiles reach a little past their frames.
    const QRectF area = visible.adjusted(-12, -12, 12, 12);
    // Set afresh for each pass and shared by its tiles. As it starts above zero, a pass that meets
    // missing thumbnails decodes at least one, so repeated passes make progress.
    double budget = MediaGalleryLayerFile::kDecodeBudgetMs;
    bool complete = true;
    qint64 drawn = 0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Tile& tile : tiles_) {
        if (!tile.frame.intersects(area)) continue;
        painter->save();
        MediaGalleryLayerFile::beginTileSpace(*painter, tile.frame, tile.rotation, context.isFlipped());
        drawTile(*painter, tile, budget, complete);
        painter->restore();
        ++drawn;
    }
    painter->restore();
    lastDrawnTiles_ = drawn;
    lastDrawComplete_ = complete;
    // The flag keeps a second request from being queued while one waits; it is cleared before
    // setNeedsDisplay, so the next pass may ask again.
    if (!complete && !redrawScheduled_) {
        // The rest of the thumbnails on the next pass.
        redrawScheduled_ = true;
        Platform::RunLoop::main().performAfterDelay(guard_.get(), QStringLiteral("redraw"), 0.0, [this] {
            redrawScheduled_ = false;
            setNeedsDisplay();
        });
    }
}

// ---------------------------------------------------------------- preview

QList<BaseMediaRef> MediaGalleryLayer::mediaInScopeOf(const BaseObject* container) const
{
    // Lists the media in the order shown, without hidden kinds; an unknown container gives an
    // empty list.
    QList<BaseMediaRef> scope;
    for (const Group& group : groups_) {
        if (group.container.get() != container) continue;
        for (const BaseMediaRef& media : group.media)
            if (show_[MediaGalleryLayerFile::mediaKindIndex(media.get())]) scope.append(media);
    }
    return scope;
}

void MediaGalleryLayer::presentPreviewLayerForMediaContainer(BaseObject* container, BaseMedia* media,
                                                             const QList<BaseMediaRef>& mediaInScope)
{
    if (!media) return;
    if (!previewLayer_) {
        auto preview = Platform::make<MediaGalleryLayerFile::PreviewLayer>();
        preview->setZPosition(1000);
        previewLayer_ = preview;
        Platform::Transaction::begin();
        Platform::Transaction::setDisableActions(true);
        addSublayer(previewLayer_.get());
        Platform::Transaction::commit();
    }
    previewContainer_ = BaseObjectRef(container);
    previewMedia_ = BaseMediaRef(media);
    previewScope_ = mediaInScope;
    // The medium must be in the scope, because showNextPreviewMedia looks up its place there to
    // step on.
    if (!previewScope_.contains(previewMedia_)) previewScope_.prepend(previewMedia_);
    auto* preview = static_cast<MediaGalleryLayerFile::PreviewLayer*>(previewLayer_.get());
    QImage picture = media->picture();
    if (picture.isNull()) picture = media->thumbnail();
    if (picture.isNull()) picture = MediaGalleryLayerFile::kindIcon(mediaKindOf(media));
    // Bounds the memory and the drawing cost: 4096 by 1024 becomes 2048 by 512.
    if (picture.width() > 2048 || picture.height() > 2048) picture = picture.scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    preview->setPicture(picture);
    preview->setCaption(media->objectDescription(), media->objectDescriptionsForAllRelatedMediaContainers());
    preview->setShowsArrows(previewScope_.size() > 1);
    layoutPreview();
}

void MediaGalleryLayer::showNextPreviewMedia(int step)
{
    if (!previewLayer_ || previewScope_.size() < 2) return;
    const qsizetype n = previewScope_.size();
    const qsizetype at = previewScope_.indexOf(previewMedia_);
    // C++ keeps the sign of a remainder, hence the added n: from place 0 of 3 with step -1, -1 % 3
    // is -1, and adding 3 gives 2, the last. From 2 with step 1 it is 0.
    const qsizetype next = ((at + step) % n + n) % n;
    presentPreviewLayerForMediaContainer(previewContainer_.get(), previewScope_.at(next).get(), previewScope_);
}

void MediaGalleryLayer::removeCurrentPreviewLayer()
{
    if (!previewLayer_) return;
    // Keeps hold of the layer through the delegate call and the removal, independent of
    // previewLayer_.
    const Platform::Ref<Platform::Layer> preview = previewLayer_;
    if (delegate_) delegate_->mediaGalleryLayerWillDismissPreviewLayer(this, preview.get());
    preview->removeFromSuperlayer();
    previewLayer_ = nullptr;
    previewContainer_ = nullptr;
    previewMedia_ = nullptr;
    previewScope_.clear();
    setNeedsDisplay();
}

void MediaGalleryLayer::layoutPreview()
{
    if (!previewLayer_) return;
    // The preview covers the visible part and not the whole gallery, so it stays in view while
    // scrolling. With actions off it jumps there instead of sliding after the scroll.
    const QRectF visible = visibleRect_.isValid() ? visibleRect_ : bounds();
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    previewLayer_->setFrame(visible);
    Platform::Transaction::commit();
    previewLayer_->setNeedsDisplay();
}

// ---------------------------------------------------------------- clicks

bool MediaGalleryLayer::mouseClickAtPoint(const QPointF& point)
{
    // An open preview takes the click: in an arrow strip it steps, elsewhere it closes, and tiles
    // beneath are not reached. With a single medium the strips close it too.
    if (previewLayer_) {
        auto* preview = static_cast<MediaGalleryLayerFile::PreviewLayer*>(previewLayer_.get());
        const QPointF local = preview->convertPointFromLayer(point, this);
        if (preview->showsArrows() && preview->leftArrowRect().contains(local)) showNextPreviewMedia(-1);
        else if (preview->showsArrows() && preview->rightArrowRect().contains(local)) showNextPreviewMedia(1);
        else removeCurrentPreviewLayer();
        return true;
    }
    if (laidOutWidth_ != bounds().width()) layoutTiles();
    for (const Tile& tile : tiles_) {
        // Turned tiles are hit where they are drawn.
        const QPointF local = MediaGalleryLayerFile::pointInTileSpace(point, tile.frame, tile.rotation);
        const double w = tile.frame.width(), h = tile.frame.height();
        if (!QRectF(-w / 2, -h / 2, w, h).contains(local)) continue;
        if (!delegate_) return true;
        // Copies: the delegate may rebuild the gallery.
        const BaseObjectRef container = tile.container;
        const BaseMediaRef media = tile.media;
        const QList<BaseMediaRef> scope = mediaInScopeOf(container.get());
        // A tile without a medium is a record's card. The badge helper expects y up while local
        // runs y down, hence the minus: on a 150 by 150 tile the badge spans 50 to 71 both ways,
        // and a click at (60, -60) is tested as (60, 60) and hits.
        if (!media) delegate_->mediaGalleryLayerDidClickOnMediaContainer(this, container.get(), scope);
        else if (editBadgeRectForTileFrame(QRectF(-w / 2, -h / 2, w, h)).contains(QPointF(local.x(), -local.y())))
            delegate_->mediaGalleryLayerDidClickOnEditForMedia(this, media.get(), container.get(), scope);
        else delegate_->mediaGalleryLayerDidClickOnMedia(this, media.get(), container.get(), scope);
        // Leaves the loop at once, as the delegate's call may have replaced tiles_ and with it the
        // tile being read.
        return true;
    }
    // Reached for a click in a gap between tiles or beyond the last one.
    return false;
}
