#include "Platform/UI/OpenGL/GLContext.h"

#include "Platform/UI/OpenGL/GLRenderer.h"

#include <QHash>
#include <QObject>
#include <QOpenGLContext>

namespace Platform::GL {

namespace {

// Qt context → the view's context using it; only on the main thread, where
// every view lives.
QHash<QOpenGLContext*, Context*>& registry()
{
    static QHash<QOpenGLContext*, Context*> contexts;
    return contexts;
}

} // namespace

Context::Context() = default;

Context::~Context() { forget(); }

void Context::forget()
{
    if (qtContext_) registry().remove(qtContext_);
    QObject::disconnect(contextGoing_);
    renderer_.reset();
    qtContext_ = nullptr;
}

bool Context::prepare(QOpenGLContext* qtContext, QString* reason)
{
    forget();
    auto renderer = std::make_unique<Renderer>();
    if (!renderer->prepare(qtContext, reason)) return false;
    renderer_ = std::move(renderer);
    qtContext_ = qtContext;
    registry().insert(qtContext, this);
    // Qt destroys a view's context when the view leaves its window; its
    // vertex arrays and programs go with it (they are made again on prepare).
    contextGoing_ = QObject::connect(qtContext, &QOpenGLContext::aboutToBeDestroyed, qtContext, [this, qtContext] {
        if (qtContext_ != qtContext) return;
        if (renderer_) renderer_->release();
        renderer_.reset();
        registry().remove(qtContext);
        qtContext_ = nullptr;
    });
    return true;
}

void Context::beginFrame()
{
    if (renderer_) renderer_->beginFrame();
}

Context* Context::current()
{
    QOpenGLContext* qtContext = QOpenGLContext::currentContext();
    return qtContext ? registry().value(qtContext) : nullptr;
}

State& currentState()
{
    if (Context* context = Context::current()) return context->state;
    thread_local State contextFree;
    return contextFree;
}

} // namespace Platform::GL
