#pragma once

// Registers the edit sheet's classes: the section bases (so that sections
// registered later find their superclasses), the bar and placeholder bases,
// and the sheet's pane sub-view "SharedSubView_EditSheetView" with its nib.
void registerClassesEditSheetClasses();
