/*
 * Runs the window shown while no tree is open. The window is described in code as a nib:
 * registerNib() stores a builder, and loadNib() runs it on the first open(), lets it fill the
 * controller's outlets, then adds the blobs view and the layer tree. Layers get no frames when
 * built; layoutSublayersOfLayer() places them as delegate of the container layer. Opening restarts
 * the background and the card updates, and the window's close notification stops both. The button
 * actions mostly forward to the document controller by action name.
 */
#include "Classes/Application/StartupWindowController.h"

#include "Classes/Application/AvailableTreesLayer.h"
#include "Classes/Application/BackupManagerSheet.h"
#include "Classes/Application/MainMenu.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/BaseSheet.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "OrvantaCore/Layers/BlobsBackgroundView.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Base/Workspace.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace StartupWindowControllerCpp {

// A text of the default table; the English text while the table lacks the key.
QString text(const QString& key, const QString& english)
{
    // A lookup that gives back the key itself counts as missing, so a translation spelled exactly
    // like its key would also be replaced by the English text.
    const QString found = Platform::localizedString(key);
    return found == key ? english : found;
}

// The title art when the resources have no picture of it: the application's
// name, large and bold, in a deep blue.
QImage drawnTitleArt()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty()) name = QStringLiteral("Orvanta");
    QFont font = Platform::Fonts::fontWithName(QStringLiteral("Helvetica Bold"), 64);
    const QFontMetricsF metrics(font);
    // The text is centred in this size, so the additions become margins of 20 points left and
    // right and 12 above and below. An advance of 250.3 gives a width of 251 + 40 = 291.
    const QSize size(int(std::ceil(metrics.horizontalAdvance(name))) + 40, int(std::ceil(metrics.height())) + 24);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before painting or the area around
    // the letters would show garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0.12, 0.2, 0.45));
    painter.drawText(QRectF(0, 0, size.width(), size.height()), Qt::AlignCenter, name);
    return image;
}

} // namespace StartupWindowControllerCpp

// --- StartupWindow ------------------------------------------------------------

StartupWindow::StartupWindow(const QSizeF& contentSize, quint64 styleMask, QWidget* parent)
    : Platform::Window(contentSize, parent)
    , styleMask_(titlebarAppearsTransparent() ? (styleMask | WindowStyleMaskFullSizeContentView) : styleMask)
{
}

// --- StartupWindowController --------------------------------------------------

StartupWindowController::StartupWindowController(QObject* parent)
    : QObject(parent)
{
}

// Unhooks everything that holds a plain pointer to this object before the members go.
StartupWindowController::~StartupWindowController()
{
    // First of all, so that a window closing during the teardown can no longer call
    // windowWillClose().
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (containerLayer_) {
        // The layer is reference counted and may outlive this object. Without this a later layout
        // would call a destroyed delegate.
        containerLayer_->setDelegate(nullptr);
        containerLayer_->removeFromSuperlayer();
    }
    // The blobs view sits inside the nib's view tree, which may already have deleted it. The
    // QPointer is null in that case, and deleting null does nothing.
    delete blobsBackgroundView_.data();
}

