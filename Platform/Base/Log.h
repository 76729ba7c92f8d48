#pragma once

#include "Platform/Base/Format.h"

#include <QString>
#include <functional>
#include <utility>

namespace Platform {

// Writes one log line, like NSLog. Every log line of the application goes
// through here, so that tests can capture the documented ones. Thread-safe:
// the handler is called under a lock, one line at a time.
void log(const QString& line);

template <class... Args>
void logf(const QString& fmt, Args&&... args)
{
    log(format(fmt, std::forward<Args>(args)...));
}

using LogHandler = std::function<void(const QString& line)>;

// Installs a handler for every log line and returns the previous one;
// nullptr restores the default, which writes
// "<ISO timestamp> orvanta[<pid>] <line>" to standard error.
LogHandler setLogHandler(LogHandler handler);

// The line the default handler writes for `line` (without the newline).
QString defaultLogLine(const QString& line);

} // namespace Platform
