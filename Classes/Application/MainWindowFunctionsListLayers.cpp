/*
 * Draws the sidebar as a tree of layers: a strip of rotated category tabs on the left, with an
 * empty space and collapse button below them, and an item area with its rows on the right. The
 * sidebar methods at the end build that tree and hand out frames; the layer classes before them
 * paint themselves from the category or item they point to. The strip is built once, while the
 * item area is replaced for every category passed in. Rows must exist before the selection
 * highlight is placed, because it copies a row's frame. Layout counts y upwards, so stacking
 * starts at a rectangle's bottom().
 */
#include "Classes/Application/MainWindowFunctionsListLayers.h"

#include "Classes/Application/MainWindowFunctionsList.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "OrvantaCore/Layers/ButtonLayers.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Window.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

using Platform::Colors::colorWithAlphaComponent;
using Platform::Colors::colorWithCalibratedWhite;

namespace MainWindowFunctionsListLayers {

// Keeps a layer drawn in its category's colour current: redraws it when the
// colour key changes in the user defaults and when the sidebar's window gains
// or loses main status. Ends with the layer that owns it.
class CategoryColorObservation : public QObject {
public:
    CategoryColorObservation(Platform::Layer* layer, MainWindowFunctionsList* functionsList, const QString& colorKey)
        : layer_(layer), functionsList_(functionsList)
    {
        // A layer without a category passes an empty key. It then follows the window notices
        // alone.
        if (!colorKey.isEmpty())
            Platform::UserDefaults::standardUserDefaults()->addObserver(
                this, colorKey, Platform::KeyValueObservingOptionNew,
                [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                    layer_->setNeedsDisplay();
                });
        // The sidebar may not be in its window yet: any window's notices are
        // heard and those of other windows ignored.
        auto& center = Platform::NotificationCenter::defaultCenter();
        // One handler serves both notices. Once the sidebar is destroyed the QPointer is null, and
        // later notices do nothing.
        const auto windowChanged = [this](const Platform::Notification& notification) {
            if (functionsList_ && notification.object.value<QObject*>() == functionsList_->QWidget::window())
                layer_->setNeedsDisplay();
        };
        center.addObserver(this, Platform::WindowDidBecomeMainNotification, QVariant(), windowChanged);
        center.addObserver(this, Platform::WindowDidResignMainNotification, QVariant(), windowChanged);
    }

    ~CategoryColorObservation() override { Platform::NotificationCenter::defaultCenter().removeObserver(this); }

private:
    // A plain pointer is enough because the layer owns this object through observation_, so the
    // layer outlives the callbacks that use it. The sidebar has no such tie and is held by a
    // QPointer.
    Platform::Layer* layer_;
    QPointer<MainWindowFunctionsList> functionsList_;
};

// The drawing of a tab, done by the tab (its content layer's drawing delegate).
class TabContentLayer : public Platform::Layer {
public:
    explicit TabContentLayer(MainWindowFunctionsListCategoryLayer* tab) : tab_(tab)
    {
        setNeedsDisplayOnBoundsChange(true);
    }

    // The content layer is reference counted and may outlive its tab. The tab's destructor calls
    // this, so that a late redraw finds null and paints nothing.
    void tabWillGo() { tab_ = nullptr; }

    void drawInContext(Platform::GraphicsContext& context) override
    {
        if (tab_) tab_->drawContentInContext(context);
    }

    // Without an action for "contents", a redraw replaces the old picture at once instead of
    // fading into it. Hover and selection changes therefore show immediately.
    QVariant actionForKey(const QString& key) override
    {
        if (key == QLatin1String("contents")) return nullAction();
        return Layer::actionForKey(key);
    }

private:
    MainWindowFunctionsListCategoryLayer* tab_;
};

QColor black(double alpha) { return colorWithCalibratedWhite(0, alpha); }

// Draws into the current graphics context and restores its state, so the stroke colour does not
// leak into later drawing. A one-point line is centred on its path, so callers pass coordinates
// ending in .5 to fill exactly one row or column: x = 199.5 covers 199 to 200.
void strokeLine(const QPointF& from, const QPointF& to, const QColor& color)
{
    Platform::GraphicsContext::saveGraphicsState();
    Platform::Colors::setStroke(color);
    Platform::BezierPath path;
    path.setLineWidth(1);
    path.moveToPoint(from);
    path.lineToPoint(to);
    path.stroke();
    Platform::GraphicsContext::restoreGraphicsState();
}

void fillRect(const QRectF& rect, const QColor& color)
{
    Platform::GraphicsContext::saveGraphicsState();
    Platform::Colors::setFill(color);
    Platform::Drawing::rectFill(rect);
    Platform::GraphicsContext::restoreGraphicsState();
}

// The badge number as the current locale writes whole numbers.
QString formattedCount(qint32 number)
{
    return QLocale().toString(qint64(number));
}

// The class is looked up by name at run time, so this code needs no link-time reference to it. The
// answer affects nothing but the opacity of unselected row names.
bool systemHasVisualEffectViews()
{
    return Platform::ClassRegistry::shared().classNamed(QStringLiteral("NSVisualEffectView")) != nullptr;
}

// Frames set by the sidebar's layout never slide.
class ActionsDisabled {
public:
    // Opens a transaction that lasts as long as the object, so layer changes made in the same
    // scope apply without implicit animation. Transactions nest, which lets a method holding one
    // call another that opens its own.
    ActionsDisabled()
    {
        Platform::Transaction::begin();
        Platform::Transaction::setDisableActions(true);
    }
    ~ActionsDisabled() { Platform::Transaction::commit(); }
    // A copy would commit a second time for a single begin, so copying is ruled out.
    ActionsDisabled(const ActionsDisabled&) = delete;
    ActionsDisabled& operator=(const ActionsDisabled&) = delete;
};

} // namespace MainWindowFunctionsListLayers

