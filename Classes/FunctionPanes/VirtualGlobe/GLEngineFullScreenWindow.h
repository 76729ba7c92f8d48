#pragma once

#include "Platform/UI/FullScreenWindow.h"

// The borderless window an engine view takes the main screen with: it covers
// the primary screen at the screen-saver level and may become key and main,
// so that the view in it gets the keys (Esc returns).
class GLEngineFullScreenWindow : public Platform::FullScreenWindow {
    Q_OBJECT
public:
    GLEngineFullScreenWindow();
    ~GLEngineFullScreenWindow() override;
    bool canBecomeKeyWindow() const override;
    bool canBecomeMainWindow() const override;
};
