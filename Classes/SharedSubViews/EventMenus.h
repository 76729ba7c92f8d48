#pragma once

#include "OrvantaCore/Model/EventCatalogue.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

namespace Platform {
class Menu;
}

// The menus of event types that pop-up buttons, edit-sheet rows and the
// preference panes show. A pop-up button shows the item whose tag is the
// stored number and writes back the chosen item's tag (or its represented
// object), so tags and represented objects are the contract. Every call
// answers a new menu without an owner; the caller owns it.
namespace EventMenus {

// One item per event type of kind, sorted by title with a plain,
// case-sensitive comparison: title = the localised name, tag = the event
// type (0 or more), represented object = the event key (a QString), image =
// the type's picture drawn at 16×16.
Platform::Menu* eventMenu(EventKind kind);

// The event menus of a list's rows. Each row needs a menu of its own (a
// pop-up marks its selected item on the menu), but drawing every type's
// picture again for each of hundreds of rows is slow: the rows asking during
// one run-loop pass get copies of one menu built by the first of them. The
// built menu is dropped at the end of the pass (or with the owner), so a
// change to the event types shows from the next pass on.
class RowEventMenus {
public:
    // owner: the list asking; the end-of-pass call dies with it. It must
    // outlive this object or be destroyed with it.
    RowEventMenus(EventKind kind, QObject* owner);
    ~RowEventMenus();
    RowEventMenus(const RowEventMenus&) = delete;
    RowEventMenus& operator=(const RowEventMenus&) = delete;

    // A new menu like eventMenu(kind) without an owner; the caller owns it.
    Platform::Menu* menuForRow();

private:
    EventKind kind_;
    QObject* owner_;
    std::unique_ptr<Platform::Menu> built_;
};

// The picture of an event type: the user's own picture when there is one
// (stored as PNG), otherwise the standard icon, drawn at size. A null image
// for an unknown key.
QImage iconForEventKey(EventKind kind, const QString& eventKey, const QSizeF& size = QSizeF(16, 16));

} // namespace EventMenus

// The menus of an LDS ordinance's temple and status.
namespace EventLDSSupportMenus {

// The tag of the "no temple" item and of the separator below it.
inline constexpr qint64 NoTempleTag = -1;
inline constexpr qint64 SeparatorTag = -256;

// "No temple" (tag -1, no represented object), a separator (tag -256), then
// one item per temple code in the framework's order: title "Name (CODE)",
// tag = the code's position from 0 (the event's "templeCodeIndex"),
// represented object = the code. The first two items are there even when the
// framework lists no temples.
Platform::Menu* ldsTempleMenu();

// One item per status of the ordinance's event key, in the framework's
// order: title = the status text, tag = position from 0 (the event's
// "ldsStatus"), no represented object. Empty for an event key that is no
// ordinance.
Platform::Menu* ldsStatusMenuForEventKey(const QString& eventKey);

} // namespace EventLDSSupportMenus
