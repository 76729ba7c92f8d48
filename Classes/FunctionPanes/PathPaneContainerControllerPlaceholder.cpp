/*
 * Builds the views shown in place of a pane: the base ties layer building, backing scale and
 * layout to the view's life, and the subclass adds a picture and a text that slide in. The
 * subclass constructor ends in finishInit, which makes the layers; later frame changes place them
 * through layoutContentViews. Once added to the container controller,
 * didAddToPathPaneContainerController animates them from the places the last layout gave them.
 * Both layers sit under one container layer that stays at opacity 0 until a delayed call shows it.
 */
#include "Classes/FunctionPanes/PathPaneContainerControllerPlaceholder.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Colors.h"

#include <functional>

using namespace Platform;

namespace PathPaneContainerControllerPlaceholderDetail {
const QString frameDidChangeName = QStringLiteral("NSViewFrameDidChangeNotification");

// Walks depth first: at a scale of 2 the host layer, the container layer and the picture and text
// layers inside it are all set to 2.
void setContentsScaleOfTree(Layer* layer, double scale)
{
    if (!layer) return;
    layer->setContentsScale(scale);
    for (const Ref<Layer>& sub : layer->sublayers())
        setContentsScaleOfTree(sub.get(), scale);
}

// One transaction without implicit animations around fn.
void withoutActions(const std::function<void()>& fn)
{
    // Values that fn sets on layers take effect at once; with implicit animations the layers would
    // trail behind the view during a resize.
    Transaction::begin();
    Transaction::setDisableActions(true);
    fn();
    Transaction::commit();
}

// Slide and fade both take these 0.5 seconds, so they end together. The animation covers only that
// time, so the layer's own value must match the end value.
Ref<BasicAnimation> slideAndFade(const QString& keyPath, const QVariant& from, const QVariant& to,
                                 const QString& timing)
{
    Ref<BasicAnimation> animation = BasicAnimation::animationWithKeyPath(keyPath);
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setDuration(0.5);
    animation->setTimingFunction(MediaTimingFunction::functionWithName(timing));
    return animation;
}
} // namespace PathPaneContainerControllerPlaceholderDetail

namespace PPCPDetail = PathPaneContainerControllerPlaceholderDetail;

// ---------------------------------------------------------------- base

BasePathPaneContainerControllerPlaceholder::BasePathPaneContainerControllerPlaceholder(QWidget* parent)
    : BaseCALayerNSView(QRectF(0, 0, 500, 500), parent)
{
    NotificationCenter::defaultCenter().addObserver(this, PPCPDetail::frameDidChangeName,
                                                    QVariant::fromValue(static_cast<QObject*>(this)),
                                                    [this](const Notification&) { boundsDidChange(); });
    setPostsFrameChangedNotifications(true);
}

BasePathPaneContainerControllerPlaceholder::~BasePathPaneContainerControllerPlaceholder()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void BasePathPaneContainerControllerPlaceholder::finishInit()
{
    // The flag is set before building, so a second call, say from the constructor of a further
    // subclass, cannot add the layers twice.
    if (built_) return;
    built_ = true;
    buildContentViews();
}

void BasePathPaneContainerControllerPlaceholder::viewDidChangeBackingProperties()
{
    PPCPDetail::setContentsScaleOfTree(hostLayer(), devicePixelRatioF());
}

void BasePathPaneContainerControllerPlaceholder::boundsDidChange()
{
    layoutContentViews();
}

// ---------------------------------------------------------------- text and image

PathPaneContainerControllerTextAndImagePlaceholder::PathPaneContainerControllerTextAndImagePlaceholder(QWidget* parent)
    : BasePathPaneContainerControllerPlaceholder(parent)
{
    finishInit();
}

PathPaneContainerControllerTextAndImagePlaceholder::~PathPaneContainerControllerTextAndImagePlaceholder()
{
    // The delayed call from didAddToPathPaneContainerController captures this view, so it must be
    // dropped if the view goes before it has run.
    RunLoop::main().cancelPreviousPerformRequests(this);
}

QImage PathPaneContainerControllerTextAndImagePlaceholder::image() const
{
    return imageLayer_ ? imageLayer_->image() : QImage();
}

void PathPaneContainerControllerTextAndImagePlaceholder::setImage(const QImage& image)
{
    if (imageLayer_) imageLayer_->setImage(image);
}

QString PathPaneContainerControllerTextAndImagePlaceholder::text() const
{
    return textLayer_ ? textLayer_->string() : QString();
}

void PathPaneContainerControllerTextAndImagePlaceholder::setText(const QString& text)
{
    if (textLayer_) textLayer_->setString(text);
}

