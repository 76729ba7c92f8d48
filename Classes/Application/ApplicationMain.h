#pragma once

#include <QString>

class QWidget;

// The application's entry point: seeds the C library's random generator, makes
// the application with its shared document controller, runs the start-up
// steps (settings, services, start-up action) and the event loop.
// "--open PATH" opens a tree database or imports a GEDCOM file once started;
// "--screenshot FILE" renders the front window to PNG and quits.
// registerLaterClasses registers the libraries that build on this one (the
// executable links them); it runs after registerAllClasses.
int orvantaMain(int argc, char** argv, void (*registerLaterClasses)() = nullptr);

// Registers the classes of every library up to the application shell, bottom up.
void registerAllClasses();

// A plain empty main window (no longer shown at start-up: the document
// controller's start-up action decides what appears).
QWidget* createStartWindow();

// Renders the front window to a PNG file; false with a reason on failure.
bool renderFrontWindowToPng(const QString& path, QString* error = nullptr);
