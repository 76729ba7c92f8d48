#pragma once

#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Classes/Media/TiledImagesViewer.h"
#include "OrvantaCore/Model/Media.h"

#include <QPointer>

#include <memory>

class AddMediaController;
class BaseEditSheetListContentSubViewObjectsChangeObserver;

namespace Platform {
class Button;
} // namespace Platform

// The media of the sheet's record (a person, family, event, fact, place or
// source) as a grid of tiles in the record's order. A click opens a medium;
// a tile's menu edits, deletes (the medium too when no other record shows
// it), marks private and makes it the record's standard (front) medium;
// dragging a tile reorders; files and image data dropped anywhere on the
// section are added at the slot under the pointer; the title strip adds media
// through the add-media chooser and starts a slideshow (offered only when the
// slideshow sheet is registered, and enabled while there are media).
//
// The section follows the record's "mediaRelations" (and every relation's
// "order") from creation until it is removed; the sheet lays out again when
// media come or go. Main thread only.
class SharedEditSheetContentSubView_MediaContentView : public BaseEditSheetTitledContentSubView,
                                                        public TiledImagesViewerDelegateProtocol {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("SharedEditSheetContentSubViews");

    SharedEditSheetContentSubView_MediaContentView();
    ~SharedEditSheetContentSubView_MediaContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    BaseObject* objectForMedia() const { return objectForMedia_.get(); }
    const QList<MediaRelationRef>& allMediaRelations() const { return allMediaRelations_; }
    TiledImagesViewer* tiledImageViewer() const { return tiledImageViewer_.data(); }
    Platform::Button* addMediaButton() const { return addMediaButton_.data(); }
    // Null while no slideshow sheet is registered.
    Platform::Button* slideshowButton() const { return slideshowButton_.data(); }
    AddMediaController* addMediaController() const { return addMediaController_.get(); }

    // Re-reads the relations in order, reloads the tiles, and sets the
    // placeholder text, the badge and the slideshow button.
    void updateAllMedia();

    // --- Section -----------------------------------------------------------------
    void buildContentViews() override;
    void layoutContentViews() override;
    void contentSubViewWillBeRemoved() override;
    QString title() const override;
    QString countDisplayString() const override;
    qint64 requiredHeightForWidth(qint64 width) const override;
    void buildButtons() override;
    void placeholderTextHasBeenClicked() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // A drop anywhere on the section is a drop on the grid.
    Platform::DragOperation draggingEntered(Platform::DraggingInfo& info) override;
    bool prepareForDragOperation(Platform::DraggingInfo& info) override;
    bool performDragOperation(Platform::DraggingInfo& info) override;

    // --- Tiles ---------------------------------------------------------------------
    qint64 numberOfImages() override { return allMediaRelations_.size(); }
    QVariant representedObjectForImageAtIndex(qint64 index) override;
    QString keyOfRepresentedObjectForSorting() override { return QStringLiteral("order"); }
    QImage imageForRepresentedObject(const QVariant& item) override;
    QString imageFileForRepresentedObject(const QVariant& item) override;
    QString titleForRepresentedObject(const QVariant& item) override;
    QImage smallImageNextToTitleForRepresentedObject(const QVariant& item) override;
    Platform::Menu* optionsMenuForRepresentedObject(const QVariant& item) override;
    void itemViewHasBeenClicked(TiledImagesViewerItemView* itemView, const QVariant& item) override;
    void reorderItemWithRepresentedObject(const QVariant& item, qint64 toIndex) override;
    bool canAddNewImageFromFile(const QString& path) override;
    bool addNewImageFromFile(const QString& path, qint64 index) override;

    // --- Actions ---------------------------------------------------------------
    Q_INVOKABLE void addMedia(QObject* sender = nullptr);
    Q_INVOKABLE void showSlideshow(QObject* sender = nullptr);
    // From a tile's menu item (represented object: the relation).
    Q_INVOKABLE void editMedia(QObject* sender);
    Q_INVOKABLE void deleteMedia(QObject* sender);
    Q_INVOKABLE void togglePrivate(QObject* sender);
    Q_INVOKABLE void setStandardMedia(QObject* sender);

private:
    BaseObjectRef objectForMedia_;
    QList<MediaRelationRef> allMediaRelations_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> mediaRelationsPropertyObserver_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> containerObserver_;
    QPointer<TiledImagesViewer> tiledImageViewer_;
    QPointer<Platform::Button> addMediaButton_;
    QPointer<Platform::Button> slideshowButton_;
    std::unique_ptr<AddMediaController> addMediaController_;
};