// Stores a builder under the nib's name; nothing is created until loadNib() instantiates it. The
// builder reaches its controller only through nib.owner(), so it captures nothing.
void StartupWindowController::registerNib()
{
    const QString name = Platform::Nib::canonicalName(NibName);
    // Keeps the first registration, so loadNib() can call this freely and a nib registered earlier
    // under the name stays in force.
    if (Platform::Nib::hasNib(name)) return;
    Platform::Nib::registerNib(name, [](Platform::NibContext& nib) {
        using namespace Platform;
        using StartupWindowControllerCpp::text;
        const qreal w = 900, h = 600;
        auto* window = nib.make<StartupWindow>(QSizeF(w, h));
        auto* content = nib.make<View>(QRectF(0, 0, w, h));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        window->setContentView(content);
        // The order of adding gives the stacking: the blobs at the back, then the view that hosts
        // the layers, then the buttons. The buttons must come last, or the layer view would cover
        // them.
        auto* blobsContainer = nib.make<View>(QRectF(0, 0, w, h));
        blobsContainer->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        content->addSubview(blobsContainer);
        auto* container = nib.make<BaseCALayerNSView>(QRectF(0, 0, w, h));
        container->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        content->addSubview(container);

        // The bottom bar's buttons, 50 points high across the bottom.
        auto makeButton = [&](const QString& title, const QString& action, const QRectF& frame, quint64 mask) {
            auto* button = nib.make<BezelButton>(frame);
            button->setTitle(title);
            button->setBezelStyle(BezelButton::BezelStyleRounded);
            // Target and action are resolved by name: "importGedcom:" reaches the owner's
            // invokable importGedcom(). Renaming a method means changing the string here too, as
            // the compiler does not check it.
            button->setTarget(nib.owner());
            button->setAction(action);
            // The flexible upper margin keeps each button at the bottom when the window grows. The
            // mask passed in adds the side: a flexible right margin holds a button at the left
            // edge, a flexible left margin at the right edge.
            button->setAutoresizingMask(mask | ViewMaxYMargin);
            content->addSubview(button);
            return button;
        };
        // The left group is laid out by hand with gaps of 12: 20 + 190 + 12 = 222, then 222 + 170
        // + 12 = 404. A height of 28 at y 11 leaves 11 points above and below within the 50 of the
        // bar. Frames do not follow the titles, so a longer translation needs a wider frame and
        // moved neighbours.
        auto* importButton = makeButton(text(QStringLiteral("_StartupWindow_ImportGedcomButton"),
                                             QStringLiteral("Import GEDCOM File…")),
                                        QStringLiteral("importGedcom:"), QRectF(20, 11, 190, 28), ViewMaxXMargin);
        auto* guideButton = makeButton(text(QStringLiteral("_StartupWindow_QuickstartGuideButton"),
                                            QStringLiteral("Quick-Start Guide")),
                                       QStringLiteral("openGuide:"), QRectF(222, 11, 170, 28), ViewMaxXMargin);
        auto* newsletterButton = makeButton(text(QStringLiteral("_StartupWindow_NewsletterButton"),
                                                 QStringLiteral("Newsletter…")),
                                            QStringLiteral("openNewsletterSubscription:"), QRectF(404, 11, 130, 28),
                                            ViewMaxXMargin);
        // Counted back from the right edge: Quit starts at 900 - 20 - 100 = 780 and this button at
        // 780 - 12 - 130 = 638. No outlet refers to it, so the result is dropped.
        makeButton(text(QStringLiteral("_StartupWindow_OpenOtherButton"), QStringLiteral("Open Other…")),
                   QStringLiteral("openDialog:"), QRectF(w - 20 - 100 - 12 - 130, 11, 130, 28), ViewMinXMargin);
        auto* quitButton = makeButton(text(QStringLiteral("_StartupWindow_QuitButton"), QStringLiteral("Quit")),
                                      QStringLiteral("quit:"), QRectF(w - 20 - 100, 11, 100, 28), ViewMinXMargin);

        nib.addTopLevelObject(window);
        // Outlet names must match the Q_PROPERTY names of the controller. loadNib() relies on
        // "window" in particular and gives up when it is not set.
        nib.connectOutlet(nib.owner(), QStringLiteral("window"), window);
        nib.connectOutlet(nib.owner(), QStringLiteral("containerView"), container);
        nib.connectOutlet(nib.owner(), QStringLiteral("blobsBackgroundViewContainerView"), blobsContainer);
        nib.connectOutlet(nib.owner(), QStringLiteral("importGEDButton"), importButton);
        nib.connectOutlet(nib.owner(), QStringLiteral("guideButton"), guideButton);
        nib.connectOutlet(nib.owner(), QStringLiteral("quitButton"), quitButton);
        nib.connectOutlet(nib.owner(), QStringLiteral("newsletterSubscriptionButton"), newsletterButton);
        // With no tree open this is the only window: its bar reaches the
        // preferences (the databases folder changes only now), backups and help.
        MainMenu::installInWindow(window);
    });
}

QObject* StartupWindowController::documentController() const
{
    // The pointer clears itself when the controller it was given is destroyed, so the shared one
    // then takes over as well.
    if (documentController_) return documentController_.data();
    return Platform::DocumentController::sharedDocumentController();
}

