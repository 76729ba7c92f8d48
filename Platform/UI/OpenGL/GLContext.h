#pragma once

// Inside the OpenGL library: the state the calls of GL.h keep per view, and
// the objects they draw with in the view's current Qt context.

#include "Platform/UI/OpenGL/GLMath.h"

#include <QList>
#include <QMetaObject>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QOpenGLContext;

namespace Platform::GL {

class Texture;
class Renderer;

using Vec4 = std::array<float, 4>;

struct MaterialState {
    Vec4 ambient{0.2f, 0.2f, 0.2f, 1.0f};
    Vec4 diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    Vec4 specular{0, 0, 0, 1};
    Vec4 emission{0, 0, 0, 1};
    float shininess = 0;
};

struct State {
    // Matrix stacks: the last entry is the top.
    std::vector<Matrix> modelView{identityMatrix()};
    std::vector<Matrix> projection{identityMatrix()};
    int matrixMode = 0; // 0 model-view, 1 projection
    std::array<int, 4> viewport{0, 0, 0, 0};
    std::array<float, 4> clearColor{0, 0, 0, 0};
    double clearDepth = 1.0;
    unsigned enabled = 0; // bit per Capability
    int depthFunc = 1;    // DepthFunction::Less
    bool depthMask = true;
    int blendSource = 1;      // One
    int blendDestination = 0; // Zero
    int cullFace = 1;         // Back
    bool frontFaceClockwise = false;
    bool polygonLines = false;
    float lineWidth = 1.0f;
    Vec4 color{1, 1, 1, 1};
    int texEnv = 0; // Modulate
    // Light 0: its position in eye space (taken through the model-view at the call).
    Vec4 lightAmbient{0, 0, 0, 1};
    Vec4 lightDiffuse{1, 1, 1, 1};
    Vec4 lightSpecular{1, 1, 1, 1};
    Vec4 lightPosition{0, 0, 1, 0};
    float constantAttenuation = 1, linearAttenuation = 0, quadraticAttenuation = 0;
    Vec4 sceneAmbient{0.2f, 0.2f, 0.2f, 1.0f};
    MaterialState front;
    MaterialState back;
    int colorMaterialFace = 2;      // FrontAndBack
    int colorMaterialParameter = 4; // AmbientAndDiffuse
    const Texture* texture = nullptr;
    int unpackAlignment = 4;
    // The current vertex attributes and the batch being built.
    std::array<float, 2> texCoord{0, 0};
    std::array<float, 3> normal{0, 0, 1};
    int batchPrimitive = -1; // -1: outside begin/end
    std::vector<float> batch; // per vertex: position 3, colour 4, texcoord 2, normal 3

    std::vector<Matrix>& stack() { return matrixMode == 0 ? modelView : projection; }
    bool on(int capability) const { return enabled & (1u << capability); }
};

// The state of one view and the renderer of its current Qt context (remade
// with every new context).
class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    State state;

    // With qtContext current: makes the programs, vertex array and stream
    // buffer; answers why not when it cannot.
    bool prepare(QOpenGLContext* qtContext, QString* reason);
    // Before a frame: the stream buffer starts over, late deletions run.
    void beginFrame();
    Renderer* renderer() const { return renderer_.get(); }
    QOpenGLContext* qtContext() const { return qtContext_; }

    // The context whose Qt context is current (null: none or not a view's).
    static Context* current();

private:
    void forget();
    std::unique_ptr<Renderer> renderer_;
    QOpenGLContext* qtContext_ = nullptr;
    QMetaObject::Connection contextGoing_;
};

// The current view's state, or the thread's context-free one.
State& currentState();

} // namespace Platform::GL
