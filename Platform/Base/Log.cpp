#include "Platform/Base/Log.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <memory>
#include <mutex>

namespace Platform {
namespace LogImpl {

struct State {
    // Recursive, so that a handler that itself logs does not deadlock.
    std::recursive_mutex mutex;
    // Held by shared pointer so that a handler replaced while it runs stays
    // alive until it returns.
    std::shared_ptr<const LogHandler> handler;
};

State& state()
{
    static State* s = new State; // never destroyed: logging may happen during static destruction
    return *s;
}

void writeToStandardError(const QString& line)
{
    QByteArray bytes = defaultLogLine(line).toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace LogImpl

QString defaultLogLine(const QString& line)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString timestamp = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
    return format(QStringLiteral("%@ orvanta[%lld] %@"), timestamp, qint64(QCoreApplication::applicationPid()), line);
}

void log(const QString& line)
{
    auto& s = LogImpl::state();
    std::lock_guard lock(s.mutex);
    const std::shared_ptr<const LogHandler> handler = s.handler;
    if (handler && *handler)
        (*handler)(line);
    else
        LogImpl::writeToStandardError(line);
}

LogHandler setLogHandler(LogHandler handler)
{
    auto& s = LogImpl::state();
    std::lock_guard lock(s.mutex);
    LogHandler previous = s.handler ? *s.handler : LogHandler();
    s.handler = handler ? std::make_shared<const LogHandler>(std::move(handler)) : nullptr;
    return previous;
}

} // namespace Platform