bool StartupWindowController::hasDocuments() const
{
    // The cast fails for an object that is not a Platform::DocumentController. Such an object
    // counts as having no documents, and the chooser stays open.
    auto* controller = qobject_cast<Platform::DocumentController*>(documentController());
    return controller && !controller->documents().isEmpty();
}

// --- loading ------------------------------------------------------------------

void StartupWindowController::loadNib()
{
    // The window, its layers and the observer are set up once; later openings skip to the
    // animations below. If the nib fails, window_ stays null, open() stops quietly and the next
    // opening tries again.
    if (!window_) {
        registerNib();
        QList<Platform::QObjectPointer> topLevel;
        if (!Platform::Nib(NibName).instantiateWithOwner(this, &topLevel) || !window_) return;
        topLevelObjects_ = topLevel;
        // Limited to this one window, so other windows closing do not stop the background. It also
        // catches a close that does not come through close().
        Platform::NotificationCenter::defaultCenter().addObserver(
            this, Platform::WindowWillCloseNotification, QVariant::fromValue<QObject*>(window_.data()),
            [this](const Platform::Notification&) { windowWillClose(); });

        if (containerView_ && blobsContainerView_) {
            auto* blobs = new BlobsBackgroundView(QColor::fromRgbF(0.925, 0.975, 1.0, 1.0), containerView_->bounds());
            blobs->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
            blobsContainerView_->addSubview(blobs);
            blobs->setMaximumBlobsCount(35);
            blobs->setMaxWidthBlobSizeFactor(0.25);
            blobs->setOpacityFactor(0.35);
            // Both anchors have x 0, so the gradient runs vertically.
            blobs->setBackgroundGradientAnchorPoint1(QPointF(0, 0));
            blobs->setBackgroundGradientAnchorPoint2(QPointF(0, 1));
            blobs->setBackgroundColors({QColor::fromRgbF(0.4, 0.5, 0.85), QColor::fromRgbF(0.6, 0.75, 1.0),
                                        QColor::fromRgbF(0.75, 0.85, 1.0), QColor::fromRgbF(0.75, 0.85, 1.0),
                                        QColor::fromRgbF(0.5, 0.55, 0.9)});
            blobsBackgroundView_ = blobs;
        }
        if (containerView_) {
            containerLayer_ = Platform::Layer::layer();
            containerLayer_->setFrame(containerView_->bounds());
            containerLayer_->setAutoresizingMask(18);
            // Makes the layer call layoutSublayersOfLayer() here. The destructor has to take this
            // back.
            containerLayer_->setDelegate(this);
            containerLayer_->setZPosition(100);
            containerView_->hostLayer()->addSublayer(containerLayer_.get());
            containerView_->hostLayer()->setZPosition(-500);
        }
        // This build has no newsletter service to subscribe to (the offer ends
        // as cancelled), so the button that would lead nowhere stays hidden.
        if (newsletterSubscriptionButton_) newsletterSubscriptionButton_->setHidden(true);
        // Needs both window_ and containerLayer_, and must come before the forced layout below,
        // which would otherwise find no layers to place.
        buildLayers();
        if (containerLayer_) {
            // The first layout places the layers; nothing slides into place.
            Platform::Transaction::begin();
            Platform::Transaction::setDisableActions(true);
            // Marking alone would leave the layout for later, after the transaction has ended and
            // with actions enabled again. Forcing it here keeps it inside.
            containerLayer_->setNeedsLayout();
            containerLayer_->layoutIfNeeded();
            Platform::Transaction::commit();
        }
    }
    // Every opening, not only the first: the sweep over the title art and the background.
    QPointer<StartupWindowController> self(this);
    // Fires 1.5 seconds after the opening, by which time the controller may be gone, hence the
    // guarded pointer.
    Platform::RunLoop::main().performAfterDelay(this, QStringLiteral("addStartAnimationToLayer"), StartAnimationDelay,
                                                [self] {
                                                    if (self) self->addStartAnimationToLayer(self->containerLayer());
                                                });
    // Closing removes all blobs and stops their animation, so a reopened window would stay empty
    // without both calls.
    if (blobsBackgroundView_) {
        blobsBackgroundView_->restartAnimations();
        blobsBackgroundView_->forceGenerateBlobsIfNoBlobsPresent();
    }
}

