/*
 * Gives Qt item views the look and manners of Cocoa lists: striped backgrounds, a centred help
 * text while a list is empty, contextual menus and keys that go to a delegate. Delegates need no
 * common base class; their methods are looked up by name and signature at run time, and a missing
 * or mismatched one counts as not answered. Qt's own highlight and stripes are turned transparent
 * first, and the system stripe colour is kept in a list property that the stripe painter's colour
 * choice reads later. EmptyListInfo ties the help text together: a new text starts a delayed
 * recount, nothing is drawn while that is pending, and the recount asks for the repaint.
 */
#include "Classes/Foundation/AquaSelectionListSupport.h"

#include "Classes/Foundation/CocoaAdditions.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Shadow.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/Window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QMetaMethod>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTreeView>
#include <QWidget>

#include <cmath>

using namespace Platform;

namespace AquaSelectionListSupport {

namespace Detail {

// Yields an invalid QMetaMethod unless the return type is exactly bool, because the callers invoke
// with Q_RETURN_ARG(bool, ...) and Qt refuses a return type that does not match. Callers therefore
// test only isValid().
QMetaMethod boolMethod(const QObject* object, const char* name, int parameters)
{
    const QMetaMethod method = informalMethod(object, name, parameters);
    return method.isValid() && method.returnMetaType() == QMetaType::fromType<bool>() ? method : QMetaMethod();
}

// The comparison is exact, with no conversions. An index past the parameter list gives an invalid
// QMetaType, which does not equal a real type.
bool hasParameter(const QMetaMethod& method, int index, QMetaType type)
{
    return method.parameterMetaType(index) == type;
}

// Two return types are accepted, Menu* and plain QObject*, so that a delegate can answer without
// declaring the menu class. menuForSelectedObjects must have a branch for each type let through
// here.
QMetaMethod menuMethod(const QObject* delegate)
{
    const QMetaMethod method = informalMethod(delegate, "menuForSelectedObjects", 1);
    if (!method.isValid() || !hasParameter(method, 0, QMetaType::fromType<QVariantList>())) return {};
    const QMetaType result = method.returnMetaType();
    if (result != QMetaType::fromType<Menu*>() && result != QMetaType::fromType<QObject*>()) return {};
    return method;
}

QMetaMethod keyPressedMethod(const QObject* delegate)
{
    const QMetaMethod method = boolMethod(delegate, "keyPressed", 1);
    return method.isValid() && hasParameter(method, 0, QMetaType::fromType<QString>()) ? method : QMetaMethod();
}

// Only the second parameter, the item, is checked here. The type of the first is left open, and
// shouldSelectItem picks the matching call for it.
QMetaMethod shouldSelectMethod(const QObject* delegate)
{
    const QMetaMethod method = boolMethod(delegate, "outlineViewShouldSelectItem", 2);
    return method.isValid() && hasParameter(method, 1, QMetaType::fromType<QVariant>()) ? method : QMetaMethod();
}

// Both the measuring in emptyListTextRect and the drawing in drawEmptyListText take their
// attributes from here. They have to agree, or the text would be drawn in a rectangle measured for
// another font.
QVariantMap emptyTextAttributes(int fontSize, Family family)
{
    QVariantMap attributes;
    if (family == Family::Table) {
        attributes[AttributeName::Font] = Fonts::systemFontOfSize(fontSize);
        attributes[AttributeName::ForegroundColor] = Colors::colorWithCalibratedWhite(0.0, 0.8);
    } else {
        attributes[AttributeName::Font] = Fonts::boldSystemFontOfSize(fontSize);
        attributes[AttributeName::ForegroundColor] = Colors::colorWithCalibratedWhite(0.0, 0.6);
    }
    attributes[AttributeName::ParagraphStyle] = StringDrawing::paragraphStyle(TextAlignment::Center);
    return attributes;
}

// Keeps the base style from painting selection, hover, focus and alternate rows, so that only what
// the list paints itself is seen. Everything else passes through to the base style unchanged.
class PlainCellStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // Dropping these two outright is enough: one is just the focus rectangle, the other the
        // panel behind a whole row.
        if (element == PE_FrameFocusRect || element == PE_PanelItemViewRow) return;
        if (element == PE_PanelItemViewItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
                // The option arrives const, so the flags are cleared on a copy. The panel is still
                // drawn because it also paints the background brush an item may carry.
                QStyleOptionViewItem plain(*item);
                plain.state &= ~(State_Selected | State_MouseOver | State_HasFocus);
                plain.features &= ~QStyleOptionViewItem::Alternate;
                QProxyStyle::drawPrimitive(element, &plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // The control draws the item's text as well as its panel. With State_Selected left on, a
        // style would choose its selected text colours even though no highlight is painted.
        if (element == CE_ItemViewItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
                QStyleOptionViewItem plain(*item);
                plain.state &= ~(State_Selected | State_MouseOver | State_HasFocus);
                QProxyStyle::drawControl(element, &plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace Detail
using namespace Detail;

void installPlainCellStyle(QWidget* list)
{
    if (!list) return;
    auto* style = new PlainCellStyle;
    // QWidget::setStyle does not take ownership, so the list is made the parent and deletes the
    // style when it is destroyed itself.
    style->setParent(list);
    list->setStyle(style);
}

// An invalid colour means there is no tint to use, which is also the answer for a null list.
// Callers test isValid() before they blend.
QColor windowTint(const QWidget* list)
{
    if (!list) return {};
    return NSWindowTintColorAdditions::tintColorIfAvailableOrNull(qobject_cast<const Window*>(list->window()));
}

// Tries three sources in order: the window's tint, the system stripe colour put aside by
// clearQtHighlight, then a blend based on blue. The blended colours are forced to full alpha. A
// null list skips the first two and gets the blue one.
QColor alternateBackgroundColor(const QWidget* list)
{
    const QColor white = Colors::colorWithCalibratedWhite(0.97, 1.0);
    const QColor tint = windowTint(list);
    if (tint.isValid()) return Colors::colorWithAlphaComponent(Colors::blendedColorWithFraction(tint, 0.96, white), 1.0);
    // The lists clear Qt's own AlternateBase so that the style paints no
    // stripes of its own; the system's second stripe colour is kept aside.
    const QVariant system = list ? list->property("systemAlternateRowColor") : QVariant();
    // An unset property is an invalid QVariant, which cannot convert to QColor, so a list that
    // clearQtHighlight has not yet treated falls through to the blue blend.
    if (system.canConvert<QColor>() && system.value<QColor>().isValid()) return system.value<QColor>();
    return Colors::colorWithAlphaComponent(Colors::blendedColorWithFraction(Colors::blueColor(), 0.96, white), 1.0);
}

// QWidget::focusWidget remembers the last focused child even while the window is inactive, so the
// key window test is needed too. Focus on the viewport counts as focus on the list.
bool isFirstResponderOfKeyWindow(const QAbstractItemView* list)
{
    if (!list) return false;
    const auto* window = qobject_cast<const Window*>(list->window());
    if (!window || !window->isKeyWindow()) return false;
    const QWidget* focus = window->focusWidget();
    return focus == list || focus == list->viewport();
}

// Paints the clip white, then fills the odd rows with the alternate colour, so row 0 is white. The
// same parity runs on through the empty space below the last row and above the first. The clip and
// the row rectangles must be in the same content coordinates.
void drawStripedBackground(const QRectF& clip, const QColor& alternate, bool usesAlternatingRows,
                           const RowGeometry& rows)
{
    if (!GraphicsContext::current()) return;
    Colors::set(Colors::whiteColor());
    Drawing::rectFill(clip);
    if (!usesAlternatingRows || !alternate.isValid()) return;
    Colors::set(alternate);

    // The real rows.
    const QRectF band(rows.boundsX, clip.y(), rows.boundsWidth, clip.height());
    // Rows stand in order from the top: the first one reaching into the band
    // is found by halving, so a long list costs a few rows, not all of them.
    int first = 0;
    // Rows before first are known to end at or above the band. With 1000 rows of 20 points and a
    // band starting at 5000, first ends at 250: row 249 ends exactly at 5000 and is left out, row
    // 250 ends at 5020.
    for (int count = rows.numberOfRows; count > 0;) {
        const int half = count / 2;
        if (rows.rectOfRow(first + half).bottom() <= band.top()) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    for (int row = first; row < rows.numberOfRows; ++row) {
        const QRectF rect = rows.rectOfRow(row);
        if (rect.bottom() <= band.top()) continue;
        if (rect.top() >= band.bottom()) break;
        // The stripe takes its height from the row but its width from the clip, so it also covers
        // the space beside the columns.
        if (row % 2 == 1) Drawing::rectFill(QRectF(clip.x(), rect.y(), clip.width(), rect.height()));
    }

    // Pseudo-rows below the last one, and above the first while the clip
    // begins above the list.
    const qreal pitch = rows.rowHeight + (rows.horizontalGrid ? 2 : 0);
    // The pitch is a divisor and a loop step below; at zero the loops would never advance. A row
    // height of 17 with the grid on gives a pitch of 19.
    if (pitch <= 0) return;
    const qreal farEdge = clip.y() + clip.height();
    qreal y = rows.numberOfRows > 0 ? rows.rectOfRow(rows.numberOfRows - 1).bottom() : 0;
    qint64 index = rows.numberOfRows;
    // Index and y move together, which keeps the parity right. With three rows ending at 60, a
    // pitch of 20 and a clip from 130, skip is 3: index becomes 6 and y 120, so the first stripe
    // is pseudo-row 7 at 140.
    if (y < clip.y()) { // skip whole pseudo-rows that end above the clip
        const qint64 skip = qint64(std::floor((clip.y() - y) / pitch));
        index += skip;
        y += skip * pitch;
    }
    for (; y < farEdge; ++index, y += pitch)
        if (index % 2 == 1) Drawing::rectFill(QRectF(clip.x(), y, clip.width(), pitch));
    if (clip.y() < 0) {
        // Pseudo-row k lies k pitches above zero, and the loop runs while its bottom edge is below
        // the clip's top. With a pitch of 20 and a clip from -50, k reaches 3 and stripes start at
        // -20 and -60. Row 0 is white, so the one directly above it is striped.
        for (qint64 k = 1; -k * pitch + pitch > clip.y(); ++k)
            if (k % 2 == 1) Drawing::rectFill(QRectF(clip.x(), -k * pitch, clip.width(), pitch));
    }
}

// Leaves 50 points on either side and centres the text vertically. A 300 by 200 frame with text 40
// high gives a rectangle at (50, 80), 200 wide and 40 high. An empty rectangle means there is
// nothing to draw: no text, or a frame too narrow or too low.
QRectF emptyListTextRect(const QString& text, int fontSize, const QSizeF& frameSize, Family family)
{
    const qreal width = frameSize.width() - 100;
    if (text.isEmpty() || width <= 0) return {};
    const qreal height =
        NSStringAdditions::heightOfStringWhenDrawingWithWidth(text, width, emptyTextAttributes(fontSize, family));
    // The 30 points of spare height leave room for the panel, which drawEmptyListText extends 10
    // points above and below the text.
    if (!(frameSize.height() - 30 > height)) return {};
    return QRectF(50, frameSize.height() / 2 - height / 2, width, height);
}

// Draws nothing without a current graphics context or when the text does not fit. The Table family
// gets a tinted, outlined panel; the other gets a grey filled one with shadowed text.
void drawEmptyListText(const QString& text, int fontSize, const QSizeF& frameSize, Family family, const QWidget* list)
{
    if (!GraphicsContext::current()) return;
    const QRectF textRect = emptyListTextRect(text, fontSize, frameSize, family);
    if (textRect.isEmpty()) return;
    const QVariantMap attributes = emptyTextAttributes(fontSize, family);
    const QColor white95 = Colors::colorWithCalibratedWhite(0.95, 1.0);

    if (family == Family::Table) {
        const QColor tint = NSWindowTintColorAdditions::tintColorIfAvailableOrDefaultColor(
            list ? qobject_cast<const Window*>(list->window()) : nullptr);
        const QRectF panelRect = textRect.adjusted(-10, -10, 10, 10);
        Colors::set(Colors::colorWithAlphaComponent(Colors::blendedColorWithFraction(tint, 0.85, white95), 1.0));
        BezierPath::bezierPathWithRoundedRect(panelRect, 3, 3).fill();
        Colors::set(Colors::colorWithCalibratedWhite(0.0, 0.1));
        // The half-point inset keeps a one-point outline inside the edge of the panel filled just
        // before.
        BezierPath::bezierPathWithRoundedRect(panelRect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3).stroke();
        StringDrawing::drawInRect(text, textRect, attributes);
        return;
    }

    const QRectF panelRect = textRect.adjusted(-5, -10, 5, 10);
    NSBezierPathAdditions::fillPath(BezierPath::bezierPathWithRoundedRect(panelRect, 6, 6),
                                    Colors::colorWithCalibratedRed(0.5, 0.5, 0.5, 0.5),
                                    Colors::colorWithCalibratedRed(0.25, 0.25, 0.25, 0.5));
    // Set only after the panel is filled, so the shadow applies to the text alone. Zero blur makes
    // it a crisp light edge. It is cleared and the saved state restored afterwards, so later
    // drawing does not inherit it.
    Shadow shadow;
    shadow.setShadowColor(Colors::colorWithCalibratedWhite(1.0, 0.75));
    shadow.setShadowOffset(QSizeF(0, -1));
    shadow.setShadowBlurRadius(0);
    GraphicsContext::saveGraphicsState();
    shadow.set();
    StringDrawing::drawInRect(text, textRect, attributes);
    Shadow::clear();
    GraphicsContext::restoreGraphicsState();
}

bool answersMenuForSelectedObjects(const QObject* delegate)
{
    return menuMethod(delegate).isValid();
}

// The invocation must name the return type the delegate declared, hence the two branches. A direct
// connection is needed because a queued call cannot hand back a value. Null means no usable
// method, or an answer that is not a Menu.
Menu* menuForSelectedObjects(QObject* delegate, const QVariantList& objects)
{
    const QMetaMethod method = menuMethod(delegate);
    if (!method.isValid()) return nullptr;
    if (method.returnMetaType() == QMetaType::fromType<Menu*>()) {
        Menu* menu = nullptr;
        method.invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(Platform::Menu*, menu), Q_ARG(QVariantList, objects));
        return menu;
    }
    QObject* answer = nullptr;
    method.invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(QObject*, answer), Q_ARG(QVariantList, objects));
    return qobject_cast<Menu*>(answer);
}

bool answersPerformDeleteAction(const QObject* delegate)
{
    return boolMethod(delegate, "aquaSelectionContextualTableViewPerformDeleteAction", 0).isValid();
}

// False covers both a delegate without the method and one that declined, so a caller that must
// tell them apart asks answersPerformDeleteAction first.
bool performDeleteAction(QObject* delegate)
{
    const QMetaMethod method = boolMethod(delegate, "aquaSelectionContextualTableViewPerformDeleteAction", 0);
    bool handled = false;
    if (method.isValid()) method.invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(bool, handled));
    return handled;
}

bool answersKeyPressed(const QObject* delegate)
{
    return keyPressedMethod(delegate).isValid();
}

bool keyPressed(QObject* delegate, const QString& characters)
{
    const QMetaMethod method = keyPressedMethod(delegate);
    bool consumed = false;
    if (method.isValid())
        method.invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(bool, consumed), Q_ARG(QString, characters));
    return consumed;
}

bool answersShouldSelectItem(const QObject* delegate)
{
    return shouldSelectMethod(delegate).isValid();
}

// Selection is allowed unless the delegate says otherwise: the answer starts as true and stays so
// when the method is missing or its first parameter is none of the three types handled here. A
// QTreeView* parameter receives null if the outline is not a tree view.
bool shouldSelectItem(QObject* delegate, QWidget* outline, const QVariant& item)
{
    const QMetaMethod method = shouldSelectMethod(delegate);
    if (!method.isValid()) return true;
    bool answer = true;
    const QMetaType first = method.parameterMetaType(0);
    if (first == QMetaType::fromType<QTreeView*>()) {
        auto* tree = qobject_cast<QTreeView*>(outline);
        method.invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(bool, answer), Q_ARG(QTreeView*, tree),
                      Q_ARG(QVariant, item));
    } else if (first == QMetaType::fromType<QObject*>()) {
        QObject* object = outline;
        method.invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(bool, answer), Q_ARG(QObject*, object),
                      Q_ARG(QVariant, item));
    } else if (first == QMetaType::fromType<QWidget*>()) {
        method.invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(bool, answer), Q_ARG(QWidget*, outline),
                      Q_ARG(QVariant, item));
    }
    return answer;
}