void PathPaneContainerControllerTextAndImagePlaceholder::makeContainerLayerVisible()
{
    if (containerLayer_) containerLayer_->setOpacity(1);
}

void PathPaneContainerControllerTextAndImagePlaceholder::buildContentViews()
{
    BasePathPaneContainerControllerPlaceholder::buildContentViews();
    PPCPDetail::withoutActions([this] {
        Layer* root = hostLayer();
        containerLayer_ = Layer::layer();
        containerLayer_->setFrame(root->bounds());
        containerLayer_->setAutoresizingMask(kCALayerWidthSizable | kCALayerHeightSizable);
        // Hides both layers together until makeContainerLayerVisible; their own opacities are
        // raised separately when the entrance starts.
        containerLayer_->setOpacity(0);
        root->addSublayer(containerLayer_.get());

        imageLayer_ = ImageLayer::layer();
        imageLayer_->setOpacity(0);
        imageLayer_->setShadowColor(Colors::colorWithGenericGray(1.0, 1.0));
        imageLayer_->setShadowOffset(QSizeF(0, -1));
        imageLayer_->setShadowRadius(0);
        imageLayer_->setShadowOpacity(1);
        containerLayer_->addSublayer(imageLayer_.get());

        textLayer_ = AdvancedTextLayer::layer();
        textLayer_->setColor(Colors::colorWithCalibratedWhite(0, 0.85));
        textLayer_->setTextShadowColor(Colors::whiteColor());
        textLayer_->setTextShadowBlurRadius(0);
        textLayer_->setTextShadowOffset(QSizeF(0, -1));
        textLayer_->setNeedsDisplayOnBoundsChange(true);
        textLayer_->setOpacity(0);
        containerLayer_->addSublayer(textLayer_.get());
    });
}

void PathPaneContainerControllerTextAndImagePlaceholder::layoutContentViews()
{
    BasePathPaneContainerControllerPlaceholder::layoutContentViews();
    const qreal w = bounds().width();
    const qreal h = bounds().height();
    PPCPDetail::withoutActions([&] {
        // In a 500 by 500 view the picture gets (125, 200, 250, 250) and the text (125, 0, 250,
        // 170). With y running up, the text ends 30 points below the picture. toAlignedRect widens
        // fractions to whole points.
        imageLayer_->setFrame(QRectF(w / 2 - 125, h / 2 - 50, 250, 250).toAlignedRect());
        textLayer_->setFrame(QRectF(w / 4, 0, w / 2, h / 2 - 80).toAlignedRect());
    });
}

void PathPaneContainerControllerTextAndImagePlaceholder::didAddToPathPaneContainerController()
{
    PPCPDetail::withoutActions([this] {
        // This is the place from the last layout. The slide starts 100 points to its left and ends
        // on it, so the position itself stays unchanged.
        const QPointF imagePosition = imageLayer_->position();
        imageLayer_->addAnimation(PPCPDetail::slideAndFade(QStringLiteral("position"),
                                                           imagePosition - QPointF(100, 0), imagePosition,
                                                           kCAMediaTimingFunctionEaseOut)
                                      .get(),
                                  QStringLiteral("PositionAnimation"));
        imageLayer_->addAnimation(
            PPCPDetail::slideAndFade(QStringLiteral("opacity"), 0.0, 0.2, kCAMediaTimingFunctionEaseIn).get(),
            QStringLiteral("OpacityAnimation"));
        // When the fade is over the layer shows its own opacity again, so that must already be the
        // end value, or the picture would vanish after half a second.
        imageLayer_->setOpacity(0.2);

        // The text mirrors the picture: it comes from 100 points to the right and settles at
        // opacity 0.5.
        const QPointF textPosition = textLayer_->position();
        textLayer_->addAnimation(PPCPDetail::slideAndFade(QStringLiteral("position"),
                                                          textPosition + QPointF(100, 0), textPosition,
                                                          kCAMediaTimingFunctionEaseOut)
                                     .get(),
                                 QStringLiteral("PositionAnimation"));
        textLayer_->addAnimation(
            PPCPDetail::slideAndFade(QStringLiteral("opacity"), 0.0, 0.5, kCAMediaTimingFunctionEaseIn).get(),
            QStringLiteral("OpacityAnimation"));
        textLayer_->setOpacity(0.5);
    });
    // The container layer still has opacity 0, so the entrance stays unseen until this call runs.
    RunLoop::main().performAfterDelay(this, 0.01, [this] { makeContainerLayerVisible(); });
}

#include "moc_PathPaneContainerControllerPlaceholder.cpp"
