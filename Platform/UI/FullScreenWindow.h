#pragma once

#include "Platform/UI/Window.h"

#include <QPointer>

class QScreen;

namespace Platform {

// A borderless window covering one screen's whole frame (panels and docks
// included), at the screen-saver level unless told otherwise, so it stays
// above every normal window. It follows the screen when that changes its
// geometry, and falls back to the primary screen when its screen goes away.
// It may become key and main like any window; closing it hides it and
// keeps it (the owner deletes it).
class FullScreenWindow : public Window {
    Q_OBJECT
public:
    // Null: the primary screen.
    explicit FullScreenWindow(QScreen* screen = nullptr, int level = ScreenSaverWindowLevel);
    ~FullScreenWindow() override;

    QScreen* targetScreen() const;
    void moveToScreen(QScreen* screen);

    // The screen's frame in global coordinates (Qt's, top left origin).
    QRect screenFrame() const;

private:
    void cover();

    QPointer<QScreen> screen_;
};

} // namespace Platform
