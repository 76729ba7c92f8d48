#pragma once

// Registers the virtual globe's and the three-dimensional tree's panes,
// sub-views and nibs. Called at start-up and by tests.
void registerClassesVirtualGlobeClasses();
