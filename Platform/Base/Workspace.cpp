/*
 * Hands URLs, files and folders to the desktop after checking them. Each public opening call logs
 * and returns false when its checks fail; otherwise it ends in open(), which uses the installed
 * handler or QDesktopServices. A true result means the request was accepted, not that anything was
 * displayed.
 */
#include "Platform/Base/Workspace.h"

#include "Platform/Base/Log.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <utility>

namespace Platform {

namespace WorkspaceDetail {

void logLine(const QString& line)
{
    Platform::log(line);
}

} // namespace WorkspaceDetail

Workspace& Workspace::sharedWorkspace()
{
    static Workspace workspace;
    return workspace;
}

bool Workspace::openURL(const QUrl& url)
{
    // The display form leaves out any password, keeping it from the log.
    const QString shown = url.toDisplayString();
    // A URL without a scheme counts as relative, so "example.com/x" stops here.
    if (!url.isValid() || url.isRelative()) {
        WorkspaceDetail::logLine(QStringLiteral("Workspace: not opening \"%1\": not a valid absolute URL").arg(shown));
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty()) {
            WorkspaceDetail::logLine(QStringLiteral("Workspace: not opening \"%1\": no host").arg(shown));
            return false;
        }
        return open(url);
    }
    if (scheme == QLatin1String("mailto")) {
        // The path holds the recipient: "mailto:?subject=Hi" has an empty one and is refused.
        if (url.path().isEmpty()) {
            WorkspaceDetail::logLine(QStringLiteral("Workspace: not opening \"%1\": no address").arg(shown));
            return false;
        }
        return open(url);
    }
    if (scheme == QLatin1String("file")) {
        // Files on other hosts would go through whatever the desktop does with them.
        if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
            WorkspaceDetail::logLine(QStringLiteral("Workspace: not opening \"%1\": not a local file").arg(shown));
            return false;
        }
        const QString path = url.path(QUrl::FullyDecoded);
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            WorkspaceDetail::logLine(QStringLiteral("Workspace: not opening %1: no such file").arg(path));
            return false;
        }
        // Rebuilding from the checked path drops a "localhost" host, query and fragment.
        return open(QUrl::fromLocalFile(path));
    }
    WorkspaceDetail::logLine(QStringLiteral("Workspace: refusing to open \"%1\": the scheme \"%2\" is not allowed")
                                 .arg(shown, scheme));
    return false;
}

bool Workspace::openFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        WorkspaceDetail::logLine(QStringLiteral("Workspace: cannot open %1: no such file").arg(path));
        return false;
    }
    // Made absolute because a relative path would yield a relative file URL.
    return open(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool Workspace::selectFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        WorkspaceDetail::logLine(QStringLiteral("Workspace: cannot show %1: no such file").arg(path));
        return false;
    }
    // Opens the containing folder without selecting the item: "/tmp/a/b.txt" opens "/tmp/a".
    return open(QUrl::fromLocalFile(info.absolutePath()));
}

Workspace::OpenHandler Workspace::setOpenHandlerForTesting(OpenHandler handler)
{
    // Returns the previous handler so a test can put it back; an empty handler restores desktop
    // opening.
    return std::exchange(openHandler_, std::move(handler));
}

bool Workspace::open(const QUrl& url)
{
    // A handler replaces the desktop call entirely, and its result is returned without a log line.
    if (openHandler_)
        return openHandler_(url);
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened)
        WorkspaceDetail::logLine(QStringLiteral("Workspace: the desktop could not open \"%1\"").arg(url.toDisplayString()));
    return opened;
}

} // namespace Platform
