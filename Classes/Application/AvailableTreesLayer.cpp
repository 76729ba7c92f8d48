/*
 * Shows the known tree databases as a strip of cards that scrolls sideways, led by a card that
 * starts a new tree. A change notification or startUpdates rebuilds the list: cards are matched to
 * the manager's info objects, refilled from them and laid out at fixed places, and one scroll
 * offset then shifts the layer that holds them. Clicks on a card end at the document controller or
 * the databases manager, often after an alert or a sheet. An alert can keep a card alive longer
 * than the strip, so the strip must cut a card's link back when it lets the card go.
 */
#include "Classes/Application/AvailableTreesLayer.h"

#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/Foundation/ProgressIndicatorLayer.h"
#include "OrvantaCore/Drawing/VLDrawing_CGContextDrawingHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_CGContextPathHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMatrix4x4>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace AvailableTreesLayerCpp {

const QString kTable = QStringLiteral("AvailableTreesLayer");
const QString kDocIcon = QStringLiteral("DocIcon.icns");

// Takes the key as a literal; the overload below serves keys that arrive as a QString, such as
// those passed to refuseBecauseOpen and presentError.
QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), kTable);
}

QString text(const QString& key)
{
    return Platform::localizedString(key, kTable);
}

// The framework's shared texts (buttons, "Error").
QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// Black at 80 percent, shared by the text layers and the buttons so that they match on the glass.
QColor cardTextColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.8);
}

// The common start of a card's texts. Callers set the string, and an opacity where a line should
// stand back, and must add the layer to the card themselves.
Platform::Ref<AdvancedTextLayer> makeTextLayer(const QFont& font, int lineBreakMode)
{
    Platform::Ref<AdvancedTextLayer> layer = AdvancedTextLayer::layer();
    layer->setFont(font);
    layer->setLineBreakMode(lineBreakMode);
    layer->setAlignment(1);
    layer->setColor(cardTextColor());
    layer->setTextShadowOpacity(0);
    return layer;
}

// Plain integers, as setLineBreakMode takes them. One-line texts are cut in the middle, which
// keeps the start and the end of a long tree name readable; explanations wrap.
constexpr int kLineBreakByWordWrapping = 0;
constexpr int kLineBreakByTruncatingMiddle = 5;

// The generated tree icons of the whole run, by package path, with the
// modification date of the database when each was made.
struct IconCacheEntry {
    // May be null when no icon could be made; update() does not accept a null icon as done and
    // generates it again.
    QImage icon;
    // Compared for equality, not for order, so a database put back to an earlier date gets a new
    // icon too.
    QDateTime modificationDate;
};

// Built at the first call and shared by the cards, so a card made anew for a known tree finds its
// icon at once. The hash has no lock: use it from one thread.
QHash<QString, IconCacheEntry>& iconCache()
{
    static QHash<QString, IconCacheEntry> cache;
    return cache;
}

// A sheet alert on window (application-modal look without one) that keeps
// itself alive while shown.
void showAlert(QWidget* window, const QString& message, const QString& informative, const QStringList& buttons,
               std::function<void(int)> completion = {})
{
    // Made on the heap because the call returns while the alert is still showing; a local object
    // would be gone before the user answers.
    auto* alert = new Platform::Alert;
    alert->setMessageText(message);
    alert->setInformativeText(informative);
    alert->setIconName(kDocIcon);
    // The order of the titles decides the return codes: the second title answers with
    // AlertSecondButtonReturn, which the DidEnd methods take as consent. Cancel therefore has to
    // stay first in their lists.
    for (const QString& title : buttons) alert->addButtonWithTitle(title);
    // Calling an empty std::function throws, so a missing completion is replaced by one that does
    // nothing.
    alert->beginSheetModalForWindow(window, completion ? std::move(completion) : [](int) {});
}

// Compares domain and code and leaves the text out, so a cancellation with another description
// still counts as one.
bool isUserCancelled(const Platform::Error& error)
{
    const Platform::Error cancelled = Platform::userCancelledError();
    return error.domain() == cancelled.domain() && error.code() == cancelled.code();
}

// A button of a card. The card keeps its hover look while the pointer is on
// one of its buttons (the view hands hover to the button, not to the card
// beneath), and the wheel over a button still scrolls the strip.
class CardButtonLayer : public TextButtonLayer {
public:
    using Action = void (AvailableTreeLayer::*)(Platform::Layer*);

    // The action is a member function of AvailableTreeLayer, so one button class serves open,
    // rename, delete and the cloud check box.
    CardButtonLayer(AvailableTreeLayer* card, Action action) : card_(card)
    {
        // card_ is tested when the click comes, not when the handler is made, so a button that
        // outlives its card does nothing.
        setActionHandler([this, action](Platform::Layer* sender) {
            if (card_) (card_->*action)(sender);
        });
    }

    // Called by the card's destructor. A view may still hold the button then, and hover, wheel and
    // click would otherwise reach a destroyed card.
    void cardWillGo() { card_ = nullptr; }

    bool mouseEntered() override
    {
        TextButtonLayer::mouseEntered();
        if (card_) card_->mouseEntered();
        return true;
    }

    bool mouseExited() override
    {
        TextButtonLayer::mouseExited();
        if (card_) card_->mouseExited();
        return true;
    }

    // False when there is no card, or when the card has no strip any more, so the wheel event is
    // reported as not handled.
    bool scrollWheelChanged(const QPointF& delta) override { return card_ && card_->scrollWheelChanged(delta); }

private:
    // Not owning: the card holds its buttons by reference, and a counted pointer back would keep
    // both alive for ever.
    AvailableTreeLayer* card_;
};

// Makes a button of the row that appears on hover. The starting opacity of 0 also matters to the
// layout: AvailableTreeLayer::layoutSublayers reads the open button's opacity to decide how high
// the icon sits.
Platform::Ref<CardButtonLayer> makeActionButton(AvailableTreeLayer* card, const QString& title, CardButtonLayer::Action action)
{
    Platform::Ref<CardButtonLayer> button = Platform::make<CardButtonLayer>(card, action);
    button->setTitle(title);
    button->setTitleFontSize(9);
    button->setOpacity(0); // shown while the card is hovered
    button->setTitleShadowOpacity(0);
    button->setTitleColor(cardTextColor());
    button->setBackgroundColor(Platform::Colors::colorWithGenericGray(1, 1));
    button->setCornerRadius(10);
    button->setMouseOverHighlight(false);
    return button;
}

// Sets a frame without sliding from where a layer never was shown.
void placeLayer(Platform::Layer* layer, const QRectF& frame)
{
    // Empty bounds mean that the layer has had no size yet, and an animated frame would let it
    // grow and slide in from the origin. The inner transaction turns animation off for this one
    // frame; later frames follow whatever transaction surrounds them. When actions are already
    // disabled, the plain call below is enough.
    if (layer->bounds().isEmpty() && !Platform::Transaction::disableActions()) {
        Platform::Transaction::begin();
        Platform::Transaction::setDisableActions(true);
        layer->setFrame(frame);
        Platform::Transaction::commit();
    } else {
        layer->setFrame(frame);
    }
}

} // namespace AvailableTreesLayerCpp

