/*
 * Keeps trees of menu items as QObjects and shows them through QMenu. A menu is the Qt parent of
 * its items and an item that of its submenu, while the menu_, submenu_ and parentItem_ pointers
 * mirror those links and must change together with them. On opening, the delegate may first rework
 * the items, then their enabled flags are refreshed, and only then are they copied into the
 * widget. A choice is validated again before its action runs, either as a method looked up by name
 * on the target or through the hook for items without one. The hooks, the chooser and the last
 * pop-up record are shared by all menus of the process.
 */
#include "Platform/UI/Menu.h"

#include "Platform/Base/Log.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/View.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace Platform {

namespace MenuDetail {

// A QAction that remembers the item it shows.
class ItemAction : public QAction {
public:
    ItemAction(MenuItem* item, QObject* parent) : QAction(parent), item(item) {}
    // Guarded, because the item may be deleted while the QMenu still holds this action; the
    // pointer then reads null and is tested before use.
    QPointer<MenuItem> item;
};

// The static lives inside the function, so it is built on first use, even when that happens during
// static initialization. The setters assign through the returned reference.
Menu::ValidationHook& validationHook()
{
    static Menu::ValidationHook hook;
    return hook;
}

Menu::NilTargetActionHook& nilTargetHook()
{
    static Menu::NilTargetActionHook hook;
    return hook;
}

Menu::Chooser& chooser()
{
    static Menu::Chooser chooser;
    return chooser;
}

Menu::PopUpRecord& record()
{
    static Menu::PopUpRecord record;
    return record;
}

// The dash a menu shows for the mixed state (Qt menus know only checked).
QIcon mixedStateIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The bar covers x 4 to 12 and y 7 to 9, the centre of the 16 by 16 pixmap.
    painter.fillRect(QRectF(4, 7, 8, 2), QColor(60, 60, 60));
    painter.end();
    return QIcon(pixmap);
}

// Whether a parameter type names a pointer to senderClass or one of its
// bases (by class name, so the type need not be registered).
bool acceptsSender(const QByteArray& parameterType, const QMetaObject* senderClass)
{
    // The comparison is textual, so the parameter must be spelled as className() gives it,
    // namespace included: "Platform::MenuItem*" loses its star and matches the item's own class,
    // and "QObject*" matches at the end of the walk up the bases.
    if (!parameterType.endsWith('*')) return false;
    const QByteArray className = parameterType.left(parameterType.size() - 1);
    for (const QMetaObject* mo = senderClass; mo; mo = mo->superClass())
        if (className == mo->className()) return true;
    return false;
}

QString keyName(const QString& key)
{
    if (key.size() == 1) {
        switch (key.at(0).unicode()) {
        case u'\r': case u'\n': return QStringLiteral("Return");
        case u'\x1b': return QStringLiteral("Esc");
        case u'\b': case u'\x7f': return QStringLiteral("Backspace");
        case u'\t': return QStringLiteral("Tab");
        case u' ': return QStringLiteral("Space");
        case 0xF700: return QStringLiteral("Up");
        case 0xF701: return QStringLiteral("Down");
        case 0xF702: return QStringLiteral("Left");
        case 0xF703: return QStringLiteral("Right");
        case 0xF728: return QStringLiteral("Del");
        default: break;
        }
    }
    // A longer string, or a character without a case above, is shown in upper case: "s" becomes
    // "S".
    return key.toUpper();
}

} // namespace MenuDetail

// --- MenuItem ----------------------------------------------------------------

MenuItem::MenuItem(const QString& title, const QString& action, const QString& keyEquivalent)
    : title_(title), keyEquivalent_(keyEquivalent), action_(action)
{
}

MenuItem::~MenuItem()
{
    // Lets an item be deleted directly without leaving its pointer in the menu's list. ~Menu
    // clears menu_ beforehand, so this step is skipped when the whole menu goes.
    if (menu_) menu_->items_.removeAll(this);
    if (submenu_) submenu_->parentItem_ = nullptr;   // deleted with us as our child
}

MenuItem* MenuItem::separatorItem()
{
    auto* item = new MenuItem;
    item->separator_ = true;
    item->enabled_ = false;
    return item;
}

