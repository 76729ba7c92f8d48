#include "Classes/SharedSubViews/FactMenus.h"

#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/UI/Menu.h"

namespace FactMenus {

Platform::Menu* factMenu()
{
    auto* menu = new Platform::Menu;
    // Sorted by the catalogue as the menu must be.
    for (const CatalogueMenuItem& entry : EventCatalogue::factMenu())
        menu->addItemWithTitle(entry.title)->setTag(entry.tag);
    return menu;
}

} // namespace FactMenus
