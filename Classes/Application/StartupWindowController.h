#pragma once

#include "Classes/Foundation/AlertWidgetControls.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Layers/BlobsBackgroundView.h"
#include "OrvantaCore/Services/VLNewsletterSubscription.h"
#include "Platform/UI/Nib.h"
#include "Platform/Base/Ref.h"
#include "Platform/UI/Window.h"

#include <QObject>
#include <QPointer>
#include <QString>

class AdvancedTextLayer;
class AvailableTreesLayer;
class BaseCALayerNSView;
class BlobsBackgroundView;
class ImageLayer;

namespace Platform {
class Animation;
class Layer;
class View;
} // namespace Platform

// The start-up tree chooser's window. AppKit's full-size content style (the
// content running under a transparent title bar) is added only where the
// title bar can be transparent, which the desktop's window decorations here
// never are.
class StartupWindow : public Platform::Window {
    Q_OBJECT
public:
    static constexpr quint64 WindowStyleMaskFullSizeContentView = 0x8000;

    explicit StartupWindow(const QSizeF& contentSize = QSizeF(900, 600), quint64 styleMask = 0, QWidget* parent = nullptr);
    static bool titlebarAppearsTransparent() { return false; }
    quint64 styleMask() const { return styleMask_; }

private:
    quint64 styleMask_;
};

// Runs the window the application shows while no tree is open: the animated
// blobs background, the title art with the version line and the translucent
// bottom bar with the buttons (import a GEDCOM file, the quick-start guide,
// quit). The window comes from the nib "StartupWindow" on first use and stays
// (hidden) after closing; the document controller owns the controller.
//
// Main thread only.
class StartupWindowController : public QObject, public VelmoraNewsletterDelegateProtocol {
    Q_OBJECT
    Q_PROPERTY(Platform::Window* window READ startupWindow WRITE setWindow)
    Q_PROPERTY(BaseCALayerNSView* containerView READ containerView WRITE setContainerView)
    Q_PROPERTY(Platform::View* blobsBackgroundViewContainerView READ blobsBackgroundViewContainerView WRITE
                   setBlobsBackgroundViewContainerView)
    Q_PROPERTY(BezelButton* importGEDButton READ importGEDButton WRITE setImportGEDButton)
    Q_PROPERTY(BezelButton* guideButton READ guideButton WRITE setGuideButton)
    Q_PROPERTY(BezelButton* quitButton READ quitButton WRITE setQuitButton)
    Q_PROPERTY(BezelButton* newsletterSubscriptionButton READ newsletterSubscriptionButton WRITE
                   setNewsletterSubscriptionButton)

public:
    static inline const QString NibName = QStringLiteral("StartupWindow");
    // The title art's image; drawn from the application's name when the resources lack it.
    static inline const QString TitleArtImageName = QStringLiteral("StartupTitleArt");
    static constexpr double StartAnimationDelay = 1.5;
    static constexpr double StopBackgroundDelay = 0.01;
    static constexpr double NewsletterOfferDelay = 0.5;
    // The launch whose count brings the newsletter offer by itself.
    static constexpr qint64 NewsletterOfferLaunchCount = 5;
    // Addresses of the product and support pages (settings, with these defaults).
    static inline const QString ProductPageURLKey = QStringLiteral("StartupWindow_ProductPageURL");
    static inline const QString SupportPageURLKey = QStringLiteral("StartupWindow_SupportPageURL");

    explicit StartupWindowController(QObject* parent = nullptr);
    ~StartupWindowController() override;

    // Registers "StartupWindow" (once).
    static void registerNib();

    // Loads the window on first use, restarts the background, centres the
    // window when hidden and brings it to the front as key window.
    Q_INVOKABLE void open(QObject* sender);
    // Closes the window; the background stops shortly after.
    Q_INVOKABLE void close(QObject* sender);
    // Shows the chooser (when hidden) and the backup manager as a sheet on it,
    // once a class "BackupManagerSheet" is registered.
    Q_INVOKABLE void manageBackups(QObject* sender);

