#pragma once

// Registers the report panes' base ("BaseReportFunctionPaneController", a pane
// class under "BaseOptionsFunctionPaneController"); idempotent.
void registerClassesReportsClasses();
