#pragma once

#include "Platform/UI/Events.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace Platform {

class Menu;
class View;

// Item (and button) states with AppKit's values.
enum ControlStateValue : int {
    ControlStateValueMixed = -1,
    ControlStateValueOff = 0,
    ControlStateValueOn = 1,
};

// One entry of a menu: a title with an optional image, state mark, shown key
// equivalent and submenu, or a separator line.
//
// Ownership: items are QObjects owned by the menu they are in (their Qt
// parent); an item owns its submenu the same way. An item belongs to at most
// one menu; adding one that is already in a menu is refused with a log line.
//
// Target and action: the target is held weakly (QPointer). The action is a
// selector name; "showDetails:" names the Q_INVOKABLE method
// `showDetails(X* sender)` of the target, where X is QObject or any QObject
// class the sender is (the item for a menu, the button for a pop-up button's
// own action); a selector without a colon ("terminate") names a method
// without parameters. See Menu::sendAction.
class MenuItem : public QObject {
    Q_OBJECT
public:
    explicit MenuItem(const QString& title = QString(), const QString& action = QString(),
                      const QString& keyEquivalent = QString());
    ~MenuItem() override;

    // A separator line: never enabled, never chosen.
    static MenuItem* separatorItem();
    bool isSeparatorItem() const { return separator_; }

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    qint64 tag() const { return tag_; }
    void setTag(qint64 tag) { tag_ = tag; }
    // Any value the caller attaches (a model object as Ref<Object>, a key).
    QVariant representedObject() const { return representedObject_; }
    void setRepresentedObject(const QVariant& object) { representedObject_ = object; }

    QImage image() const { return image_; }
    // With a valid fitInto size the image is scaled, proportions kept, to
    // the largest size that fits it (as setting an image's size to fit
    // 16×16 or 20×20 does); without one it is kept as given.
    void setImage(const QImage& image, const QSizeF& fitInto = QSizeF());
    // The image scaled proportionally to fit size (a null image stays null).
    static QImage imageScaledToFit(const QImage& image, const QSizeF& size);

    // ControlStateValueOff, ...On or ...Mixed; other values count as on.
    int state() const { return state_; }
    void setState(int state) { state_ = state; }

    Menu* submenu() const { return submenu_; }
    bool hasSubmenu() const { return submenu_ != nullptr; }
    // The item takes the menu (and deletes the one it had). A menu that
    // already belongs to another item or has another owner is refused with a
    // log line.
    void setSubmenu(Menu* submenu);

    qint64 indentationLevel() const { return indentationLevel_; }
    void setIndentationLevel(qint64 level);   // clamped to 0...15

    // As set, or as the menu's validation last made it (see Menu::update).
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    // Shown beside the title only; the menu does not act on the keys.
    // Modifiers are EventModifierFlags (default: command).
    QString keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(const QString& key) { keyEquivalent_ = key; }
    quint64 keyEquivalentModifierMask() const { return keyEquivalentModifierMask_; }
    void setKeyEquivalentModifierMask(quint64 mask) { keyEquivalentModifierMask_ = mask; }
    // The key equivalent as a menu shows it ("Ctrl+Shift+N"), empty without one.
    QString keyEquivalentText() const;

    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }

    QString toolTip() const { return toolTip_; }
    void setToolTip(const QString& toolTip) { toolTip_ = toolTip; }

    // The menu the item is in, or null.
    Menu* menu() const { return menu_; }

    // A new item with the same values; the submenu is copied deeply, the
    // target is shared.
    MenuItem* copy() const;

private:
    friend class Menu;
    QString title_;
    qint64 tag_ = 0;
    QVariant representedObject_;
    QImage image_;
    int state_ = ControlStateValueOff;
    Menu* submenu_ = nullptr;
    qint64 indentationLevel_ = 0;
    bool enabled_ = true;
    bool hidden_ = false;
    bool separator_ = false;
    QString keyEquivalent_;
    quint64 keyEquivalentModifierMask_ = EventModifierCommand;
    QPointer<QObject> target_;
    QString action_;
    QString toolTip_;
    Menu* menu_ = nullptr;
};

