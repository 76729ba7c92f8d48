#pragma once

#include "Classes/FunctionPanes/BaseOptionsFunctionPaneController.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Layers/MediaGalleryLayer.h"
#include "Platform/UI/Scroller.h"

#include <QPointer>
#include <QVariant>

class ErrorBadgeLayer;

namespace Platform {
class ManagedObjectContext;
}

// Hosts the gallery layer and moves it under the view: the scroll offset
// counts from the gallery's bottom end (0) to its top end (gallery height
// minus view height); a gallery shorter than the view sits at the top. The
// pane's scroller follows the offset.
class MediaGalleryView : public BaseCALayerNSView {
    Q_OBJECT
public:
    MediaGalleryView(const QRectF& frame, Platform::ManagedObjectContext* context, QWidget* parent = nullptr);
    ~MediaGalleryView() override;

    Platform::ManagedObjectContext* managedObjectContext() const { return context_.data(); }
    MediaGalleryLayer* mediaGalleryLayer() const { return mediaGalleryLayer_.get(); }
    Platform::Scroller* scroller() const { return scroller_.data(); }
    void setScroller(Platform::Scroller* scroller) { scroller_ = scroller; }

    float scrollYOffset() const { return float(scrollYOffset_); }
    // Clamps to the gallery, moves the layer without animating and updates the scroller.
    void setScrollYOffset(float offset);

    // Lays the gallery out for the view's width (nothing while the view is in no window).
    void frameChanged();
    // The visible part changed without a layout.
    void boundsDidChange();

    void scrollWheel(const Platform::Event& event) override;
    // Escape closes an open preview; other keys pass on.
    void keyDown(const Platform::Event& event) override;
    bool mouseDownInLayer(const Platform::Event& event, Platform::Layer* layer) override;
    bool mouseUpInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside, bool mouseDraggedAfterDown) override;
    void viewFrameDidChange(const QRectF& frame) override;

private:
    bool isInWindow() const;
    bool isGalleryLayer(Platform::Layer* layer) const;

    QPointer<Platform::ManagedObjectContext> context_;
    Platform::Ref<MediaGalleryLayer> mediaGalleryLayer_;
    qint64 scrollYOffset_ = 0;
    QPointer<Platform::Scroller> scroller_;
};

// The media gallery of the sidebar: the gallery view with its own scroller,
// the options that configure the gallery, what clicks on its tiles open,
// the scroll position kept in the pane's description and the badge of an
// empty gallery.
class MediaGalleryPane : public BaseOptionsFunctionPaneController, public MediaGalleryLayerProtocol {
    Q_OBJECT
public:
    explicit MediaGalleryPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~MediaGalleryPane() override;

    // --- class operations
    static QString nameForSavingPreferences();
    static QVariant classDefaultValueForKey(const QString& key);
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description);
    static bool displayLoadingScreenPriorToOpen() { return true; }
    static bool supportsHandoff() { return true; }
    static QString handoffFunctionPaneIdentifier() { return QStringLiteral("MediaGalleryPane"); }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document)
    {
        Q_UNUSED(userInfo);
        Q_UNUSED(document);
        return true;
    }
    // Registers the pane class and its nibs.
    static void registerClasses(Platform::ClassRegistry& registry);

    // --- pane framework
    QString nibName() const override { return QStringLiteral("MediaGalleryPane.nib"); }
    QString optionsNibName() const override { return QStringLiteral("MediaGalleryOptionsPresenter.nib"); }
    bool outerScrollViewForPane() const override { return false; }
    qint64 pathPaneBackgroundMode() const override { return 10; }
    void nibDidLoad() override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    void contentViewWillBeRemovedFromSuperView() override;
    void preferenceValueForKeyHasBeenChanged(const QString& key) override;
    Q_INVOKABLE void openOptionsWidget(QObject* sender) override;
    QVariantMap handoffUserInformation() const override { return QVariantMap(); }
    void updateWithHandoffUserInformation(const QVariantMap& userInfo) override { Q_UNUSED(userInfo); }

    // The options read "sortingMode", which has no default, as 0.
    QVariant loadValueForKey(const QString& key) override;

    Q_INVOKABLE void scrollerChanged(QObject* sender);
    // Shows or removes the empty-gallery badge as the gallery's tiles say.
    void checkErrorBadgeNecessary();

    MediaGalleryView* mediaGalleryView() const { return mediaGalleryView_.data(); }
    Platform::Scroller* scroller() const { return scroller_.data(); }
    ErrorBadgeLayer* errorBadgeLayer() const;
    bool didFinishAddingPanes() const { return didFinishAddingPanes_; }

    // --- the gallery's delegate
    void mediaGalleryLayerDidClickOnMediaContainer(MediaGalleryLayer* layer, BaseObject* container,
                                                   const QList<BaseMediaRef>& mediaInScope) override;
    void mediaGalleryLayerDidClickOnMedia(MediaGalleryLayer* layer, BaseMedia* media, BaseObject* container,
                                          const QList<BaseMediaRef>& mediaInScope) override;
    void mediaGalleryLayerDidClickOnEditForMedia(MediaGalleryLayer* layer, BaseMedia* media, BaseObject* container,
                                                 const QList<BaseMediaRef>& mediaInScope) override;
    void mediaGalleryLayerWillDismissPreviewLayer(MediaGalleryLayer* layer, Platform::Layer* previewLayer) override;
    QRectF visibleRectOfMediaGalleryLayer(MediaGalleryLayer* layer) override;
    void mediaGalleryLayerDidChangeGalleryLayerCount(MediaGalleryLayer* layer) override;

private:
    MediaGalleryLayer* galleryLayer() const;
    void passRecordKindOptions();
    void passMediaKindOption(const QString& key);
    void passImagesSize();
    bool boolSetting(const QString& key) { return valueForKey(key).toBool(); }
    void relayout();
    void appendEditPaneFor(BaseObject* object);

    QPointer<MediaGalleryView> mediaGalleryView_;
    QPointer<Platform::Scroller> scroller_;
    Platform::Ref<Platform::Layer> errorBadgeLayer_;
    bool didFinishAddingPanes_ = false;
};
