#pragma once

// Registers the classes of the object lists, pickers and object menus that
// panes and sheets make or look up by name.
void registerClassesSharedSubViewsClasses();
