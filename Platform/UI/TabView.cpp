#include "Platform/UI/TabView.h"

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace TabViewFile {

constexpr qreal stripThickness = 24;  // the band the tabs sit in
constexpr qreal tabThickness = 22;    // a tab, centred in the band
constexpr qreal labelPadding = 12;    // on either side of a label
constexpr qreal minimumTabLength = 40;
constexpr qreal borderWidth = 1;

enum class Side { None, Top, Left, Bottom, Right };

Side sideOf(TabViewType type)
{
    switch (type) {
    case TabViewType::TopTabsBezelBorder: return Side::Top;
    case TabViewType::LeftTabsBezelBorder: return Side::Left;
    case TabViewType::BottomTabsBezelBorder: return Side::Bottom;
    case TabViewType::RightTabsBezelBorder: return Side::Right;
    default: return Side::None;
    }
}

bool isVertical(Side side)
{
    return side == Side::Left || side == Side::Right;
}

// The rectangle the border surrounds: with tabs, the tabs straddle its edge.
QRectF boxRect(const QRectF& bounds, TabViewType type)
{
    const qreal half = stripThickness / 2;
    switch (sideOf(type)) {
    case Side::Top: return bounds.adjusted(0, half, 0, 0);
    case Side::Left: return bounds.adjusted(half, 0, 0, 0);
    case Side::Bottom: return bounds.adjusted(0, 0, 0, -half);
    case Side::Right: return bounds.adjusted(0, 0, -half, 0);
    case Side::None: break;
    }
    return bounds;
}

QRectF nonNegative(const QRectF& rect)
{
    return QRectF(rect.topLeft(), QSizeF(std::max(0.0, rect.width()), std::max(0.0, rect.height())));
}

// Where the views of the items not shown wait: a hidden child of the tab
// view, so that they go with it.
class ViewHolder : public QWidget {
public:
    explicit ViewHolder(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Platform.TabViewHolder"));
        hide();
    }
};

bool isHeldByATabView(const QWidget* view)
{
    return dynamic_cast<const ViewHolder*>(view->parentWidget()) != nullptr;
}

// The delegate's method of that name taking arity object pointers, or an invalid one.
QMetaMethod delegateMethod(const QObject* delegate, const char* name, int arity)
{
    if (!delegate) return QMetaMethod();
    const QMetaObject* meta = delegate->metaObject();
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal || method.name() != name || method.parameterCount() != arity)
            continue;
        bool fits = true;
        for (int p = 0; p < arity; ++p)
            fits = fits && (method.parameterMetaType(p).flags() & QMetaType::PointerToQObject);
        if (fits) return method;
    }
    return QMetaMethod();
}

} // namespace TabViewFile

using namespace TabViewFile;

// --- TabViewItem -------------------------------------------------------------

TabViewItem::TabViewItem(const QVariant& identifier, QObject* parent)
    : QObject(parent), identifier_(identifier)
{
}

TabViewItem::~TabViewItem()
{
    if (TabView* tabView = tabView_; tabView && tabView->takeItem(this)) tabView->numberOfItemsChanged();
    // A view that nobody else placed dies with its item.
    if (View* view = view_; view && (!view->parentWidget() || isHeldByATabView(view))) delete view;
}

void TabViewItem::setLabel(const QString& label)
{
    label_ = label;
    if (TabView* tabView = tabView_) tabView->setNeedsDisplay(true);
}

void TabViewItem::setView(View* view)
{
    View* old = view_;
    if (old == view) return;
    view_ = view;
    if (TabView* tabView = tabView_) tabView->itemViewChanged(this, old);
}

TabState TabViewItem::tabState() const
{
    return tabView_ && tabView_->selectedTabViewItem() == this ? TabState::Selected : TabState::Background;
}

// --- TabView -----------------------------------------------------------------

TabView::TabView(const QRectF& frame, QWidget* parent)
    : View(frame, parent), font_(Fonts::systemFontOfSize(0))
{
    viewHolder_ = new ViewHolder(this);
}

TabView::~TabView()
{
    // The items are Qt children deleted after this: they must not reach back.
    for (TabViewItem* item : std::as_const(items_)) item->tabView_ = nullptr;
    items_.clear();
}

void TabView::addTabViewItem(TabViewItem* item)
{
    insertTabViewItem(item, items_.size());
}

