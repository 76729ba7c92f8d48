#pragma once

namespace Platform {
class Menu;
}

// The menu of additional-name types (maiden name, nickname, ...).
namespace AdditionalNameMenus {

// Eleven items, tags 0 to 10 in the order of the stored "type" numbers
// (maiden, artist's, other, married, double-barrelled, family, variation,
// nickname, adoptive, formal, religious), titled from the framework's table
// "CoreAdditionalNames"; no represented objects. A new menu the caller owns.
Platform::Menu* menuForAdditionalNameType();

} // namespace AdditionalNameMenus