void MenuItem::setImage(const QImage& image, const QSizeF& fitInto)
{
    // A negative width or height means no fitting. A size of 0 by 0 still counts as valid here,
    // but imageScaledToFit then returns the image unchanged.
    image_ = fitInto.isValid() ? imageScaledToFit(image, fitInto) : image;
}

QImage MenuItem::imageScaledToFit(const QImage& image, const QSizeF& size)
{
    if (image.isNull() || size.isEmpty()) return image;
    // Fits in both directions: 100 by 50 into 16 by 16 gives 16 by 8, and a smaller image is
    // enlarged. A very flat one, 100 by 1, would round to a height of 0, which the lower limit of
    // 1 turns into 16 by 1.
    const QSizeF fitted = QSizeF(image.size()).scaled(size, Qt::KeepAspectRatio);
    const QSize pixels(std::max(1, qRound(fitted.width())), std::max(1, qRound(fitted.height())));
    if (pixels == image.size()) return image;
    return image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void MenuItem::setSubmenu(Menu* submenu)
{
    // Setting the current submenu again must stop here, as the ownership test below would reject
    // it for already having a holder.
    if (submenu == submenu_) return;
    if (submenu) {
        // A menu can hang under one item only. On refusal nothing has changed: the item keeps its
        // old submenu and the caller keeps the rejected one.
        if (submenu->parentItem_ || (submenu->parent() && submenu->parent() != this)) {
            log(QStringLiteral("Menu item \"%1\": the submenu \"%2\" already belongs elsewhere; not set")
                    .arg(title_, submenu->title()));
            return;
        }
        // Walks from the item's menu to the root. Accepting one of these ancestors would close a
        // ring, and the loops that follow supermenu() would not end.
        for (const Menu* m = menu_; m; m = m->supermenu()) {
            if (m == submenu) {
                log(QStringLiteral("Menu item \"%1\": a menu cannot be its own submenu; not set").arg(title_));
                return;
            }
        }
    }
    // The item owns its submenu, so replacing it or passing null deletes the old one, and pointers
    // to it become invalid. Both links are cut first so that ~Menu does not reach back into this
    // item.
    if (Menu* old = submenu_) {
        submenu_ = nullptr;
        old->parentItem_ = nullptr;
        delete old;
    }
    submenu_ = submenu;
    if (submenu) {
        submenu->setParent(this);
        submenu->parentItem_ = this;
    }
}

void MenuItem::setIndentationLevel(qint64 level)
{
    // Out-of-range levels are pulled in, 20 to 15 and -2 to 0. At three spaces a level, fillQMenu
    // therefore indents by 45 spaces at most.
    indentationLevel_ = std::clamp<qint64>(level, 0, 15);
}

QString MenuItem::keyEquivalentText() const
{
    if (keyEquivalent_.isEmpty()) return {};
    quint64 mask = keyEquivalentModifierMask_;
    // An upper-case letter implies the shift key, as AppKit shows it.
    if (keyEquivalent_.size() == 1 && keyEquivalent_.at(0).isUpper()) mask |= EventModifierShift;
    QStringList parts;
    // The order of the parts is fixed. With the command modifier alone, "s" reads "Ctrl+S" and "S"
    // reads "Ctrl+Shift+S".
    if (mask & EventModifierCommand) parts << QStringLiteral("Ctrl");
    if (mask & EventModifierOption) parts << QStringLiteral("Alt");
    if (mask & EventModifierShift) parts << QStringLiteral("Shift");
    if (mask & EventModifierControl) parts << QStringLiteral("Meta");
    parts << MenuDetail::keyName(keyEquivalent_);
    return parts.join(u'+');
}

MenuItem* MenuItem::copy() const
{
    // The copy is in no menu, whatever this item is in, and it refers to the same target.
    auto* item = new MenuItem(title_, action_, keyEquivalent_);
    item->tag_ = tag_;
    item->representedObject_ = representedObject_;
    item->image_ = image_;
    item->state_ = state_;
    item->indentationLevel_ = indentationLevel_;
    item->enabled_ = enabled_;
    item->hidden_ = hidden_;
    item->separator_ = separator_;
    item->keyEquivalentModifierMask_ = keyEquivalentModifierMask_;
    item->target_ = target_;
    item->toolTip_ = toolTip_;
    // Copied in depth, since setSubmenu would refuse a menu that already has a holder.
    if (submenu_) item->setSubmenu(submenu_->copy());
    return item;
}

// --- Menu: items ---------------------------------------------------------------

Menu::Menu(const QString& title, QObject* parent) : QObject(parent), title_(title)
{
}

Menu::~Menu()
{
    // Clears the holder's pointer when a submenu is deleted on its own. When the holder is the one
    // being destroyed, it has already reset parentItem_.
    if (parentItem_ && parentItem_->submenu_ == this) parentItem_->submenu_ = nullptr;
    // The items are our Qt children and go with us; they must not reach
    // back into a half-destroyed menu.
    for (MenuItem* item : std::as_const(items_)) item->menu_ = nullptr;
    items_.clear();
}

MenuItem* Menu::itemAtIndex(qint64 index) const
{
    // Answers null for an index outside the list, so the -1 of a failed search can be passed
    // straight in, as itemWithTag and itemWithTitle do.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

bool Menu::takeItem(MenuItem* item, qint64 index)
{
    // Every insertion passes through here. The tests come before the first change, so a false
    // answer means that neither menu nor item was touched.
    if (!item) {
        log(QStringLiteral("Menu \"%1\": no item to add").arg(title_));
        return false;
    }
    // An item without a menu is refused too if some other object is its Qt parent, as taking it
    // would silently change its owner.
    if (item->menu_ || (item->parent() && item->parent() != this)) {
        log(QStringLiteral("Menu \"%1\": the item \"%2\" is already in another menu; not added")
                .arg(title_, item->title()));
        return false;
    }
    // An index equal to the size is allowed and appends.
    if (index < 0 || index > items_.size()) {
        log(QStringLiteral("Menu \"%1\": index %2 is out of bounds (0...%3); item \"%4\" not added")
                .arg(title_).arg(index).arg(items_.size()).arg(item->title()));
        return false;
    }
    item->setParent(this);
    item->menu_ = this;
    items_.insert(index, item);
    return true;
}

void Menu::addItem(MenuItem* item)
{
    // A refusal is only logged; the item then stays with the caller.
    takeItem(item, items_.size());
}

void Menu::insertItem(MenuItem* item, qint64 index)
{
    takeItem(item, index);
}

MenuItem* Menu::addItemWithTitle(const QString& title, const QString& action, const QString& keyEquivalent)
{
    return insertItemWithTitle(title, action, keyEquivalent, items_.size());
}

MenuItem* Menu::insertItemWithTitle(const QString& title, const QString& action, const QString& keyEquivalent,
                                    qint64 index)
{
    auto* item = new MenuItem(title, action, keyEquivalent);
    if (!takeItem(item, index)) {
        // A refused item was made here and has no other owner.
        delete item;
        return nullptr;
    }
    return item;
}

void Menu::detachItem(MenuItem* item)
{
    // Clearing menu_ keeps ~MenuItem from searching the list again. Deletion waits for the event
    // loop, so an item can be removed from within its own action while callers still hold the
    // pointer. It is doomed all the same and must not be added to another menu.
    items_.removeAll(item);
    item->menu_ = nullptr;
    item->setParent(nullptr);
    item->deleteLater();
}

void Menu::removeItem(MenuItem* item)
{
    if (!item || item->menu_ != this) {
        log(QStringLiteral("Menu \"%1\": the item to remove is not in the menu").arg(title_));
        return;
    }
    detachItem(item);
}

void Menu::removeItemAtIndex(qint64 index)
{
    if (MenuItem* item = itemAtIndex(index))
        detachItem(item);
    else
        log(QStringLiteral("Menu \"%1\": no item at index %2 to remove").arg(title_).arg(index));
}

void Menu::removeAllItems()
{
    // Works on a copy, since detachItem shortens items_ during the loop.
    const QList<MenuItem*> items = items_;
    for (MenuItem* item : items) detachItem(item);
}

MenuItem* Menu::itemWithTag(qint64 tag) const
{
    return itemAtIndex(indexOfItemWithTag(tag));
}

MenuItem* Menu::itemWithTitle(const QString& title) const
{
    return itemAtIndex(indexOfItemWithTitle(title));
}

qint64 Menu::indexOfItem(const MenuItem* item) const
{
    return items_.indexOf(const_cast<MenuItem*>(item));
}

qint64 Menu::indexOfItemWithTag(qint64 tag) const
{
    // Tags need not be unique; the first match wins. Separators take part here, unlike in the
    // search by title.
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_.at(i)->tag() == tag) return i;
    return -1;
}

qint64 Menu::indexOfItemWithTitle(const QString& title) const
{
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (!items_.at(i)->isSeparatorItem() && items_.at(i)->title() == title) return i;
    return -1;
}

qint64 Menu::indexOfItemWithRepresentedObject(const QVariant& object) const
{
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_.at(i)->representedObject() == object) return i;
    return -1;
}

