/*
 * Builds a fresh menu by counting up from 0 and asking a title function, and optionally an icon
 * function, about each number.
 */
#include "Classes/SharedSubViews/ToDoMenus.h"

#include "OrvantaCore/Model/Source.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

namespace ToDoMenusDetail {

Platform::Menu* numberedMenu(QString (*title)(qint64), QString (*iconName)(qint64))
{
    auto* menu = new Platform::Menu;
    // There is no upper bound: the title function must return an empty text at some point. The
    // first gap ends the menu, so texts for 0, 1 and 3 give only items 0 and 1.
    for (qint64 value = 0;; ++value) {
        const QString text = title(value);
        if (text.isEmpty()) break;
        Platform::MenuItem* item = menu->addItemWithTitle(text);
        item->setTag(value);
        // Null for the type menu, which has no icons.
        if (iconName) {
            const QString name = iconName(value);
            if (!name.isEmpty()) item->setImage(Platform::Images::imageNamed(name, QSizeF(16, 16)));
        }
    }
    return menu;
}

} // namespace ToDoMenusDetail

namespace ToDoMenus {

Platform::Menu* localizedTypeMenu()
{
    return ToDoMenusDetail::numberedMenu(&ToDo::localizedToDoTypeForType, nullptr);
}

Platform::Menu* localizedPriorityMenu()
{
    return ToDoMenusDetail::numberedMenu(&ToDo::localizedToDoTypeForPriority, &ToDo::iconForPriority);
}

Platform::Menu* localizedStatusMenu()
{
    return ToDoMenusDetail::numberedMenu(&ToDo::localizedToDoStatusForStatus, &ToDo::iconForStatus);
}

} // namespace ToDoMenus
