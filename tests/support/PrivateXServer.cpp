/*
 * Launches an Xvfb child process and learns which display it chose through a pipe whose write end
 * the child inherits. The parent waits on the read end until a full line arrives, the child closes
 * its end or the time runs out, then stores the number as the display name. A non-zero pid_ marks
 * a running server, so starting again does nothing and stopping resets it. The process-wide entry
 * keeps one server until exit and must run before the Qt application is constructed, because Qt
 * picks its platform from the environment then.
 */
#include "PrivateXServer.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace Testing {

bool PrivateXServer::start(QString* error)
{
    if (pid_) return true;
    int fds[2];
    if (pipe(fds) != 0) {
        *error = QStringLiteral("no pipe for the X server's display number: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const QByteArray fd = QByteArray::number(fds[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *error = QStringLiteral("could not fork for Xvfb: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The server ends with this process however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the parent died before prctl took effect, no signal would ever come; a changed
        // parent id reveals that.
        if (getppid() != parent) _exit(126);
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only when execlp fails; the parent reads 127 as "not found".
        _exit(127);
    }
    // With the parent's copy closed, read returns 0 as soon as the child dies, instead of the wait
    // lasting the full 20 seconds.
    close(fds[1]);
    pid_ = pid;
    QByteArray answer;
    timespec startTime;
    clock_gettime(CLOCK_MONOTONIC, &startTime);
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 10.9 s to 12.1 s gives 2000 - 800 = 1200 ms.
        const long elapsed = (now.tv_sec - startTime.tv_sec) * 1000 + (now.tv_nsec - startTime.tv_nsec) / 1000000;
        if (elapsed >= 20000) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(20000 - elapsed));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, n);
        // The number may arrive in pieces, "1" then "2\n", so only the newline proves it complete.
        if (answer.contains('\n')) break;
    }
    close(fds[0]);
    bool ok = false;
    const int number = answer.trimmed().toInt(&ok);
    if (!answer.contains('\n') || !ok) {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 127)
            *error = QStringLiteral("Xvfb was not found (scripts/setup installs xvfb)");
        else if (ended == pid_)
            *error = QStringLiteral("Xvfb ended before it named its display");
        else
            *error = QStringLiteral("Xvfb did not name its display within 20 seconds");
        stop();
        return false;
    }
    display_ = QStringLiteral(":%1").arg(number);
    return true;
}

void PrivateXServer::stop()
{
    if (!pid_) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting reaps the child, so no zombie remains; a signal that interrupts the wait only
    // repeats it.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    display_.clear();
}

void PrivateXServer::startForProcess(const char* program)
{
    static PrivateXServer* server = nullptr;
    if (server) return;
    server = new PrivateXServer;
    QString error;
    if (!server->start(&error)) {
        fprintf(stderr, "%s: cannot start a private X server for OpenGL: %s\n", program, qPrintable(error));
        fflush(stderr);
        std::_Exit(1);
    }
    // Exit handlers run in reverse order, so those registered later still find the server running.
    std::atexit([] {
        delete server;
        server = nullptr;
    });
    qputenv("DISPLAY", server->display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No cookie is needed on the server's own socket; the user's authority
    // file stays unread, and Mesa keeps no shader cache in the home.
    qputenv("XAUTHORITY", "/dev/null");
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    qputenv("MESA_GLSL_CACHE_DISABLE", "true");
}

} // namespace Testing