void TabView::insertTabViewItem(TabViewItem* item, qint64 index)
{
    if (!item || item->tabView_ == this) {
        log(QStringLiteral("TabView: cannot add %1").arg(item ? QStringLiteral("an item twice") : QStringLiteral("a null item")));
        return;
    }
    if (TabView* other = item->tabView_) other->removeTabViewItem(item);
    index = std::clamp<qint64>(index, 0, items_.size());
    items_.insert(index, item);
    item->tabView_ = this;
    item->setParent(this);
    if (View* view = item->view()) stowView(view);
    setNeedsDisplay(true);
    if (!selected_) selectItem(item, false);
    numberOfItemsChanged();
}

void TabView::removeTabViewItem(TabViewItem* item)
{
    if (!takeItem(item)) {
        log(QStringLiteral("TabView: cannot remove an item that is not in the tab view"));
        return;
    }
    numberOfItemsChanged();
}

bool TabView::takeItem(TabViewItem* item)
{
    const qint64 index = items_.indexOf(item);
    if (index < 0) return false;
    const bool wasSelected = selected_ == item;
    items_.removeAt(index);
    item->tabView_ = nullptr;
    if (wasSelected) {
        if (View* view = item->view()) stowView(view);
        selected_ = nullptr;
        // The item that took its place, else the one before it.
        if (!items_.isEmpty()) selectItem(items_.at(std::min<qint64>(index, items_.size() - 1)), false);
    }
    setNeedsDisplay(true);
    return true;
}

TabViewItem* TabView::tabViewItemAtIndex(qint64 index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

qint64 TabView::indexOfTabViewItem(TabViewItem* item) const
{
    return items_.indexOf(item);
}

qint64 TabView::indexOfTabViewItemWithIdentifier(const QVariant& identifier) const
{
    for (qint64 i = 0; i < items_.size(); ++i) {
        if (isSameObject(items_.at(i)->identifier(), identifier)) return i;
    }
    return -1;
}

void TabView::selectTabViewItem(TabViewItem* item)
{
    if (!items_.contains(item)) {
        log(QStringLiteral("TabView: cannot select an item that is not in the tab view"));
        return;
    }
    selectItem(item, true);
}

void TabView::selectTabViewItemAtIndex(qint64 index)
{
    TabViewItem* item = tabViewItemAtIndex(index);
    if (!item) {
        log(QStringLiteral("TabView: no item at index %1 of %2").arg(index).arg(items_.size()));
        return;
    }
    selectItem(item, true);
}

void TabView::selectTabViewItemWithIdentifier(const QVariant& identifier)
{
    const qint64 index = indexOfTabViewItemWithIdentifier(identifier);
    if (index < 0) {
        log(QStringLiteral("TabView: no item with the identifier %1").arg(identifier.toString()));
        return;
    }
    selectItem(items_.at(index), true);
}

void TabView::selectFirstTabViewItem(QObject*)
{
    if (!items_.isEmpty()) selectItem(items_.first(), true);
}

void TabView::selectLastTabViewItem(QObject*)
{
    if (!items_.isEmpty()) selectItem(items_.last(), true);
}

void TabView::selectNextTabViewItem(QObject*)
{
    const qint64 index = items_.indexOf(selected_.data());
    if (index >= 0 && index + 1 < items_.size()) selectItem(items_.at(index + 1), true);
}

void TabView::selectPreviousTabViewItem(QObject*)
{
    const qint64 index = items_.indexOf(selected_.data());
    if (index > 0) selectItem(items_.at(index - 1), true);
}

void TabView::selectItem(TabViewItem* item, bool askDelegate)
{
    if (item == selected_) return;
    if (askDelegate && !askDelegateShouldSelect(item)) return;
    // The delegate may have changed the items meanwhile.
    if (!items_.contains(item)) return;
    notifyDelegate("tabViewWillSelectTabViewItem", item);
    if (!items_.contains(item)) return;
    const QWidget* focus = QApplication::focusWidget();
    const bool focusWasInside = focus && (focus == this || isAncestorOf(focus));
    TabViewItem* old = selected_;
    if (old) {
        if (View* view = old->view()) stowView(view);
    }
    selected_ = item;
    placeSelectedView();
    if (focusWasInside) {
        if (QWidget* responder = item->initialFirstResponder()) responder->setFocus(Qt::OtherFocusReason);
    }
    setNeedsDisplay(true);
    notifyDelegate("tabViewDidSelectTabViewItem", item);
}

void TabView::placeSelectedView()
{
    if (!selected_) return;
    View* view = selected_->view();
    if (!view) return;
    if (view->superview() != this) addSubview(view);
    view->setFrame(contentRect());
}

void TabView::stowView(View* view)
{
    if (view->superview() == this) view->removeFromSuperview();
    if (!view->parentWidget() || isHeldByATabView(view)) view->setParent(viewHolder_);
}

void TabView::itemViewChanged(TabViewItem* item, View* oldView)
{
    // The replaced view is handed back, out of every tab view.
    if (oldView && (oldView->superview() == this || isHeldByATabView(oldView))) {
        oldView->removeFromSuperview();
        oldView->setParent(nullptr);
    }
    if (item == selected_) placeSelectedView();
    else if (View* view = item->view()) stowView(view);
}

void TabView::setTabViewType(TabViewType type)
{
    type_ = type;
    placeSelectedView();
    setNeedsDisplay(true);
}

void TabView::setDrawsBackground(bool draws)
{
    drawsBackground_ = draws;
    setNeedsDisplay(true);
}

void TabView::setFont(const QFont& font)
{
    font_ = font;
    QWidget::setFont(font);
    setNeedsDisplay(true);
}

bool TabView::hasTabs() const
{
    return sideOf(type_) != Side::None;
}

QRectF TabView::contentRect() const
{
    const QRectF b = bounds();
    switch (sideOf(type_)) {
    case Side::Top: return nonNegative(b.adjusted(borderWidth, stripThickness, -borderWidth, -borderWidth));
    case Side::Left: return nonNegative(b.adjusted(stripThickness, borderWidth, -borderWidth, -borderWidth));
    case Side::Bottom: return nonNegative(b.adjusted(borderWidth, borderWidth, -borderWidth, -stripThickness));
    case Side::Right: return nonNegative(b.adjusted(borderWidth, borderWidth, -stripThickness, -borderWidth));
    case Side::None: break;
    }
    if (type_ == TabViewType::NoTabsNoBorder) return b;
    return nonNegative(b.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth));
}