qint64 Menu::indexOfItemWithSubmenu(const Menu* submenu) const
{
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (submenu && items_.at(i)->submenu() == submenu) return i;
    return -1;
}

Menu* Menu::supermenu() const
{
    // Null for a top-level menu, and also while the holding item is itself in no menu.
    return parentItem_ ? parentItem_->menu() : nullptr;
}

Menu* Menu::copy() const
{
    // The new menu has no parent, so the caller owns it. The items are copied in depth, but the
    // delegate is shared.
    auto* menu = new Menu(title_);
    menu->autoenablesItems_ = autoenablesItems_;
    menu->enablesItemsWithoutAction_ = enablesItemsWithoutAction_;
    menu->delegate_ = delegate_;
    menu->font_ = font_;
    for (const MenuItem* item : items_) menu->addItem(item->copy());
    return menu;
}

QFont Menu::font() const
{
    return font_ ? *font_ : Fonts::systemFontOfSize(14);
}

// --- Actions ------------------------------------------------------------------

QMetaMethod Menu::methodForAction(const QObject* target, const QString& action, const QMetaObject* senderClass)
{
    if (!target || action.isEmpty()) return {};
    // The first colon sets the number of parameters: "save:" looks for save with one parameter,
    // "save" for save with none. Text after that colon is ignored.
    const qsizetype colon = action.indexOf(u':');
    const QByteArray name = (colon < 0 ? action : action.left(colon)).toLatin1();
    const int parameters = colon < 0 ? 0 : 1;
    const QMetaObject* mo = target->metaObject();
    // From the most derived class up, so an override wins.
    for (int i = mo->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = mo->method(i);
        // Signals and constructors are passed over, and so is anything not public.
        if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot) continue;
        if (method.access() != QMetaMethod::Public) continue;
        if (method.name() != name || method.parameterCount() != parameters) continue;
        // This check matters because invoke hands the pointer over untyped; a method expecting an
        // unrelated class would otherwise receive the wrong object.
        if (parameters == 1 && !MenuDetail::acceptsSender(method.parameterTypes().at(0), senderClass)) continue;
        return method;
    }
    return {};
}

