#pragma once

#include "OrvantaCore/Model/EventCatalogue.h"

#include <QImage>
#include <QSizeF>
#include <QString>

namespace Platform {
class Menu;
}

// The application's menus of event types (the classic "Event(Menus)"
// addition): pop-up buttons and the preference panes show the item whose tag
// is a stored event type and read back the chosen item's tag or its event key.
namespace EventMenus {

// One item per event type of kind, sorted by title with a plain,
// case-sensitive comparison: title = the localised name, tag = the event
// type (0 or more), represented object = the event key (a QString), image =
// the type's picture fitted into 16×16. A new menu without an owner; the
// caller owns it.
Platform::Menu* eventMenu(EventKind kind);

// The picture of an event type: the user's own picture when there is one
// (stored as PNG), otherwise the standard icon, drawn at size. A null image
// for an unknown key.
QImage iconForEventKey(EventKind kind, const QString& eventKey, const QSizeF& size = QSizeF(16, 16));

} // namespace EventMenus