using namespace MainWindowFunctionsListLayers;

// MARK: - Empty space below the tabs

MainWindowFunctionsListCategoryEmptySpaceLayer::MainWindowFunctionsListCategoryEmptySpaceLayer()
{
    // The bottom shade has a fixed height in points but is given as a fraction of the layer's
    // height, so a picture stretched to a new size would be wrong.
    setNeedsDisplayOnBoundsChange(true);
}

void MainWindowFunctionsListCategoryEmptySpaceLayer::drawInContext(Platform::GraphicsContext& context)
{
    Q_UNUSED(context);
    const QRectF b = bounds();
    // Besides saving work, this keeps 3 / b.height() below from dividing by zero. At a height of
    // 60 the shade ends at 0.05 of the gradient; at a height of 2 the quotient 1.5 is capped to 1.
    if (b.isEmpty()) return;
    Platform::Gradient({black(0.2), black(0.05), black(0)}, {0, 0.15, 1}).drawInRect(b, 180);
    // A three-point shade along the bottom edge.
    Platform::Gradient({black(0.1), black(0), black(0)}, {0, std::min(1.0, 3 / b.height()), 1}).drawInRect(b, 90);
    strokeLine(QPointF(b.right() - 0.5, b.top()), QPointF(b.right() - 0.5, b.bottom()), black(0.1));
}

// MARK: - Item area

template <class Base>
MainWindowFunctionsListCategoryColorLayer<Base>::MainWindowFunctionsListCategoryColorLayer(
    MainWindowFunctionsList* functionsList, MainWindowFunctionsListCategory* category)
    : functionsList_(functionsList), category_(category)
{
    // The key has to be set before the observation is created, since that reads it. A null
    // category gives an empty key.
    keyForColorStringInPreferences_ = category ? category->keyForColorStringInUserDefaults() : QString();
    this->setNeedsDisplayOnBoundsChange(true);
    observation_ = std::make_unique<CategoryColorObservation>(this, functionsList, keyForColorStringInPreferences_);
    isRegisteredAsObserver_ = true;
}

// Destroying observation_ here also removes its notification handlers, so none of them can reach
// the layer afterwards.
template <class Base>
MainWindowFunctionsListCategoryColorLayer<Base>::~MainWindowFunctionsListCategoryColorLayer() = default;

template <class Base>
QVariant MainWindowFunctionsListCategoryColorLayer<Base>::actionForKey(const QString& key)
{
    if (key == QLatin1String("contents")) return Platform::Layer::nullAction();
    return Base::actionForKey(key);
}

// The template's member functions are defined in this source file, so other files can link just
// the instances named here. Using a third base class needs another line.
template class MainWindowFunctionsListCategoryColorLayer<CALayerResponder>;
template class MainWindowFunctionsListCategoryColorLayer<Platform::Layer>;

void MainWindowFunctionsListContainerLayer::drawInContext(Platform::GraphicsContext& context)
{
    Q_UNUSED(context);
    const QRectF b = bounds();
    if (category_) {
        // Angle 180 runs from right to left, so the end colour lies along the left edge beside the
        // tabs. Tab bodies are filled with the same colour, which lets the selected tab merge into
        // the item area. If either colour is invalid the fill is skipped, but the border is still
        // drawn.
        const QColor start = category_->listStartColor(), end = category_->listEndColor();
        if (start.isValid() && end.isValid()) Platform::Gradient(start, end).drawInRect(b, 180);
    }
    // The border towards the pane area.
    strokeLine(QPointF(b.right() - 0.5, b.top()), QPointF(b.right() - 0.5, b.bottom()), black(0.35));
}


// MARK: - Selection highlight

void MainWindowFunctionsListSelectionLayer::drawInContext(Platform::GraphicsContext& context)
{
    Q_UNUSED(context);
    if (!category_) return;
    const QColor color = category_->color();
    if (!color.isValid()) return;
    // Both colours are the category colour darkened towards black, by 20 and by 70 percent, then
    // made mostly transparent. The highlight thus tints the gradient beneath it rather than
    // covering it.
    const QColor c1 = colorWithAlphaComponent(Platform::Colors::blendedColorWithFraction(color, 0.2, black(1)), 0.15);
    const QColor c2 = colorWithAlphaComponent(Platform::Colors::blendedColorWithFraction(color, 0.7, black(1)), 0.15);
    const QRectF b = bounds();
    // A collapsed sidebar leaves too little width for a fade, so the highlight is flat there. At a
    // width of 200 the gradient below starts with c1 at x = 200, reaches c2 at x = 50 and is fully
    // clear from x = 14 leftwards.
    if (b.width() < 100) {
        fillRect(b, c2);
        return;
    }
    // Strongest at the right edge, gone before the left one.
    Platform::Gradient({c1, c2, colorWithAlphaComponent(c2, 0)}, {0, 0.75, 0.93}).drawInRect(b, 180);
}