// Short and unlikely to meet another file's names in a unity build.
namespace atlcpp = AvailableTreesLayerCpp;


// MARK: - AvailableTreesLayerProxy

void AvailableTreesLayerProxy::saveChanges(QObject* sheet)
{
    // The way back from the rename sheet, which has this proxy as its delegate. An object that is
    // no CustomSaveSheetController becomes null in the cast, and saveChanges ignores null. A proxy
    // without a card does nothing.
    if (card_) card_->saveChanges(qobject_cast<CustomSaveSheetController*>(sheet));
}

// MARK: - AvailableTreesLayerTransformMaskLayer

AvailableTreesLayerTransformMaskLayer::AvailableTreesLayerTransformMaskLayer()
{
    // The fades have a fixed width in points, so the mask must be drawn anew for each size;
    // stretching the old picture would stretch the fades with it.
    setNeedsDisplayOnBoundsChange(true);
}

// Draws the mask that lets the cards fade out at both ends of the strip: where it is clear, the
// cards do not show. The gradient runs along the middle line from left to right.
void AvailableTreesLayerTransformMaskLayer::drawInContext(Platform::GraphicsContext& context)
{
    const QRectF b = bounds();
    const double w = b.width();
    // Also keeps the divisions by w below from dividing by zero.
    if (w <= 0 || b.height() <= 0) return;
    Platform::GraphicsContext::saveGraphicsState();
    Platform::BezierPath::bezierPathWithRect(b).addClip();
    const QColor clear = Platform::Colors::colorWithCalibratedWhite(1, 0);
    const QColor opaque = Platform::Colors::colorWithCalibratedWhite(1, 1);
    // The stops are shares of the width. With w = 800 they are 0.01, 0.05, 0.95 and 0.99: the
    // outer 8 points are clear, and full opacity is reached 40 points in. The stops rise in order
    // for widths above 80.
    VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(QPointF(b.left(), b.center().y()), QPointF(b.right(), b.center().y()),
                                                            {clear, opaque, opaque, clear},
                                                            {8 / w, 40 / w, 1 - 40 / w, 1 - 8 / w}, &context);
    Platform::GraphicsContext::restoreGraphicsState();
}

// MARK: - AvailableTreesLayer

AvailableTreesLayer::AvailableTreesLayer(Platform::Window* windowForSheet)
    : windowForSheet_(windowForSheet), proxy_(std::make_unique<AvailableTreesLayerProxy>())
{
    // The handler holds the strip by a bare pointer, so the observation must not outlast it; the
    // proxy it is registered under belongs to the strip.
    Platform::NotificationCenter::defaultCenter().addObserver(proxy_.get(), AvailableDatabasesChangedNotification, QVariant(),
                                                              [this](const Platform::Notification&) { databasesChangedNotification(); });

    // Two nested layers divide the work: the outer one stays still and carries the mask, the inner
    // one holds the cards and is shifted when scrolling. With a single layer the fades would
    // wander off with the cards.
    transformLayer_ = Platform::Layer::layer();
    addSublayer(transformLayer_.get());
    transformMaskLayer_ = Platform::make<AvailableTreesLayerTransformMaskLayer>();
    transformLayer_->setMask(transformMaskLayer_.get());
    innerTransformLayer_ = Platform::Layer::layer();
    transformLayer_->addSublayer(innerTransformLayer_.get());

    nextButton_ = ButtonLayer::layer();
    nextButton_->setImage(Platform::Images::imageNamed(QStringLiteral("StartupWindowForwardButton")));
    nextButton_->setOpacity(0.5);
    nextButton_->setActionHandler([this](Platform::Layer* sender) { next(sender); });
    // Holding the mouse down on an arrow repeats its action at this interval, so the strip keeps
    // stepping until the button is released or the end is reached.
    nextButton_->setActionRepeatIntervalWhenMouseDown(kArrowRepeatInterval);
    addSublayer(nextButton_.get());

    previousButton_ = ButtonLayer::layer();
    previousButton_->setImage(Platform::Images::imageNamed(QStringLiteral("StartupWindowBackButton")));
    previousButton_->setOpacity(0.5);
    previousButton_->setActionHandler([this](Platform::Layer* sender) { previous(sender); });
    previousButton_->setActionRepeatIntervalWhenMouseDown(kArrowRepeatInterval);
    addSublayer(previousButton_.get());

    updateAvailableTreeLayers();
}

AvailableTreesLayer::~AvailableTreesLayer()
{
    // The arrows and the cards may outlive the strip (a hovered or pressed
    // layer is held by its view, a card by an alert it shows).
    nextButton_->setActionHandler([](Platform::Layer*) {});
    previousButton_->setActionHandler([](Platform::Layer*) {});
    // After this a surviving card has no strip: its windowForSheet gives null and its
    // scrollWheelChanged gives false.
    for (const auto& card : availableTreeLayers_) card->availableTreesLayerWillGo();
}

// Can be null, and callers allow for it: rename, for one, runs its sheet modally when there is no
// window to attach it to.
Platform::Window* AvailableTreesLayer::windowForSheet() const
{
    return windowForSheet_.data();
}

// Rebuilds at once, because changes reported during a suspension were dropped and not queued.
void AvailableTreesLayer::startUpdates()
{
    updatesEnabled_ = true;
    updateAvailableTreeLayers();
}

// Leaves the present cards on screen, still clickable and scrollable; updateAvailableTreeLayers
// merely returns early until startUpdates.
void AvailableTreesLayer::suspendUpdates()
{
    updatesEnabled_ = false;
}

void AvailableTreesLayer::databasesChangedNotification()
{
    updateAvailableTreeLayers();
}

// Bare pointers for a short look: the strip keeps the references, and the next rebuild may release
// a card. The new-tree card comes first once the list has been built.
QList<BaseAvailableTreeLayer*> AvailableTreesLayer::availableTreeLayers() const
{
    QList<BaseAvailableTreeLayer*> cards;
    for (const auto& card : availableTreeLayers_) cards.append(card.get());
    return cards;
}

// Compares the address of the info object, not the path, so a card is reused as long as the
// manager hands out the same object. The cast skips the new-tree card and the downloading cards.
AvailableTreeLayer* AvailableTreesLayer::treeLayerForDatabaseInfo(const DatabasesManagerDatabaseInfo* info) const
{
    for (const auto& card : availableTreeLayers_)
        if (auto* tree = dynamic_cast<AvailableTreeLayer*>(card.get()); tree && tree->databaseInfo() == info) return tree;
    return nullptr;
}

// The counterpart for cards still downloading. Because the two searches look at different card
// types, a tree that has finished downloading is not found among the AvailableTreeLayer cards and
// gets a fresh card, while its downloading card is dropped.
DownloadingAvailableTreeLayer* AvailableTreesLayer::downloadingTreeLayerForDatabaseInfo(const DatabasesManagerDatabaseInfo* info) const
{
    for (const auto& card : availableTreeLayers_)
        if (auto* downloading = dynamic_cast<DownloadingAvailableTreeLayer*>(card.get());
            downloading && downloading->databaseInfo() == info)
            return downloading;
    return nullptr;
}

