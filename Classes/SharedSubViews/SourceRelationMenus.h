#pragma once

namespace Platform {
class Menu;
}

// The menus of a citation's assessment: quality, information and evidence.
// Tags are the stored numbers. Each menu is built once per process and kept;
// every call answers a new copy the caller owns, so changing one (say,
// disabling an item) leaves the others and later calls untouched.
namespace SourceRelationMenus {

// Tags 0, 1, 2: original, derivative, authored.
Platform::Menu* sourceRelationQualityMenu();
// Tags 0, 1, 2: primary, secondary, undetermined.
Platform::Menu* sourceRelationInformationMenu();
// Tags 0 to 3: direct, indirect, negative, undetermined.
Platform::Menu* sourceRelationEvidenceMenu();

} // namespace SourceRelationMenus
