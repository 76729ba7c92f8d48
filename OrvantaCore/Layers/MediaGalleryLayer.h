#pragma once

#include "Platform/Base/Guarded.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/UI/Layer.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <memory>

namespace Platform {
class ManagedObjectContext;
}

class MediaGalleryLayer;

// What the gallery asks of and tells its owner (the pane hosting it). The
// media in scope are the media of the record a click was on, in the order
// the gallery shows them; a preview steps through them.
class MediaGalleryLayerProtocol {
public:
    virtual ~MediaGalleryLayerProtocol() = default;
    virtual void mediaGalleryLayerDidClickOnMediaContainer(MediaGalleryLayer* layer, BaseObject* container,
                                                           const QList<BaseMediaRef>& mediaInScope) = 0;
    virtual void mediaGalleryLayerDidClickOnMedia(MediaGalleryLayer* layer, BaseMedia* media, BaseObject* container,
                                                  const QList<BaseMediaRef>& mediaInScope) = 0;
    virtual void mediaGalleryLayerDidClickOnEditForMedia(MediaGalleryLayer* layer, BaseMedia* media, BaseObject* container,
                                                         const QList<BaseMediaRef>& mediaInScope) = 0;
    virtual void mediaGalleryLayerWillDismissPreviewLayer(MediaGalleryLayer* layer, Platform::Layer* previewLayer) = 0;
    // The part of the gallery in sight, in the gallery layer's own space.
    virtual QRectF visibleRectOfMediaGalleryLayer(MediaGalleryLayer* layer) = 0;
    virtual void mediaGalleryLayerDidChangeGalleryLayerCount(MediaGalleryLayer* layer) = 0;
};

// A wall of tiles of every medium of a tree, grouped by the records that
// hold them: each group is a tile of the record (its name and kind) followed
// by the tiles of its media, and the groups flow on in rows from the top
// left. Tiles are drawn by the layer itself, only those in the visible rect
// the delegate reports; thumbnails are decoded when a tile first comes into
// sight (a few milliseconds' worth per frame, the rest on the next pass) and
// dropped again when it is far out of sight, so thousands of media cost
// little memory and time.
//
// Settings take effect on the next layout; between beginConfiguration and
// endConfiguration nothing is laid out or drawn. rebuild fetches anew with
// the record-kind options; the gallery also rebuilds itself (coalesced) when
// the tree's media or their relations change.
//
// Modes:
// - sorting: 0 records by name, 1 by kind of record and then name, 2 by the
//   date of their earliest medium (media by date too), 3 media by title
//   (records by name);
// - colouring of the record tiles and media frames: 0 plain, 1 by kind of
//   record, 2 by kind of medium;
// - pin: 0 none, 1 a pin at the top of each medium, 2 tape over its top
//   corners (drawing only, no layout);
// - irregular rotation: media tiles turned by a small angle of their own
//   (stable for a medium, within ±3°).
//
// Geometry is y up: the top row lies at the top of the layer's bounds.
// Main thread only.
class MediaGalleryLayer : public Platform::Layer {
public:
    enum class RecordKind { Person, PersonEvent, Family, FamilyEvent, Source, Place };
    enum class MediaKind { Picture, PDF, Audio, Video, URL };

    explicit MediaGalleryLayer(Platform::ManagedObjectContext* context);
    ~MediaGalleryLayer() override;
    static Platform::Ref<MediaGalleryLayer> initWithManagedObjectContext(Platform::ManagedObjectContext* context)
    {
        return Platform::make<MediaGalleryLayer>(context);
    }

    Platform::ManagedObjectContext* managedObjectContext() const;
    // Not owned; null to stop hearing.
    void setMediaGalleryDelegate(MediaGalleryLayerProtocol* delegate) { delegate_ = delegate; }
    MediaGalleryLayerProtocol* mediaGalleryDelegate() const { return delegate_; }

    void beginConfiguration();
    void endConfiguration();
    bool isConfiguring() const { return configurationDepth_ > 0; }

    void setImagesSize(const QSizeF& size);
    QSizeF imagesSize() const { return imagesSize_; }
    void setSpacing(qint64 spacing);
    qint64 spacing() const { return spacing_; }
    void setColoringMode(qint64 mode);
    qint64 coloringMode() const { return coloringMode_; }
    void setSortingMode(qint64 mode);
    qint64 sortingMode() const { return sortingMode_; }
    void setPinMode(qint64 mode);
    qint64 pinMode() const { return pinMode_; }
    void setIrregularlyRotateImageLayers(bool on);
    bool irregularlyRotateImageLayers() const { return rotate_; }

    void setFetchPersons(bool on) { fetch_[0] = on; }
    void setFetchPersonEventsfromPersons(bool on) { fetch_[1] = on; }
    void setFetchFamilies(bool on) { fetch_[2] = on; }
    void setFetchFamilyEventsfromPersons(bool on) { fetch_[3] = on; }
    void setFetchSources(bool on) { fetch_[4] = on; }
    void setFetchPlaces(bool on) { fetch_[5] = on; }
    bool fetchesRecordKind(RecordKind kind) const { return fetch_[int(kind)]; }

