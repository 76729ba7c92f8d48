#pragma once

// Registers the chart generator classes by name (idempotent).
void registerOrvantaCoreChartsClasses();