// MARK: - Category tab

MainWindowFunctionsListCategoryLayer::MainWindowFunctionsListCategoryLayer(MainWindowFunctionsList* functionsList,
                                                                           MainWindowFunctionsListCategory* category)
    : category_(category), functionsList_(functionsList)
{
    // The sidebar sets the tab's frame later, in buildCategoriesSelectionLayers. The width and
    // height mask makes the content layer follow that change, so its bounds can stand for the
    // tab's when drawing.
    contentLayer_ = Platform::make<TabContentLayer>(this);
    contentLayer_->setZPosition(100);
    contentLayer_->setFrame(bounds());
    contentLayer_->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable);
    addSublayer(contentLayer_.get());
}

MainWindowFunctionsListCategoryLayer::~MainWindowFunctionsListCategoryLayer()
{
    // The cast relies on the constructor having put a TabContentLayer into contentLayer_. The link
    // has to be cut here because that layer keeps a plain pointer to this tab.
    static_cast<TabContentLayer*>(contentLayer_.get())->tabWillGo();
}

MainWindowFunctionsListCategory* MainWindowFunctionsListCategoryLayer::category() const { return category_.data(); }
MainWindowFunctionsList* MainWindowFunctionsListCategoryLayer::functionsList() const { return functionsList_.data(); }

// Call this whenever the selection changes. Neighbouring tabs overlap by their margins, and the
// selected one is raised to 100 so that the shades and edge lines it draws there are not covered
// by the others.
void MainWindowFunctionsListCategoryLayer::update()
{
    contentLayer_->setNeedsDisplay();
    setZPosition(category_ && category_->isSelected() ? 100 : 0);
}

// The name is drawn rotated, so its width decides the tab's height. A name 75.4 points wide gives
// 135 after truncation; one of 40 would give 100 and is raised to the minimum of 120.
qint64 MainWindowFunctionsListCategoryLayer::requiredHeight() const
{
    const QString name = category_ ? category_->displayName() : QString();
    const double width = VLDrawing_StringDrawingHelper::sizeOfString(name, Platform::Fonts::boldSystemFontOfSize(13)).width();
    return std::max<qint64>(qint64(width + 60), 120);
}

// Takes the margin off the two ends and leaves the full width. Tab drawing and the sidebar's
// background silhouette both use this, so a change here moves them together.
QRectF MainWindowFunctionsListCategoryLayer::boundsForTabInBounds(const QRectF& bounds)
{
    return bounds.adjusted(0, kTabMargin, 0, -kTabMargin);
}

Platform::BezierPath MainWindowFunctionsListCategoryLayer::tabPathInBounds(const QRectF& bounds)
{
    return Platform::BezierPath::bezierPathWithRect(boundsForTabInBounds(bounds));
}

// Runs when the content layer redraws, through TabContentLayer::drawInContext. The body is painted
// inside a clip first; shades, edge lines and the name follow without it, because some of them lie
// outside the body.
void MainWindowFunctionsListCategoryLayer::drawContentInContext(Platform::GraphicsContext& context)
{
    if (!category_) return;
    const QRectF B = contentLayer_->bounds();
    const QRectF T = boundsForTabInBounds(B);
    const bool selected = category_->isSelected();
    // Used as a factor that lightens an unselected tab under the mouse: the three shade strengths
    // 0.25, 0.15 and 0.05 become 0.20, 0.05 and 0.
    const double h = mouseIsInside_ ? 1 : 0;

    Platform::GraphicsContext::saveGraphicsState();
    tabPathInBounds(B).addClip();
    const QColor body = category_->listEndColor();
    if (body.isValid()) fillRect(T, body);
    if (selected) {
        // The white veil is clear at the right edge and strongest at the left, so the selected tab
        // keeps the item area's colour exactly where the two meet.
        Platform::Gradient({colorWithCalibratedWhite(1, 0), colorWithCalibratedWhite(1, 0.1)}, {0, 1}).drawInRect(T, 180);
    } else {
        Platform::Gradient({black(0.25 - 0.05 * h), black(0.15 - 0.1 * h), black(0.05 - 0.05 * h)}, {0, 0.15, 1})
            .drawInRect(T, 180);
        // The border to the item area; the selected tab opens into it.
        strokeLine(QPointF(T.right() - 0.5, T.top()), QPointF(T.right() - 0.5, T.bottom()), black(0.1));
    }
    Platform::GraphicsContext::restoreGraphicsState();

    if (selected) {
        // The two shades start clear at the ends of the tab and darken inwards, up to 0.1 at the
        // lower end and 0.05 at the upper one. They make the selected tab look raised above its
        // neighbours.
        Platform::Gradient(black(0), black(0.1)).drawInRect(QRectF(0, 1, B.width(), 5), 90);
        Platform::Gradient(black(0), black(0.05)).drawInRect(QRectF(0, B.height() - 6, B.width(), 5), 270);
    }
    // QRectF's top() is the smaller y, which is the lower edge when y runs up. The selected tab
    // and the last one get a line there; the upper line is left out for the first tab, which has
    // no neighbour above. Both stop one point short of the right edge.
    if (selected || isLastCategory_) {
        strokeLine(QPointF(T.left(), T.top() - 0.5), QPointF(T.right() - 1, T.top() - 0.5), black(0.15));
        if (selected && !isFirstCategory_)
            strokeLine(QPointF(T.left(), T.bottom() + 0.5), QPointF(T.right() - 1, T.bottom() + 0.5), black(0.15));
    }

    // The name reads upwards, centred across the strip and along the tab.
    Platform::GraphicsContext::saveGraphicsState();
    // With y up, a turn by 90 degrees makes the text's x run up the tab and its y run leftwards,
    // hence the negative y below. For a tab 30 wide the text box spans -25 to -5, which is centred
    // on -15, the middle of the strip.
    context.painter()->rotate(context.isFlipped() ? -90 : 90);
    const QColor textColor = black(selected || mouseIsInside_ ? 0.75 : 0.65);
    VLDrawing_StringDrawingHelper::drawString(category_->displayName(),
                                              QRectF(0, -B.width() / 2 - 10, B.height(), 20),
                                              Platform::Fonts::boldSystemFontOfSize(13), textColor, 1, 4);
    Platform::GraphicsContext::restoreGraphicsState();
}

