#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace Platform {

// Opens documents and web addresses with the desktop's default applications.
// Only http, https, mailto and file URLs are opened: URLs often come from
// outside input (imported files, web pages), and must not launch arbitrary
// scheme handlers. Main thread only.
class Workspace {
public:
    static Workspace& sharedWorkspace();

    // A web address, mail address or existing file, with the default
    // application. False (with a log line) for other schemes, malformed URLs
    // and files that do not exist.
    bool openURL(const QUrl& url);
    // False when the file does not exist.
    bool openFile(const QString& path);
    // Reveals the file in the file manager by opening the folder holding it.
    bool selectFile(const QString& path);

    // Tests record what would be opened instead of opening it; the handler's
    // answer is openURL's. nullptr restores the desktop. Returns the previous
    // handler, so that a test can put back the one the test harness installed.
    using OpenHandler = std::function<bool(const QUrl&)>;
    OpenHandler setOpenHandlerForTesting(OpenHandler handler);

private:
    Workspace() = default;
    bool open(const QUrl& url);

    OpenHandler openHandler_;
};

} // namespace Platform
