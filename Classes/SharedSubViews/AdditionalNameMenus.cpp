/*
 * Builds a menu of additional name types from a fixed key table, with localized titles and the
 * type number as each item's tag.
 */
#include "Classes/SharedSubViews/AdditionalNameMenus.h"

#include "Platform/Base/Localization.h"
#include "Platform/UI/Menu.h"

namespace AdditionalNameMenus {

// The menu is made without a parent, so the caller has to take it over.
Platform::Menu* menuForAdditionalNameType()
{
    // Position = the stored type number; the table is fixed because the
    // numbers are stored in trees.
    static const char* const keys[] = {
        "_AdditionalName_Type_MaidenName",    "_AdditionalName_Type_ArtistsName",
        "_AdditionalName_Type_Other",         "_AdditionalName_Type_MarriedName",
        "_AdditionalName_Type_DoubleBarrelledName", "_AdditionalName_Type_FamilyName",
        "_AdditionalName_Type_NameVariation", "_AdditionalName_Type_Nickname",
        "_AdditionalName_Type_AdoptiveName",  "_AdditionalName_Type_FormalName",
        "_AdditionalName_Type_ReligiousName",
    };
    auto* menu = new Platform::Menu;
    // Tags count up from 0 in table order: MaidenName gets 0, MarriedName 3 and ReligiousName 10.
    // Inserting or reordering keys would shift them, so a new key belongs at the end.
    qint64 tag = 0;
    for (const char* key : keys) {
        menu->addItemWithTitle(Platform::localizedString(QLatin1String(key), QStringLiteral("CoreAdditionalNames"),
                                                         QStringLiteral("com.velmora.orvanta7core")))
            ->setTag(tag++);
    }
    return menu;
}

} // namespace AdditionalNameMenus
