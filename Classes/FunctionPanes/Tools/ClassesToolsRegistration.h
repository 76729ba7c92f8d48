#pragma once

// Registers the classes of the search, research and maintenance tools.
void registerClassesToolsClasses();
