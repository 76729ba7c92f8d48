#pragma once

#include "Platform/UI/View.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Platform {
class Menu;
class Timer;
} // namespace Platform

class ImagePopUpButton;
class TiledImagesViewer;
class TiledImagesViewerItemView;

// What a TiledImagesViewer asks of the object that owns its items. The viewer
// holds no model: items are any values (usually Ref<Object>) and are compared
// by identity (Platform::isSameObject), so the delegate must answer the same
// object for the same item from one reload to the next. The delegate is a
// QObject that also derives from this class; the viewer does not keep it
// alive. Changes are reported by calling reloadData; the viewer never watches
// the model.
class TiledImagesViewerDelegateProtocol {
public:
    virtual ~TiledImagesViewerDelegateProtocol() = default;

    // Asked at each reload.
    virtual qint64 numberOfImages() = 0;
    virtual QVariant representedObjectForImageAtIndex(qint64 index) = 0;
    // A key of the items to order the tiles by, ascending; empty keeps the
    // order in which the tiles were made.
    virtual QString keyOfRepresentedObjectForSorting() = 0;

    // Asked while loading: the picture once per tile that has none (a null
    // image leaves the placeholder until the next reload), the title and the
    // icon at every reload.
    virtual QImage imageForRepresentedObject(const QVariant& item) = 0;
    virtual QString titleForRepresentedObject(const QVariant& item) = 0;
    virtual QImage smallImageNextToTitleForRepresentedObject(const QVariant& item) = 0;
    // A picture file the viewer may read a thumbnail from itself, off the main
    // thread, instead of asking imageForRepresentedObject; empty (the
    // default) when there is none. Pictures of many megapixels should come
    // this way, so that a record with many media opens at once: a JPEG's
    // embedded camera thumbnail is taken when it is large enough, otherwise
    // the picture is decoded at the tile's size. A file that holds no
    // picture leaves the placeholder (logged).
    virtual QString imageFileForRepresentedObject(const QVariant& item);

    // Asked when a tile is made (no menu: no options button) and each time its
    // options button is pressed. A menu without a Qt parent becomes the
    // tile's, which deletes it when it asks again or goes away.
    virtual Platform::Menu* optionsMenuForRepresentedObject(const QVariant& item) = 0;

    // A click (a mouse-up inside a tile that was not dragged).
    virtual void itemViewHasBeenClicked(TiledImagesViewerItemView* itemView, const QVariant& item) = 0;
    // Every step of a tile dragged to a new place: move the item to that index
    // in the delegate's own order (clamping it); the viewer reloads right after.
    virtual void reorderItemWithRepresentedObject(const QVariant& item, qint64 toIndex) = 0;

    // Whether the file can become an item (asked for every dragged file; one
    // refusal refuses the whole drag).
    virtual bool canAddNewImageFromFile(const QString& path) = 0;
    // Adds the file as an item at the index; answers whether it did.
    virtual bool addNewImageFromFile(const QString& path, qint64 index) = 0;
    // Adds dropped image data (TIFF as the pasteboard gives it) as an item at
    // the index. By default the data is written to a temporary file in the
    // application's temporary folder, handed to addNewImageFromFile and
    // deleted afterwards whatever happened; failures are logged.
    virtual bool addNewImageFromData(const QByteArray& data, qint64 index);
};

// One tile of a TiledImagesViewer: the item's picture fitted above its title
// (with an optional small icon), a rounded placeholder frame while it has no
// picture, and an options button that fades in while the mouse is over the
// tile. Not flipped. Made and owned by the viewer.
class TiledImagesViewerItemView : public Platform::View {
    Q_OBJECT
public:
    // initWithFrame:andRepresentedObject:andTiledImagesViewer:
    TiledImagesViewerItemView(const QRectF& frame, const QVariant& representedObject, TiledImagesViewer* viewer);
    ~TiledImagesViewerItemView() override;

    TiledImagesViewer* tiledImagesViewer() const { return tiledImagesViewer_.data(); }
    QVariant representedObject() const { return representedObject_; }

