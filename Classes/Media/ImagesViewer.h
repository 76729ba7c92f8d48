#pragma once

#include "Platform/Base/Guarded.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Layers/ButtonLayers.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "Platform/Base/KeyValueCoding.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {
class Menu;
class Timer;
} // namespace Platform

class ImagesViewer;

// What the images viewer asks of the object that feeds it. Only imageForIndex
// must be answered; every other call has a default that behaves as a data
// source without that call. Indexes are those of the viewer's pictures.
// Main thread only.
class ImagesViewerProtocol {
public:
    virtual ~ImagesViewerProtocol() = default;

    // The picture at index, asked while it is in sight and has none yet. A
    // null image leaves it blank (or its placeholder); it is asked again at the
    // next layout that finds it in sight. Large pictures are scaled down off
    // the main thread by the viewer, so the data source may answer the full
    // picture.
    virtual QImage imageForIndex(int index) = 0;
    // The label of the front picture; -1 asks for the text shown while there is
    // no picture. Nothing (the default) leaves the label empty.
    virtual std::optional<QString> labelForImageAtIndex(int index)
    {
        Q_UNUSED(index);
        return std::nullopt;
    }
    // Drawn while the picture has no image; null draws nothing.
    virtual QImage placeholderImageForIndex(int index)
    {
        Q_UNUSED(index);
        return {};
    }
    // Shown over the viewer, inset by 40 points, while there is no picture.
    virtual Platform::Ref<Platform::Layer> noImagesPresentSplashLayer() { return {}; }
    // A double-click on a picture (not ending a drag), with the front index.
    // Answers whether it was handled (the default: not).
    virtual bool imageAtIndexDoubleClicked(int index)
    {
        Q_UNUSED(index);
        return false;
    }
    // The contextual menu of a picture; null for none. The data source keeps it.
    virtual Platform::Menu* menuForImageAtIndex(int index)
    {
        Q_UNUSED(index);
        return nullptr;
    }
    // Pasteboard types the viewer accepts in drops (asked once); none by default.
    virtual QStringList fileTypesForDragDropOnImagesViewer(ImagesViewer* viewer)
    {
        Q_UNUSED(viewer);
        return {};
    }
    // Whether dragged files may be dropped; false refuses the drag.
    virtual bool areFilesNamesValidForDrop(const QStringList& paths, ImagesViewer* viewer)
    {
        Q_UNUSED(paths);
        Q_UNUSED(viewer);
        return true;
    }
    // Takes dropped files and answers true; the default refuses every drop.
    virtual bool filesNamesDropped(const QStringList& paths, ImagesViewer* viewer)
    {
        Q_UNUSED(paths);
        Q_UNUSED(viewer);
        return false;
    }
};

// One picture of the viewer: the picture stands on the middle line of the
// layer (upper half) with its reflection below (lower half). Draws from a
// private backing image made when the picture, the size, the brightening or
// the reflection setting change, so a frame never rescales a large picture.
class ImagesViewerPictureLayer : public CALayerResponder {
public:
    explicit ImagesViewerPictureLayer(ImagesViewer* viewer = nullptr);
    ~ImagesViewerPictureLayer() override;
    static Platform::Ref<ImagesViewerPictureLayer> initWithImagesViewer(ImagesViewer* viewer)
    {
        return Platform::make<ImagesViewerPictureLayer>(viewer);
    }

    // Not owned; cleared when the viewer drops the layer or goes away.
    ImagesViewer* imagesViewer() const { return imagesViewer_.data(); }
    void setImagesViewer(ImagesViewer* viewer);

    // The layer's index in its viewer's pictureLayers, or -1.
    int index() const;

    // Drops the picture held and asks the data source for the one at index().
    void queryImageFromDataSource();
    bool needsToQueryImage() const { return cachedImage_.isNull(); }
    QImage cachedImage() const { return cachedImage_; }