// The item is taken by value, so clearing its text and icon does not touch the caller's option.
// Without a widget, the application's style is used.
void drawItemBackground(QPainter* painter, QStyleOptionViewItem item)
{
    item.text.clear();
    item.icon = QIcon();
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
}

void popUpContextualMenu(Menu* menu, QWidget* viewport, const QPoint& viewportPoint)
{
    if (!menu || !viewport) return;
    // The menu may be destroyed while it is being tracked, and the chosen item with it, so the
    // action is performed only if the guard still holds.
    QPointer<Menu> guard(menu);
    MenuItem* chosen = menu->trackModal(viewport->mapToGlobal(viewportPoint), nullptr, menu->font());
    if (guard && chosen) Menu::performActionForItem(chosen);
}

// QWidget::setPalette sends a palette change event before it returns, so a list that calls this
// from its change handler would come back in here. The caller's flag stops that second entry.
void clearQtHighlight(QAbstractItemView* list, bool& clearing)
{
    if (clearing) return;
    clearing = true;
    QPalette palette = list->palette();
    // Saved once, before AlternateBase is overwritten. On a later call the palette already holds
    // the transparent colour, which would replace the real one.
    if (!list->property("systemAlternateRowColor").isValid())
        list->setProperty("systemAlternateRowColor", palette.color(QPalette::Active, QPalette::AlternateBase));
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::AlternateBase, Qt::transparent);
        // With the highlight transparent, selected text stands on the ordinary background, so it
        // takes the ordinary text colour of its group.
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    list->setPalette(palette);
    clearing = false;
}

