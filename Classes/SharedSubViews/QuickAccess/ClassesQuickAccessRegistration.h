#pragma once

// Registers the document's labels menu controller and the labels editor the
// document opens by name.
void registerClassesQuickAccessClasses();