// Creates the layers without frames: the info container with title art and version line, the tree
// cards, and the bar behind the buttons. Runs once per loaded window.
void StartupWindowController::buildLayers()
{
    if (!containerLayer_) return;
    appInfoContainerLayer_ = Platform::Layer::layer();
    containerLayer_->addSublayer(appInfoContainerLayer_.get());

    appLogoLayer_ = ImageLayer::layer();
    appLogoLayer_->setImage(Platform::Images::hasImageNamed(TitleArtImageName)
                                ? Platform::Images::imageNamed(TitleArtImageName)
                                : StartupWindowControllerCpp::drawnTitleArt());
    appLogoLayer_->setOpacity(0.8);
    // The layer has no size yet and gets one only in the layout, so its picture must be drawn
    // again whenever the bounds change.
    appLogoLayer_->setNeedsDisplayOnBoundsChange(true);
    appInfoContainerLayer_->addSublayer(appLogoLayer_.get());

    appVersionLayer_ = AdvancedTextLayer::layer();
    // The placeholder %@ takes the application's version, so "Version %@" with 3.2 reads "Version
    // 3.2". A translation has to keep the placeholder.
    appVersionLayer_->setString(Platform::format(StartupWindowControllerCpp::text(QStringLiteral("_VersionString"),
                                                                                   QStringLiteral("Version %@")),
                                                 QCoreApplication::applicationVersion()));
    appVersionLayer_->setFont(Platform::Fonts::hasFontNamed(QStringLiteral("Helvetica Bold"))
                                  ? Platform::Fonts::fontWithName(QStringLiteral("Helvetica Bold"), 12)
                                  : Platform::Fonts::boldSystemFontOfSize(12));
    appVersionLayer_->setTextShadowOpacity(0);
    appVersionLayer_->setColor(QColor::fromRgbF(0, 0, 0, 0.3));
    appInfoContainerLayer_->addSublayer(appVersionLayer_.get());

    availableTreesLayer_ = Platform::make<AvailableTreesLayer>(window_.data());
    containerLayer_->addSublayer(availableTreesLayer_.get());

    // Only the look of the bar. The buttons are views of the window's content, not children of
    // this layer, so moving one means moving the other.
    bottomButtonBarBackground_ = Platform::Layer::layer();
    bottomButtonBarBackground_->setBackgroundColor(QColor::fromRgbF(0.9, 0.95, 1.0, 0.75));
    bottomButtonBarBackground_->setBorderColor(QColor::fromRgbF(0, 0, 0, 0.2));
    bottomButtonBarBackground_->setBorderWidth(1);
    containerLayer_->addSublayer(bottomButtonBarBackground_.get());
}

// Places all parts from the container's current bounds, with y growing upwards. Calls for other
// layers are ignored.
void StartupWindowController::layoutSublayersOfLayer(Platform::Layer* layer)
{
    if (!layer || layer != containerLayer_.get()) return;
    const QRectF b = layer->bounds();
    const qreal x = b.x(), y = b.y(), w = b.width();
    qreal h = b.height();
    auto* window = qobject_cast<StartupWindow*>(window_.data());
    // With content running under the title bar, the upper 20 points are covered. Only the title
    // art is measured from the top, so h is used for nothing else.
    if (window && (window->styleMask() & StartupWindow::WindowStyleMaskFullSizeContentView)) h -= 20;

    if (appInfoContainerLayer_) {
        // In a 900 by 600 container this is (20, 415, 860, 160): it ends at 575, 25 points below
        // the top. The tree cards reach from 80 to 370, leaving 45 points between them, so the two
        // would overlap below a height of 555.
        appInfoContainerLayer_->setFrame(QRectF(x + 20, y + h - 185, w - 40, 160));
        // Before the version line, whose position is taken from this frame.
        if (appLogoLayer_) appLogoLayer_->setFrame(appInfoContainerLayer_->bounds());
        if (appVersionLayer_ && appLogoLayer_) {
            const qreal infoWidth = appInfoContainerLayer_->bounds().width();
            // Begins 24 points left of the middle: for an info width of 860 at x 406, 4 points
            // above the lower edge.
            const QRectF version(infoWidth / 2 - 24, appLogoLayer_->frame().y() + 4,
                                 appVersionLayer_->requiredSize().width(), 22);
            // Integral: out to whole points.
            const qreal left = std::floor(version.left()), bottom = std::floor(version.top());
            appVersionLayer_->setFrame(QRectF(left, bottom, std::ceil(version.right()) - left,
                                              std::ceil(version.bottom()) - bottom));
        }
    }
    // Measured from the bottom, which the title bar does not move.
    if (availableTreesLayer_) availableTreesLayer_->setFrame(QRectF(x, y + 80, w, 290));
    // One point beyond the left, right and lower edges, so of the border only the upper line
    // shows, ending at y 49.
    if (bottomButtonBarBackground_) bottomButtonBarBackground_->setFrame(QRectF(x - 1, y - 1, w + 2, 50));
}