// The tint feeds the stripe colour, and key status decides isFirstResponderOfKeyWindow, so a
// change of either makes the painted list stale.
void observeWindowChanges(QAbstractItemView* list)
{
    auto repaint = [list](const Notification&) { list->viewport()->update(); };
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(list, windowTintColorDidChangeNotificationName, QVariant(), repaint);
    center.addObserver(list, WindowDidBecomeKeyNotification, QVariant(), repaint);
    center.addObserver(list, WindowDidResignKeyNotification, QVariant(), repaint);
}

// False means nothing was sent, because the action is empty, the target is null or the target does
// not answer it, or else is what sendAction reported. The sender passed along is null.
bool sendDoubleAction(QObject* target, const QString& action)
{
    if (action.isEmpty() || !target) return false;
    if (!Menu::answersAction(target, action)) return false;
    return Menu::sendAction(action, target, nullptr);
}

// Once a target and an action are set, Return is consumed whether or not the target answered.
// Otherwise the key is left for the caller to handle.
bool handleReturnKey(const Event& event, QKeyEvent* qtEvent, QObject* target, const QString& action)
{
    if (event.keyCode() != KeyCodeReturn || action.isEmpty() || !target) return false;
    sendDoubleAction(target, action);
    if (qtEvent) qtEvent->accept();
    return true;
}