// For newly made cards; reused ones are already in the inner layer. The content scale is passed on
// from the strip to the card and its sublayers, so they are drawn at the resolution the strip
// uses.
void AvailableTreesLayer::addCard(BaseAvailableTreeLayer* card)
{
    innerTransformLayer_->addSublayer(card);
    ErrorBadgeLayerAdditions::inheritContentScaleFromLayerAndPropagateToSelfSublayers(card, this);
}

// Builds the wanted list beside the present one, reusing cards where it can, then drops what is
// left over. Reuse keeps hover state, open alerts and icons attached to the card the user sees,
// and lets cards slide to their new places.
void AvailableTreesLayer::updateAvailableTreeLayers()
{
    if (!updatesEnabled_) return;

    QList<Platform::Ref<BaseAvailableTreeLayer>> cards;
    // The new-tree card stands at index 0 and shows no database, so the one already there is
    // carried over as it is. It also means that the list is not empty after a rebuild.
    if (!availableTreeLayers_.isEmpty() && dynamic_cast<NewTreeAvailableTreeLayer*>(availableTreeLayers_.first().get())) {
        cards.append(availableTreeLayers_.first());
    } else {
        Platform::Ref<NewTreeAvailableTreeLayer> newTree = Platform::make<NewTreeAvailableTreeLayer>(this);
        addCard(newTree.get());
        cards.append(newTree);
    }

    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    QList<DatabasesManagerDatabaseInfoRef> infos = manager->allDatabaseInfosIncludingPartialiCloudDatabases();
    // Trees known but not yet on this computer join the same list, so that the sort below mixes
    // both kinds by date.
    infos.append(manager->notDownloadedButAvailableDatabaseInfos());
    // Newest first; databases of unknown date last.
    std::stable_sort(infos.begin(), infos.end(), [](const DatabasesManagerDatabaseInfoRef& a, const DatabasesManagerDatabaseInfoRef& b) {
        // Dates of 3 May, none and 9 May come out as 9 May, 3 May, none. Two unknown dates compare
        // as equal both ways, as a sort needs, and the stable sort then keeps them in the
        // manager's order.
        const QDateTime da = a->modificationDate(), db = b->modificationDate();
        if (da.isValid() != db.isValid()) return da.isValid();
        return da.isValid() && da > db;
    });

    for (const DatabasesManagerDatabaseInfoRef& info : infos) {
        if (info->isDownloaded()) {
            if (AvailableTreeLayer* card = treeLayerForDatabaseInfo(info.get())) {
                // Done even though the info object is the same one: setDatabaseInfo runs update(),
                // which brings changed names, counts and upload progress to a reused card.
                card->setDatabaseInfo(info.get());
                cards.append(Platform::Ref<BaseAvailableTreeLayer>(card));
                continue;
            }
            Platform::Ref<AvailableTreeLayer> card = Platform::make<AvailableTreeLayer>(this);
            // Filled before it is added, so the card enters the strip with its texts and icon in
            // place.
            card->setDatabaseInfo(info.get());
            addCard(card.get());
            cards.append(card);
        } else {
            if (DownloadingAvailableTreeLayer* card = downloadingTreeLayerForDatabaseInfo(info.get())) {
                card->setDatabaseInfo(info.get());
                cards.append(Platform::Ref<BaseAvailableTreeLayer>(card));
                continue;
            }
            Platform::Ref<DownloadingAvailableTreeLayer> card = Platform::make<DownloadingAvailableTreeLayer>(this);
            card->setDatabaseInfo(info.get());
            addCard(card.get());
            cards.append(card);
        }
    }

    // Runs while the old list still holds its references, so the cards taken out here are alive
    // when told. One kept by an open alert lives on without a strip.
    for (const auto& old : availableTreeLayers_)
        if (!cards.contains(old)) {
            old->removeFromSuperlayer();
            old->availableTreesLayerWillGo();
        }
    // Lets go of the strip's references to the dropped cards, so this has to come after the loop
    // above.
    availableTreeLayers_ = cards;
    layoutTreeLayers();
}

// The arrows sit directly on the strip and not in the masked layer, so they do not fade at the
// ends where they are placed.
void AvailableTreesLayer::layoutSublayers()
{
    const QRectF b = bounds();
    atlcpp::placeLayer(previousButton_.get(), QRectF(b.x() + 4, b.y() + b.height() / 2 - 12, kArrowSize, kArrowSize));
    atlcpp::placeLayer(nextButton_.get(), QRectF(b.x() + b.width() - 28, b.y() + b.height() / 2 - 12, kArrowSize, kArrowSize));
    layoutTreeLayers();
}

// Gives the cards their places as if nothing were scrolled: card i starts at i * kCardStep +
// kFirstCardX. Scrolling is left to the transform, so a wheel step needs no new frames.
void AvailableTreesLayer::layoutTreeLayers()
{
    const QRectF b = bounds();
    atlcpp::placeLayer(transformLayer_.get(), QRectF(0, 0, b.width(), b.height()));
    transformMaskLayer_->setFrame(transformLayer_->frame());
    atlcpp::placeLayer(innerTransformLayer_.get(), transformLayer_->bounds());

    const QRectF band = transformLayer_->bounds();
    for (qsizetype i = 0; i < availableTreeLayers_.size(); ++i)
        atlcpp::placeLayer(availableTreeLayers_[i].get(), QRectF(double(i) * kCardStep + kFirstCardX, band.y() + kCardVerticalInset,
                                                         kCardWidth, band.height() - 2 * kCardVerticalInset));
    // The width of the whole content, read from the last card's new frame and therefore taken
    // after the loop. The added space lets the last card scroll clear of the arrow at the right.
    maxXPosition_ = availableTreeLayers_.isEmpty() ? 0 : availableTreeLayers_.last()->frame().right() + 10 + kArrowSize;
    updateTransformLayer();
}

// The one place that brings xPosition_ into range and applies it, so callers may change the offset
// freely and call this afterwards.
void AvailableTreesLayer::updateTransformLayer()
{
    const double visibleWidth = transformLayer_->bounds().width();
    // With 1000 points of cards in 600 visible ones the offset stays within 0 to 400, so 450
    // becomes 400. With 400 points of cards it is set to -100, which moves them 100 points to the
    // right and centres them.
    if (maxXPosition_ >= visibleWidth) {
        if (xPosition_ < 0) xPosition_ = 0;
        if (xPosition_ > maxXPosition_ - visibleWidth) xPosition_ = maxXPosition_ - visibleWidth;
    } else {
        xPosition_ = (maxXPosition_ - visibleWidth) / 2;
    }
    QMatrix4x4 translation;
    // Rounded to whole points so that texts and borders do not blur between pixels; xPosition_
    // itself keeps its fraction, and small wheel steps add up.
    translation.translate(float(std::round(-xPosition_)), 0);
    innerTransformLayer_->setSublayerTransform(translation);

    const bool noCards = availableTreeLayers_.isEmpty();
    // Needs the transform set above, since the visibility test converts through it. An arrow is
    // hidden once the card at its end is completely in view.
    previousButton_->setHidden(noCards || isTreeLayerVisible(availableTreeLayers_.first().get()));
    nextButton_->setHidden(noCards || isTreeLayerVisible(availableTreeLayers_.last().get()));
}