void StartupWindowController::addStartAnimationToLayer(Platform::Layer*)
{
    // A blur that swells over the title art and fades again; the layers' blur
    // filter stands in for the zoom blur, so there is no centre to sweep.
    Platform::Layer* info = appInfoContainerLayer_.get();
    if (!info) return;
    // The filter must be in place before the animation, whose key path addresses it by the name
    // "zoom".
    info->setBlurFilterName(QStringLiteral("zoom"));
    info->setBlurRadius(0);
    auto amount = Platform::KeyframeAnimation::animationWithKeyPath(QStringLiteral("filters.zoom.inputAmount"));
    // Replaces the path given on creation, so it is the radius that is animated.
    amount->setKeyPath(QStringLiteral("filters.zoom.inputRadius"));
    amount->setDuration(2.0);
    // Together with the key times and the 2 seconds: the radius rises from 0 to 4 in the first 0.6
    // s, holds until 1.4 s and is back at 0 at 2 s.
    amount->setValues({0.0, 4.0, 4.0, 0.0});
    amount->setKeyTimes({0.0, 0.3, 0.7, 1.0});
    amount->setTimingFunctions({Platform::MediaTimingFunction::functionWithName(QStringLiteral("easeIn")),
                                Platform::MediaTimingFunction(), Platform::MediaTimingFunction(),
                                Platform::MediaTimingFunction::functionWithName(QStringLiteral("easeOut"))});
    // The finished animation stays on the layer until animationDidStop() takes it off, so both
    // must use the key "amount".
    amount->setRemovedOnCompletion(false);
    amount->setDelegate(this);
    info->addAnimation(amount.get(), QStringLiteral("amount"));
}

// Clears up whether the animation ran to its end or was cut short; the flag is not looked at.
// Dropping the filter's name ends the blur altogether.
void StartupWindowController::animationDidStop(Platform::Animation*, bool)
{
    if (Platform::Layer* info = appInfoContainerLayer_.get()) {
        info->removeAnimationForKey(QStringLiteral("amount"));
        info->setBlurFilterName(QString());
    }
}

// --- opening and closing ------------------------------------------------------

void StartupWindowController::open(QObject*)
{
    loadNib();
    if (!window_) return;
    // Only a hidden window is centred. Opening again while it is visible just brings it forward
    // and leaves it where the user moved it.
    if (!window_->isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window_->geometry();
            frame.moveCenter(screen->availableGeometry().center());
            window_->setGeometry(frame);
        }
    }
    window_->makeKeyAndOrderFront();
    // Counterpart of suspendUpdates() in windowWillClose(); cards are kept current only while the
    // window is open.
    if (availableTreesLayer_) availableTreesLayer_->startUpdates();
    // The newsletter is offered by itself once, in the fifth run.
    if (!didShowNewsletterSheet_ && !VLNewsletterSubscription::hasAlreadySubscribedToNewsletter() &&
        Platform::UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("LaunchCountV74")) ==
            NewsletterOfferLaunchCount) {
        // Set before the delay, so another opening within that half second does not schedule a
        // second offer. The flag lives in this object only; across runs the launch count, which
        // must be exactly 5, limits the offer.
        didShowNewsletterSheet_ = true;
        QPointer<StartupWindowController> self(this);
        Platform::RunLoop::main().performAfterDelay(this, NewsletterOfferDelay, [self] {
            if (self) self->openNewsletterSubscription(nullptr);
        });
    }
}

