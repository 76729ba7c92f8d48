/*
 * Draws a titled button and runs its menu modally, keeping track of which item is selected. The
 * items live in the Menu. The button holds a guarded pointer to one of them, and selectedItem()
 * checks that pointer afresh on each call, so the answer follows changes made to the menu
 * directly. Mouse and keyboard both lead to performClick, which posts a notification, tracks the
 * menu, selects the choice and then sends an action. Callbacks along that path can replace the
 * menu or delete the button, so the state is checked again after them.
 */
#include "Platform/UI/PopUpButton.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/StringDrawing.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace PopUpButtonDetail {

constexpr qreal titleInset = 8;      // left of the title
constexpr qreal arrowArea = 18;      // right end kept for the arrows
constexpr qreal cornerRadius = 4;

void fillTriangle(const QPointF& a, const QPointF& b, const QPointF& c)
{
    BezierPath path;
    path.moveToPoint(a);
    path.lineToPoint(b);
    path.lineToPoint(c);
    path.closePath();
    path.fill();
}

} // namespace PopUpButtonDetail

PopUpButton::PopUpButton(const QRectF& frame, bool pullsDown, QWidget* parent)
    : View(frame, parent), pullsDown_(pullsDown)
{
    // The item methods use menu_ without a null check, so a menu has to exist from construction
    // on.
    ensureMenu();
}

PopUpButton::~PopUpButton()
{
    // Our own menu is deleted before the widget's children go, so that its
    // destruction does not reach back into a half-destroyed button.
    if (menu_) {
        disconnect(menu_, nullptr, this, nullptr);
        if (ownsMenu_) delete menu_.data();
    }
}

void PopUpButton::ensureMenu()
{
    if (menu_) return;
    setMenu(nullptr);
}

void PopUpButton::setPullsDown(bool pullsDown)
{
    if (pullsDown_ == pullsDown) return;
    pullsDown_ = pullsDown;
    // Item 0 turns into the title of a pull-down and can't stay selected. A selection further down
    // the menu is kept.
    if (pullsDown_ && selected_ && menu_->indexOfItem(selected_) == 0) selected_ = nullptr;
    setNeedsDisplay(true);
}

void PopUpButton::setMenu(Menu* menu)
{
    // Setting the current menu again keeps its selection. Null goes on and makes a fresh empty
    // menu even when the button already has one.
    if (menu && menu == menu_) return;
    Menu* old = menu_.data();
    const bool ownedOld = ownsMenu_;
    if (old) disconnect(old, nullptr, this, nullptr);
    if (!menu) {
        menu = new Menu(QString(), this);
        ownsMenu_ = true;
    } else if (!menu->parent()) {
        menu->setParent(this);
        ownsMenu_ = true;
    } else {
        // A menu that is already a child of this button counts as owned; one with another parent
        // is used but not deleted here.
        ownsMenu_ = menu->parent() == this;
    }
    menu_ = menu;
    menu->setEnablesItemsWithoutAction(true);
    // A menu deleted by its owner leaves the button with an empty one.
    connect(menu, &QObject::destroyed, this, [this] {
        // A QPointer is already null when destroyed is emitted, so this tells the loss of the
        // current menu from that of one replaced earlier.
        if (!menu_) {
            ownsMenu_ = false;
            setMenu(nullptr);
        }
    });
    selected_ = nullptr;
    noSelection_ = false;
    // The old menu goes last, when it is disconnected and menu_ already points to its successor,
    // so its destruction can't start the replacement above.
    if (old && ownedOld) delete old;
    setNeedsDisplay(true);
    emit selectionDidChange();
}

// --- Items --------------------------------------------------------------------

void PopUpButton::addItemWithTitle(const QString& title)
{
    insertItemWithTitle(title, menu_->numberOfItems());
}

void PopUpButton::addItemsWithTitles(const QStringList& titles)
{
    for (const QString& title : titles) addItemWithTitle(title);
}