bool MainWindowFunctionsListCategoryLayer::mouseEntered()
{
    mouseIsInside_ = true;
    contentLayer_->setNeedsDisplay();
    return true;
}

bool MainWindowFunctionsListCategoryLayer::mouseExited()
{
    mouseIsInside_ = false;
    contentLayer_->setNeedsDisplay();
    return true;
}

// MARK: - Count badge

MainWindowFunctionsListItemCountLayer::MainWindowFunctionsListItemCountLayer()
    : font_(Platform::Fonts::systemFontOfSize(11))
{
    setNeedsDisplayOnBoundsChange(true);
}

// An equal string is ignored, so repeated updates with the same number cost no redraw. The badge's
// width is not adjusted here; the row does that in setCountText.
void MainWindowFunctionsListItemCountLayer::setString(const QString& string)
{
    if (string == string_) return;
    string_ = string;
    setNeedsDisplay();
}

void MainWindowFunctionsListItemCountLayer::setFont(const QFont& font)
{
    font_ = font;
    setNeedsDisplay();
}

void MainWindowFunctionsListItemCountLayer::setForegroundColor(const QColor& color)
{
    foregroundColor_ = color;
    setNeedsDisplay();
}

void MainWindowFunctionsListItemCountLayer::drawInContext(Platform::GraphicsContext& context)
{
    Q_UNUSED(context);
    if (string_.isEmpty()) return;
    // One line, centred both ways in the badge.
    const QRectF b = bounds();
    // The line is measured and centred by hand. In a badge 14 high, a line of 13 starts at y =
    // 0.5.
    const double lineHeight = VLDrawing_StringDrawingHelper::sizeOfString(string_, font_).height();
    const QRectF line(b.left(), b.center().y() - lineHeight / 2, b.width(), lineHeight);
    VLDrawing_StringDrawingHelper::drawString(string_, line, font_, foregroundColor_, 1, 2);
}

QVariant MainWindowFunctionsListItemCountLayer::actionForKey(const QString& key)
{
    if (key == QLatin1String("contentsScale") || key == QLatin1String("contents")) return nullAction();
    return Layer::actionForKey(key);
}

// MARK: - Row

MainWindowFunctionsListItemLayer::MainWindowFunctionsListItemLayer()
    : delayContext_(std::make_unique<QObject>())
{
    setNeedsDisplayOnBoundsChange(true);
}

MainWindowFunctionsListItemLayer::~MainWindowFunctionsListItemLayer() = default;

MainWindowFunctionsListItem* MainWindowFunctionsListItemLayer::item() const { return item_.data(); }
void MainWindowFunctionsListItemLayer::setItem(MainWindowFunctionsListItem* item) { item_ = item; }

// Runs on the first update() and creates the three layers together. A null displayNameTextLayer_
// therefore means that none of them exists yet, which is what update() and layoutSublayers() test.
void MainWindowFunctionsListItemLayer::makeSublayers()
{
    displayNameTextLayer_ = AdvancedTextLayer::layer();
    displayNameTextLayer_->setAlignment(0);
    displayNameTextLayer_->setTextShadowOpacity(0);
    displayNameTextLayer_->setMaximumLineHeight(14);
    displayNameTextLayer_->setColor(black(1));
    addSublayer(displayNameTextLayer_.get());

    iconLayer_ = ImageLayer::layer();
    iconLayer_->setNeedsDisplayOnBoundsChange(true);
    addSublayer(iconLayer_.get());

    countTextLayer_ = Platform::make<MainWindowFunctionsListItemCountLayer>();
    countTextLayer_->setFont(Platform::Fonts::boldSystemFontOfSize(11));
    countTextLayer_->setCornerRadius(8);
    countTextLayer_->setHidden(true);
    addSublayer(countTextLayer_.get());
}