    // --- button actions
    Q_INVOKABLE void newDocument(QObject* sender);
    Q_INVOKABLE void openDialog(QObject* sender);
    Q_INVOKABLE void importGedcom(QObject* sender);
    Q_INVOKABLE void openGuide(QObject* sender);
    Q_INVOKABLE void quit(QObject* sender);
    Q_INVOKABLE void visitQVZ(QObject* sender);
    Q_INVOKABLE void visitSupport(QObject* sender);
    Q_INVOKABLE void openNewsletterSubscription(QObject* sender);
    // The newsletter's answer: the button goes once subscribed.
    void didSubscribeToNewsletter() override;
    bool didShowNewsletterSheet() const { return didShowNewsletterSheet_; }
    // The start animation's end: the title art is sharp again.
    Q_INVOKABLE void animationDidStop(Platform::Animation* animation, bool finished);

    // The layout manager call of the container layer.
    Q_INVOKABLE void layoutSublayersOfLayer(Platform::Layer* layer);
    // The start animation's hook; it always works on the info container.
    void addStartAnimationToLayer(Platform::Layer* layer);

    // The document controller (not owned); the shared one when unset.
    QObject* documentController() const;
    void setDocumentController(QObject* controller) { documentController_ = controller; }

    // --- outlets and parts
    Platform::Window* startupWindow() const { return window_.data(); }
    void setWindow(Platform::Window* window) { window_ = window; }
    BaseCALayerNSView* containerView() const { return containerView_.data(); }
    void setContainerView(BaseCALayerNSView* view) { containerView_ = view; }
    Platform::View* blobsBackgroundViewContainerView() const { return blobsContainerView_.data(); }
    void setBlobsBackgroundViewContainerView(Platform::View* view) { blobsContainerView_ = view; }
    BezelButton* importGEDButton() const { return importGEDButton_.data(); }
    void setImportGEDButton(BezelButton* button) { importGEDButton_ = button; }
    BezelButton* guideButton() const { return guideButton_.data(); }
    void setGuideButton(BezelButton* button) { guideButton_ = button; }
    BezelButton* quitButton() const { return quitButton_.data(); }
    void setQuitButton(BezelButton* button) { quitButton_ = button; }
    BezelButton* newsletterSubscriptionButton() const { return newsletterSubscriptionButton_.data(); }
    void setNewsletterSubscriptionButton(BezelButton* button) { newsletterSubscriptionButton_ = button; }
    AvailableTreesLayer* availableTreesLayer() const { return availableTreesLayer_.get(); }
    BlobsBackgroundView* blobsBackgroundView() const { return blobsBackgroundView_.data(); }
    Platform::Layer* containerLayer() const { return containerLayer_.get(); }
    Platform::Layer* appInfoContainerLayer() const { return appInfoContainerLayer_.get(); }
    ImageLayer* appLogoLayer() const { return appLogoLayer_.get(); }
    AdvancedTextLayer* appVersionLayer() const { return appVersionLayer_.get(); }
    Platform::Layer* bottomButtonBarBackground() const { return bottomButtonBarBackground_.get(); }

private:
    void loadNib();
    void buildLayers();
    void windowWillClose();
    bool hasDocuments() const;

    QPointer<QObject> documentController_;
    QPointer<Platform::Window> window_;
    QPointer<BaseCALayerNSView> containerView_;
    QPointer<Platform::View> blobsContainerView_;
    QPointer<BlobsBackgroundView> blobsBackgroundView_;
    QPointer<BezelButton> importGEDButton_;
    QPointer<BezelButton> guideButton_;
    QPointer<BezelButton> quitButton_;
    QPointer<BezelButton> newsletterSubscriptionButton_;
    Platform::Ref<AvailableTreesLayer> availableTreesLayer_;
    bool didShowNewsletterSheet_ = false;
    Platform::Ref<Platform::Layer> containerLayer_;
    Platform::Ref<Platform::Layer> appInfoContainerLayer_;
    Platform::Ref<ImageLayer> appLogoLayer_;
    Platform::Ref<AdvancedTextLayer> appVersionLayer_;
    Platform::Ref<Platform::Layer> bottomButtonBarBackground_;
    QList<Platform::QObjectPointer> topLevelObjects_;
};