QList<QRectF> TabView::tabRects() const
{
    QList<QRectF> rects;
    const Side side = sideOf(type_);
    if (side == Side::None || items_.isEmpty()) return rects;
    const QFontMetricsF metrics(font_);
    QList<qreal> lengths;
    qreal total = 0;
    for (const TabViewItem* item : items_) {
        const qreal length = std::max(minimumTabLength, std::ceil(metrics.horizontalAdvance(item->label())) + 2 * labelPadding);
        lengths << length;
        total += length;
    }
    const QRectF b = bounds();
    const qreal inset = (stripThickness - tabThickness) / 2;
    const qreal alongStart = std::round(((isVertical(side) ? b.height() : b.width()) - total) / 2);
    qreal along = (isVertical(side) ? b.top() : b.left()) + alongStart;
    for (const qreal length : std::as_const(lengths)) {
        switch (side) {
        case Side::Top: rects << QRectF(along, b.top() + inset, length, tabThickness); break;
        case Side::Bottom: rects << QRectF(along, b.bottom() - inset - tabThickness, length, tabThickness); break;
        case Side::Left: rects << QRectF(b.left() + inset, along, tabThickness, length); break;
        case Side::Right: rects << QRectF(b.right() - inset - tabThickness, along, tabThickness, length); break;
        case Side::None: break;
        }
        along += length;
    }
    return rects;
}

QRectF TabView::rectOfTabViewItem(TabViewItem* item) const
{
    const qint64 index = items_.indexOf(item);
    const QList<QRectF> rects = tabRects();
    return index >= 0 && index < rects.size() ? rects.at(index) : QRectF();
}

TabViewItem* TabView::tabViewItemAtPoint(const QPointF& point) const
{
    const QList<QRectF> rects = tabRects();
    for (qint64 i = 0; i < rects.size(); ++i) {
        if (rects.at(i).contains(point)) return items_.at(i);
    }
    return nullptr;
}