// The previous layer leaves the tree before its reference is dropped. Null just clears the place.
// The new layer gets its frame in layoutSublayers, so a layout pass is requested.
void MainWindowFunctionsListItemLayer::setCustomLayerAtRightSide(Platform::Layer* layer)
{
    if (customLayerAtRightSide_) customLayerAtRightSide_->removeFromSuperlayer();
    customLayerAtRightSide_ = Platform::Ref<Platform::Layer>(layer);
    if (layer) addSublayer(layer);
    setNeedsLayout();
}

// Copies the item's present state into the sublayers and lays them out at once. It has to be
// called again after the item's name, icon, number or selection changes.
void MainWindowFunctionsListItemLayer::update()
{
    if (!displayNameTextLayer_) makeSublayers();
    MainWindowFunctionsListItem* item = item_.data();
    if (!item) return;

    countTextLayer_->setForegroundColor(black(0.5));
    countTextLayer_->setBackgroundColor(black(0.1));
    iconLayer_->setImage(item->icon());

    if (item->isSelected()) {
        iconLayer_->setOpacity(1.0);
        displayNameTextLayer_->setOpacity(0.85);
        displayNameTextLayer_->setFont(Platform::Fonts::boldSystemFontOfSize(12.25));
    } else {
        iconLayer_->setOpacity(0.7);
        displayNameTextLayer_->setOpacity(systemHasVisualEffectViews() ? 0.55 : 0.75);
        displayNameTextLayer_->setFont(Platform::Fonts::systemFontOfSize(12.0));
    }
    displayNameTextLayer_->setString(item->displayName());
    displayNameTextLayer_->setNeedsDisplay();

    // A negative number means there is no badge: the old text stays in the layer, and
    // layoutSublayers hides it.
    const qint32 number = item->countDisplayNumber();
    if (number >= 0) {
        const QString text = formattedCount(number);
        // The first number appears straight away. Later ones are delayed, so the badge does not
        // flicker through each intermediate value.
        if (countTextLayer_->string().isEmpty()) {
            setCountText(text);
        } else {
            // Latest wins: a quick series of changes ends on the last number.
            Platform::RunLoop::main().performAfterDelay(delayContext_.get(), QStringLiteral("countText"), kCountTextDelay,
                                                        [this, text] { setCountText(text); });
        }
    }
    setNeedsLayout();
    layoutIfNeeded();
}

// The badge's width and the room left for the name depend on this text. When it arrives delayed,
// update() has already laid the row out with the old one, so layout has to run again.
void MainWindowFunctionsListItemLayer::setCountText(const QString& text)
{
    countTextLayer_->setString(text);
    setNeedsLayout();
    layoutIfNeeded();
}

void MainWindowFunctionsListItemLayer::layoutSublayers()
{
    CALayerResponder::layoutSublayers();
    // Layout can be requested before the first update(), when there are no sublayers to place.
    if (!displayNameTextLayer_) return;
    ActionsDisabled actionsDisabled;
    const double W = bounds().width(), H = bounds().height();
    const bool narrow = W < kNarrowWidth;
    MainWindowFunctionsListItem* item = item_.data();
    const bool hasNumber = item && item->countDisplayNumber() >= 0;
    const bool selected = item && item->isSelected();

    double cw = 0, r = 0;
    const QString countText = countTextLayer_->string();
    if (hasNumber && !countText.isEmpty()) {
        // The badge is its text plus 16 points, and r adds its 10 point right margin and a 6 point
        // gap to the name. With a row 200 wide and text of 14.6, cw is 30 and r is 46: the name
        // gets 114 points, from 40 to 154, and the badge runs from 160 to 190.
        cw = std::trunc(VLDrawing_StringDrawingHelper::sizeOfString(countText, countTextLayer_->font()).width() + 16);
        r = cw + 16;
    }

    if (customLayerAtRightSide_) {
        if (narrow) {
            customLayerAtRightSide_->setHidden(true);
        } else {
            customLayerAtRightSide_->setFrame(QRectF(W - 40, 0, 38, H));
            customLayerAtRightSide_->setHidden(false);
            cw = std::max(cw, customLayerAtRightSide_->frame().width());
        }
    }

    if (narrow) {
        displayNameTextLayer_->setHidden(true);
    } else {
        const double nw = std::floor(W - 40 - r);
        // The height depends on how the name wraps, so the width has to be known first.
        const double nh = std::ceil(displayNameTextLayer_->calculateMinimumRequiredHeightForWidth(nw));
        // Centres the name and nudges it down by one point, or by two when it wraps, since lines
        // are at most 14 high. In a row of 40, a height of 14 gives y = 12 and a height of 28
        // gives y = 4.
        const double y = H / 2 - std::trunc(nh / 2) - (nh > 16 ? 2 : 1);
        displayNameTextLayer_->setFrame(Platform::Drawing::integralRect(QRectF(40, y, nw, nh)));
        displayNameTextLayer_->setHidden(false);
    }

    // A selected row shows a larger icon: in a row 30 high the icon's frame is 38 by 28 instead of
    // 32 by 22.
    const double inset = selected ? 1 : 4;
    iconLayer_->setFrame(QRectF(0, 0, 40, H).adjusted(inset, inset, -inset, -inset));

    if (narrow) {
        countTextLayer_->setHidden(true);
    } else {
        countTextLayer_->setFrame(Platform::Drawing::integralRect(QRectF(W - cw - 10, H / 2 - 7, cw, 14)));
        countTextLayer_->setHidden(!hasNumber);
    }
}