// True when the whole card lies inside the visible area; a card cut off at the edge counts as not
// visible. Both rectangles are in the strip's coordinates, and the conversion takes the scroll
// transform into account.
bool AvailableTreesLayer::isTreeLayerVisible(const Platform::Layer* layer) const
{
    if (!layer) return false;
    const QRectF rect = layer->convertRectToLayer(layer->bounds(), this);
    return transformLayer_->frame().contains(rect);
}

void AvailableTreesLayer::next(Platform::Layer*)
{
    // One card further per click, unless the last card is already in view. A step past the end is
    // pulled back by updateTransformLayer.
    if (!availableTreeLayers_.isEmpty() && !isTreeLayerVisible(availableTreeLayers_.last().get())) xPosition_ += kCardStep;
    updateTransformLayer();
}

void AvailableTreesLayer::previous(Platform::Layer*)
{
    // Needs no test of its own: an offset below the start is brought back to 0, or to the centred
    // position when the cards fit.
    xPosition_ -= kCardStep;
    updateTransformLayer();
}

// Also reached from the cards and their buttons, which pass the wheel on. It returns true even
// when the strip is at its end, so the event goes no further.
bool AvailableTreesLayer::scrollWheelChanged(const QPointF& delta)
{
    Platform::Transaction::begin();
    // The strip has to follow the wheel directly; animated steps would lag behind the fingers.
    Platform::Transaction::setDisableActions(true);
    // A plain mouse wheel gives vertical movement, which is used when there is no horizontal part:
    // a delta of (0, -30) moves the strip on by 30. As soon as there is a horizontal part, the
    // vertical one is ignored.
    if (delta.x() == 0 && delta.y() != 0)
        xPosition_ -= delta.y();
    else
        xPosition_ -= delta.x();
    updateTransformLayer();
    Platform::Transaction::commit();
    return true;
}

// MARK: - BaseAvailableTreeLayer

BaseAvailableTreeLayer::BaseAvailableTreeLayer(AvailableTreesLayer* availableTreesLayer)
    : availableTreesLayer_(availableTreesLayer)
{
    // The glass and its border are computed from the bounds, so a new size needs a new drawing.
    setNeedsDisplayOnBoundsChange(true);
    setShadow();
}

BaseAvailableTreeLayer::~BaseAvailableTreeLayer() = default;

Platform::Window* BaseAvailableTreeLayer::windowForSheet() const
{
    return availableTreesLayer_ ? availableTreesLayer_->windowForSheet() : nullptr;
}

// The look without hover: radius and opacity of 0 take away the glow that setHighlight gives.
void BaseAvailableTreeLayer::setShadow()
{
    setShadowColor(Qt::white);
    setShadowRadius(0);
    setShadowOpacity(0);
    setShadowOffset(QSizeF(0, 0));
}

// The hover look is a white shadow without offset, which spreads evenly around the card as a glow.
void BaseAvailableTreeLayer::setHighlight()
{
    setShadowColor(Qt::white);
    setShadowRadius(10);
    setShadowOpacity(1);
    setShadowOffset(QSizeF(0, 0));
}

// Draws the glass, the light along the edges and the border, in that order. The first two are
// clipped to the rounded shape; restoring the state lifts the clip before the border is stroked.
void BaseAvailableTreeLayer::drawInContext(Platform::GraphicsContext& context)
{
    const QRectF r = bounds().adjusted(1, 1, -1, -1);
    if (r.width() <= 0 || r.height() <= 0) return;
    const QColor edge = Platform::Colors::colorWithCalibratedWhite(1, 0.1);
    const QColor none = Platform::Colors::colorWithCalibratedWhite(1, 0);

    Platform::GraphicsContext::saveGraphicsState();
    VLDrawing_CGContextPathHelper::roundRectPath(r, kCornerRadius).addClip();
    // The glass: brighter at the top, a little at the bottom, faint in the middle.
    VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(
        QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()),
        {Platform::Colors::colorWithCalibratedWhite(1, 0.4), Platform::Colors::colorWithCalibratedWhite(1, 0.2),
         Platform::Colors::colorWithCalibratedWhite(1, 0.6)},
        {0, 0.5, 1}, &context);
    // A soft light along every edge (QRectF's top is min y: the bottom edge here).
    const double y = r.center().y(), x = r.center().x();
    // Four strips of light, each running from the edge colour to clear over kGlowWidth towards the
    // middle. Where two meet in a corner they add up.
    VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(QPointF(r.left(), y), QPointF(r.left() + kGlowWidth, y), edge, none, &context);
    VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(QPointF(r.right(), y), QPointF(r.right() - kGlowWidth, y), edge, none, &context);
    VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(QPointF(x, r.top()), QPointF(x, r.top() + kGlowWidth), edge, none, &context);
    VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(QPointF(x, r.bottom()), QPointF(x, r.bottom() - kGlowWidth), edge, none, &context);
    Platform::GraphicsContext::restoreGraphicsState();

    // Half a point further in, so that the line covers whole points: the glass starts at 1, the
    // line is centred on 1.5 and fills 1 to 2. On the edge itself it would be smeared over two
    // half-covered points.
    Platform::BezierPath border = VLDrawing_CGContextPathHelper::roundRectPath(r.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 1);
    border.setLineWidth(1);
    Platform::GraphicsContext::saveGraphicsState();
    Platform::Colors::setStroke(Platform::Colors::colorWithCalibratedRed(0, 0.15, 0.6, 0.15));
    border.stroke();
    Platform::GraphicsContext::restoreGraphicsState();
}

bool BaseAvailableTreeLayer::mouseEntered()
{
    setHighlight();
    return true;
}

bool BaseAvailableTreeLayer::mouseExited()
{
    setShadow();
    return true;
}

bool BaseAvailableTreeLayer::scrollWheelChanged(const QPointF& delta)
{
    return availableTreesLayer_ && availableTreesLayer_->scrollWheelChanged(delta);
}

// MARK: - AvailableTreeLayer

