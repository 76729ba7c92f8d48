#pragma once

#include <QString>

class QWidget;

// The application's entry point: seeds the C library's random generator, makes
// the application and runs it. "--screenshot FILE" renders the front window to
// PNG and quits.
int orvantaMain(int argc, char** argv);

// Registers the classes of every library, bottom up.
void registerAllClasses();

// The window the application shows until the document windows exist.
QWidget* createStartWindow();

// Renders the front window to a PNG file; false with a reason on failure.
bool renderFrontWindowToPng(const QString& path, QString* error = nullptr);
