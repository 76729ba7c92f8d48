#pragma once

namespace Platform {
class Menu;
}

// The menu of person fact types for pop-up buttons and the facts section.
namespace FactMenus {

// One item per fact type, sorted by title with a plain, case-sensitive
// comparison: title = the localised name, tag = the fact type; no image and
// no represented object. A new menu the caller owns.
Platform::Menu* factMenu();

} // namespace FactMenus