AvailableTreeLayer::AvailableTreeLayer(AvailableTreesLayer* availableTreesLayer)
    : BaseAvailableTreeLayer(availableTreesLayer), proxy_(std::make_unique<AvailableTreesLayerProxy>(this))
{
    // Whether the cloud check box may be shown depends on this, so the card updates when the
    // availability changes and does not wait for the strip to rebuild.
    Platform::NotificationCenter::defaultCenter().addObserver(proxy_.get(), DatabasesManager_iCloudAvailabilityChangedNotificationName,
                                                              QVariant(), [this](const Platform::Notification&) {
                                                                  if (databaseInfo_) update();
                                                              });

    nameLayer_ = atlcpp::makeTextLayer(Platform::Fonts::boldSystemFontOfSize(14), atlcpp::kLineBreakByTruncatingMiddle);
    nameLayer_->setShadowOpacity(0);
    addSublayer(nameLayer_.get());
    lastOpenLayer_ = atlcpp::makeTextLayer(Platform::Fonts::systemFontOfSize(11), atlcpp::kLineBreakByTruncatingMiddle);
    lastOpenLayer_->setOpacity(0.75);
    addSublayer(lastOpenLayer_.get());
    personsLayer_ = atlcpp::makeTextLayer(Platform::Fonts::systemFontOfSize(10), atlcpp::kLineBreakByTruncatingMiddle);
    personsLayer_->setOpacity(0.75);
    addSublayer(personsLayer_.get());
    familiesLayer_ = atlcpp::makeTextLayer(Platform::Fonts::systemFontOfSize(10), atlcpp::kLineBreakByTruncatingMiddle);
    familiesLayer_->setOpacity(0.75);
    addSublayer(familiesLayer_.get());
    // Holds a whole sentence and so wraps, unlike the one-line texts above. It shares its area
    // with the date and the counts; update() decides what is shown.
    notMigratedLayer_ = atlcpp::makeTextLayer(Platform::Fonts::systemFontOfSize(10), atlcpp::kLineBreakByWordWrapping);
    addSublayer(notMigratedLayer_.get());
    iconLayer_ = ImageLayer::layer();
    addSublayer(iconLayer_.get());

    openButton_ = atlcpp::makeActionButton(this, atlcpp::text("_AvailableTreesLayer_OpenButton"), &AvailableTreeLayer::open);
    addSublayer(openButton_.get());
    renameButton_ = atlcpp::makeActionButton(this, atlcpp::text("_AvailableTreesLayer_RenameButton"), &AvailableTreeLayer::rename);
    addSublayer(renameButton_.get());
    deleteButton_ = atlcpp::makeActionButton(this, atlcpp::text("_AvailableTreesLayer_DeleteButton"), &AvailableTreeLayer::delete_);
    addSublayer(deleteButton_.get());

    // Not made by makeActionButton, because it does not belong to the hover row: setButtonsShown
    // leaves it alone, and update() decides whether it is visible.
    toICloudButton_ = Platform::make<atlcpp::CardButtonLayer>(this, &AvailableTreeLayer::copyToiCloud);
    toICloudButton_->setPlaceIconDirectlyOnLabel(true);
    toICloudButton_->setIconWidth(24);
    toICloudButton_->setIconXSpacing(0);
    toICloudButton_->setTitleShadowOpacity(0);
    toICloudButton_->setTitleFontSize(13);
    toICloudButton_->setTitleColor(atlcpp::cardTextColor());
    toICloudButton_->setMouseOverHighlight(false);
    addSublayer(toICloudButton_.get());
}

// Cuts the ways back into the card while its members still exist. The cast is valid because the
// constructor makes these four buttons as CardButtonLayer; a button added to the list must be one
// as well.
AvailableTreeLayer::~AvailableTreeLayer()
{
    proxy_->layerWillGo();
    for (TextButtonLayer* button : {openButton_.get(), renameButton_.get(), deleteButton_.get(), toICloudButton_.get()})
        static_cast<atlcpp::CardButtonLayer*>(button)->cardWillGo();
}

void AvailableTreeLayer::setDatabaseInfo(DatabasesManagerDatabaseInfo* info)
{
    databaseInfo_ = info;
    update();
}

// Refills the card from the info object and from the package on disk. Since cards are reused, both
// branches at the end have to set visibility, titles and opacity outright and not count on the
// state of a new card.
void AvailableTreeLayer::update()
{
    if (!databaseInfo_) return;
    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    const QString path = databaseInfo_->databaseURL();

    // 1. Name.
    nameLayer_->setString(CoreDataPackageController::displayNameForPackageAtURL(path));

    // 2. Icon: the cached one while the database has not changed since it was made.
    QHash<QString, atlcpp::IconCacheEntry>& cache = atlcpp::iconCache();
    const QDateTime modified = databaseInfo_->modificationDate();
    bool iconDone = false;
    // A cached icon serves when its date equals the database's, or when the database's date is
    // unknown and nothing can be compared. A null icon in the cache leaves iconDone false, so it
    // is generated again below.
    if (auto entry = cache.constFind(path);
        entry != cache.constEnd() && (!modified.isValid() || entry->modificationDate == modified)) {
        if (iconLayer_->image().isNull()) iconLayer_->setImage(entry->icon);
        iconDone = !entry->icon.isNull();
    }
    if (!iconDone) {
        cache.remove(path);
        const QImage icon = VLDrawing_ImagesHelper::platformImageFromCGImage(
            CoreDataPackageController::generateIconForPackageControllerAtURL(path, QSize(512, 512), 1));
        // Stored even when null, together with the date read before the icon was made.
        cache.insert(path, atlcpp::IconCacheEntry{icon, modified});
        iconLayer_->setImage(icon);
    }

    // 3. Last change: the package's own date on disk.
    const QDateTime lastChange = QFileInfo(path).lastModified();
    // Without a valid date the line keeps its former text; the counts below do the same when their
    // value is missing.
    if (lastChange.isValid())
        lastOpenLayer_->setString(Platform::format(QStringLiteral("%@: %@"), atlcpp::text("_AvailableTreesLayer_LastChangeDate"),
                                                   QLocale().toString(lastChange.toLocalTime(), QLocale::ShortFormat)));

    // 4. Counts, whole numbers with the locale's grouping.
    const QVariantMap metadata = CoreDataPackageController::metadataForPackageAtURL(path);
    // Writes one "label: number" line. The stored value is read as a double and cut to a whole
    // number, so 1234.0 appears as 1,234 in an English locale.
    const auto countLine = [&metadata](const QString& key, const char* label, AdvancedTextLayer* layer) {
        const QVariant value = metadata.value(key);
        if (!value.isValid() || value.isNull()) return;
        const QString number = QLocale().toString(qint64(std::floor(value.toDouble())));
        layer->setString(Platform::format(QStringLiteral("%@: %@"), atlcpp::text(label), number));
    };
    countLine(coreDataPackageController_MetadataPersonCount, "_AvailableTreesLayer_PersonsCount", personsLayer_.get());
    countLine(coreDataPackageController_MetadataFamilyCount, "_AvailableTreesLayer_FamiliesCount", familiesLayer_.get());

    // 5. The cloud check box, with the upload's progress while one runs.
    QString cloudTitle = atlcpp::text("_AvailableTreesLayer_SaveOnICloud");
    const double uploaded = databaseInfo_->percentageUploaded();
    // Progress appears strictly between 0 and 100 and is cut to a whole number: 37.9 adds "
    // (37%)". At 0 nothing has begun to show, and at 100 the plain title returns.
    if (uploaded > 0 && uploaded < 100 && !databaseInfo_->isUploaded())
        cloudTitle += Platform::format(QStringLiteral(" (%d%%)"), int(uploaded));
    toICloudButton_->setTitle(cloudTitle);

    // A tree whose files may not be read stays in the list with the reason,
    // so that the user can delete it; opening it is refused with an alert.
    const Platform::Error refused = CoreDataPackageController::refusalForPackageAtURL(path);

    // Decides between a tree in the databases folder, with its full set of commands, and one lying
    // elsewhere, which offers a single button to bring it in.
    if (databaseInfo_->isInValidContainer()) {
        // 6. In the databases folder (local or cloud).
        notMigratedLayer_->setHidden(refused.isNull());
        if (!refused.isNull()) notMigratedLayer_->setString(refused.localizedDescription());
        openButton_->setTitle(atlcpp::text("_AvailableTreesLayer_OpenButton"));
        iconLayer_->setOpacity(refused.isNull() ? 1 : 0.5);
        for (Platform::Layer* layer : {static_cast<Platform::Layer*>(lastOpenLayer_.get()), static_cast<Platform::Layer*>(personsLayer_.get()),
                                       static_cast<Platform::Layer*>(familiesLayer_.get()), static_cast<Platform::Layer*>(renameButton_.get()),
                                       static_cast<Platform::Layer*>(deleteButton_.get())})
            layer->setHidden(false);
        // The reason takes the place of the date and the counts.
        lastOpenLayer_->setHidden(!refused.isNull());
        // The check box needs a reachable cloud and a readable tree; otherwise it is hidden and
        // not merely disabled.
        if (!manager->iCloudAvailable() || !refused.isNull()) {
            toICloudButton_->setHidden(true);
        } else {
            toICloudButton_->setIcon(Platform::Images::imageNamed(databaseInfo_->isICloudDatabase()
                                                                      ? QStringLiteral("AvailableTreesiCloudCheckboxChecked")
                                                                      : QStringLiteral("AvailableTreesiCloudCheckboxUnchecked")));
            toICloudButton_->setHidden(false);
        }
    } else {
        // 7. Anywhere else: opening brings it into the folder.
        openButton_->setTitle(atlcpp::text("_AvailableTreesLayer_MigrateButton"));
        iconLayer_->setOpacity(0.5);
        for (Platform::Layer* layer : {static_cast<Platform::Layer*>(lastOpenLayer_.get()), static_cast<Platform::Layer*>(personsLayer_.get()),
                                       static_cast<Platform::Layer*>(familiesLayer_.get()), static_cast<Platform::Layer*>(renameButton_.get()),
                                       static_cast<Platform::Layer*>(deleteButton_.get()), static_cast<Platform::Layer*>(toICloudButton_.get())})
            layer->setHidden(true);
        // Tells apart the two reasons for a tree being outside: it lies in the Orvanta 6
        // container, or simply in some other folder.
        notMigratedLayer_->setString(atlcpp::text(databaseInfo_->isInOrvanta6Container() ? "_AvailableTreesLayer_IsOrvanta6DatabaseLabel"
                                                                                 : "_AvailableTreesLayer_NotInOrvantaDatabaseFolderLabel"));
        notMigratedLayer_->setHidden(false);
    }
    // The container decides how wide the buttons are, so the layout has to run again after an
    // update.
    setNeedsLayout();
}