    // Brightening towards white: 0 unchanged, 0.5 half way. It is the
    // opacity of a white veil sublayer over the picture, so a change animates
    // with the transaction it is made in.
    double whitePointAdjustment() const { return whiteVeil_->opacity(); }
    void setWhitePointAdjustment(double adjustment);
    Platform::Layer* whiteVeilLayer() const { return whiteVeil_.get(); }

    // Where the picture (not its reflection) was last drawn, in bounds space.
    bool usedRectForImageIsValid() const { return usedRectForImageIsValid_; }
    QRectF usedRectForImage() const { return usedRectForImage_; }

    // The picture waits for its scaled copy from a worker thread.
    bool isScalingImage() const { return bool(scaleJob_); }
    // Whether the layer stands within the viewer's width of its middle, where
    // it is now shown (animations included). Layers elsewhere draw nothing
    // and give up their backing, so a long row costs only what shows.
    bool isOnScreen() const;
    bool hasBackingImage() const { return !backing_.isNull(); }

    bool mouseDown(const Platform::Event& event) override;
    // A double-click on the picture: nothing after a drag; otherwise the data
    // source's imageAtIndexDoubleClicked with the viewer's front index.
    bool mouseDoubleClick(const QPointF& point, bool inside, bool mouseDraggedAfterDown);
    // In usedRectForImage once drawn, else in the bounds.
    bool containsPoint(const QPointF& point) const override;
    void drawInContext(Platform::GraphicsContext& context) override;

    // The reflection setting changed: redraw.
    void reflectionSettingDidChange();

    // Pictures with more pixels than this are scaled on a worker thread.
    static constexpr qint64 kLargeImagePixels = 1000000;

private:
    struct ScaleJob;
    void invalidateBacking();
    // The picture or placeholder fitted into the upper half, whole points.
    QRectF pictureRectForImageSize(const QSizeF& size) const;
    void prepareBacking();
    double backingScale() const;

    QPointer<ImagesViewer> imagesViewer_;
    QImage cachedImage_;
    QImage scaledImage_;           // cachedImage_ at the size drawn (device pixels)
    QImage backing_;               // the whole layer as drawn
    QImage silhouette_;            // backing_ in white, for the veil
    bool backingValid_ = false;
    bool backingReflection_ = false;
    double backingScale_ = 1;
    std::shared_ptr<ScaleJob> scaleJob_;
    Platform::Ref<Platform::Layer> whiteVeil_;
    bool usedRectForImageIsValid_ = false;
    QRectF usedRectForImage_;
};

// A cover-flow viewer of a row of pictures: the front picture faces the user
// in the middle, the others stand turned away to its left and right, smaller
// and washed towards white with the distance. A label under the pictures names
// the front one; two arrow buttons step through the row. The pictures come
// from a data source (ImagesViewerProtocol), which is not owned: its owner
// clears it (setDataSource(nullptr)) before it goes away.
//
// Count: numberOfPictures is -1 until first set (hosts bind it to their media
// list's count); every new count rebuilds the picture layers. The front index
// is always within the pictures (-1 without any); it is observable by key
// "frontPictureIndex". Images are fetched lazily, one every 0.1 s, only for
// pictures within one view width of the front one, the front one first.
// Reflections follow the user default "imagesViewerReflectionEnabled".
class ImagesViewer : public BaseCALayerNSView, public Platform::KeyValueCoding {
    Q_OBJECT
    Q_CLASSINFO("exposedBindings", "numberOfPictures")
    Q_PROPERTY(int numberOfPictures READ numberOfPictures WRITE setNumberOfPictures)
    Q_PROPERTY(int frontPictureIndex READ frontPictureIndex WRITE setFrontPictureIndex)

public:
    explicit ImagesViewer(const QRectF& frame = QRectF(0, 0, 400, 250), QWidget* parent = nullptr);
    explicit ImagesViewer(QObject* parent); // for the class registry
    ~ImagesViewer() override;

    ImagesViewerProtocol* dataSource() const { return dataSource_; }
    void setDataSource(ImagesViewerProtocol* dataSource);

