#pragma once

// Inside the OpenGL library: what draws the fixed-function subset in one Qt
// context (programs, vertex array, the frame's stream buffer).

#include <QString>

#include <memory>

class QOpenGLContext;

namespace Platform::GL {

class Renderer {
public:
    Renderer();
    ~Renderer();

    // With qtContext current.
    bool prepare(QOpenGLContext* qtContext, QString* reason);
    // Before the context goes, with it current: deletes what is not shared.
    void release();
    void beginFrame();

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace Platform::GL
