#include "Platform/UI/OpenGL/GLRenderer.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace Platform::GL {

struct Renderer::Private {
    QOpenGLContext* context = nullptr;
    QOpenGLExtraFunctions* f = nullptr;
};

Renderer::Renderer()
    : d_(std::make_unique<Private>())
{
}

Renderer::~Renderer() = default;

bool Renderer::prepare(QOpenGLContext* qtContext, QString* reason)
{
    const QSurfaceFormat format = qtContext->format();
    const bool es = qtContext->isOpenGLES();
    if ((es && format.majorVersion() < 3) || (!es && (format.majorVersion() * 10 + format.minorVersion()) < 33)) {
        if (reason)
            *reason = QStringLiteral("OpenGL %1 %2.%3 is older than needed")
                          .arg(es ? QStringLiteral("ES") : QString())
                          .arg(format.majorVersion())
                          .arg(format.minorVersion());
        return false;
    }
    d_->context = qtContext;
    d_->f = qtContext->extraFunctions();
    return true;
}

void Renderer::release() {}

void Renderer::beginFrame() {}

} // namespace Platform::GL