void TabView::drawRect(const QRectF&)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context) return;
    QPainter* painter = context->painter();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    // The box: background, then its border.
    const QRectF box = boxRect(bounds(), type_);
    const QRectF outline = box.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = type_ == TabViewType::NoTabsLineBorder || type_ == TabViewType::NoTabsNoBorder ? 0 : 5;
    if (drawsBackground_) {
        QPainterPath path;
        path.addRoundedRect(type_ == TabViewType::NoTabsNoBorder ? box : outline, radius, radius);
        painter->fillPath(path, Colors::colorWithCalibratedWhite(0.93));
    }
    if (type_ != TabViewType::NoTabsNoBorder) {
        painter->setPen(QPen(Colors::colorWithCalibratedWhite(type_ == TabViewType::NoTabsLineBorder ? 0.55 : 0.72), borderWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(outline, radius, radius);
    }

    // The tabs, as one segmented strip.
    const QList<QRectF> rects = tabRects();
    if (!rects.isEmpty()) {
        const Side side = sideOf(type_);
        const QRectF strip = rects.first().united(rects.last()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath stripPath;
        stripPath.addRoundedRect(strip, 5, 5);
        painter->fillPath(stripPath, Colors::whiteColor());
        const QColor accent = Colors::colorWithCalibratedRed(0.23, 0.51, 0.96);
        painter->setFont(font_);
        for (qint64 i = 0; i < rects.size(); ++i) {
            const QRectF tab = rects.at(i);
            const bool selected = items_.at(i) == selected_;
            if (selected) {
                painter->save();
                painter->setClipPath(stripPath);
                painter->fillRect(tab, isEnabled() ? accent : Colors::colorWithCalibratedWhite(0.6));
                painter->restore();
            }
            if (i > 0) {
                painter->setPen(QPen(Colors::colorWithCalibratedWhite(0.78), 1));
                if (isVertical(side)) painter->drawLine(QPointF(tab.left() + 3, tab.top()), QPointF(tab.right() - 3, tab.top()));
                else painter->drawLine(QPointF(tab.left(), tab.top() + 3), QPointF(tab.left(), tab.bottom() - 3));
            }
            painter->setPen(selected ? Colors::whiteColor() : isEnabled() ? Colors::colorWithCalibratedWhite(0.1) : Colors::grayColor());
            painter->save();
            QRectF textRect(0, 0, isVertical(side) ? tab.height() : tab.width(), isVertical(side) ? tab.width() : tab.height());
            // Vertical tabs read upwards on the left and downwards on the right.
            painter->translate(tab.center());
            if (side == Side::Left) painter->rotate(-90);
            else if (side == Side::Right) painter->rotate(90);
            textRect.moveCenter(QPointF(0, 0));
            const QString label = QFontMetricsF(font_).elidedText(items_.at(i)->label(), Qt::ElideRight, textRect.width() - 4);
            painter->drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, label);
            painter->restore();
        }
        painter->setPen(QPen(Colors::colorWithCalibratedWhite(0.7), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(stripPath);
    }
    painter->restore();
}

void TabView::mouseDown(const Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    if (TabViewItem* item = tabViewItemAtPoint(point)) selectTabViewItem(item);
    else View::mouseDown(event);
}

void TabView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    View::resizeSubviewsWithOldSize(oldSize);
    // The selected view fills the content whatever its mask says.
    placeSelectedView();
}

bool TabView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        TabViewItem* item = tabViewItemAtPoint(boundsPointFromWidget(QPointF(help->pos())));
        if (item && !item->toolTip().isEmpty()) QToolTip::showText(help->globalPos(), item->toolTip(), this);
        else QToolTip::hideText();
        return true;
    }
    return View::event(event);
}

void TabView::notifyDelegate(const char* method, TabViewItem* item) const
{
    QObject* delegate = delegate_;
    const QMetaMethod m = delegateMethod(delegate, method, 2);
    if (m.isValid())
        m.invoke(delegate, Qt::DirectConnection, Q_ARG(Platform::TabView*, const_cast<TabView*>(this)),
                 Q_ARG(Platform::TabViewItem*, item));
}

bool TabView::askDelegateShouldSelect(TabViewItem* item) const
{
    QObject* delegate = delegate_;
    const QMetaMethod m = delegateMethod(delegate, "tabViewShouldSelectTabViewItem", 2);
    if (!m.isValid() || m.returnMetaType() != QMetaType::fromType<bool>()) return true;
    bool should = true;
    m.invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(bool, should),
             Q_ARG(Platform::TabView*, const_cast<TabView*>(this)), Q_ARG(Platform::TabViewItem*, item));
    return should;
}

void TabView::numberOfItemsChanged() const
{
    QObject* delegate = delegate_;
    const QMetaMethod m = delegateMethod(delegate, "tabViewDidChangeNumberOfTabViewItems", 1);
    if (m.isValid()) m.invoke(delegate, Qt::DirectConnection, Q_ARG(Platform::TabView*, const_cast<TabView*>(this)));
}

} // namespace Platform

#include "moc_TabView.cpp"
