#pragma once

namespace Platform {
class Menu;
}

// The menus of a to-do's type, priority and status. Each lists the values
// 0, 1, 2, ... with tag = the stored number, up to the first number the
// framework has no text for, so a value added to the framework shows up
// without a change here. Every call answers a new menu the caller owns.
namespace ToDoMenus {

// Titles only, no images.
Platform::Menu* localizedTypeMenu();
// Each item with the priority's icon at 16×16.
Platform::Menu* localizedPriorityMenu();
// Each item with the status's icon at 16×16.
Platform::Menu* localizedStatusMenu();

} // namespace ToDoMenus