bool Menu::answersAction(const QObject* target, const QString& action, const QMetaObject* senderClass)
{
    return methodForAction(target, action, senderClass).isValid();
}

bool Menu::invoke(QObject* target, const QMetaMethod& method, QObject* argument, void* result)
{
    // The method must come from methodForAction with the argument's class, and result must point
    // to storage of the method's return type or be null to drop the value. True means that the
    // call was made, not what it answered.
    if (!target || !method.isValid()) return false;
    // moc requires QObject to be the first base of every Q_OBJECT class, so
    // the QObject pointer is the pointer of the parameter's class too.
    QObject* pointer = argument;
    // Qt's calling layout: the slot for the return value first, then the address of each argument.
    // A method without parameters does not read the second entry.
    void* args[] = {result, &pointer};
    QMetaObject::metacall(target, QMetaObject::InvokeMetaMethod, method.methodIndex(), args);
    return true;
}

bool Menu::sendAction(const QString& action, QObject* target, QObject* sender)
{
    if (!target) return false;
    // Without a sender, only methods that take a QObject* or nothing can match.
    const QMetaMethod method =
        methodForAction(target, action, sender ? sender->metaObject() : &QObject::staticMetaObject);
    return invoke(target, method, sender, nullptr);
}

void Menu::callDelegate(const char* name)
{
    QObject* delegate = delegate_.data();
    if (!delegate) return;
    // The added colon asks for a method taking the menu. If the delegate has none, the lookup is
    // invalid and invoke does nothing, so each callback is optional.
    invoke(delegate, methodForAction(delegate, QString::fromLatin1(name) + u':', metaObject()), this, nullptr);
}