// A list of menu items, built in code, shown as a context menu, as the menu
// of a pop-up button or (through toQMenu) wherever Qt takes a QMenu.
//
// Ownership: a Menu is a QObject with one owner: its Qt parent (the item it
// is the submenu of, the pop-up button it was given to) or the caller.
// Showing a menu never takes it over.
//
// Validation: before a menu opens, update() runs. With autoenablesItems on
// (the default), each item's enabled flag becomes:
//   - false for a separator, true for an item with a submenu;
//   - with a validation hook installed (the responder chain installs one), the
//     hook's answer for every other item;
//   - without a hook, defaultValidation(item): with a target, true when the
//     target answers the action (and, when the target has a Q_INVOKABLE
//     `validateMenuItem(Platform::MenuItem*)`, its answer); false when the
//     target does not answer it; without a target (or action) false, except
//     that a pop-up button's own menu enables items without an action, for
//     which the button supplies its own.
// With autoenablesItems off, items keep the enabled flag they were given.
//
// Delegate: a QObject held weakly; each of its Q_INVOKABLE methods
// `menuNeedsUpdate(Platform::Menu*)`, `menuWillOpen(Platform::Menu*)` and
// `menuDidClose(Platform::Menu*)` that it has is called, in that order, when
// the menu opens (before validation, so items it adds are validated) and
// closes. The parameter may be of type QObject* as well.
class Menu : public QObject {
    Q_OBJECT
public:
    explicit Menu(const QString& title = QString(), QObject* parent = nullptr);
    ~Menu() override;

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }

    // --- Items ------------------------------------------------------------
    const QList<MenuItem*>& items() const { return items_; }
    qint64 numberOfItems() const { return items_.size(); }
    MenuItem* itemAtIndex(qint64 index) const;   // null out of range
    // The menu takes the item. An item already in a menu, or an index out
    // of 0...numberOfItems, is refused with a log line.
    void addItem(MenuItem* item);
    void insertItem(MenuItem* item, qint64 index);
    MenuItem* addItemWithTitle(const QString& title, const QString& action = QString(),
                               const QString& keyEquivalent = QString());
    MenuItem* insertItemWithTitle(const QString& title, const QString& action, const QString& keyEquivalent,
                                  qint64 index);
    // The item leaves the menu and is deleted once control returns to the
    // event loop (so an action may remove its own sender).
    void removeItem(MenuItem* item);
    void removeItemAtIndex(qint64 index);
    void removeAllItems();

    // The first item with the tag / title, or null; -1 when not found.
    MenuItem* itemWithTag(qint64 tag) const;
    MenuItem* itemWithTitle(const QString& title) const;
    qint64 indexOfItem(const MenuItem* item) const;
    qint64 indexOfItemWithTag(qint64 tag) const;
    qint64 indexOfItemWithTitle(const QString& title) const;
    qint64 indexOfItemWithRepresentedObject(const QVariant& object) const;
    qint64 indexOfItemWithSubmenu(const Menu* submenu) const;

    // The item this menu is the submenu of, and that item's menu.
    MenuItem* parentItem() const { return parentItem_; }
    Menu* supermenu() const;

    // A deep copy (items and submenus; targets and delegate shared), unowned.
    Menu* copy() const;

    // --- Validation and opening -------------------------------------------
    bool autoenablesItems() const { return autoenablesItems_; }
    void setAutoenablesItems(bool on) { autoenablesItems_ = on; }
    // Validates the items now (see the class comment); nothing when
    // autoenabling is off.
    void update();
    // Whether the item would be enabled, by the rule above.
    bool validateItem(MenuItem* item) const;
    static bool defaultValidation(MenuItem* item);
    using ValidationHook = std::function<bool(MenuItem*)>;
    static void setValidationHook(ValidationHook hook);   // empty: none
    static const ValidationHook& validationHook();
    // Sends the action of an item without a target (the responder chain
    // installs one); true when some receiver took it. Without one, items
    // without a target send nothing.
    using NilTargetActionHook = std::function<bool(const QString& action, QObject* sender)>;
    static void setNilTargetActionHook(NilTargetActionHook hook);

    QObject* delegate() const { return delegate_.data(); }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // The font the menu is shown in: as set, otherwise the menu font (the
    // system font of 14 points).
    QFont font() const;
    void setFont(const QFont& font) { font_ = font; }

    // Sends the action of an enabled, visible, non-separator item that has
    // an action to its target with the item as sender (validating first).
    // Returns whether an action was sent.
    bool performActionForItemAtIndex(qint64 index);
    static bool performActionForItem(MenuItem* item);

    // A QMenu showing this menu. Its actions are made anew each time it is
    // about to show (delegate, validation, items), submenus likewise; a
    // triggered action performs its item as above. The caller owns the QMenu
    // (or gives it a parent).
    QMenu* toQMenu(QWidget* parent = nullptr);

    // --- Popping up ---------------------------------------------------------
    // Shows the menu at the event's location (the event's window base space;
    // the view's window when the event names none) and returns when it has
    // closed, after the chosen item's action was sent. Nothing without a view.
    static void popUpContextMenu(Menu* menu, const Event& event, View* view);
    static void popUpContextMenu(Menu* menu, const Event& event, View* view, const QFont& font);
    // Shows the menu with item (may be null) at location, a point of view's
    // bounds space (AppKit space, as the view is flipped or not); without a
    // view, location is in screen coordinates with the origin at the bottom
    // left of the primary screen. True when an item was chosen.
    bool popUpMenuPositioningItem(MenuItem* item, const QPointF& location, View* view);

    // --- Actions ------------------------------------------------------------
    // The meta-method of target that the action names (see MenuItem), for a
    // sender of senderClass; an invalid one when the target does not answer.
    static QMetaMethod methodForAction(const QObject* target, const QString& action,
                                       const QMetaObject* senderClass = &QObject::staticMetaObject);
    static bool answersAction(const QObject* target, const QString& action,
                              const QMetaObject* senderClass = &QObject::staticMetaObject);
    // Calls the action's method on target with sender; false (and nothing
    // called) when the target is null or does not answer it.
    static bool sendAction(const QString& action, QObject* target, QObject* sender);

    // --- Testing --------------------------------------------------------------
    // With a chooser installed, a menu that would be shown modally (context
    // menus, pop-up buttons) is opened as usual (delegate, validation) but
    // instead of running it the chooser is asked which item the user picks
    // (null: none; an item of a submenu may be answered; a disabled, hidden
    // or separator item picks nothing). Empty: run the real menu.
    using Chooser = std::function<MenuItem*(Menu*)>;
    static void setChooserForTesting(Chooser chooser);
    // Where the last modal menu appeared (global Qt pixels, top-left origin),
    // its font, and the item it was positioned at.
    struct PopUpRecord {
        QPointer<Menu> menu;
        QPoint globalPosition;
        QFont font;
        QPointer<MenuItem> positioningItem;
    };
    static PopUpRecord lastPopUp();

    // Shows the menu modally at a global position (with positioningItem, may
    // be null, placed at it), leaving out the first item when skipFirstItem
    // (a pull-down's title). Returns the item the user chose (enabled,
    // visible, not a separator nor a submenu's item holder) once the menu has
    // closed, without performing it; null when nothing was chosen. For
    // controls that act on the choice themselves; callers use the
    // operations above.
    MenuItem* trackModal(const QPoint& globalPosition, MenuItem* positioningItem, const QFont& font,
                         bool skipFirstItem = false);

    // The menu opens and closes: delegate calls and validation. Public for
    // controls that show menus of their own.
    void menuWillOpen();
    void menuDidClose();

    // Whether items without an action are enabled (a pop-up button's menu).
    bool enablesItemsWithoutAction() const { return enablesItemsWithoutAction_; }
    void setEnablesItemsWithoutAction(bool on) { enablesItemsWithoutAction_ = on; }

private:
    friend class MenuItem;
    bool takeItem(MenuItem* item, qint64 index);
    void detachItem(MenuItem* item);
    void fillQMenu(QMenu* qmenu, bool skipFirstItem, bool modal);
    QMenu* buildQMenu(QWidget* parent, bool skipFirstItem, bool modal);
    bool isChoosable(const MenuItem* item, bool skipFirstItem) const;
    void openTree(QList<QPointer<Menu>>& opened);
    void callDelegate(const char* name);
    static bool invoke(QObject* target, const QMetaMethod& method, QObject* argument, void* result);

    QString title_;
    QList<MenuItem*> items_;
    MenuItem* parentItem_ = nullptr;
    bool autoenablesItems_ = true;
    bool enablesItemsWithoutAction_ = false;
    QPointer<QObject> delegate_;
    std::optional<QFont> font_;
};

} // namespace Platform