void PopUpButton::insertItemWithTitle(const QString& title, qint64 index)
{
    const qint64 existing = menu_->indexOfItemWithTitle(title);
    if (existing >= 0) {
        menu_->removeItemAtIndex(existing);
        // Removing an earlier item moves the target down by one. With A, B, C, inserting A at 3
        // removes index 0 and inserts at 2, giving B, C, A.
        if (existing < index) --index;
    }
    // Out of range positions go to the nearest end: with two items, -5 becomes 0 and 10 becomes 2.
    index = std::clamp<qint64>(index, 0, menu_->numberOfItems());
    menu_->insertItemWithTitle(title, QString(), QString(), index);
    setNeedsDisplay(true);
}

void PopUpButton::removeItemWithTitle(const QString& title)
{
    const qint64 index = menu_->indexOfItemWithTitle(title);
    if (index >= 0) removeItemAtIndex(index);
}

void PopUpButton::removeItemAtIndex(qint64 index)
{
    MenuItem* before = selectedItem();
    menu_->removeItemAtIndex(index);
    if (selectedItem() != before) {
        markSelection(before, selectedItem());
        emit selectionDidChange();
    }
    setNeedsDisplay(true);
}

void PopUpButton::removeAllItems()
{
    // Asked before the items go, since afterwards nothing tells whether a selection was lost.
    // noSelection_ is left as it was, so an explicitly cleared selection stays cleared when new
    // items are added.
    const bool hadSelection = selectedItem() != nullptr;
    menu_->removeAllItems();
    selected_ = nullptr;
    setNeedsDisplay(true);
    if (hadSelection) emit selectionDidChange();
}

QString PopUpButton::itemTitleAtIndex(qint64 index) const
{
    const MenuItem* item = menu_->itemAtIndex(index);
    return item ? item->title() : QString();
}

QStringList PopUpButton::itemTitles() const
{
    QStringList titles;
    for (const MenuItem* item : menu_->items()) titles << item->title();
    return titles;
}

// --- Selection ------------------------------------------------------------------

bool PopUpButton::isSelectable(const MenuItem* item) const
{
    // The menu comparison rejects an item that has been moved to another menu since it was
    // selected.
    if (!item || item->menu() != menu_ || item->isSeparatorItem()) return false;
    return !(pullsDown_ && menu_->indexOfItem(item) == 0);
}

MenuItem* PopUpButton::selectedItem() const
{
    // The stored item counts only while it is still selectable. Otherwise a pop-up falls back to
    // its first selectable item without storing it, so the fallback can change as items are
    // inserted or removed.
    if (isSelectable(selected_)) return selected_;
    if (pullsDown_ || noSelection_) return nullptr;
    for (MenuItem* item : menu_->items())
        if (isSelectable(item)) return item;
    return nullptr;
}

void PopUpButton::markSelection(MenuItem* previous, MenuItem* current)
{
    // A pop-up shows its selection with the on mark; a pull-down marks nothing.
    if (pullsDown_) return;
    // The comparison avoids switching the mark off and on again when the selection stays the same.
    if (previous && previous != current) previous->setState(ControlStateValueOff);
    if (current) current->setState(ControlStateValueOn);
}

void PopUpButton::selectItem(MenuItem* item)
{
    if (item && !isSelectable(item)) return;
    MenuItem* before = selectedItem();
    // Choosing the item that was already the fallback emits no signal but does pin it. With A, B
    // and nothing stored, selecting A keeps A selected even if Z is later inserted before it.
    selected_ = item;
    noSelection_ = item == nullptr;
    MenuItem* after = selectedItem();
    markSelection(before, after);
    setNeedsDisplay(true);
    if (before != after) emit selectionDidChange();
}

void PopUpButton::selectItemAtIndex(qint64 index)
{
    // -1 is the one index that clears the selection. Any other index for which the menu has no
    // item leaves it alone.
    if (index == -1) {
        selectItem(nullptr);
        return;
    }
    if (MenuItem* item = menu_->itemAtIndex(index)) selectItem(item);
}

bool PopUpButton::selectItemWithTag(qint64 tag)
{
    for (MenuItem* item : menu_->items()) {
        // The search goes on past a matching item that can't be selected, such as the title item
        // of a pull-down, to a later one with the same tag.
        if (item->tag() == tag && isSelectable(item)) {
            selectItem(item);
            return true;
        }
    }
    return false;
}

