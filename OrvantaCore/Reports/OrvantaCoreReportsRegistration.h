#pragma once

// Registers the report generator classes by name, with the books and with
// the class registry (idempotent).
void registerOrvantaCoreReportsClasses();
