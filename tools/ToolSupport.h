#pragma once

#include <QString>

namespace ToolSupport {

// Registers the model classes and keeps the tool's settings and paths out of
// the user's own: every run gets a fresh folder of its own, unless
// ORVANTA_TOOL_HOME names one.
void prepare();
// Prints "name: value" on standard output.
void report(const char* name, const QString& value);
void report(const char* name, qint64 value);
// Prints the message on standard error and answers the exit code 1.
int fail(const QString& message);

} // namespace ToolSupport