// --- Validation -------------------------------------------------------------------

void Menu::setValidationHook(ValidationHook hook)
{
    // An empty function brings defaultValidation back into use.
    MenuDetail::validationHook() = std::move(hook);
}

const Menu::ValidationHook& Menu::validationHook()
{
    return MenuDetail::validationHook();
}

void Menu::setNilTargetActionHook(NilTargetActionHook hook)
{
    // While this is empty, choosing an item without a target does nothing and reports false.
    MenuDetail::nilTargetHook() = std::move(hook);
}

bool Menu::defaultValidation(MenuItem* item)
{
    if (!item) return false;
    QObject* target = item->target();
    // An item without a target ends up disabled here, so enabling such items takes a validation
    // hook.
    if (!target || !answersAction(target, item->action(), item->metaObject())) return false;
    const QMetaMethod validator = methodForAction(target, QStringLiteral("validateMenuItem:"), item->metaObject());
    // A missing validator counts as consent. So does one that does not return bool, which also
    // keeps invoke from writing another type into answer.
    if (!validator.isValid() || validator.returnMetaType() != QMetaType::fromType<bool>()) return true;
    bool answer = false;
    invoke(target, validator, item, &answer);
    return answer;
}

bool Menu::validateItem(MenuItem* item) const
{
    if (!item) return false;
    // The order of these tests is the rule. With autoenabling off the stored flag stands, even for
    // a separator; an item with a submenu is enabled whatever its action; the hook sees only items
    // that have an action.
    if (!autoenablesItems_) return item->enabled_;
    if (item->separator_) return false;
    if (item->submenu_) return true;
    if (item->action_.isEmpty()) return enablesItemsWithoutAction_;
    if (const ValidationHook& hook = MenuDetail::validationHook()) return hook(item);
    return defaultValidation(item);
}

void Menu::update()
{
    if (!autoenablesItems_) return;
    // A validator may edit the menu, so the loop runs over a copy. Items dropped through
    // removeItem meanwhile still exist, as they are deleted later.
    const QList<MenuItem*> items = items_;
    for (MenuItem* item : items) item->enabled_ = validateItem(item);
}

void Menu::menuWillOpen()
{
    // The delegate may delete the menu during its first callback, hence the guard. That callback
    // precedes update() so that items it adds are validated as well, and the second one then sees
    // the final state.
    QPointer<Menu> guard(this);
    callDelegate("menuNeedsUpdate");
    if (!guard) return;
    update();
    callDelegate("menuWillOpen");
}

void Menu::menuDidClose()
{
    callDelegate("menuDidClose");
}

bool Menu::performActionForItemAtIndex(qint64 index)
{
    return performActionForItem(itemAtIndex(index));
}

bool Menu::performActionForItem(MenuItem* item)
{
    if (!item || item->separator_ || item->hidden_ || item->submenu_ || item->action_.isEmpty()) return false;
    const Menu* menu = item->menu_;
    // Asked anew, because conditions may have changed since the menu opened. An item in no menu
    // has only its stored flag.
    const bool enabled = menu ? menu->validateItem(item) : item->enabled_;
    if (!enabled) return false;
    if (!item->target()) {
        const NilTargetActionHook& hook = MenuDetail::nilTargetHook();
        return hook ? hook(item->action_, item) : false;
    }
    return sendAction(item->action_, item->target(), item);
}

// --- Qt menus ----------------------------------------------------------------------

