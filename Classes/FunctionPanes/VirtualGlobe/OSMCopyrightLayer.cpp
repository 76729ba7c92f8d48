#include "Classes/FunctionPanes/VirtualGlobe/OSMCopyrightLayer.h"

#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeOverlayFrames.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Base/Workspace.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/TextLayer.h"

#include <cmath>

namespace OSMCopyrightLayerFile {

constexpr double kTextSize = 16;

// The scheme is required, not assumed: a bare host name parses as a path with an empty scheme and
// is refused, as is "https:" without a host.
bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !url.host().isEmpty();
}

} // namespace OSMCopyrightLayerFile

// --- OSMCopyrightHitLayer ---------------------------------------------------------

QUrl OSMCopyrightHitLayer::copyrightPageURLForAddress(const QString& address)
{
    // Strict parsing makes a malformed address invalid instead of letting Qt repair it, so it
    // falls through to the default site. Surrounding blanks are trimmed first and do no harm.
    QUrl site(address.trimmed(), QUrl::StrictMode);
    if (!OSMCopyrightLayerFile::isWebAddress(site)) {
        if (!address.trimmed().isEmpty())
            Platform::log(QStringLiteral("Globe: the setting %1 holds no web address (http or https): \"%2\"; "
                                         "the copyright page of %3 is opened instead")
                              .arg(kAddressKey, address, kDefaultAddress));
        site = QUrl(kDefaultAddress);
    }
    QString path = site.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    site.setPath(path + QStringLiteral("/copyright"));
    site.setQuery(QString());
    site.setFragment(QString());
    return site;
}

QUrl OSMCopyrightHitLayer::copyrightPageURL()
{
    return copyrightPageURLForAddress(Platform::UserDefaults::standardUserDefaults()->stringForKey(kAddressKey));
}

void OSMCopyrightHitLayer::selectionDownAtPoint(const QPointF&) {}

void OSMCopyrightHitLayer::selectionDraggedToPoint(const QPointF&) {}

void OSMCopyrightHitLayer::selectionUpAtPoint(const QPointF&)
{
    // The setting is read at each release, so a changed address takes effect with the next click.
    Platform::Workspace::sharedWorkspace().openURL(copyrightPageURL());
}

// --- OSMCopyrightLayer --------------------------------------------------------------

OSMCopyrightLayer::OSMCopyrightLayer(OSMOpenGLView* view)
    : view_(view)
    , textLayer_(Platform::TextLayer::layer())
    , hitLayer_(OSMCopyrightHitLayer::layer())
{
    setBackgroundColor(QColor());
    setOpacity(1);

    textLayer_->setFont(Platform::Fonts::systemFontOfSize(OSMCopyrightLayerFile::kTextSize));
    textLayer_->setAlignmentMode(Platform::kCAAlignmentCenter);
    textLayer_->setWrapped(true);
    textLayer_->setShadowColor(Qt::black);
    textLayer_->setShadowOpacity(0.8);
    textLayer_->setShadowRadius(2);
    textLayer_->setShadowOffset(QSizeF(0, 0));
    textLayer_->setOpacity(0.5);
    // Both fill their superlayer; the masks keep them so between layouts, as
    // the view's hit test may come before the next drawing lays them out.
    textLayer_->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
    hitLayer_->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
    // The hit layer sits inside the text layer, so its frame is in the text layer's coordinates
    // and its mask follows that layer's size.
    textLayer_->addSublayer(hitLayer_.get());
    addSublayer(textLayer_.get());
    updateSizes();
}

OSMCopyrightLayer::~OSMCopyrightLayer() = default;

Platform::TextLayer* OSMCopyrightLayer::textLayer() const
{
    return textLayer_.get();
}

void OSMCopyrightLayer::setCopyRightText(const QString& text)
{
    copyRightText_ = text;
    textLayer_->setString(text);
    setHidden(text.isEmpty());
    setOpacity(text.isEmpty() ? 0 : 1);
    const QRectF viewBounds = view_ ? QRectF(QPointF(0, 0), view_->bounds().size()) : QRectF();
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    setFrame(frameForViewBounds(viewBounds));
    // Laid out right away, so the hit layer covers the new text without waiting for a layout pass.
    layoutSublayers();
    Platform::Transaction::commit();
}

void OSMCopyrightLayer::updateSizes()
{
    textLayer_->setFontSize(std::round(OSMCopyrightLayerFile::kTextSize));
    border_ = GlobeOverlayFrames::kBorder;
}

QRectF OSMCopyrightLayer::frameForViewBounds(const QRectF& viewBounds)
{
    // Comes first because the font below takes its size from the text layer, which updateSizes
    // sets.
    updateSizes();
    QFont font = Platform::Fonts::systemFontOfSize(textLayer_->fontSize());
    const QVariantMap attributes = {
        {Platform::AttributeName::Font, font},
        {Platform::AttributeName::ParagraphStyle, Platform::StringDrawing::paragraphStyle(Platform::TextAlignment::Left)},
    };
    const QSizeF size =
        copyRightText_.isEmpty() ? QSizeF() : Platform::StringDrawing::sizeWithAttributes(copyRightText_, attributes);
    return GlobeOverlayFrames::copyrightFrame(viewBounds, size);
}

void OSMCopyrightLayer::layoutSublayers()
{
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    textLayer_->setFrame(bounds());
    // Depends on the line above: the hit layer takes the text layer's bounds, which are current
    // only after its frame is set.
    hitLayer_->setFrame(textLayer_->bounds());
    Platform::Transaction::commit();
}
