#pragma once

#include "Platform/UI/Button.h"
#include "Platform/UI/ControlTypes.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/View.h"

#include <QFont>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace Platform {

inline const QString PopUpButtonWillPopUpNotification = QStringLiteral("NSPopUpButtonWillPopUpNotification");

// A button showing a menu when pressed.
//
// Pop-up (the default): the button shows the title of the selected item; the
// menu opens with that item over the button, and the item chosen becomes the
// selected one (marked on; the previous one off). While the menu has items a
// pop-up always has a selection unless selectItem(nullptr) (or index -1) was
// asked for: when the selected item leaves the menu the first item is
// selected.
//
// Pull-down: the first item is the button's title and is not part of the
// menu that opens; it is never selected. Before a choice nothing is selected;
// afterwards the chosen item is (selectedTag names it while the action runs).
//
// Choosing an item selects it, then sends the item's own action when it has
// one (to its target, the item as sender), otherwise the button's action to
// the button's target with the button as sender. Before the menu opens its
// delegate gets menuNeedsUpdate (so it can rebuild the items) and the items
// are validated; the button's menu enables items without an action.
//
// Just before the menu opens (a click, performClick, or Space or an arrow
// key while the button has the focus) the button posts
// PopUpButtonWillPopUpNotification with itself as object, so observers may
// rebuild the menu: what they add shows in the menu that opens.
//
// The button owns a menu given to it without another owner (and deletes it
// when another menu replaces it); a menu with an owner stays with it.
class PopUpButton : public View {
    Q_OBJECT
public:
    explicit PopUpButton(const QRectF& frame = QRectF(), bool pullsDown = false, QWidget* parent = nullptr);
    ~PopUpButton() override;

    bool pullsDown() const { return pullsDown_; }
    void setPullsDown(bool pullsDown);

    Menu* menu() const { return menu_; }
    void setMenu(Menu* menu);   // null: an empty menu of the button's own

    // --- Items ------------------------------------------------------------
    // AppKit's rule: an item of the same title is removed first, so titles
    // stay unique.
    void addItemWithTitle(const QString& title);
    void addItemsWithTitles(const QStringList& titles);
    void insertItemWithTitle(const QString& title, qint64 index);
    void removeItemWithTitle(const QString& title);
    void removeItemAtIndex(qint64 index);
    void removeAllItems();
    qint64 numberOfItems() const { return menu_->numberOfItems(); }
    MenuItem* itemAtIndex(qint64 index) const { return menu_->itemAtIndex(index); }
    MenuItem* itemWithTitle(const QString& title) const { return menu_->itemWithTitle(title); }
    MenuItem* lastItem() const { return menu_->itemAtIndex(menu_->numberOfItems() - 1); }
    QString itemTitleAtIndex(qint64 index) const;
    QStringList itemTitles() const;
    qint64 indexOfItem(const MenuItem* item) const { return menu_->indexOfItem(item); }
    qint64 indexOfItemWithTag(qint64 tag) const { return menu_->indexOfItemWithTag(tag); }
    qint64 indexOfItemWithTitle(const QString& title) const { return menu_->indexOfItemWithTitle(title); }
    qint64 indexOfItemWithRepresentedObject(const QVariant& object) const
    {
        return menu_->indexOfItemWithRepresentedObject(object);
    }

    // --- Selection --------------------------------------------------------
    // Selecting an item not in the menu, a separator or (pull-down) the
    // title item changes nothing; null or index -1 clears the selection.
    void selectItem(MenuItem* item);
    void selectItemAtIndex(qint64 index);
    bool selectItemWithTag(qint64 tag);       // false when no item has the tag
    void selectItemWithTitle(const QString& title);
    MenuItem* selectedItem() const;
    qint64 indexOfSelectedItem() const;        // -1 for none
    qint64 selectedTag() const;                // -1 for none
    QString titleOfSelectedItem() const;       // empty for none

    // The title shown: the first item's (pull-down) or the selected item's.
    QString title() const;
    // Pull-down: sets the first item's title (adding one when empty).
    // Pop-up: selects the item of that title, adding one when there is none.
    void setTitle(const QString& title);

    // --- Target and action --------------------------------------------------
    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }

    // --- Look -----------------------------------------------------------------
    QFont font() const;        // the system font of 13 points unless set
    void setFont(const QFont& font);
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);
    // The size class decides the height sizeToFit gives; the bezel style is
    // kept for callers (the bordered look is the same for every style).
    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size) { controlSize_ = size; }
    BezelStyle bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(BezelStyle style);
    // The frame size that shows the title with the arrows: the title's width
    // in the font plus the room left of it and for the arrows, and the height
    // of the size class (22, 19 or 16 points); whole points.
    QSizeF cellSize() const;
    Q_INVOKABLE void sizeToFit();
    // Whether the menu is being shown.
    bool isHighlighted() const { return highlighted_; }

    // Opens the menu as a click does (nothing when disabled or hidden).
    void performClick();

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Event& event) override;
    void keyDown(const Event& event) override;

signals:
    // The selected item changed (by a choice or by a select call).
    void selectionDidChange();

private:
    void ensureMenu();
    bool isSelectable(const MenuItem* item) const;
    void markSelection(MenuItem* previous, MenuItem* current);

    bool pullsDown_ = false;
    QPointer<Menu> menu_;
    bool ownsMenu_ = false;
    QPointer<MenuItem> selected_;
    bool noSelection_ = false;   // explicitly cleared
    QPointer<QObject> target_;
    QString action_;
    std::optional<QFont> font_;
    bool bordered_ = true;
    bool highlighted_ = false;
    ControlSize controlSize_ = ControlSize::Regular;
    BezelStyle bezelStyle_ = BezelStyle::Rounded;
};

} // namespace Platform