void Menu::fillQMenu(QMenu* qmenu, bool skipFirstItem, bool modal)
{
    // Submenus of the previous filling go with their actions.
    const QList<QMenu*> old = qmenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    qmenu->clear();
    // clear() deletes only actions that the QMenu owns, and a submenu's action belongs to the
    // submenu. Without this, each reopening would leave another set of child menus behind.
    qDeleteAll(old);
    qmenu->setToolTipsVisible(true);
    qmenu->setTitle(title_);
    const QList<MenuItem*> items = items_;
    for (qsizetype i = 0; i < items.size(); ++i) {
        MenuItem* item = items.at(i);
        // The first item means index 0 of the full list, even if it is hidden; isChoosable counts
        // the same way.
        if ((i == 0 && skipFirstItem) || item->isHidden()) continue;
        if (item->isSeparatorItem()) {
            qmenu->addSeparator();
            continue;
        }
        // Ampersands are doubled so that Qt does not read them as mnemonics: "Save & Quit" at
        // level 2 becomes six spaces and "Save && Quit".
        QString text = QString(int(item->indentationLevel()) * 3, u' ') + QString(item->title()).replace(QStringLiteral("&"), QStringLiteral("&&"));
        const QString keys = item->keyEquivalentText();
        // Qt shows the text after a tab in the shortcut column. No shortcut is set on the action,
        // so the key is display only.
        if (!keys.isEmpty()) text += u'\t' + keys;
        QIcon icon;
        if (!item->image().isNull())
            icon = QIcon(QPixmap::fromImage(item->image()));
        else if (item->state() == ControlStateValueMixed)
            icon = MenuDetail::mixedStateIcon();
        QAction* action = nullptr;
        if (Menu* submenu = item->submenu()) {
            // This creates an empty QMenu that fills itself when it is about to show, so deeper
            // levels are built only as they are opened.
            QMenu* sub = submenu->buildQMenu(qmenu, false, modal);
            action = sub->menuAction();
            qmenu->addAction(action);
        } else {
            auto* itemAction = new MenuDetail::ItemAction(item, qmenu);
            // In a modal menu the action returned by exec() is performed by trackModal's caller;
            // connecting here too would run it twice.
            if (!modal) {
                QObject::connect(itemAction, &QAction::triggered, qmenu, [itemAction] {
                    if (itemAction->item) performActionForItem(itemAction->item);
                });
            }
            action = itemAction;
            qmenu->addAction(action);
        }
        action->setText(text);
        action->setIcon(icon);
        action->setToolTip(item->toolTip());
        action->setEnabled(item->isEnabled());
        // Only a ticked item is made checkable, so items in the off state get no empty box.
        const bool on = item->state() != ControlStateValueOff && item->state() != ControlStateValueMixed;
        action->setCheckable(on);
        action->setChecked(on);
    }
}

QMenu* Menu::buildQMenu(QWidget* parent, bool skipFirstItem, bool modal)
{
    auto* qmenu = new QMenu(parent);
    qmenu->setFont(font());
    qmenu->setTitle(title_);
    // Refilled on each opening, so changes by the delegate show up. The guard covers a menu
    // deleted in menuWillOpen, and the connection itself ends with the menu.
    connect(qmenu, &QMenu::aboutToShow, this, [this, qmenu, skipFirstItem, modal] {
        QPointer<Menu> guard(this);
        menuWillOpen();
        if (guard) fillQMenu(qmenu, skipFirstItem, modal);
    });
    connect(qmenu, &QMenu::aboutToHide, this, [this] { menuDidClose(); });
    return qmenu;
}

QMenu* Menu::toQMenu(QWidget* parent)
{
    return buildQMenu(parent, false, false);
}

// --- Modal menus ---------------------------------------------------------------------

void Menu::setChooserForTesting(Chooser chooser)
{
    // With an empty function, trackModal shows a real QMenu again.
    MenuDetail::chooser() = std::move(chooser);
}

Menu::PopUpRecord Menu::lastPopUp()
{
    return MenuDetail::record();
}

bool Menu::isChoosable(const MenuItem* item, bool skipFirstItem) const
{
    if (!item || item->isSeparatorItem() || item->isHidden() || item->hasSubmenu() || !item->isEnabled())
        return false;
    // Applies to this menu only; the first item of a submenu can still be chosen.
    if (skipFirstItem && item->menu() == this && indexOfItem(item) == 0) return false;
    // It must be one of ours, at any depth, and reachable (no hidden holder).
    const MenuItem* holder = item;
    // Climbs from the item's menu towards this one. A hidden holder on the way, or reaching the
    // top without meeting this menu, makes the item unreachable.
    for (const Menu* m = item->menu(); m; m = m->supermenu()) {
        if (m == this) return true;
        holder = m->parentItem();
        if (!holder || holder->isHidden()) return false;
    }
    return false;
}

void Menu::openTree(QList<QPointer<Menu>>& opened)
{
    QPointer<Menu> guard(this);
    menuWillOpen();
    if (!guard) return;
    // Parents are appended before their submenus, so walking the list backwards closes the inner
    // menus first.
    opened.append(this);
    const QList<MenuItem*> items = items_;
    for (MenuItem* item : items)
        if (item->submenu() && !item->isHidden()) item->submenu()->openTree(opened);
}

