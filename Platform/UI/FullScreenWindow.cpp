#include "Platform/UI/FullScreenWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace Platform {

FullScreenWindow::FullScreenWindow(QScreen* screen, int level)
    : Window(QSizeF(640, 480))
{
    setWindowFlag(Qt::FramelessWindowHint, true);
    setLevel(level);
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* gone) {
        if (gone == screen_) moveToScreen(nullptr);
    });
    moveToScreen(screen);
}

FullScreenWindow::~FullScreenWindow() = default;

void FullScreenWindow::moveToScreen(QScreen* screen)
{
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen_) disconnect(screen_, nullptr, this, nullptr);
    screen_ = screen;
    if (screen) connect(screen, &QScreen::geometryChanged, this, [this] { cover(); });
    cover();
}

QScreen* FullScreenWindow::targetScreen() const
{
    return screen_;
}

QRect FullScreenWindow::screenFrame() const
{
    return screen_ ? screen_->geometry() : QRect();
}

void FullScreenWindow::cover()
{
    if (!screen_) return;
    // Placed on the screen before it is shown, so the window manager maps it there.
    if (QWindow* handle = windowHandle()) handle->setScreen(screen_);
    setGeometry(screen_->geometry());
    setWindowState(windowState() | Qt::WindowFullScreen);
}

} // namespace Platform

#include "moc_FullScreenWindow.cpp"
