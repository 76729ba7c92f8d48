#pragma once

// Registers the pane framework's classes, nibs and hooks: the pane and
// sub-view base classes, the path pane container and its background view,
// the model objects' edit-pane descriptions. Called by the application
// shell's registration, after the model's classes.
void registerClassesFunctionPanesClasses();