void MainWindowFunctionsListItemLayer::drawInContext(Platform::GraphicsContext& context)
{
    // The separator along the top edge (y up unless the context is flipped).
    const QRectF b = bounds();
    const double y = context.isFlipped() ? b.top() + 0.5 : b.bottom() - 0.5;
    // A wide row's separator starts 20 points in, while a collapsed row has it across the full
    // width.
    const double x = b.width() < kNarrowWidth ? b.left() : b.left() + 20;
    strokeLine(QPointF(x, y), QPointF(b.right(), y), black(0.1));
}

// Flashes the badge greenish for a rise and reddish for a fall, with a short blur. The number
// itself is set elsewhere. While a flash is still attached under "color", further calls are
// ignored, so quick changes do not restart it.
void MainWindowFunctionsListItemLayer::animateDisplayNumber(bool wentUp)
{
    if (!countTextLayer_ || countTextLayer_->animationForKey(QStringLiteral("color"))) return;
    const Platform::MediaTimingFunction easeInEaseOut =
        Platform::MediaTimingFunction::functionWithName(Platform::kCAMediaTimingFunctionEaseInEaseOut);
    Platform::Transaction::begin();
    // The filter is installed once, under the name that the key path "filters.blur.inputRadius"
    // refers to. Its resting radius of 0 leaves the badge sharp again when the animation is
    // removed.
    if (countTextLayer_->blurFilterName().isEmpty()) {
        countTextLayer_->setBlurFilterName(QStringLiteral("blur"));
        countTextLayer_->setBlurRadius(0);
    }
    Platform::Ref<Platform::BasicAnimation> blur =
        Platform::BasicAnimation::animationWithKeyPath(QStringLiteral("filters.blur.inputRadius"));
    blur->setFromValue(0.0);
    blur->setToValue(5.0);
    blur->setDuration(0.75);
    // Reversing doubles the time: the blur takes 0.75 seconds each way, 1.5 in total, and the
    // flash below takes 3.
    blur->setAutoreverses(true);
    blur->setTimingFunction(easeInEaseOut);
    blur->setRemovedOnCompletion(true);
    countTextLayer_->addAnimation(blur.get(), QStringLiteral("unblur"));

    Platform::Ref<Platform::BasicAnimation> flash =
        Platform::BasicAnimation::animationWithKeyPath(QStringLiteral("backgroundColor"));
    // With no start value, the flash begins at the badge's present background and returns to it.
    flash->setToValue(wentUp ? Platform::Colors::colorWithCalibratedRed(0.25, 1.0, 0.25, 0.3)
                             : Platform::Colors::colorWithCalibratedRed(1.0, 0.5, 0.5, 0.3));
    flash->setDuration(1.5);
    flash->setAutoreverses(true);
    flash->setTimingFunction(easeInEaseOut);
    flash->setRemovedOnCompletion(true);
    countTextLayer_->addAnimation(flash.get(), QStringLiteral("color"));
    Platform::Transaction::commit();
}

// MARK: - The sidebar's layer tree

QRectF MainWindowFunctionsList::rectForCategoriesSelection() const
{
    const QRectF b = bounds();
    return QRectF(b.x(), b.y(), CategoryStripWidth, b.height());
}

// Takes exactly what rectForCategoriesSelection leaves, so the two areas meet without gap or
// overlap.
QRectF MainWindowFunctionsList::rectForCategoryListItems() const
{
    const QRectF b = bounds();
    return QRectF(b.x() + CategoryStripWidth, b.y(), b.width() - CategoryStripWidth, b.height());
}

