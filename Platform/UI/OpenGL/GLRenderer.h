#pragma once

// Inside the OpenGL library: what draws the fixed-function subset in one Qt
// context (programs, vertex arrays, the frame's stream buffer).

#include "Platform/UI/OpenGL/GL.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QMatrix4x4;
class QOpenGLContext;
class QOpenGLExtraFunctions;

namespace Platform::GL {

struct State;

// Client arrays at byte offsets into a vertex buffer (components 0: off).
struct BufferArrays {
    struct Array {
        int components = 0;
        int stride = 0;
        int offset = 0;
    };
    Array vertex, normal, texCoord, color;
};

// The state's switches (viewport, depth, blending, culling, winding) on the
// current context, as every draw of the library applies them; lines leave
// culling off and blend a smoothed line even with blending off.
void applySwitches(QOpenGLExtraFunctions* functions, const State& state, bool lines);
// A matrix of the state in single precision, column-major as OpenGL takes it.
QMatrix4x4 toFloatMatrix(const Matrix& m);

class Renderer {
public:
    // GL_TEXTURE_RECTANGLE (core since 3.1; absent from ES).
    static constexpr unsigned textureRectangleTarget = 0x84F5;

    Renderer();
    ~Renderer();

    // With qtContext current: programs, vertex arrays, stream buffer.
    bool prepare(QOpenGLContext* qtContext, QString* reason);
    // With the context current, before it goes: deletes what is not shared.
    void release();
    // The stream buffer starts over; names released without a context go.
    void beginFrame();

    void clear(const State& state, unsigned bits);
    // vertexCount vertices of 12 floats: position 3, colour 4, texture coordinate 2, normal 3.
    void drawBatch(const State& state, Primitive primitive, const float* vertices, int vertexCount);
    // bufferName 0: the buffer is made from data now (in the share group).
    // Makes the buffer of data when bufferName is still 0 (a shared object).
    void uploadBuffer(unsigned& bufferName, const QByteArray& data);
    void drawBuffer(const State& state, Primitive primitive, unsigned& bufferName, const QByteArray& data,
                    const BufferArrays& arrays, int first, int count);

    // Deletes a shared object now when a context is current, else the next
    // time a renderer begins a frame.
    static void deleteTexture(unsigned name);
    static void deleteBuffer(unsigned name);

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace Platform::GL