// Lets draw work in content coordinates while the painter is in viewport ones. Scrolled down by
// 100, a viewport rectangle of (0, 0, 300, 200) becomes a clip of (0, 100, 300, 200), and content
// at y 100 lands on the viewport's top edge. The base transform is taken after the translation so
// that it includes the scroll offset.
void paintInContentSpace(QPainter& painter, int viewportHeight, const QPointF& offset, const QRect& viewportRect,
                         const std::function<void(const QRectF& clip)>& draw)
{
    GraphicsContext context(&painter, true, viewportHeight);
    painter.translate(-offset);
    context.setBaseTransformToCurrent();
    draw(QRectF(viewportRect).translated(offset));
}

QImage renderViewport(const QWidget* viewport, const std::function<void(QPainter&, const QRect&)>& paint)
{
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    // A QImage created from a size and format holds uninitialised pixels, so it must be cleared
    // before anything is painted over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRect(QPoint(0, 0), viewport->size()));
    return image;
}

// The header's signal and the notification both end in the same callback, so it may run more than
// once for one resize and has to tolerate that. The connection ends with the list, its context
// object; whatever the callback captures must stay valid until then.
void observeEmptyListChanges(QAbstractItemView* list, QHeaderView* header, const std::function<void()>& columnDidResize)
{
    // Any list's column resize: the help text is centred in the frame.
    QObject::connect(header, &QHeaderView::sectionResized, list, [columnDidResize] { columnDidResize(); });
    NotificationCenter::defaultCenter().addObserver(list, QStringLiteral("NSTableViewColumnDidResizeNotification"),
                                                    QVariant(),
                                                    [columnDidResize](const Notification&) { columnDidResize(); });
    // The setting is read when drawing; follow it live.
    if (UserDefaults* defaults = UserDefaults::standardUserDefaults())
        defaults->addObserver(list, ShowHelpTextInEmptyListKey, 0,
                              [list](KeyValueCoding*, const QString&, const KeyValueChange&) { list->viewport()->update(); });
}