    int numberOfPictures() const { return numberOfPictures_; }
    void setNumberOfPictures(int count);
    int frontPictureIndex() const { return frontPictureIndex_; }
    // Clamped into the pictures; animates the row to the new front picture.
    void setFrontPictureIndex(int index);

    const QList<Platform::Ref<ImagesViewerPictureLayer>>& pictureLayers() const { return pictureLayers_; }
    Platform::Layer* picturesContainerLayer() const { return picturesContainerLayer_.get(); }
    AdvancedTextLayer* labelLayer() const { return labelLayer_.get(); }
    ButtonLayer* backButton() const { return backButton_.get(); }
    ButtonLayer* forwardButton() const { return forwardButton_.get(); }
    // The data source's splash layer while shown, else null.
    Platform::Layer* noImagesPresentLayer() const { return noImagesPresentLayer_.get(); }

    Q_INVOKABLE void backButtonClicked(Platform::Layer* sender);
    Q_INVOKABLE void forwardButtonClicked(Platform::Layer* sender);

    // --- internal steps, public for the hosts' and tests' sake
    void updateLayerPositions();
    void updateLabelAndButtons();
    void checkForRegisteredDraggedTypes();
    bool isPictureVisible(const ImagesViewerPictureLayer* layer) const;
    // The front layer, then those in sight to its right, then to its left.
    QList<ImagesViewerPictureLayer*> visiblePictures() const;
    void checkForLayersNeedingImages();
    void startCheckForLayersNeedingImagesTimer();
    void stopCheckForLayersNeedingImagesTimer();
    void queryImageTimerFired();
    // Layers waiting for their image, in the order they will be asked.
    QList<ImagesViewerPictureLayer*> picturesToQueryImages() const;
    bool isQueryImagesTimerRunning() const;
    double accumulatedScrollWheelDeltaX() const { return accumulatedScrollWheelDeltaX_; }
    // Whether reflections are drawn (the user default).
    static bool reflectionEnabled();

    // --- view base overrides
    void viewFrameDidChange(const QRectF& frame) override;
    bool mouseDoubleClickInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                                 bool mouseDraggedAfterDown) override;
    void scrollWheel(const Platform::Event& event) override;
    void keyDown(const Platform::Event& event) override;
    // A right press is no press on a picture: it only shows the menu.
    void rightMouseDown(const Platform::Event& event) override;
    // The data source's menu for the picture under the event; null elsewhere.
    Platform::Menu* menuForEvent(const Platform::Event& event);
    // Leaving the superview (null) stops the image timer.
    void viewWillMoveToSuperview(QWidget* newSuperview);
    Platform::DragOperation draggingEntered(Platform::DraggingInfo& info) override;
    void draggingExited(Platform::DraggingInfo& info) override;
    bool performDragOperation(Platform::DraggingInfo& info) override;

    // --- layer delegate
    Q_INVOKABLE QVariant actionForLayer(Platform::Layer* layer, QString key);

    // --- key-value coding: "numberOfPictures", "frontPictureIndex"
    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

protected:
    bool event(QEvent* event) override;

private:
    void build();
    static QStringList draggedFileNames(Platform::DraggingInfo& info);

    Platform::Guarded<ImagesViewerProtocol> dataSource_;
    int numberOfPictures_ = -1;
    int frontPictureIndex_ = 0;
    Platform::Ref<Platform::Layer> picturesContainerLayer_;
    QList<Platform::Ref<ImagesViewerPictureLayer>> pictureLayers_;
    Platform::Ref<AdvancedTextLayer> labelLayer_;
    Platform::Ref<Platform::Layer> noImagesPresentLayer_;
    QList<Platform::Ref<ImagesViewerPictureLayer>> picturesToQueryImages_;
    std::shared_ptr<Platform::Timer> picturesToQueryImagesTimer_;
    Platform::Ref<ButtonLayer> backButton_;
    Platform::Ref<ButtonLayer> forwardButton_;
    bool didRegisterForDraggedTypes_ = false;
    double accumulatedScrollWheelDeltaX_ = 0;
};