// The y axis runs upwards, so the larger offsets are nearer the top: cloud box at the bottom, then
// counts, date, name, the button row at 116 and the icon above it.
void AvailableTreeLayer::layoutSublayers()
{
    const QRectF inner = bounds().adjusted(6, 6, -6, -6);
    const double ix = inner.x(), iy = inner.y(), iw = inner.width(), ih = inner.height();
    atlcpp::placeLayer(nameLayer_.get(), QRectF(ix, iy + 86, iw, 20));
    atlcpp::placeLayer(lastOpenLayer_.get(), QRectF(ix, iy + 66, iw, 20));
    atlcpp::placeLayer(personsLayer_.get(), QRectF(ix, iy + 44, iw, 14));
    atlcpp::placeLayer(familiesLayer_.get(), QRectF(ix, iy + 30, iw, 14));
    atlcpp::placeLayer(notMigratedLayer_.get(), QRectF(ix, iy, iw, 86));
    // The open button's opacity, 0 or 1, lifts the icon by 0 or 20 points to make room for the
    // button row. The height of ih - 142 is made for the lifted place: 122 + 20 + ih - 142 = ih,
    // so the icon's top meets the inner edge and does not pass it.
    atlcpp::placeLayer(iconLayer_.get(), QRectF(ix, iy + 122 + 20 * openButton_->opacity(), iw, std::max(0.0, ih - 142)));
    atlcpp::placeLayer(toICloudButton_.get(), QRectF(ix, iy, iw, 26));
    const bool valid = !databaseInfo_ || databaseInfo_->isInValidContainer();
    // The row is 12 points wider than the inner area on either side. With iw = 156 the three
    // buttons get (156 + 24) / 3 = 60 each, drawn 56 wide with gaps of 4. Outside the databases
    // folder the open button takes the whole 180; the other two are hidden by update(), so their
    // places do not matter.
    const double b = valid ? (iw + 24) / 3 : iw + 24;
    const TextButtonLayer* buttons[] = {openButton_.get(), renameButton_.get(), deleteButton_.get()};
    for (int k = 0; k < 3; ++k)
        atlcpp::placeLayer(const_cast<TextButtonLayer*>(buttons[k]),
                   ErrorBadgeLayerAdditions::integralRect(QRectF(ix - 12 + k * b + 2, iy + 116, b - 4, 20)));
}

// The opacity has to be set before the layout, because layoutSublayers reads it to place the icon.
void AvailableTreeLayer::setButtonsShown(bool shown)
{
    for (TextButtonLayer* button : {openButton_.get(), renameButton_.get(), deleteButton_.get()}) button->setOpacity(shown ? 1 : 0);
    setNeedsLayout();
    layoutIfNeeded(); // in the running transaction, so the icon rises with the buttons' fade
}

bool AvailableTreeLayer::mouseEntered()
{
    BaseAvailableTreeLayer::mouseEntered();
    setButtonsShown(true);
    return true;
}

bool AvailableTreeLayer::mouseExited()
{
    BaseAvailableTreeLayer::mouseExited();
    setButtonsShown(false);
    return true;
}

// Takes the press without acting on it; the tree opens on release, so the user can still change
// their mind.
bool AvailableTreeLayer::mouseDown(const Platform::Event&)
{
    return true;
}

// A click anywhere on the card does the same as its open button. Releasing outside the card
// cancels.
bool AvailableTreeLayer::mouseUp(const Platform::Event&, bool inside, bool)
{
    if (inside) open(this);
    return true;
}

void AvailableTreeLayer::open(Platform::Layer*)
{
    if (!databaseInfo_) return;
    // A database outside the databases folders is opened directly: the
    // document controller brings it into the folder, and no permission has
    // to be asked for a file first.
    const QString path = databaseInfo_->databaseURL();
    // The package may have been removed since the card was last updated; the click is then
    // ignored.
    if (!QFileInfo::exists(path)) return;
    // The completion captures nothing from the card, so it does not matter if the card is gone
    // when opening ends.
    Platform::DocumentController::sharedDocumentController()->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true, [](Platform::Document* document, bool, const Platform::Error* error) {
            // No alert when a document came, when no error was given, or when the user cancelled.
            if (document || !error || error->isNull() || atlcpp::isUserCancelled(*error)) return;
            // Can be a local object, unlike the one in showAlert, because runModal returns after
            // the user has answered.
            Platform::Alert alert;
            alert.setMessageText(atlcpp::commonText("_Common_Error"));
            alert.addButtonWithTitle(atlcpp::commonText("_Common_OKButton"));
            alert.setInformativeText(Platform::format(QStringLiteral("%@"), error->localizedDescription()));
            alert.runModal();
        });
}

