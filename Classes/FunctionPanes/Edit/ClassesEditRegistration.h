#pragma once

// Registers the person and family edit panes, their sections and bars.
void registerClassesEditClasses();