void PopUpButton::selectItemWithTitle(const QString& title)
{
    // A lookup that gives -1 clears the selection, since selectItemAtIndex takes that value as a
    // request for none.
    selectItemAtIndex(menu_->indexOfItemWithTitle(title));
}

qint64 PopUpButton::indexOfSelectedItem() const
{
    return menu_->indexOfItem(selectedItem());
}

qint64 PopUpButton::selectedTag() const
{
    const MenuItem* item = selectedItem();
    // A result of -1 is ambiguous when an item carries that tag itself; selectedItem() tells the
    // two cases apart.
    return item ? item->tag() : -1;
}

QString PopUpButton::titleOfSelectedItem() const
{
    const MenuItem* item = selectedItem();
    return item ? item->title() : QString();
}

QString PopUpButton::title() const
{
    if (pullsDown_) {
        const MenuItem* first = menu_->itemAtIndex(0);
        return first ? first->title() : QString();
    }
    return titleOfSelectedItem();
}

void PopUpButton::setTitle(const QString& title)
{
    if (pullsDown_) {
        if (MenuItem* first = menu_->itemAtIndex(0))
            first->setTitle(title);
        else
            menu_->addItemWithTitle(title);
        setNeedsDisplay(true);
        return;
    }
    // The item has to be in the menu before the next line looks it up by title.
    if (menu_->indexOfItemWithTitle(title) < 0) addItemWithTitle(title);
    selectItemWithTitle(title);
}

// --- Look -------------------------------------------------------------------------

QFont PopUpButton::font() const
{
    return font_ ? *font_ : Fonts::systemFontOfSize(Fonts::systemFontSize());
}

void PopUpButton::setFont(const QFont& font)
{
    font_ = font;
    setNeedsDisplay(true);
}

void PopUpButton::setBordered(bool bordered)
{
    bordered_ = bordered;
    setNeedsDisplay(true);
}

void PopUpButton::setBezelStyle(BezelStyle style)
{
    bezelStyle_ = style;
    setNeedsDisplay(true);
}

QSizeF PopUpButton::cellSize() const
{
    using namespace PopUpButtonDetail;
    static constexpr qreal heights[] = {22, 19, 16};
    // The clamp keeps the index inside the table of three heights, whatever value the enum holds.
    const int sizeIndex = std::clamp(int(controlSize_), 0, 2);
    const QSizeF text = StringDrawing::sizeWithAttributes(title(), {{AttributeName::Font, font()}});
    // A title 50.3 wide gives 8 + 50.3 + 18 = 76.3, rounded up to 77 so that the text is not cut
    // short.
    return QSizeF(std::ceil(titleInset + text.width() + arrowArea), heights[sizeIndex]);
}

void PopUpButton::sizeToFit()
{
    setFrameSize(cellSize());
}

void PopUpButton::drawRect(const QRectF& /*dirtyRect*/)
{
    using namespace PopUpButtonDetail;
    const QRectF b = bounds();
    const bool enabled = QWidget::isEnabled();
    if (bordered_) {
        // Moving the path in by half a point keeps the stroke, which is centred on it, from being
        // cut off at the bounds.
        const BezierPath frame =
            BezierPath::bezierPathWithRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        if (highlighted_)
            Drawing::fillPathWithGradient(frame, Colors::colorWithCalibratedWhite(0.82),
                                          Colors::colorWithCalibratedWhite(0.74), 90);
        else
            Drawing::fillPathWithGradient(frame, Colors::whiteColor(), Colors::colorWithCalibratedWhite(0.9), 90);
        Colors::setStroke(Colors::colorWithCalibratedWhite(enabled ? 0.6 : 0.75));
        frame.stroke();
    }

    const QColor ink = enabled ? Colors::blackColor() : Colors::colorWithCalibratedWhite(0.55);
    const QFont titleFont = font();
    const qreal lineHeight = Fonts::lineHeight(titleFont);
    // A button 100 wide leaves 74 for the title. One narrower than 26 would give a negative width,
    // so it stops at 0.
    const QRectF titleRect(b.x() + titleInset, b.y() + (b.height() - lineHeight) / 2,
                           std::max<qreal>(0, b.width() - titleInset - arrowArea), lineHeight);
    const QVariantMap attributes{
        {AttributeName::Font, titleFont},
        {AttributeName::ForegroundColor, ink},
        {AttributeName::ParagraphStyle, StringDrawing::paragraphStyle(TextAlignment::Left, LineBreakMode::TruncatingTail)},
    };
    StringDrawing::drawInRect(title(), titleRect, attributes);

    // The arrows: one down for a pull-down, up and down for a pop-up (y grows
    // downwards here).
    Colors::setFill(ink);
    // For bounds 100 by 22 starting at zero the arrows centre on x 90, y 11. A pop-up's two
    // triangles then have their bases at 9.5 and 12.5, with their tips at 6 and 16.
    const qreal cx = b.right() - arrowArea / 2 - 1;
    const qreal cy = b.center().y();
    if (pullsDown_) {
        fillTriangle(QPointF(cx - 3.5, cy - 1.5), QPointF(cx + 3.5, cy - 1.5), QPointF(cx, cy + 2.5));
    } else {
        fillTriangle(QPointF(cx - 3, cy - 1.5), QPointF(cx + 3, cy - 1.5), QPointF(cx, cy - 5));
        fillTriangle(QPointF(cx - 3, cy + 1.5), QPointF(cx + 3, cy + 1.5), QPointF(cx, cy + 5));
    }
}

