#include "ToolSupport.h"

#include "OrvantaCore/Model/ModelClasses.h"
#include "Platform/Base/AppPaths.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace ToolSupport {

void prepare()
{
    static std::unique_ptr<QTemporaryDir> home;
    QString root = qEnvironmentVariable("ORVANTA_TOOL_HOME");
    if (root.isEmpty()) {
        home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvanta-tool-XXXXXX"));
        root = home->path();
    }
    Platform::AppPaths::setRootForTesting(root);
    registerModelClasses();
}

void report(const char* name, const QString& value)
{
    std::printf("%s: %s\n", name, value.toUtf8().constData());
    std::fflush(stdout);
}

void report(const char* name, qint64 value)
{
    std::printf("%s: %lld\n", name, static_cast<long long>(value));
    std::fflush(stdout);
}

int fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}

} // namespace ToolSupport
