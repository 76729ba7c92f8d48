#pragma once

// Registers the classes of media viewing and adding (viewers, the add-media
// chooser) that others reach by name.
void registerClassesMediaClasses();