// --- Opening ----------------------------------------------------------------------------

void PopUpButton::mouseDown(const Event& /*event*/)
{
    performClick();
}

void PopUpButton::keyDown(const Event& event)
{
    // Other flag bits are masked out, so they don't keep a plain Space or arrow key from opening
    // the menu.
    const quint64 modifiers = event.modifierFlags()
        & (EventModifierCommand | EventModifierControl | EventModifierOption | EventModifierShift);
    const bool opens = event.keyCode() == KeyCodeSpace || event.keyCode() == KeyCodeDownArrow
        || event.keyCode() == KeyCodeUpArrow;
    if (opens && modifiers == 0 && QWidget::isEnabled()) {
        performClick();
        return;
    }
    View::keyDown(event);
}

void PopUpButton::performClick()
{
    // Checked here as well as in keyDown because mouseDown and outside callers come straight to
    // this method.
    if (!QWidget::isEnabled() || isHiddenOrHasHiddenAncestor() || !menu_) return;
    QPointer<PopUpButton> guard(this);
    // Observers may rebuild the menu (or even replace or remove the button).
    NotificationCenter::defaultCenter().postNotificationName(PopUpButtonWillPopUpNotification,
                                                             QVariant::fromValue<QObject*>(this));
    if (!guard || !QWidget::isEnabled() || !menu_) return;
    // Kept to find out after tracking whether the button still has the menu that was shown.
    QPointer<Menu> menu = menu_.data();

    // The delegate may rebuild the items before the selection is read; the
    // tracking asks it again on opening, as a menu does each time it opens.
    MenuItem* current = selectedItem();
    // A fallback selection was never passed to markSelection, so its mark is set here before the
    // menu shows.
    if (current) markSelection(nullptr, current);
    // A pull-down opens from the button's bottom left corner; a pop-up passes its top left corner
    // together with the current item.
    const QPoint global = pullsDown_ ? mapToGlobal(QPoint(0, height())) : mapToGlobal(QPoint(0, 0));

    highlighted_ = true;
    setNeedsDisplay(true);
    QPointer<MenuItem> chosen = menu->trackModal(global, pullsDown_ ? nullptr : current, font(), pullsDown_);
    if (!guard) return;
    highlighted_ = false;
    setNeedsDisplay(true);
    // Nothing happens when tracking ended without a choice, or when the item or menu was replaced
    // meanwhile.
    if (!chosen || menu_ != menu || !isSelectable(chosen)) return;

    // Selecting comes before the action so that a handler reading the selection sees the new item.
    selectItem(chosen);
    if (!chosen->action().isEmpty())
        Menu::performActionForItem(chosen);
    else if (!action_.isEmpty())
        Menu::sendAction(action_, target_.data(), this);
}

} // namespace Platform

#include "moc_PopUpButton.cpp"
