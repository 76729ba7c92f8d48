#pragma once

#include <QString>

#include <sys/types.h>

namespace Testing {

// A private X server for the programs that draw with OpenGL: the software
// renderer reaches OpenGL through GLX on an X display, and Qt's offscreen
// platform cannot host an OpenGL surface. Started as
// `Xvfb -displayfd <fd> -screen 0 1920x1200x24 -nolisten tcp`, never on the
// user's display; stopped when the object goes (and by the system should this
// process die first).
class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer() { stop(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts the server and waits (up to 20 s) for its display number. False
    // with error saying why when it could not start.
    bool start(QString* error);
    void stop();
    // ":<n>" once started.
    QString display() const { return display_; }

    // For a program's main, before the application object exists: starts a
    // server, points DISPLAY and Qt's xcb platform at it and keeps the
    // libraries beneath (X authority, the shader cache) out of the user's
    // home. Exits the process at once with a message on stderr when the
    // server cannot start. The server stops when the process exits.
    static void startForProcess(const char* program);

private:
    pid_t pid_ = 0;
    QString display_;
};

} // namespace Testing