    // Each setter redraws only for a new value: another image (by identity)
    // or another title text.
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    QString title() const { return title_; }
    void setTitle(const QString& title);
    QImage smallIconNextToTitle() const { return smallIconNextToTitle_; }
    void setSmallIconNextToTitle(const QImage& image);

    bool isCurrentlyDragging() const { return isCurrentlyDragging_; }
    void setIsCurrentlyDragging(bool flag) { isCurrentlyDragging_ = flag; }

    // The options button: made the first time the mouse enters the tile, and
    // only when the item had a menu when the tile was made; null before.
    ImagePopUpButton* optionsPopUpButton() const { return optionsPopUpButton_; }
    bool hasOptionsMenu() const { return hasOptionsMenu_; }
    Q_INVOKABLE Platform::Menu* menuForImagePopUpButton(ImagePopUpButton* button);

    // Where the picture is drawn: fitted into the bounds less 14 points at
    // the bottom for a title; the bounds inset by 8 without a picture.
    QRectF rectForImage() const;

    void drawRect(const QRectF& dirtyRect) override;
    void updateTrackingAreas() override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;
    void mouseDown(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;

private:
    friend class TiledImagesViewer;
    void makeOptionsPopUpButton();

    QPointer<TiledImagesViewer> tiledImagesViewer_;
    QVariant representedObject_;
    QImage image_;
    QString title_;
    QImage smallIconNextToTitle_;
    std::shared_ptr<Platform::TrackingArea> boundsTrackingArea_;
    ImagePopUpButton* optionsPopUpButton_ = nullptr;
    bool hasOptionsMenu_ = false;
    bool placed_ = false; // laid out by the viewer at least once
    QPointer<Platform::Menu> ownedMenu_;
    bool isCurrentlyDragging_ = false;
    bool mouseIsDown_ = false;
    QPointF draggingStartPoint_;
    // The slot the dragged tile was last reordered to (-1 before a move).
    qint64 lastDragIndex_ = -1;
    // The file the picture is being read from (empty when asked of the delegate).
    QString imageFile_;
    bool thumbnailPending_ = false; // waiting for a worker or being read
};

// A grid of thumbnail tiles for the items a delegate supplies, laid out in
// rows from the top left (flipped): tiles of itemViewSize (128 × 128) with
// itemViewSpacing (16) between them and at the edges. The user clicks a
// tile to open its item, drags a tile to reorder, and drops files or image
// data onto the grid to add items at the slot under the pointer.
//
// Pictures load lazily: a 0.1-second timer asks the delegate for at most one
// picture per tick (refreshing titles and icons meanwhile), while pictures the
// delegate names a file for are read as thumbnails on worker threads, the
// tiles in sight first, and kept in a bounded cache shared by all viewers.
// Main thread only.
class TiledImagesViewer : public Platform::View {
    Q_OBJECT
public:
    explicit TiledImagesViewer(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~TiledImagesViewer() override;

    // A QObject deriving from TiledImagesViewerDelegateProtocol; not kept alive.
    QObject* tiledImagesViewerDelegate() const { return delegate_.data(); }
    void setTiledImagesViewerDelegate(QObject* delegate) { delegate_ = delegate; }
    TiledImagesViewerDelegateProtocol* protocolDelegate() const;

    // The setters do not lay out.
    QSizeF itemViewSize() const { return itemViewSize_; }
    void setItemViewSize(const QSizeF& size) { itemViewSize_ = size; }
    qint64 itemViewSpacing() const { return itemViewSpacing_; }
    void setItemViewSpacing(qint64 spacing) { itemViewSpacing_ = spacing; }

    // The tiles in display order.
    const QList<TiledImagesViewerItemView*>& itemViews() const { return itemViews_; }

    // Brings the tiles in line with the delegate: keeps the tile (and its
    // picture) of every item still reported, makes tiles for new items,
    // drops the others, sorts by the delegate's key, queues every tile for
    // loading and lays out.
    void reloadData();
    // The height the grid needs at that width (the spacing for no tiles).
    qint64 requiredHeightForWidth(qint64 width) const;
    // Tiles per row at a width: the most that fit with the spacing between
    // them and at both edges, at least one.
    qint64 numberOfColumnsForWidth(qreal width) const;
    // The insertion index under a point in the viewer: the slot of the tile
    // under it, the slot after a row's last tile right of it, the end below
    // the last tile. Counts columns as the layout does.
    qint64 indexForPoint(const QPointF& point) const;

    void layoutItemViews();
    // Puts a dragged tile above all others.
    void reorderImageViewsForDragging();
    TiledImagesViewerItemView* findItemViewForRepresentedObject(const QVariant& item) const;
    TiledImagesViewerItemView* createItemViewForRepresentedObject(const QVariant& item);
    void removeItemView(TiledImagesViewerItemView* itemView);
    void loadImages();
    void loadNextImage();
    bool isLoadingTimerRunning() const;
    // Tiles waiting for title, icon and picture.
    qint64 numberOfItemViewsToCheckForImages() const { return itemViewsToCheckForImages_.size(); }
    // Thumbnail reads running on worker threads for this viewer.
    qint64 numberOfThumbnailsBeingRead() const { return thumbnailsInFlight_; }

    bool isFlipped() const override { return true; }

    // --- Drops (a host view may forward its own dragging calls here) -------
    Platform::DragOperation draggingEntered(Platform::DraggingInfo& info) override;
    bool prepareForDragOperation(Platform::DraggingInfo& info) override;
    bool performDragOperation(Platform::DraggingInfo& info) override;
    void concludeDragOperation(Platform::DraggingInfo& info) override;
    // The drop answer for a pasteboard: image data, or file names the delegate
    // takes every one of.
    bool canAcceptPasteboard(const Platform::Pasteboard& pasteboard) const;
    // A file promised under that name into the application's temporary folder:
    // added at the index once it has been written. Only a plain file name that
    // stays inside that folder is taken; any other (folders, "..", a link
    // out) is refused and logged. Answers whether it was taken.
    bool addPromisedFileNamed(const QString& name, qint64 index);
    // {"filePath", "index"}: hands the file to the delegate once it exists,
    // looking again every 0.1 second (on the run loop, never blocking) for up
    // to 5 seconds, and then whether or not it appeared. A path outside the
    // temporary folder is refused and logged.
    void delayedAddPromisedFileFromDictionary(const QVariantMap& dictionary);

    // The shared thumbnail cache's bound, in bytes (tests shrink it).
    static qint64 thumbnailCacheLimit();
    static void setThumbnailCacheLimit(qint64 bytes);
    static qint64 thumbnailCacheSize();
    static void clearThumbnailCache();

    // The ordering that puts a dragged tile on top (last): < 0 when a goes
    // behind b, > 0 in front, 0 otherwise or for views that are not tiles.
    static int itemViewDraggingOrderComparator(Platform::View* a, Platform::View* b);

protected:
    void frameDidChange();

private:
    friend class TiledImagesViewerItemView;
    void startThumbnailReads();
    void thumbnailRead(const QPointer<TiledImagesViewerItemView>& itemView, const QString& key, const QImage& image);
    void addPromisedFileAttempt(const QString& path, qint64 index, int attemptsLeft);
    QSize thumbnailPixelSize() const;

    QPointer<QObject> delegate_;
    QList<TiledImagesViewerItemView*> itemViews_;
    QList<QPointer<TiledImagesViewerItemView>> itemViewsToCheckForImages_;
    // Tiles whose picture is to be read from a file (TiledImagesViewerItemView::imageFile_).
    QList<QPointer<TiledImagesViewerItemView>> itemViewsWaitingForThumbnails_;
    std::shared_ptr<Platform::Timer> loadImagesTimer_;
    QSizeF itemViewSize_{128, 128};
    qint64 itemViewSpacing_ = 16;
    qint64 thumbnailsInFlight_ = 0;
    quint64 frameObserver_ = 0;
    qreal laidOutWidth_ = -1;
};