bool isTimerPending(const std::shared_ptr<Timer>& timer)
{
    return timer && timer->isValid();
}

// Takes the caller's own pointer by reference and leaves it null, so isTimerPending is false
// straight afterwards. A null timer is fine.
void stopTimer(std::shared_ptr<Timer>& timer)
{
    if (timer) timer->invalidate();
    timer.reset();
}

// A pending check keeps its original due time rather than being restarted, so a burst of calls
// leads to one check and cannot put it off for ever.
void startCheckTimer(std::shared_ptr<Timer>& timer, QObject* owner, std::function<void(Timer&)> fire)
{
    if (isTimerPending(timer)) return;
    timer = RunLoop::main().scheduleTimer(owner, 0.5, false, std::move(fire));
}

// A pending check hides the text, so it does not flash up in a list that is about to receive its
// rows. The user setting is read afresh on each call, and without a defaults object the text stays
// hidden.
bool shouldDrawEmptyText(bool pendingCheck, bool show, bool hasRows, const QString& text)
{
    if (pendingCheck) return false;
    if (!show || hasRows) return false;
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    if (!defaults || !defaults->boolForKey(ShowHelpTextInEmptyListKey)) return false;
    return !text.isEmpty();
}

// Event locations count y from the window's bottom, Qt from its top. In a window 400 high, an
// event at y 350 is 50 from the top; with the viewport starting at 30 and a scroll offset of 100,
// that is content y 120.
QPointF contentPointOfEvent(const Event& event, const QWidget* viewport, const QPointF& offset)
{
    const QWidget* top = viewport->window();
    const QPointF inWindow(event.locationInWindow().x(), top->height() - event.locationInWindow().y());
    return viewport->mapFrom(top, inWindow) + offset;
}

