/*
 * Builds the pop-up menus of event types, temples and ordinance statuses from what EventCatalogue
 * supplies. The catalogue fixes the order of the items, while this code adds tags, represented
 * objects and pictures. A list asks RowEventMenus for each row's menu: the first request builds
 * one through eventMenu and keeps it in built_, and later requests copy it until the end of the
 * run-loop pass drops it.
 */
#include "Classes/SharedSubViews/EventMenus.h"

#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

namespace EventMenus {

QImage iconForEventKey(EventKind kind, const QString& eventKey, const QSizeF& size)
{
    const EventIcon icon = EventCatalogue::iconForEventKey(kind, eventKey);
    // Picture data that gives no image falls through to the standard icon, so the row still gets a
    // picture if the key has one.
    if (icon.hasUserPicture()) {
        const QImage picture = Platform::Images::imageWithData(icon.userPicture);
        if (!picture.isNull()) return Platform::MenuItem::imageScaledToFit(picture, size);
    }
    if (icon.standardIconName.isEmpty()) return QImage();
    return Platform::Images::imageNamed(icon.standardIconName, size);
}

Platform::Menu* eventMenu(EventKind kind)
{
    const QSizeF iconSize(16, 16);
    auto* menu = new Platform::Menu;
    // The catalogue already sorts by title the way the menus must.
    for (const CatalogueMenuItem& entry : EventCatalogue::eventMenu(kind)) {
        auto* item = new Platform::MenuItem(entry.title);
        item->setTag(entry.tag);
        item->setRepresentedObject(entry.representedObject);
        // A user's picture of another shape is stretched onto the square,
        // so every row of the menu lines up.
        const QImage icon = iconForEventKey(kind, entry.representedObject, iconSize);
        // A null icon is passed on unscaled, which leaves an item without a picture.
        item->setImage(icon.isNull() ? icon : Platform::Images::scaledImageWithSize(icon, iconSize));
        menu->addItem(item);
    }
    return menu;
}

RowEventMenus::RowEventMenus(EventKind kind, QObject* owner)
    : kind_(kind)
    , owner_(owner)
{
}

RowEventMenus::~RowEventMenus() = default;

Platform::Menu* RowEventMenus::menuForRow()
{
    if (!built_) {
        built_.reset(eventMenu(kind_));
        // Scheduled only by the call that builds the menu, so a pass with 300 rows draws the
        // pictures once and registers one release.
        Platform::RunLoop::main().callAtEndOfPass(owner_, QStringLiteral("RowEventMenus.release"),
                                                  [this] { built_.reset(); });
    }
    // The caller gets a copy and built_ keeps the original, so a selection marked in one row does
    // not show in another.
    return built_->copy();
}

} // namespace EventMenus

namespace EventLDSSupportMenus {

Platform::Menu* ldsTempleMenu()
{
    auto* menu = new Platform::Menu;
    Platform::MenuItem* none = menu->addItemWithTitle(Platform::localizedString(QStringLiteral("_Event_LDSNoTemple")));
    none->setTag(NoTempleTag);
    Platform::MenuItem* separator = Platform::MenuItem::separatorItem();
    separator->setTag(SeparatorTag);
    menu->addItem(separator);

    const QStringList codes = EventCatalogue::ldsTempleCodes();
    for (qint64 index = 0; index < codes.size(); ++index) {
        const QString& code = codes.at(index);
        Platform::MenuItem* item = menu->addItemWithTitle(
            EventCatalogue::ldsTempleNameForTempleCode(code) + QStringLiteral(" (") + code + QLatin1Char(')'));
        // The tag counts codes, not menu rows: the first code has tag 0 although it stands third,
        // below the -1 and -256 items.
        item->setTag(index);
        item->setRepresentedObject(code);
    }
    return menu;
}

Platform::Menu* ldsStatusMenuForEventKey(const QString& eventKey)
{
    auto* menu = new Platform::Menu;
    const QStringList statuses = EventCatalogue::statusKeysForLDSEvent(eventKey);
    for (qint64 index = 0; index < statuses.size(); ++index)
        menu->addItemWithTitle(EventCatalogue::statusStringForLDSStatusKey(statuses.at(index)))->setTag(index);
    return menu;
}

} // namespace EventLDSSupportMenus
