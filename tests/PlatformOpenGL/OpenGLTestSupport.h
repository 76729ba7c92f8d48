#pragma once

#include "Platform/UI/OpenGL/OpenGLView.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace OpenGLTesting {

// Processes events until done answers true or 10 s have passed.
inline bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A view recording its hooks, drawing what the test hands it.
class RecordingView : public Platform::OpenGLView {
public:
    using OpenGLView::OpenGLView;
    QStringList calls;
    std::function<void()> draw;
    std::function<void()> prepare;

protected:
    void prepareOpenGL() override
    {
        calls << QStringLiteral("prepare");
        if (prepare) prepare();
    }
    void reshape() override
    {
        calls << QStringLiteral("reshape %1x%2").arg(drawableSize().width()).arg(drawableSize().height());
    }
    void drawRect(const QRectF&) override
    {
        calls << QStringLiteral("draw");
        if (draw) draw();
    }
};

// A window of size holding a recording view that fills it, shown and painted once.
struct ShownView {
    QWidget window;
    RecordingView* view;
    explicit ShownView(QSize size = QSize(64, 64))
        : view(new RecordingView(QRectF(QPointF(0, 0), QSizeF(size)), Platform::OpenGLPixelFormat(), &window))
    {
        window.resize(size);
        window.show();
        waitUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); });
    }
};

// The colour channels at (x, y) counted from the bottom left, as OpenGL
// counts, as the framebuffer holds them: blending leaves alpha below 1 there,
// which must not scale the colour read back.
inline QColor pixelFromBottom(const QImage& image, int x, int y)
{
    const QRgb raw = image.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(x, image.height() - 1 - y);
    return QColor(qRed(raw), qGreen(raw), qBlue(raw));
}

} // namespace OpenGLTesting