    void setShowPictures(bool on);
    void setShowPDFs(bool on);
    void setShowAudio(bool on);
    void setShowVideos(bool on);
    void setShowURLs(bool on);
    bool showsMediaKind(MediaKind kind) const { return show_[int(kind)]; }

    // Fetches the records' media again with the record-kind options.
    void rebuild();
    // The height the tiles need at a width.
    qint64 requiredHeightForWidth(qint64 width) const;
    // Places the tiles for the current bounds (done on layout as well).
    void align();
    // Asks the delegate for the visible rect, drops thumbnails far from it
    // and redraws when the part in sight changed.
    void visibleRectHasBeenChanged();
    QRectF currentVisibleRect() const { return visibleRect_; }

    // Media tiles laid out (records without shown media have none).
    qint64 mediaLayersCount() const;

    // The preview of one medium over the part in sight: the picture (or the
    // kind's icon) large, its title and records, arrows to the other media
    // in scope. A click on the backdrop closes it.
    bool currentlyHasPreviewLayer() const { return previewLayer_ != nullptr; }
    Platform::Layer* currentPreviewLayer() const { return previewLayer_.get(); }
    void presentPreviewLayerForMediaContainer(BaseObject* container, BaseMedia* media, const QList<BaseMediaRef>& mediaInScope);
    void removeCurrentPreviewLayer();
    BaseMedia* previewedMedia() const { return previewMedia_.get(); }
    // Moves the preview to the next (+1) or previous (-1) medium in scope, wrapping.
    void showNextPreviewMedia(int step);

    // A click at a point of the layer's space: a record tile, a medium
    // (its edit badge in the top right corner), the preview. Answers whether
    // anything took it.
    bool mouseClickAtPoint(const QPointF& point);

    // --- what the layout holds (tests, the benchmark)
    struct Tile {
        BaseObjectRef container;
        BaseMediaRef media;  // null: the record's own tile
        RecordKind recordKind = RecordKind::Person;
        QRectF frame;        // in the layer's space (y up)
        double rotation = 0; // degrees
        QString recordName;  // the record's card: its name as last read
    };
    const QList<Tile>& tiles() const { return tiles_; }
    // Tiles whose frames meet rect.
    QList<const Tile*> tilesInRect(const QRectF& rect) const;
    // Tiles drawn by the last drawInContext.
    qint64 lastDrawnTilesCount() const { return lastDrawnTiles_; }
    // Thumbnails held, and whether every medium drawn last had its own
    // (false before the first drawing).
    qint64 cachedThumbnailsCount() const { return thumbnails_.size(); }
    bool lastDrawHadAllThumbnails() const { return lastDrawComplete_; }
    // The rect of a media tile's edit badge.
    static QRectF editBadgeRectForTileFrame(const QRectF& frame);

    static RecordKind recordKindOf(const BaseObject* container, bool* known = nullptr);
    static MediaKind mediaKindOf(const BaseMedia* media);

    void drawInContext(Platform::GraphicsContext& context) override;
    void layoutSublayers() override;
    void setFrame(const QRectF& frame) override;

private:
    struct Group {
        BaseObjectRef container;
        RecordKind kind;
        QString name;
        QList<BaseMediaRef> ordered; // the record's own order
        QList<BaseMediaRef> media;   // sorted by the sorting mode
    };
    void layoutTiles();
    void setShow(MediaKind kind, bool on);
    void sortGroups();
    void configurationChanged(bool relayout);
    void observeContext();
    void scheduleRebuild();
    void drawTile(QPainter& painter, const Tile& tile, double& decodeBudgetMs, bool& complete);
    QImage thumbnailFor(BaseMedia* media, double& decodeBudgetMs, bool& complete);
    void dropFarThumbnails();
    void layoutPreview();
    QList<BaseMediaRef> mediaInScopeOf(const BaseObject* container) const;
    QColor recordColor(RecordKind kind) const;
    QColor frameColor(const Tile& tile) const;

    QPointer<Platform::ManagedObjectContext> context_;
    Platform::Guarded<MediaGalleryLayerProtocol> delegate_;
    std::unique_ptr<QObject> guard_; // context of deferred calls and observations
    quint64 observation_ = 0;
    int configurationDepth_ = 0;
    bool pendingLayout_ = false;

    QSizeF imagesSize_{200, 200};
    qint64 spacing_ = 30;
    qint64 coloringMode_ = 1;
    qint64 sortingMode_ = 0;
    qint64 pinMode_ = 2;
    bool rotate_ = true;
    bool fetch_[6] = {true, true, true, true, true, true};
    bool show_[5] = {true, true, false, false, false};

    QList<Group> groups_;
    QList<Tile> tiles_;
    double laidOutWidth_ = -1;
    QRectF visibleRect_;
    qint64 lastDrawnTiles_ = 0;
    bool lastDrawComplete_ = false; // nothing drawn yet
    bool redrawScheduled_ = false;
    QHash<const BaseMedia*, QImage> thumbnails_;

    Platform::Ref<Platform::Layer> previewLayer_;
    BaseObjectRef previewContainer_;
    BaseMediaRef previewMedia_;
    QList<BaseMediaRef> previewScope_;
};