// Guards rename and delete, which must not change a package in use. Returns true after showing the
// alert itself, so the caller just stops. databaseInfo_ must be set; both callers test it first.
bool AvailableTreeLayer::refuseBecauseOpen(const QString& messageKey, const QString& informativeKey)
{
    const QString path = databaseInfo_->databaseURL();
    const std::shared_ptr<CoreDataPackageController> controller = CoreDataPackageController::getPackageControllerForURL(path);
    // Worked out before the controller is removed below, so that the removal cannot change the
    // answer.
    const bool open = controller || CoreDataPackageController::isPackageOpen(path);
    if (controller) CoreDataPackageController::removePackageController(controller);
    if (!open) return false;
    atlcpp::showAlert(windowForSheet(), atlcpp::text(messageKey), atlcpp::text(informativeKey), {atlcpp::commonText("_Common_OKButton")});
    return true;
}

// Ignores a null error and a cancellation, so callers can pass a manager's result straight in.
// With a message key the alert gets that headline and the error's text below it; without one, the
// alert is built from the error alone.
void AvailableTreeLayer::presentError(const Platform::Error& error, const QString& messageKey)
{
    if (error.isNull() || atlcpp::isUserCancelled(error)) return;
    if (messageKey.isEmpty()) {
        Platform::Alert* alert = Platform::Alert::alertWithError(error);
        alert->beginSheetModalForWindow(windowForSheet(), [](int) {});
        return;
    }
    atlcpp::showAlert(windowForSheet(), atlcpp::text(messageKey), error.localizedDescription(), {atlcpp::commonText("_Common_OKButton")});
}

// Shows the sheet with the current name filled in. The renaming itself happens in saveChanges,
// which the sheet reaches through the proxy.
void AvailableTreeLayer::rename(Platform::Layer*)
{
    if (!databaseInfo_) return;
    if (refuseBecauseOpen(QStringLiteral("_AvailableTreesLayer_RenameNotPossibleMessage"),
                          QStringLiteral("_AvailableTreesLayer_RenameNotPossibleInformative")))
        return;
    auto sheet = CustomSaveSheetController::initWithSaveName(CoreDataPackageController::displayNameForPackageAtURL(databaseInfo_->databaseURL()));
    sheet->setDelegate(proxy_.get());
    sheet->setInformativeText(atlcpp::text("_AvailableTreesLayer_RenameInformative"));
    sheet->setMessageText(atlcpp::text("_AvailableTreesLayer_RenameMessage"));
    sheet->setIcon(iconLayer_->image());
    // A rename has nothing to discard: the user either confirms the new name or cancels.
    sheet->setDiscardButtonHidden(true);
    sheet->setSaveButtonTitle(atlcpp::text("_AvailableTreesLayer_RenameButton"));
    if (Platform::Window* window = windowForSheet())
        sheet->openSheetForWindow(window);
    else
        sheet->runModal();
}

void AvailableTreeLayer::saveChanges(CustomSaveSheetController* sheet)
{
    if (!databaseInfo_ || !sheet) return;
    // The manager checks the name (no path separators, no "..", not empty)
    // and that it is free; a refused name changes nothing.
    Platform::Error error;
    if (DatabasesManager::sharedDatabasesManager()->renameDatabaseAtURL(databaseInfo_->databaseURL(), sheet->saveName(), &error)) return;
    // A name already taken gets its own explanation, since the user can solve that by choosing
    // another.
    if (error.code() == Platform::FileWriteFileExistsError)
        atlcpp::showAlert(windowForSheet(), atlcpp::text("_AvailableTreesLayer_CouldNotRenameMessage"),
                          atlcpp::text("_AvailableTreesLayer_CouldNotRenameInformative"), {atlcpp::commonText("_Common_OKButton")});
    else
        presentError(error.isNull() ? Platform::Error(OrvantaErrorDomain, CoreDataPackageControllerFileError) : error,
                     QStringLiteral("_AvailableTreesLayer_RenameFailedMessage"));
}

// Asks before deleting; the underscore is there because delete is a C++ keyword.
void AvailableTreeLayer::delete_(Platform::Layer*)
{
    if (!databaseInfo_) return;
    if (refuseBecauseOpen(QStringLiteral("_AvailableTreesLayer_DeleteNotPossibleMessage"),
                          QStringLiteral("_AvailableTreesLayer_DeleteNotPossibleInformative")))
        return;
    const bool cloud = databaseInfo_->isICloudDatabase();
    // Held by the completion, so the card stays alive until the alert is answered even if the
    // strip drops it in the meantime.
    Platform::Ref<AvailableTreeLayer> self(this);
    atlcpp::showAlert(windowForSheet(), atlcpp::text("_AvailableTreesLayer_DeleteMessage"),
                      atlcpp::text(cloud ? "_AvailableTreesLayer_iCloudDeleteInformative" : "_AvailableTreesLayer_DeleteInformative"),
                      {atlcpp::commonText("_Common_CancelButton"),
                       cloud ? atlcpp::text("_AvailableTreesLayer_iCloudDeleteButton") : atlcpp::commonText("_Common_DeleteButton")},
                      [self](int returnCode) { self->deleteAlertDidEnd(returnCode); });
}

// Acts on the second button, the delete one. As with renaming, a failure without a reason is given
// a general error so that it is reported.
void AvailableTreeLayer::deleteAlertDidEnd(int returnCode)
{
    if (returnCode != Platform::AlertSecondButtonReturn || !databaseInfo_) return;
    Platform::Error error;
    if (!DatabasesManager::sharedDatabasesManager()->deleteDatabaseAtURL(databaseInfo_->databaseURL(), &error))
        presentError(error.isNull() ? Platform::Error(OrvantaErrorDomain, CoreDataPackageControllerFileError) : error,
                     QStringLiteral("_AvailableTreesLayer_DeleteFailedMessage"));
}

// Works as a switch, whatever its name says: a tree in the cloud is moved out after a
// confirmation, any other is moved in at once.
void AvailableTreeLayer::copyToiCloud(Platform::Layer*)
{
    if (!databaseInfo_) return;
    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    const QString path = databaseInfo_->databaseURL();
    if (manager->isDatabaseAtURLInICloud(path)) {
        Platform::Ref<AvailableTreeLayer> self(this);
        atlcpp::showAlert(windowForSheet(), atlcpp::text("_AvailableTreesLayer_RemoveFromiCloudMessage"),
                          atlcpp::text("_AvailableTreesLayer_RemoveFromiCloudInformative"),
                          {atlcpp::commonText("_Common_CancelButton"), atlcpp::text("_AvailableTreesLayer_iCloudRemoveButton")},
                          [self](int returnCode) { self->removeFromiCloudAlertDidEnd(returnCode); });
        return;
    }
    // The manager returns its error directly; a null one, meaning success, shows nothing.
    presentError(manager->moveDatabaseAtURLToiCloud(path));
}

void AvailableTreeLayer::removeFromiCloudAlertDidEnd(int returnCode)
{
    if (returnCode != Platform::AlertSecondButtonReturn || !databaseInfo_) return;
    presentError(DatabasesManager::sharedDatabasesManager()->moveDatabaseAtURLFromiCloud(databaseInfo_->databaseURL()));
}

// MARK: - DownloadingAvailableTreeLayer