MenuItem* Menu::trackModal(const QPoint& globalPosition, MenuItem* positioningItem, const QFont& font,
                           bool skipFirstItem)
{
    // Stored before any delegate runs, so the record describes the attempt even if nothing is
    // chosen.
    MenuDetail::record() = PopUpRecord{this, globalPosition, font, positioningItem};
    QPointer<Menu> guard(this);
    QPointer<MenuItem> chosen;
    if (const Chooser& choose = MenuDetail::chooser()) {
        // Every menu of the tree opens, as the user could reach each.
        QList<QPointer<Menu>> opened;
        openTree(opened);
        if (!guard) return nullptr;
        chosen = choose(this);
        for (qsizetype i = opened.size() - 1; i >= 0; --i)
            if (opened.at(i)) opened.at(i)->menuDidClose();
    } else {
        // The top menu is opened by hand rather than through buildQMenu, whose aboutToShow handler
        // would call menuWillOpen a second time. It is also filled before exec(), which needs the
        // items to place the menu.
        menuWillOpen();
        if (!guard) return nullptr;
        std::unique_ptr<QMenu> qmenu(new QMenu);
        qmenu->setFont(font);
        fillQMenu(qmenu.get(), skipFirstItem, true);
        connect(qmenu.get(), &QMenu::aboutToHide, this, [this] { menuDidClose(); });
        QAction* at = nullptr;
        // Finds the action that exec() should put at the given point. Separators and items with
        // submenus are not ItemActions, so they leave it null and the menu's corner goes there.
        for (QAction* action : qmenu->actions()) {
            auto* itemAction = dynamic_cast<MenuDetail::ItemAction*>(action);
            if (itemAction && positioningItem && itemAction->item == positioningItem) at = action;
        }
        // Blocks until the menu closes and gives null when it is dismissed. The cast has to be
        // dynamic_cast, as ItemAction has no Q_OBJECT for qobject_cast to use.
        auto* result = dynamic_cast<MenuDetail::ItemAction*>(qmenu->exec(globalPosition, at));
        if (result) chosen = result->item;
    }
    // Delegates ran while the menu was open and may have deleted the menu or removed, hidden or
    // disabled the item, so the choice is checked once more.
    if (!guard || !chosen || !isChoosable(chosen, skipFirstItem)) return nullptr;
    return chosen;
}

void Menu::popUpContextMenu(Menu* menu, const Event& event, View* view)
{
    // A null menu is passed on so that the other overload logs it; the font is then unused.
    popUpContextMenu(menu, event, view, menu ? menu->font() : QFont());
}

void Menu::popUpContextMenu(Menu* menu, const Event& event, View* view, const QFont& font)
{
    if (!menu || !view) {
        log(menu ? QStringLiteral("popUpContextMenu: no view; nothing shown")
                 : QStringLiteral("popUpContextMenu: no menu; nothing shown"));
        return;
    }
    QWidget* window = event.window() ? event.window() : view->window();
    const QPointF location = event.locationInWindow();
    // The event counts y up from the window's bottom edge, Qt counts down from the top: in a
    // window 600 high, y 100 becomes 500.
    const QPoint global = window->mapToGlobal(QPointF(location.x(), window->height() - location.y())).toPoint();
    if (MenuItem* chosen = menu->trackModal(global, nullptr, font, false)) performActionForItem(chosen);
}

bool Menu::popUpMenuPositioningItem(MenuItem* item, const QPointF& location, View* view)
{
    QPoint global;
    if (view) {
        global = view->mapToGlobal(view->widgetPointFromBounds(location)).toPoint();
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a view the location is in screen space with y up, so on a screen 1080 high, y 80
        // becomes 1000.
        const qreal height = screen ? screen->geometry().height() : 0;
        global = QPointF(location.x(), height - location.y()).toPoint();
    }
    // An item from another menu cannot be lined up with the point, so it is ignored and the menu
    // still opens.
    if (item && item->menu() != this) item = nullptr;
    MenuItem* chosen = trackModal(global, item, font(), false);
    if (!chosen) return false;
    performActionForItem(chosen);
    // True says that an item was chosen, even if its action found no method to call.
    return true;
}

} // namespace Platform

#include "moc_Menu.cpp"