void MainWindowFunctionsList::buildCategoriesSelectionLayers()
{
    // The strip is built a single time; later calls change nothing, even if the categories differ.
    if (categoriesContainerLayer_) return;
    ActionsDisabled actionsDisabled;
    categoriesContainerLayer_ = Platform::make<MainWindowFunctionsListCategoryContainerLayer>();
    categoriesContainerLayer_->setFrame(rectForCategoriesSelection());
    categoriesContainerLayer_->setAutoresizingMask(Platform::kCALayerHeightSizable);
    layerContainerLayer()->addSublayer(categoriesContainerLayer_.get());

    const QRectF strip = categoriesContainerLayer_->frame();
    // Tabs overlap by twice their margin, so the drawn bodies meet; the
    // first tab's upper margin lies above the strip.
    const double overlap = 2 * MainWindowFunctionsListCategoryLayer::kTabMargin;
    // Take a margin of 6, a strip 500 high and tabs of 120. The first tab spans 386 to 506 and its
    // body 392 to 500; top becomes 398, so the second spans 278 to 398 and its body ends at 392,
    // where the first begins.
    double top = std::trunc(strip.bottom() + MainWindowFunctionsListCategoryLayer::kTabMargin);
    for (qsizetype i = 0; i < categories_.size(); ++i) {
        MainWindowFunctionsListCategoryLayer* tab = categories_[i]->categoryLayer();
        // The space below a tab is the flexible part, so tabs stay at the upper end when the
        // sidebar's height changes.
        tab->setAutoresizingMask(Platform::kCALayerMinYMargin);
        const double v = std::trunc(double(tab->requiredHeight()));
        tab->setFrame(QRectF(strip.x(), top - v, CategoryStripWidth, v));
        categoriesContainerLayer_->addSublayer(tab);
        tab->setIsFirstCategory(i == 0);
        tab->setIsLastCategory(i == categories_.size() - 1);
        tab->update();
        top = top - v + overlap;
    }

    categoryEmptySpaceLayer_ = Platform::make<MainWindowFunctionsListCategoryEmptySpaceLayer>();
    // After the loop, top is where another tab would start, one margin above the last body's lower
    // edge. Taking the margin off makes the empty space begin right there. When the tabs need more
    // than the strip's height, the result is held at 0.
    categoryEmptySpaceLayer_->setFrame(
        QRectF(strip.x(), 0, CategoryStripWidth, std::max(0.0, top - MainWindowFunctionsListCategoryLayer::kTabMargin)));
    categoryEmptySpaceLayer_->setAutoresizingMask(Platform::kCALayerHeightSizable);
    categoriesContainerLayer_->addSublayer(categoryEmptySpaceLayer_.get());
}

void MainWindowFunctionsList::updateCollapseButton()
{
    // The button lives in the empty space layer, so nothing can be done before
    // buildCategoriesSelectionLayers has run. After the first call only the image is refreshed.
    if (!categoryEmptySpaceLayer_) return;
    if (!collapseButtonLayer_) {
        ActionsDisabled actionsDisabled;
        collapseButtonLayer_ = ButtonLayer::layer();
        collapseButtonLayer_->setZPosition(200);
        collapseButtonLayer_->setTarget(this);
        collapseButtonLayer_->setAction(QStringLiteral("toggleCollapseFunctionsList:"));
        // The action takes a QObject sender, which the layer cannot be.
        QPointer<MainWindowFunctionsList> self(this);
        collapseButtonLayer_->setActionHandler([self](Platform::Layer*) {
            if (self) self->toggleCollapseFunctionsList(nullptr);
        });
        collapseButtonLayer_->setOpacity(0.75);
        // The right and upper margins are flexible, which keeps the button in the lower left
        // corner.
        collapseButtonLayer_->setAutoresizingMask(Platform::kCALayerMaxXMargin | Platform::kCALayerMaxYMargin);
        collapseButtonLayer_->setFrame(QRectF(0, 8, 32, 16));
        categoryEmptySpaceLayer_->addSublayer(collapseButtonLayer_.get());
    }
    collapseButtonLayer_->setImage(Platform::Images::imageNamed(
        bounds().width() > 100 ? QStringLiteral("MainWindowFunctionsListCollapseButton")
                               : QStringLiteral("MainWindowFunctionsListUncollapseButton")));
}

void MainWindowFunctionsList::buildLayersForCategory(MainWindowFunctionsListCategory* category,
                                                     MainWindowFunctionsListCategory* fromCategory)
{
    Q_UNUSED(fromCategory); // no transition between the item areas
    Platform::Transaction::begin();
    // The highlight was created for the previous category and sits in its container. It has to be
    // dropped here, or updateSelectionLayer would reuse it; call that method afterwards to get a
    // new one.
    if (currentSelectionLayer_) {
        currentSelectionLayer_->removeFromSuperlayer();
        currentSelectionLayer_ = nullptr;
    }
    Platform::Ref<MainWindowFunctionsListContainerLayer> container =
        Platform::make<MainWindowFunctionsListContainerLayer>(this, category);
    container->setFrame(rectForCategoryListItems());
    container->setNeedsDisplay();
    layerContainerLayer()->addSublayer(container.get());
    if (currentContainerLayer_) currentContainerLayer_->removeFromSuperlayer();
    // This must be set before the rows are built, because buildLayersForItemsInCategory adds them
    // to currentContainerLayer_.
    currentContainerLayer_ = container;
    buildLayersForItemsInCategory(category);
    // The renderer draws at the device's scale already: no contents scale to adjust.
    Platform::Transaction::commit();
}

