#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

class QFont;
class QLabel;
class QWidget;

namespace Platform {
class NibContext;
class View;
class Window;
} // namespace Platform

// What the application's small alert-like windows (the save sheet, the
// progress window) build and do alike.
namespace DialogWindowSupport {

// A plain-text label, top left aligned.
QLabel* makeLabel(QWidget* parent, const QRect& geometry, const QFont& font, const QString& name);

// A window of width x height with a content view, a 64-point icon at the top
// left and a bold headline and a small wrapping informative text beside it.
struct AlertLayout {
    Platform::Window* window = nullptr;
    Platform::View* content = nullptr;
    QLabel* icon = nullptr;
    QLabel* headline = nullptr;
    QLabel* informative = nullptr;
};
AlertLayout makeAlertLayout(Platform::NibContext& nib, int width, int height, const QString& headlineName,
                            const QString& informativeName, int informativeY);

// Shows image in the icon view, scaled down to fit; a null image clears it.
void setIconImage(QLabel* iconView, const QImage& image);

// Ends the sheet a window is on, or orders a free window out.
void endSheetOrOrderOut(Platform::Window* window);

// Drops held at the end of the run loop's pass (the object may be inside its
// own call now).
void releaseAtEndOfPass(std::shared_ptr<void> held);

} // namespace DialogWindowSupport