void StartupWindowController::close(QObject*)
{
    // Closing goes through the window, so the cleanup in windowWillClose() comes from its
    // notification and is not called here.
    if (window_ && window_->isVisible()) window_->performClose();
}

void StartupWindowController::windowWillClose()
{
    // A hidden chooser does not rebuild its cards.
    if (availableTreesLayer_) availableTreesLayer_->suspendUpdates();
    // The delayed call holds only a guarded pointer to the view, which may be deleted before the
    // call runs.
    QPointer<BlobsBackgroundView> blobs = blobsBackgroundView_;
    Platform::RunLoop::main().performAfterDelay(this, StopBackgroundDelay, [blobs] {
        if (blobs) blobs->removeAllBlobsAndStopAnimation();
    });
}

void StartupWindowController::manageBackups(QObject*)
{
    // The sheet needs a visible window to hang on. open() can fail to load one, so the pointer is
    // tested again afterwards.
    if (!window_ || !window_->isVisible()) open(nullptr);
    if (!window_) return;
    // The sheet keeps itself alive while shown.
    BackupManagerSheet::createSheet()->openAsSheetModalForWindow(window_.data());
}

// --- buttons ------------------------------------------------------------------

void StartupWindowController::newDocument(QObject* sender)
{
    Platform::Menu::sendAction(QStringLiteral("newDocument:"), documentController(), sender);
    // Closes without asking for documents, unlike openDialog() and importGedcom().
    close(this);
}

void StartupWindowController::openDialog(QObject* sender)
{
    Platform::Menu::sendAction(QStringLiteral("openDocument:"), documentController(), sender);
    // After a cancelled dialog with no tree open the chooser stays, so the user is not left
    // without a window. The test is whether any document is open, not whether this action opened
    // one.
    if (hasDocuments()) close(this);
}

void StartupWindowController::importGedcom(QObject* sender)
{
    Platform::Menu::sendAction(QStringLiteral("importGedcomFile:"), documentController(), sender);
    if (hasDocuments()) close(this);
}

void StartupWindowController::openGuide(QObject* sender)
{
    // Goes to the shared controller, even when another one was set with setDocumentController().
    Platform::Menu::sendAction(QStringLiteral("openQuickstartGuide:"), Platform::DocumentController::sharedDocumentController(),
                               sender);
}

void StartupWindowController::quit(QObject*)
{
    QCoreApplication::quit();
}

void StartupWindowController::visitQVZ(QObject*)
{
    // A stored address takes precedence; a missing or empty setting falls back to the built-in
    // page. visitSupport() works the same way with its own key.
    const QString stored = Platform::UserDefaults::standardUserDefaults()->stringForKey(ProductPageURLKey);
    Platform::Workspace::sharedWorkspace().openURL(
        QUrl(stored.isEmpty() ? QStringLiteral("https://www.velmora.example/orvanta") : stored));
}

void StartupWindowController::visitSupport(QObject*)
{
    const QString stored = Platform::UserDefaults::standardUserDefaults()->stringForKey(SupportPageURLKey);
    Platform::Workspace::sharedWorkspace().openURL(
        QUrl(stored.isEmpty() ? QStringLiteral("https://www.velmora.example/support/contact") : stored));
}

void StartupWindowController::openNewsletterSubscription(QObject*)
{
    if (!window_) return;
    // Each call makes a new subscription. As a child of this controller it cannot outlive the
    // delegate it reports to, and its success arrives in didSubscribeToNewsletter().
    auto* subscription = new VLNewsletterSubscription(this);
    subscription->setDelegate(this);
    subscription->openAsSheet(window_.data());
}

void StartupWindowController::didSubscribeToNewsletter()
{
    // The outlet is a guarded pointer and is null once the button has gone with its window.
    if (newsletterSubscriptionButton_) newsletterSubscriptionButton_->setHidden(true);
}

#include "moc_StartupWindowController.cpp"
