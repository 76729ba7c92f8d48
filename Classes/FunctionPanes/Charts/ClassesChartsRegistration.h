#pragma once

// Registers the chart panes and the chart view.
void registerClassesChartsClasses();