// Stacks the rows from the upper edge downwards. In an area 300 high, two rows of 30 land at y =
// 270 and y = 240. A disabled item gets no row and leaves no gap, since y moves only for rows that
// are added.
void MainWindowFunctionsList::buildLayersForItemsInCategory(MainWindowFunctionsListCategory* category)
{
    if (!category || !currentContainerLayer_) return;
    ActionsDisabled actionsDisabled;
    const QRectF area = currentContainerLayer_->bounds();
    double y = std::trunc(area.height());
    const QList<MainWindowFunctionsListItem*>& items = category->items();
    for (MainWindowFunctionsListItem* item : items) {
        const bool enabled = !isFunctionWithIdentifierDisabled(item->functionIdentifier());
        item->setIsFirstItem(enabled && item == items.first());
        if (!enabled) continue;
        MainWindowFunctionsListItemLayer* row = item->layer();
        row->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerMinYMargin);
        const double h = item->proposedHeight();
        row->setFrame(QRectF(0, y - h, area.width(), h));
        // Rows lie above the selection highlight, which is placed at 0, so the highlight never
        // covers a name or icon.
        row->setZPosition(100);
        currentContainerLayer_->addSublayer(row);
        // Comes after setFrame because update() lays out the row's contents for its current width.
        row->update();
        y -= h;
    }
}

// Moves the highlight to the selected row, creates it if needed, or removes it when there is no
// selection. Actions stay enabled here, unlike in the layout methods, so that moving an existing
// highlight can be animated.
void MainWindowFunctionsList::updateSelectionLayer()
{
    Platform::Transaction::begin();
    MainWindowFunctionsListItem* item = selectedItem_.data();
    if (item && currentContainerLayer_) {
        const QRectF row = item->layer()->frame();
        // Leaves one point free at the right, where the container draws its border, and one at the
        // lower edge. A row at y = 270, 200 wide and 30 high, gives a highlight at y = 271, 199 by
        // 29.
        const QRectF frame(row.x(), row.y() + 1, row.width() - 1, row.height() - 1);
        if (!currentSelectionLayer_) {
            // Placed before it joins the tree, so it appears where it belongs.
            currentSelectionLayer_ = Platform::make<MainWindowFunctionsListSelectionLayer>(this, selectedCategory_.data());
            currentSelectionLayer_->setFrame(frame);
            currentSelectionLayer_->setZPosition(0);
            currentContainerLayer_->addSublayer(currentSelectionLayer_.get());
            currentSelectionLayer_->setNeedsDisplay();
        }
        // Called on every pass with a selected item, not just when the selection has changed.
        item->didBecomeSelectedItem();
        currentSelectionLayer_->setFrame(frame);
        currentSelectionLayer_->setAutoresizingMask(Platform::kCALayerWidthSizable | Platform::kCALayerMinYMargin);
    } else if (currentSelectionLayer_) {
        currentSelectionLayer_->removeFromSuperlayer();
        currentSelectionLayer_ = nullptr;
    }
    Platform::Transaction::commit();
}

void MainWindowFunctionsList::viewFrameDidChange(const QRectF& frame)
{
    BaseCALayerNSView::viewFrameDidChange(frame);
    ActionsDisabled actionsDisabled;
    // The strip needs no new frame here: its width is constant and its mask follows the height.
    // The item area's rectangle is worked out from the new bounds.
    if (currentContainerLayer_) currentContainerLayer_->setFrame(rectForCategoryListItems());
    // Collapsing and expanding change the width: the button follows.
    updateCollapseButton();
}

// Fills the combined outline of the item area and the tabs as one path, so that places where they
// touch are not painted twice. No fill colour is set here; the caller has to choose it beforehand.
void MainWindowFunctionsList::drawBackgroundOfMainFunctionsListInContext(Platform::GraphicsContext& context,
                                                                        const QRectF& rect, const QRectF& contextRect)
{
    // The context's y axis runs the other way: mirrored about this height.
    const double axis = contextRect.height() - rect.y();
    // With a context 500 high and rect at y = 0, a rectangle at y = 100 that is 50 high lands at y
    // = 350. The height is subtracted as well because the edge that was uppermost becomes the
    // origin.
    const auto mirrored = [axis](const QRectF& r) { return QRectF(r.x(), axis - r.y() - r.height(), r.width(), r.height()); };
    Platform::BezierPath silhouette;
    silhouette.appendBezierPathWithRect(mirrored(rectForCategoryListItems()));
    Platform::Layer* host = layerContainerLayer();
    for (MainWindowFunctionsListCategory* category : categories_) {
        MainWindowFunctionsListCategoryLayer* tab = category->existingCategoryLayer();
        // Tabs that have no layer, or one that is not in the tree, have no position to convert and
        // add nothing to the outline.
        if (!tab || !tab->superlayer()) continue;
        QRectF body = MainWindowFunctionsListCategoryLayer::boundsForTabInBounds(tab->bounds());
        // Left, top and bottom edges 1.5 points inwards.
        body.adjust(1.5, 1.5, 0, -1.5);
        // The right edge was not moved inwards, so the tab's shape joins the item area without a
        // gap. The conversion to the host layer puts it in the same coordinates as that area
        // before mirroring.
        silhouette.appendBezierPathWithRect(mirrored(tab->convertRectToLayer(body, host)));
    }
    silhouette.fill(&context);
}
