/*
 * Fixes the window level through the base constructor and answers yes to both focus questions,
 * which lets the window receive key presses.
 */
#include "Classes/FunctionPanes/VirtualGlobe/GLEngineFullScreenWindow.h"

GLEngineFullScreenWindow::GLEngineFullScreenWindow()
    : Platform::FullScreenWindow(nullptr, Platform::ScreenSaverWindowLevel)
{
}

GLEngineFullScreenWindow::~GLEngineFullScreenWindow() = default;

bool GLEngineFullScreenWindow::canBecomeKeyWindow() const { return true; }

bool GLEngineFullScreenWindow::canBecomeMainWindow() const { return true; }

#include "moc_GLEngineFullScreenWindow.cpp"
