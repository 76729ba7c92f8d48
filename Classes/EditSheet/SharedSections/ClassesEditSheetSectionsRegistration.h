#pragma once

// Registers the sections every record sheet shows (sources, notes, labels).
void registerClassesEditSheetSectionsClasses();