DownloadingAvailableTreeLayer::DownloadingAvailableTreeLayer(AvailableTreesLayer* availableTreesLayer)
    : BaseAvailableTreeLayer(availableTreesLayer)
{
    nameLayer_ = atlcpp::makeTextLayer(Platform::Fonts::boldSystemFontOfSize(14), atlcpp::kLineBreakByTruncatingMiddle);
    // Name and icon are drawn at half strength to show that the tree cannot be opened yet.
    nameLayer_->setOpacity(0.5);
    addSublayer(nameLayer_.get());
    iconLayer_ = ImageLayer::layer();
    iconLayer_->setOpacity(0.5);
    addSublayer(iconLayer_.get());
    isDownloadingLayer_ = atlcpp::makeTextLayer(Platform::Fonts::systemFontOfSize(13), atlcpp::kLineBreakByWordWrapping);
    addSublayer(isDownloadingLayer_.get());
    progressIndicatorLayer_ = ProgressIndicatorLayer::layer();
    addSublayer(progressIndicatorLayer_.get());
}

DownloadingAvailableTreeLayer::~DownloadingAvailableTreeLayer() = default;

void DownloadingAvailableTreeLayer::setDatabaseInfo(DatabasesManagerDatabaseInfo* info)
{
    databaseInfo_ = info;
    update();
}

// Runs again at each rebuild of the strip, which is how the percentage advances. The icon is made
// afresh each time and does not go through the icon cache.
void DownloadingAvailableTreeLayer::update()
{
    if (!databaseInfo_) return;
    const QString path = databaseInfo_->databaseURL();
    nameLayer_->setString(CoreDataPackageController::displayNameForPackageAtURL(path));
    iconLayer_->setImage(VLDrawing_ImagesHelper::platformImageFromCGImage(CoreDataPackageController::generateIconForPackageControllerAtURL(path)));
    QString status = atlcpp::text("_DownloadingAvailableTreeLayer_IsDownloadingInfo");
    const double downloaded = databaseInfo_->percentageDownloaded();
    // Shown above 0 and up to 100, so 42.7 adds " (42%)"; for values outside that range the text
    // stands alone.
    if (downloaded > 0 && downloaded <= 100) status += Platform::format(QStringLiteral(" (%d%%)"), int(downloaded));
    isDownloadingLayer_->setString(status);
}

// Name and icon use the same offsets as on an AvailableTreeLayer without hover, so they stay put
// when the finished tree's card takes over.
void DownloadingAvailableTreeLayer::layoutSublayers()
{
    const QRectF inner = bounds().adjusted(6, 6, -6, -6);
    const double ix = inner.x(), iy = inner.y(), iw = inner.width(), ih = inner.height();
    atlcpp::placeLayer(nameLayer_.get(), QRectF(ix, iy + 86, iw, 20));
    atlcpp::placeLayer(isDownloadingLayer_.get(), QRectF(ix, iy + 40, iw, 40));
    atlcpp::placeLayer(iconLayer_.get(), QRectF(ix, iy + 122, iw, std::max(0.0, ih - 142)));
    // Laid over the icon, so the icon must have its new frame first.
    atlcpp::placeLayer(progressIndicatorLayer_.get(), iconLayer_->frame());
}

// Reacts to the press itself, since there is no tree to open: it offers to rescue a download that
// is stuck. The captured reference keeps the card alive while the alert shows.
bool DownloadingAvailableTreeLayer::mouseDown(const Platform::Event&)
{
    if (!databaseInfo_) return true;
    Platform::Ref<DownloadingAvailableTreeLayer> self(this);
    atlcpp::showAlert(windowForSheet(), atlcpp::text("_DownloadingAvailableTreesLayer_StuckOnICloudMessage"),
                      atlcpp::text("_DownloadingAvailableTreesLayer_StuckOnICloudInformative"),
                      {atlcpp::commonText("_Common_CancelButton"), atlcpp::text("_DownloadingAvailableTreesLayer_RescueFromiCloudButton")},
                      [self](int returnCode) { self->rescueAlertDidEnd(returnCode); });
    return true;
}

bool DownloadingAvailableTreeLayer::mouseUp(const Platform::Event&, bool, bool)
{
    return true;
}

// The second button is the rescue. An alert follows when the rescue fails and gives an error.
void DownloadingAvailableTreeLayer::rescueAlertDidEnd(int returnCode)
{
    if (returnCode != Platform::AlertSecondButtonReturn || !databaseInfo_) return;
    Platform::Error error;
    if (DatabasesManager::sharedDatabasesManager()->rescueDatabaseAtURLFromiCloud(databaseInfo_->databaseURL(), &error) || error.isNull()) return;
    Platform::Alert* alert = Platform::Alert::alertWithError(error);
    alert->beginSheetModalForWindow(windowForSheet(), [](int) {});
}

// MARK: - NewTreeAvailableTreeLayer

NewTreeAvailableTreeLayer::NewTreeAvailableTreeLayer(AvailableTreesLayer* availableTreesLayer)
    : BaseAvailableTreeLayer(availableTreesLayer), proxy_(std::make_unique<AvailableTreesLayerProxy>())
{
    iconLayer_ = ImageLayer::layer();
    // Drawn large: the card shows it at about a hundred points.
    iconLayer_->setImage(Platform::Images::imageNamed(QStringLiteral("AvailableTreesNewTreeIcon"), QSizeF(256, 256)));
    addSublayer(iconLayer_.get());
    titleLayer_ = atlcpp::makeTextLayer(Platform::Fonts::boldSystemFontOfSize(14), atlcpp::kLineBreakByWordWrapping);
    titleLayer_->setString(atlcpp::text("_AvailableTreesLayer_NewTreeText"));
    addSublayer(titleLayer_.get());
}

NewTreeAvailableTreeLayer::~NewTreeAvailableTreeLayer() = default;

// The title keeps a fixed band near the bottom and the icon takes the rest. With an inner height
// of 250 the icon is 160 high and ends at 240, 10 below the inner top.
void NewTreeAvailableTreeLayer::layoutSublayers()
{
    const QRectF inner = bounds().adjusted(6, 6, -6, -6);
    atlcpp::placeLayer(iconLayer_.get(), QRectF(inner.x(), inner.y() + 80, inner.width(), std::max(0.0, inner.height() - 90)));
    atlcpp::placeLayer(titleLayer_.get(), QRectF(inner.x(), inner.y() + 30, inner.width(), 40));
}

// Takes the press; the new tree is started on release.
bool NewTreeAvailableTreeLayer::mouseDown(const Platform::Event&)
{
    return true;
}

bool NewTreeAvailableTreeLayer::mouseUp(const Platform::Event&, bool inside, bool)
{
    if (!inside) return true;
    Platform::DocumentController* controller = Platform::DocumentController::sharedDocumentController();
    // The controller's own command comes first, so that a click here does the same as the menu
    // item. The proxy stands in as the sender.
    if (Platform::Menu::sendAction(QStringLiteral("newDocument:"), controller, proxy_.get())) return true;
    // A controller without its own command makes an untitled document of its default type.
    Platform::Error error;
    if (!controller->openUntitledDocumentAndDisplay(true, &error) && !error.isNull()) controller->presentError(error);
    return true;
}

#include "moc_AvailableTreesLayer.cpp"