// The position of the Qt event is read as a viewport position, so the event must be one delivered
// to this viewport.
Event rightClickEvent(QWidget* viewport, const QContextMenuEvent& event)
{
    return Event::mouseEvent(EventType::RightMouseDown, Event::baseLocation(viewport, event.pos()),
                             Event::modifierFlagsFromQt(event.modifiers()), RunLoop::main().now(), viewport->window(), 1);
}

// Delete is offered to the delete action first. If the delegate lacks that method or declines, the
// same key still goes to keyPressed, as other keys do. Accepting the Qt event keeps it from
// travelling on to the parent widget.
bool handleDelegateKey(QObject* keyboardDelegate, const Event& event, QKeyEvent* qtEvent)
{
    const bool taken = (event.keyCode() == KeyCodeDelete && answersPerformDeleteAction(keyboardDelegate)
                        && performDeleteAction(keyboardDelegate))
        || (answersKeyPressed(keyboardDelegate) && keyPressed(keyboardDelegate, event.characters()));
    if (taken && qtEvent) qtEvent->accept();
    return taken;
}

// Only the delete item depends on the delegate, and its action is recognised in either spelling.
// Any other item, or null, is enabled.
bool validateMenuItem(QObject* keyboardDelegate, const MenuItem* item)
{
    if (item && (item->action() == QStringLiteral("delete_:") || item->action() == QStringLiteral("delete:")))
        return answersPerformDeleteAction(keyboardDelegate);
    return true;
}

