/*
 * Turns the event catalogue into a menu of event types, with eventMenu() calling iconForEventKey()
 * for the picture of each entry.
 */
#include "Classes/Application/EventMenus.h"

#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

namespace EventMenus {

QImage iconForEventKey(EventKind kind, const QString& eventKey, const QSizeF& size)
{
    const EventIcon icon = EventCatalogue::iconForEventKey(kind, eventKey);
    if (icon.hasUserPicture()) {
        const QImage picture = Platform::Images::imageWithData(icon.userPicture);
        // Picture data that cannot be decoded gives a null image, and the standard icon below is
        // used instead.
        if (!picture.isNull()) return Platform::MenuItem::imageScaledToFit(picture, size);
    }
    if (icon.standardIconName.isEmpty()) return QImage();
    return Platform::Images::imageNamed(icon.standardIconName, size);
}

Platform::Menu* eventMenu(EventKind kind)
{
    auto* menu = new Platform::Menu;
    // The catalogue already sorts by title the way the menus must.
    for (const CatalogueMenuItem& entry : EventCatalogue::eventMenu(kind)) {
        auto* item = new Platform::MenuItem(entry.title);
        // The tag and the event key both identify the type, so callers can select or read an item
        // by either.
        item->setTag(entry.tag);
        item->setRepresentedObject(entry.representedObject);
        item->setImage(iconForEventKey(kind, entry.representedObject), QSizeF(16, 16));
        menu->addItem(item);
    }
    return menu;
}

} // namespace EventMenus