void deleteSelection(QObject* keyboardDelegate)
{
    if (answersPerformDeleteAction(keyboardDelegate)) performDeleteAction(keyboardDelegate);
}

EmptyListInfo::~EmptyListInfo() = default;

// Has to run before the text or its font size is set, since it resets both. The callback holds
// this while the registrations belong to list_, so the object must live as long as the list does.
void EmptyListInfo::awakeEmptyListInfo(QHeaderView* header)
{
    // A second run would register the observers again and wipe a text set in the meantime.
    if (awakeFromNibCalled_) return;
    awakeFromNibCalled_ = true;
    observeEmptyListChanges(list_, header, [this] { tableViewColumnDidResize(); });
    emptyListInformativeString_.clear();
    fontSize_ = 14;
    showEmptyListInformativeString_ = true;
}

bool EmptyListInfo::hasPendingCheckTimer() const
{
    return isTimerPending(checkTimer_);
}

void EmptyListInfo::stopCheckTimer()
{
    stopTimer(checkTimer_);
}

void EmptyListInfo::startCheckTimer()
{
    // The namespace must be spelled out, because inside the class the member of the same name
    // hides the free function.
    AquaSelectionListSupport::startCheckTimer(checkTimer_, list_, [this](Timer& timer) { checkTimer(timer); });
}

// update() only schedules a paint, so the timer is already reset when painting asks whether a
// check is pending. A list that has gained rows is not repainted from here.
void EmptyListInfo::checkTimer(Timer&)
{
    if (recountRows() == 0) list_->viewport()->update();
    checkTimer_.reset();
}

bool EmptyListInfo::shouldDrawEmptyInformationString() const
{
    return shouldDrawEmptyText(hasPendingCheckTimer(), showEmptyListInformativeString_, listHasRows(),
                               emptyListInformativeString_);
}

void EmptyListInfo::tableViewColumnDidResize()
{
    if (shouldDrawEmptyInformationString()) list_->viewport()->update();
}

// Does not repaint at once: the text appears only after the delayed check finds the list still
// empty. Until then the pending timer suppresses the old text as well as the new.
void EmptyListInfo::setEmptyListInformativeString(const QString& string)
{
    emptyListInformativeString_ = string;
    startCheckTimer();
}

void EmptyListInfo::setEmptyListInformativeStringFontSize(int points)
{
    fontSize_ = points;
    list_->viewport()->update();
}

void EmptyListInfo::setShowEmptyListInformativeString(bool show)
{
    showEmptyListInformativeString_ = show;
    list_->viewport()->update();
}

void EmptyListInfo::drawEmptyListInfo(const QSizeF& frameSize)
{
    if (!shouldDrawEmptyInformationString()) return;
    drawEmptyListText(emptyListInformativeString_, fontSize_, frameSize, family_, list_);
}

} // namespace AquaSelectionListSupport
