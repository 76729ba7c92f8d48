/*
 * Draws fixed-function style state with shader programs on OpenGL 3.3 or ES 3. prepare() must
 * succeed with its context current before anything is drawn; without it the drawing calls return
 * at once. drawBatch() copies vertices into one shared stream buffer, while drawBuffer() draws
 * from a static buffer filled on first use, and both set the switches and the triangle program
 * from the same State. Wide or smoothed lines in drawBatch() are instead turned into window-space
 * triangles on the CPU. beginFrame() rewinds the stream buffer and deletes the names that were
 * dropped while no context was current.
 */
#include "Platform/UI/OpenGL/GLRenderer.h"

#include "Platform/UI/OpenGL/GLContext.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include <cmath>
#include <vector>

namespace Platform::GL {

namespace {

// Attribute locations shared by the programs.
enum : GLuint { PositionAttribute = 0, ColorAttribute = 1, TexCoordAttribute = 2, NormalAttribute = 3 };

// The triangles' program: the model-view and projection transforms, one
// positional light evaluated per fragment (OpenGL's lighting equation with
// front and back materials and colour-material tracking) and the texture
// environments. TEXTURE_SAMPLER is sampler2D or sampler2DRect.
const char* triangleVertexShader = R"(
uniform mat4 uModelView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTexCoord;
layout(location = 3) in vec3 aNormal;
out vec4 vColor;
out vec2 vTexCoord;
out vec3 vEye;
out vec3 vNormal;
void main()
{
    vec4 eye = uModelView * vec4(aPosition, 1.0);
    vEye = eye.xyz / eye.w;
    vNormal = uNormalMatrix * aNormal;
    vColor = aColor;
    vTexCoord = aTexCoord;
    gl_Position = uProjection * eye;
}
)";

// Back faces are lit with the negated normal and the back material, so both sides of a sheet
// respond to the light. The highlight takes the viewer along +z for every fragment, and alpha
// comes from the diffuse colour alone. A light with w of 0 is a direction and is not attenuated.
// The texture is applied after lighting, so modulate tints the highlight too; decal with a texel
// alpha of 0.25 takes a quarter of the texel and keeps the fragment's own alpha.
const char* triangleFragmentShader = R"(
uniform int uLighting;
uniform int uTexMode;          // 0 none, 1 modulate, 2 decal, 3 replace
uniform TEXTURE_SAMPLER uTexture;
uniform vec4 uSceneAmbient;
uniform vec4 uLightAmbient;
uniform vec4 uLightDiffuse;
uniform vec4 uLightSpecular;
uniform vec4 uLightPosition;   // eye space
uniform vec3 uAttenuation;     // constant, linear, quadratic
uniform vec4 uMaterial[5];     // front: ambient, diffuse, specular, emission, (shininess)
uniform vec4 uBackMaterial[5];
uniform int uColorMaterial;    // 0 off, 1 ambient, 2 diffuse, 3 specular, 4 emission, 5 ambient and diffuse
uniform int uColorMaterialFaces; // bit 1 front, bit 2 back
in vec4 vColor;
in vec2 vTexCoord;
in vec3 vEye;
in vec3 vNormal;
out vec4 fragColor;

vec4 lit(vec3 normal, bool front)
{
    vec4 ambient = front ? uMaterial[0] : uBackMaterial[0];
    vec4 diffuse = front ? uMaterial[1] : uBackMaterial[1];
    vec4 specular = front ? uMaterial[2] : uBackMaterial[2];
    vec4 emission = front ? uMaterial[3] : uBackMaterial[3];
    float shininess = front ? uMaterial[4].x : uBackMaterial[4].x;
    if (uColorMaterial != 0 && (uColorMaterialFaces & (front ? 1 : 2)) != 0) {
        if (uColorMaterial == 1 || uColorMaterial == 5) ambient = vColor;
        if (uColorMaterial == 2 || uColorMaterial == 5) diffuse = vColor;
        if (uColorMaterial == 3) specular = vColor;
        if (uColorMaterial == 4) emission = vColor;
    }
    vec3 toLight;
    float attenuation = 1.0;
    if (uLightPosition.w != 0.0) {
        vec3 d = uLightPosition.xyz / uLightPosition.w - vEye;
        float distance = length(d);
        toLight = d / max(distance, 1e-12);
        attenuation = 1.0 / max(uAttenuation.x + uAttenuation.y * distance + uAttenuation.z * distance * distance, 1e-12);
    } else {
        toLight = normalize(uLightPosition.xyz);
    }
    float diffuseFactor = max(dot(normal, toLight), 0.0);
    vec3 halfway = normalize(toLight + vec3(0.0, 0.0, 1.0));
    float specularFactor = diffuseFactor > 0.0 ? pow(max(dot(normal, halfway), 0.0), shininess) : 0.0;
    vec3 color = emission.rgb + uSceneAmbient.rgb * ambient.rgb
        + attenuation * (uLightAmbient.rgb * ambient.rgb + diffuseFactor * uLightDiffuse.rgb * diffuse.rgb
                         + specularFactor * uLightSpecular.rgb * specular.rgb);
    return vec4(clamp(color, 0.0, 1.0), diffuse.a);
}

void main()
{
    vec4 color = vColor;
    if (uLighting != 0) {
        vec3 normal = normalize(vNormal);
        color = gl_FrontFacing ? lit(normal, true) : lit(-normal, false);
    }
    if (uTexMode != 0) {
        vec4 texel = texture(uTexture, vTexCoord);
        if (uTexMode == 1)
            color = color * texel;
        else if (uTexMode == 2)
            color = vec4(mix(color.rgb, texel.rgb, texel.a), color.a);
        else
            color = texel;
    }
    fragColor = color;
}
)";

// Wide and smoothed lines: ribbons given in window coordinates, the second
// texture coordinate carrying the distance across the line in pixels and its
// half width; the edge fades over one pixel when smoothing.
const char* ribbonVertexShader = R"(
uniform vec4 uViewport;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aAcross;
out vec4 vColor;
out vec2 vAcross;
void main()
{
    vColor = aColor;
    vAcross = aAcross;
    vec2 ndc = (aPosition.xy - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
    gl_Position = vec4(ndc, aPosition.z * 2.0 - 1.0, 1.0);
}
)";

const char* ribbonFragmentShader = R"(
uniform int uSmooth;
in vec4 vColor;
in vec2 vAcross;
out vec4 fragColor;
void main()
{
    float halfWidth = vAcross.y;
    float d = abs(vAcross.x);
    float coverage = uSmooth != 0 ? clamp(halfWidth + 0.5 - d, 0.0, 1.0) : (d <= halfWidth ? 1.0 : 0.0);
    if (coverage <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

// Quads answer GL_TRIANGLES because neither a core profile nor ES has a quad primitive;
// drawBatch() has rewritten the vertices as triangles by the time it asks. The return after the
// switch catches values outside the enumeration.
GLenum glPrimitive(Primitive primitive)
{
    switch (primitive) {
    case Primitive::Points: return GL_POINTS;
    case Primitive::Lines: return GL_LINES;
    case Primitive::LineStrip: return GL_LINE_STRIP;
    case Primitive::LineLoop: return GL_LINE_LOOP;
    case Primitive::Triangles: return GL_TRIANGLES;
    case Primitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case Primitive::TriangleFan: return GL_TRIANGLE_FAN;
    case Primitive::Quads: return GL_TRIANGLES;
    }
    return GL_TRIANGLES;
}

// Points are not lines here. The answer decides whether a batch may become ribbons and whether
// culling and the polygon mode are left out.
bool isLine(Primitive primitive)
{
    return primitive == Primitive::Lines || primitive == Primitive::LineStrip || primitive == Primitive::LineLoop;
}

// State keeps the factors as plain ints, so a value that matches no enumerator is possible and
// answers GL_ONE.
GLenum glBlendFactor(int factor)
{
    switch (static_cast<BlendFactor>(factor)) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstAlpha: return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    }
    return GL_ONE;
}

// A value outside the enumeration answers GL_BACK, which is also OpenGL's initial cull face.
GLenum glFace(int face)
{
    switch (static_cast<Face>(face)) {
    case Face::Front: return GL_FRONT;
    case Face::Back: return GL_BACK;
    case Face::FrontAndBack: return GL_FRONT_AND_BACK;
    }
    return GL_BACK;
}

// Texture names given up while no context was current. The list is common to all renderers, and
// the next beginFrame() of a prepared renderer empties it, so the names must belong to the share
// group of that renderer's context.
std::vector<unsigned>& pendingTextures()
{
    static std::vector<unsigned> names;
    return names;
}

// The same queue for buffer names; kept apart because textures and buffers have separate name
// spaces and delete calls.
std::vector<unsigned>& pendingBuffers()
{
    static std::vector<unsigned> names;
    return names;
}

// Position 3, colour 4, texture coordinate 2 and normal 3, at float offsets 0, 3, 7 and 9; a
// vertex takes 48 bytes. drawBatch() and drawRibbons() rely on this order.
constexpr int immediateStride = 12; // floats per immediate vertex

} // namespace

// The OpenGL objects and the stream buffer's bookkeeping, valid between prepare() and release().
struct Renderer::Private {
    QOpenGLContext* context = nullptr;
    // Null before prepare() and after release(); the drawing entry points test it and then do
    // nothing.
    QOpenGLExtraFunctions* f = nullptr;
    bool es = false;
    using PolygonModeFunction = void (*)(GLenum, GLenum);
    // Stays null on ES, which has no glPolygonMode; applyState() then draws polygons filled.
    PolygonModeFunction polygonMode = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> triangles2D;
    // Null on ES, whose shading language has no sampler2DRect; useTriangleProgram() checks for
    // that.
    std::unique_ptr<QOpenGLShaderProgram> trianglesRectangle;
    std::unique_ptr<QOpenGLShaderProgram> ribbons;
    // Its attribute pointers are set again at each draw, since offset and stride differ between
    // batches and ribbons.
    GLuint streamArray = 0;
    // Separate from streamArray, so that attributes drawBuffer() disables or points elsewhere do
    // not mix with the streamed layout.
    GLuint bufferArray = 0;
    GLuint streamBuffer = 0;
    // Bytes allocated for streamBuffer; 0 until the first stream() call allocates storage.
    qint64 streamCapacity = 0;
    // Where the next batch goes, in bytes. Data before it may still be waiting to be drawn and
    // must not be overwritten.
    qint64 streamOffset = 0;

    std::unique_ptr<QOpenGLShaderProgram> makeProgram(const char* vertex, const char* fragment, const QByteArray& sampler,
                                                      QString* reason);
    void applyState(const State& state, bool lines);
    QOpenGLShaderProgram* useTriangleProgram(const State& state);
    // Copies bytes into the stream buffer; answers their offset there.
    qint64 stream(const void* bytes, qint64 size);
    void drawRibbons(const State& state, Primitive primitive, const float* vertices, int count);
};

// Puts the version line in front of the sources, which carry none, as GLSL wants it before
// everything else. Answers null when compiling or linking fails, with the program's log in reason
// if one was given.
std::unique_ptr<QOpenGLShaderProgram> Renderer::Private::makeProgram(const char* vertex, const char* fragment,
                                                                     const QByteArray& sampler, QString* reason)
{
    // ES fragment shaders have no default precision for floats, so one has to be declared.
    const QByteArray header = es ? QByteArrayLiteral("#version 300 es\nprecision highp float;\nprecision highp int;\n")
                                 : QByteArrayLiteral("#version 330 core\n");
    // Only the fragment source gets the macro, as only it names a sampler; a source that does not
    // use it is unaffected.
    const QByteArray define = "#define TEXTURE_SAMPLER " + sampler + "\n";
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, header + vertex)
        || !program->addShaderFromSourceCode(QOpenGLShader::Fragment, header + define + fragment) || !program->link()) {
        if (reason) *reason = QStringLiteral("a shader did not compile: %1").arg(program->log().trimmed());
        return nullptr;
    }
    return program;
}

Renderer::Renderer()
    : d_(std::make_unique<Private>())
{
}

// Deletes neither the vertex arrays nor the stream buffer; release() has to come first, with the
// context current.
Renderer::~Renderer() = default;

// Needs qtContext to be current, as it compiles shaders and creates objects. When it answers false
// the renderer must not be drawn with.
bool Renderer::prepare(QOpenGLContext* qtContext, QString* reason)
{
    const QSurfaceFormat format = qtContext->format();
    const bool es = qtContext->isOpenGLES();
    // Desktop versions are compared as two digits: 3.2 gives 32 and is refused, 3.3 gives 33 and
    // passes, 4.1 gives 41. For ES the major number is enough, since 3.0 already takes the "300
    // es" shaders.
    if ((es && format.majorVersion() < 3) || (!es && (format.majorVersion() * 10 + format.minorVersion()) < 33)) {
        if (reason)
            *reason = QStringLiteral("OpenGL %1%2.%3 is older than needed")
                          .arg(es ? QStringLiteral("ES ") : QString())
                          .arg(format.majorVersion())
                          .arg(format.minorVersion());
        return false;
    }
    d_->context = qtContext;
    d_->f = qtContext->extraFunctions();
    d_->es = es;
    // Looked up by name because Qt's extra functions cover the ES 3 set, which lacks this call.
    if (!es)
        d_->polygonMode = reinterpret_cast<Private::PolygonModeFunction>(qtContext->getProcAddress("glPolygonMode"));
    d_->triangles2D = d_->makeProgram(triangleVertexShader, triangleFragmentShader, "sampler2D", reason);
    if (!d_->triangles2D) return false;
    if (!es) {
        d_->trianglesRectangle = d_->makeProgram(triangleVertexShader, triangleFragmentShader, "sampler2DRect", reason);
        if (!d_->trianglesRectangle) return false;
    }
    d_->ribbons = d_->makeProgram(ribbonVertexShader, ribbonFragmentShader, "sampler2D", reason);
    if (!d_->ribbons) return false;
    QOpenGLExtraFunctions* f = d_->f;
    // A core profile draws nothing without a vertex array object bound, so each drawing path gets
    // one.
    f->glGenVertexArrays(1, &d_->streamArray);
    f->glGenVertexArrays(1, &d_->bufferArray);
    f->glGenBuffers(1, &d_->streamBuffer);
    // After a release() streamCapacity keeps its old size, and the new buffer has no storage yet;
    // this call allocates it. The first time the capacity is 0 and only the pending deletions run.
    beginFrame();
    return true;
}

// Must run with the prepared context current, as the programs are deleted here too. A second call
// does nothing, because the function pointer is cleared at the end.
void Renderer::release()
{
    if (!d_->f) return;
    d_->f->glDeleteVertexArrays(1, &d_->streamArray);
    d_->f->glDeleteVertexArrays(1, &d_->bufferArray);
    d_->f->glDeleteBuffers(1, &d_->streamBuffer);
    d_->triangles2D.reset();
    d_->trianglesRectangle.reset();
    d_->ribbons.reset();
    d_->f = nullptr;
}

// To be called at the start of a frame with the context current. Rewinding the offset is only
// possible because the storage is replaced below: data of earlier draws are not overwritten.
void Renderer::beginFrame()
{
    QOpenGLExtraFunctions* f = d_->f;
    if (!f) return;
    if (!pendingTextures().empty()) {
        f->glDeleteTextures(GLsizei(pendingTextures().size()), pendingTextures().data());
        pendingTextures().clear();
    }
    if (!pendingBuffers().empty()) {
        f->glDeleteBuffers(GLsizei(pendingBuffers().size()), pendingBuffers().data());
        pendingBuffers().clear();
    }
    d_->streamOffset = 0;
    // With no capacity there is nothing to replace; the first stream() call allocates.
    if (d_->streamCapacity > 0) {
        // Orphaned: the driver keeps the last frame's storage while it draws.
        f->glBindBuffer(GL_ARRAY_BUFFER, d_->streamBuffer);
        f->glBufferData(GL_ARRAY_BUFFER, d_->streamCapacity, nullptr, GL_STREAM_DRAW);
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

// Deletes at once when some context is current, which must be one that shares the name; otherwise
// the name waits for the next beginFrame().
void Renderer::deleteTexture(unsigned name)
{
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        const GLuint n = name;
        context->functions()->glDeleteTextures(1, &n);
    } else {
        pendingTextures().push_back(name);
    }
}

void Renderer::deleteBuffer(unsigned name)
{
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        const GLuint n = name;
        context->functions()->glDeleteBuffers(1, &n);
    } else {
        pendingBuffers().push_back(name);
    }
}

// Leaves streamBuffer bound to GL_ARRAY_BUFFER, which callers need: glVertexAttribPointer records
// the buffer bound at that moment. So call this after binding the vertex array and before setting
// pointers. A batch is kept in one piece and never wraps around.
qint64 Renderer::Private::stream(const void* bytes, qint64 size)
{
    f->glBindBuffer(GL_ARRAY_BUFFER, streamBuffer);
    // Draws already issued keep the storage they were given, so replacing it in mid-frame does not
    // disturb them.
    if (streamOffset + size > streamCapacity) {
        // Start over in fresh storage, larger when one batch needs it.
        streamCapacity = std::max<qint64>({streamCapacity, size, 64 * 1024});
        // Leaves room for further batches after a big one. A first batch of 40000 bytes sets the
        // capacity to 65536, is more than half of that and doubles it to 131072; one of 10000
        // bytes stays at 65536.
        if (size > streamCapacity / 2) streamCapacity = std::max(streamCapacity * 2, size);
        f->glBufferData(GL_ARRAY_BUFFER, streamCapacity, nullptr, GL_STREAM_DRAW);
        streamOffset = 0;
    }
    // Taken before streamOffset moves on. A batch of 100 bytes at 0 puts the next one at (0 + 100
    // + 15) / 16 * 16 = 112.
    const qint64 offset = streamOffset;
    f->glBufferSubData(GL_ARRAY_BUFFER, offset, size, bytes);
    // Offsets stay 16-byte aligned for the attribute pointers.
    streamOffset = (offset + size + 15) / 16 * 16;
    return offset;
}

// Sets each switch either on or off, so nothing left by an earlier draw shows through. With lines
// true, culling is off and smoothing may turn blending on. It stands outside the unnamed namespace
// and so can be linked from other sources; the polygon mode is left to applyState().
void applySwitches(QOpenGLExtraFunctions* f, const State& state, bool lines)
{
    f->glViewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
    if (state.on(int(Capability::DepthTest))) {
        f->glEnable(GL_DEPTH_TEST);
        // OpenGL's eight comparison constants follow one another from GL_NEVER, so depthFunc is an
        // index from 0 to 7: 1 gives GL_LESS and 3 gives GL_LEQUAL.
        f->glDepthFunc(GL_NEVER + GLenum(state.depthFunc));
    } else {
        f->glDisable(GL_DEPTH_TEST);
    }
    f->glDepthMask(state.depthMask ? GL_TRUE : GL_FALSE);
    const bool smoothRibbon = lines && state.on(int(Capability::LineSmooth));
    if (state.on(int(Capability::Blend))) {
        f->glEnable(GL_BLEND);
        f->glBlendFunc(glBlendFactor(state.blendSource), glBlendFactor(state.blendDestination));
    } else if (smoothRibbon) {
        // A smoothed line is its coverage in alpha: blended as OpenGL's
        // smoothing expects even where the caller left blending off.
        f->glEnable(GL_BLEND);
        f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        f->glDisable(GL_BLEND);
    }
    // Culling is for polygons only. Ribbons are counter-clockwise triangles, and culling front
    // faces would make them vanish.
    if (state.on(int(Capability::CullFace)) && !lines) {
        f->glEnable(GL_CULL_FACE);
        f->glCullFace(glFace(state.cullFace));
    } else {
        f->glDisable(GL_CULL_FACE);
    }
    f->glFrontFace(state.frontFaceClockwise ? GL_CW : GL_CCW);
}

// Both sides store columns one after another, so the sixteen elements are copied in order without
// transposing.
QMatrix4x4 toFloatMatrix(const Matrix& m)
{
    QMatrix4x4 out;
    float* data = out.data();
    for (int i = 0; i < 16; ++i) data[i] = float(m[size_t(i)]);
    return out;
}

void Renderer::Private::applyState(const State& state, bool lines)
{
    applySwitches(f, state, lines);
    // Ribbons are triangles and must be filled even when polygons are drawn as lines, or only
    // their outlines would appear.
    if (polygonMode) polygonMode(GL_FRONT_AND_BACK, state.polygonLines && !lines ? GL_LINE : GL_FILL);
}

// Binds the program, and the texture if one applies, sets the uniforms and answers the program
// still bound; the caller releases it after drawing. Both matrix stacks must hold at least one
// matrix.
QOpenGLShaderProgram* Renderer::Private::useTriangleProgram(const State& state)
{
    int texMode = 0;
    QOpenGLShaderProgram* program = triangles2D.get();
    GLenum target = GL_TEXTURE_2D;
    // A texture counts only when the switch of its own target is on: a rectangle texture with just
    // Texture2D enabled is drawn untextured by the 2-D program.
    if (const Texture* texture = state.texture) {
        if (texture->target() == TextureTarget::Texture2D && state.on(int(Capability::Texture2D))) {
            // Shifted by one because 0 means no texture in the shader: texEnv 0 is modulate, 1
            // decal and 2 replace.
            texMode = 1 + state.texEnv;
        } else if (texture->target() == TextureTarget::Rectangle && state.on(int(Capability::TextureRectangle))
                   && trianglesRectangle) {
            texMode = 1 + state.texEnv;
            program = trianglesRectangle.get();
            target = Renderer::textureRectangleTarget;
        }
        if (texMode) {
            // Unit 0 is the one uTexture is set to below.
            f->glActiveTexture(GL_TEXTURE0);
            f->glBindTexture(target, texture->name());
        }
    }
    // Has to come before the uniforms, which QOpenGLShaderProgram sets on the bound program.
    program->bind();
    const Matrix& modelView = state.modelView.back();
    program->setUniformValue("uModelView", toFloatMatrix(modelView));
    program->setUniformValue("uProjection", toFloatMatrix(state.projection.back()));
    // Normals go through the inverse transpose of the model-view's 3×3 part
    // (rescaling and normalising are one in the shader's normalize).
    Matrix inverse;
    QMatrix3x3 normalMatrix;
    // The inverse is stored by columns, so index r * 4 + c is its row c, column r, and reading it
    // this way transposes it. With x scaled by 2 the normal (1, 1, 0) becomes (0.5, 1, 0) and
    // stays perpendicular to the stretched surface. A matrix without an inverse leaves the
    // identity QMatrix3x3 starts with.
    if (invert(modelView, inverse)) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) normalMatrix(r, c) = float(inverse[r * 4 + c]);
    }
    program->setUniformValue("uNormalMatrix", normalMatrix);
    program->setUniformValue("uTexMode", texMode);
    program->setUniformValue("uTexture", 0);
    // There is one light, so both switches are needed; with either off the vertex colour is used
    // as it is and the shader does not read the uniforms below.
    const bool lighting = state.on(int(Capability::Lighting)) && state.on(int(Capability::Light0));
    program->setUniformValue("uLighting", lighting ? 1 : 0);
    if (lighting) {
        const auto v = [](const Vec4& c) { return QVector4D(c[0], c[1], c[2], c[3]); };
        program->setUniformValue("uSceneAmbient", v(state.sceneAmbient));
        program->setUniformValue("uLightAmbient", v(state.lightAmbient));
        program->setUniformValue("uLightDiffuse", v(state.lightDiffuse));
        program->setUniformValue("uLightSpecular", v(state.lightSpecular));
        program->setUniformValue("uLightPosition", v(state.lightPosition));
        program->setUniformValue("uAttenuation",
                                 QVector3D(state.constantAttenuation, state.linearAttenuation, state.quadraticAttenuation));
        // Packs the shininess into x of a fifth vector, so that a material is one uniform array;
        // the shader reads it from uMaterial[4].x.
        const auto material = [&](const MaterialState& m) {
            return std::array<QVector4D, 5>{v(m.ambient), v(m.diffuse), v(m.specular), v(m.emission),
                                            QVector4D(m.shininess, 0, 0, 0)};
        };
        const auto front = material(state.front);
        const auto back = material(state.back);
        program->setUniformValueArray("uMaterial", front.data(), 5);
        program->setUniformValueArray("uBackMaterial", back.data(), 5);
        // The numbers are those uColorMaterial is compared with in the shader. Shininess keeps 0,
        // since a single number cannot follow a colour.
        int colorMaterial = 0;
        if (state.on(int(Capability::ColorMaterial))) {
            switch (static_cast<MaterialParameter>(state.colorMaterialParameter)) {
            case MaterialParameter::Ambient: colorMaterial = 1; break;
            case MaterialParameter::Diffuse: colorMaterial = 2; break;
            case MaterialParameter::Specular: colorMaterial = 3; break;
            case MaterialParameter::Emission: colorMaterial = 4; break;
            case MaterialParameter::AmbientAndDiffuse: colorMaterial = 5; break;
            case MaterialParameter::Shininess: break;
            }
        }
        program->setUniformValue("uColorMaterial", colorMaterial);
        const auto face = static_cast<Face>(state.colorMaterialFace);
        // A bit mask, 1 for front and 2 for back, so both faces give 3.
        program->setUniformValue("uColorMaterialFaces", face == Face::Front ? 1 : face == Face::Back ? 2 : 3);
    }
    return program;
}

// Sets the state clearing depends on instead of trusting the last draw. The depth mask matters
// here too: with it off, glClear leaves the depth buffer as it is.
void Renderer::clear(const State& state, unsigned bits)
{
    QOpenGLExtraFunctions* f = d_->f;
    if (!f) return;
    f->glViewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
    f->glClearColor(state.clearColor[0], state.clearColor[1], state.clearColor[2], state.clearColor[3]);
    f->glDepthMask(state.depthMask ? GL_TRUE : GL_FALSE);
    // The float form is used because ES has no glClearDepth taking a double.
    f->glClearDepthf(float(state.clearDepth));
    GLbitfield mask = 0;
    if (bits & ColorBufferBit) mask |= GL_COLOR_BUFFER_BIT;
    if (bits & DepthBufferBit) mask |= GL_DEPTH_BUFFER_BIT;
    f->glClear(mask);
}

// Expects immediateStride floats per vertex and copies them during the call, so the caller may
// reuse its array afterwards.
void Renderer::drawBatch(const State& state, Primitive primitive, const float* vertices, int vertexCount)
{
    QOpenGLExtraFunctions* f = d_->f;
    if (!f || vertexCount <= 0) return;
    // Core contexts need not support lines wider than 1 and ES 3 has no line smoothing, so both
    // are drawn as triangles.
    if (isLine(primitive) && (state.lineWidth > 1.0f || state.on(int(Capability::LineSmooth)))) {
        d_->drawRibbons(state, primitive, vertices, vertexCount);
        return;
    }
    // Declared out here because vertices may point into it until stream() has copied the data.
    std::vector<float> quads;
    if (primitive == Primitive::Quads) {
        // Each quad a, b, c, d as the triangles a, b, c and a, c, d.
        const int quadCount = vertexCount / 4;
        // Vertices that do not fill a quad are dropped: 10 vertices make 2 quads and 12 triangle
        // vertices, and fewer than 4 draw nothing.
        quads.reserve(size_t(quadCount) * 6 * immediateStride);
        for (int q = 0; q < quadCount; ++q)
            for (int corner : {0, 1, 2, 0, 2, 3}) {
                const float* v = vertices + (q * 4 + corner) * immediateStride;
                quads.insert(quads.end(), v, v + immediateStride);
            }
        vertices = quads.data();
        vertexCount = quadCount * 6;
        if (!vertexCount) return;
    }
    d_->applyState(state, isLine(primitive));
    QOpenGLShaderProgram* program = d_->useTriangleProgram(state);
    f->glBindVertexArray(d_->streamArray);
    const qint64 offset = d_->stream(vertices, qint64(vertexCount) * immediateStride * sizeof(float));
    const GLsizei stride = immediateStride * sizeof(float);
    // With a buffer bound, OpenGL reads the pointer argument as a byte offset: for a batch at 112
    // the colour starts at 112 + 3 * 4 = 124.
    const auto at = [&](int floats) { return reinterpret_cast<const void*>(offset + floats * sizeof(float)); };
    f->glEnableVertexAttribArray(PositionAttribute);
    f->glVertexAttribPointer(PositionAttribute, 3, GL_FLOAT, GL_FALSE, stride, at(0));
    f->glEnableVertexAttribArray(ColorAttribute);
    f->glVertexAttribPointer(ColorAttribute, 4, GL_FLOAT, GL_FALSE, stride, at(3));
    f->glEnableVertexAttribArray(TexCoordAttribute);
    f->glVertexAttribPointer(TexCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride, at(7));
    f->glEnableVertexAttribArray(NormalAttribute);
    f->glVertexAttribPointer(NormalAttribute, 3, GL_FLOAT, GL_FALSE, stride, at(9));
    f->glDrawArrays(glPrimitive(primitive), 0, vertexCount);
    f->glBindVertexArray(0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    program->release();
}

// Projects the vertices on the CPU, since a width in pixels can only be laid out in window
// coordinates, and makes two triangles of each segment. Ribbons take the vertex colours only;
// texture and lighting do not reach them.
void Renderer::Private::drawRibbons(const State& state, Primitive primitive, const float* vertices, int count)
{
    // The segments, in window coordinates.
    std::vector<std::pair<int, int>> segments;
    if (primitive == Primitive::Lines) {
        // Pairs without overlap: 5 vertices give 0-1 and 2-3, and the last one is ignored.
        for (int i = 0; i + 1 < count; i += 2) segments.emplace_back(i, i + 1);
    } else {
        // A strip of 4 vertices gives 0-1, 1-2 and 2-3, and a loop adds 3-0. With only 2 vertices
        // the closing segment would repeat the first, so it is left out.
        for (int i = 0; i + 1 < count; ++i) segments.emplace_back(i, i + 1);
        if (primitive == Primitive::LineLoop && count > 2) segments.emplace_back(count - 1, 0);
    }
    if (segments.empty()) return;
    const Matrix& model = state.modelView.back();
    const Matrix& projection = state.projection.back();
    const int* viewport = state.viewport.data();
    std::vector<std::array<double, 3>> window(static_cast<size_t>(count));
    std::vector<bool> visible(static_cast<size_t>(count));
    // Each vertex is projected once, though neighbouring segments of a strip share it. One that
    // gluProject refuses takes with it the segments that touch it.
    for (int i = 0; i < count; ++i) {
        const float* v = vertices + i * immediateStride;
        visible[size_t(i)] = gluProject(v[0], v[1], v[2], model.data(), projection.data(), viewport, &window[size_t(i)][0],
                                        &window[size_t(i)][1], &window[size_t(i)][2]);
    }
    const bool smooth = state.on(int(Capability::LineSmooth));
    // Widths below 1 count as 1. A smoothed width of 3 gives a half width of 1.5 and a reach of
    // 2.5, enough for the shader's fade, which ends at 2.
    const float halfWidth = std::max(state.lineWidth, 1.0f) / 2.0f;
    // Smoothed edges fade over the pixel beyond the line's half width.
    const float reach = halfWidth + (smooth ? 1.0f : 0.0f);
    std::vector<float> out; // per vertex: window position 3, colour 4, across 2
    out.reserve(segments.size() * 6 * 9);
    for (const auto& [a, b] : segments) {
        if (!visible[size_t(a)] || !visible[size_t(b)]) continue;
        const auto& p = window[size_t(a)];
        const auto& q = window[size_t(b)];
        double dx = q[0] - p[0];
        double dy = q[1] - p[1];
        const double length = std::hypot(dx, dy);
        // Two ends on the same window point have no direction, and the division below would yield
        // NaN.
        if (length == 0.0) continue;
        dx /= length;
        dy /= length;
        // Extended at both ends by the half width, as a square cap, so that
        // a strip's segments meet without a notch.
        const double ex = dx * halfWidth, ey = dy * halfWidth;
        // The perpendicular, as long as the reach. A plain line of width 4 from (10, 20) to (30,
        // 20) has ex, ey = (2, 0) and nx, ny = (0, 2), so its ribbon covers x from 8 to 32 and y
        // from 18 to 22.
        const double nx = -dy * reach, ny = dx * reach;
        const float* ca = vertices + a * immediateStride + 3;
        const float* cb = vertices + b * immediateStride + 3;
        // side is -1 or 1 and picks the edge. The distance across is interpolated from -reach to
        // reach, while the half width is the same at every corner, which is what the fragment
        // shader compares.
        const auto corner = [&](const std::array<double, 3>& w, double sx, double sy, double side, const float* c) {
            const float v[9] = {float(w[0] + sx + nx * side), float(w[1] + sy + ny * side), float(w[2]),
                                c[0], c[1], c[2], c[3], float(side * reach), halfWidth};
            out.insert(out.end(), v, v + 9);
        };
        // The two triangles share the diagonal from p's -1 side to q's 1 side; each corner takes
        // the colour of its own end, so the colour runs along the line.
        corner(p, -ex, -ey, -1, ca);
        corner(q, ex, ey, -1, cb);
        corner(q, ex, ey, 1, cb);
        corner(p, -ex, -ey, -1, ca);
        corner(q, ex, ey, 1, cb);
        corner(p, -ex, -ey, 1, ca);
    }
    if (out.empty()) return;
    applyState(state, true);
    ribbons->bind();
    // Must be the viewport gluProject used, because the vertex shader undoes that mapping: in a
    // viewport 800 wide starting at 0, window x 400 becomes 0 in clip space.
    ribbons->setUniformValue("uViewport", QVector4D(viewport[0], viewport[1], viewport[2], viewport[3]));
    ribbons->setUniformValue("uSmooth", smooth ? 1 : 0);
    f->glBindVertexArray(streamArray);
    const qint64 offset = stream(out.data(), qint64(out.size() * sizeof(float)));
    const GLsizei stride = 9 * sizeof(float);
    const auto at = [&](int floats) { return reinterpret_cast<const void*>(offset + floats * sizeof(float)); };
    f->glEnableVertexAttribArray(PositionAttribute);
    f->glVertexAttribPointer(PositionAttribute, 3, GL_FLOAT, GL_FALSE, stride, at(0));
    f->glEnableVertexAttribArray(ColorAttribute);
    f->glVertexAttribPointer(ColorAttribute, 4, GL_FLOAT, GL_FALSE, stride, at(3));
    f->glEnableVertexAttribArray(TexCoordAttribute);
    f->glVertexAttribPointer(TexCoordAttribute, 2, GL_FLOAT, GL_FALSE, stride, at(7));
    // drawBatch() enables this attribute in the same vertex array with its own stride; ribbons
    // have no normals, so it must not stay on with an old pointer.
    f->glDisableVertexAttribArray(NormalAttribute);
    f->glDrawArrays(GL_TRIANGLES, 0, GLsizei(out.size() / 9));
    f->glBindVertexArray(0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    ribbons->release();
}

// Uploads only while the name is 0. For changed data the caller has to delete the buffer and set
// the name back to 0, or the old contents go on being drawn.
void Renderer::uploadBuffer(unsigned& bufferName, const QByteArray& data)
{
    QOpenGLExtraFunctions* f = d_->f;
    if (!f || bufferName) return;
    GLuint name = 0;
    f->glGenBuffers(1, &name);
    f->glBindBuffer(GL_ARRAY_BUFFER, name);
    f->glBufferData(GL_ARRAY_BUFFER, data.size(), data.constData(), GL_STATIC_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    bufferName = name;
}

// Reads data only on the first draw, when bufferName is still 0; later draws use the buffer alone.
// Line primitives go straight to OpenGL here and not through drawRibbons().
void Renderer::drawBuffer(const State& state, Primitive primitive, unsigned& bufferName, const QByteArray& data,
                          const BufferArrays& arrays, int first, int count)
{
    QOpenGLExtraFunctions* f = d_->f;
    if (!f) return;
    uploadBuffer(bufferName, data);
    d_->applyState(state, isLine(primitive));
    QOpenGLShaderProgram* program = d_->useTriangleProgram(state);
    f->glBindVertexArray(d_->bufferArray);
    f->glBindBuffer(GL_ARRAY_BUFFER, bufferName);
    // Zero components means that the array is absent: all vertices then share the constant.
    // Constant attribute values belong to the context and not to the vertex array, so they are set
    // at each draw. The pointer refers to the buffer bound just above.
    const auto point = [&](GLuint location, const BufferArrays::Array& a, const float* constant) {
        if (a.components) {
            f->glEnableVertexAttribArray(location);
            f->glVertexAttribPointer(location, a.components, GL_FLOAT, GL_FALSE, a.stride,
                                     reinterpret_cast<const void*>(qintptr(a.offset)));
        } else {
            f->glDisableVertexAttribArray(location);
            f->glVertexAttrib4f(location, constant[0], constant[1], constant[2], constant[3]);
        }
    };
    const float zero[4] = {0, 0, 0, 1};
    // Absent normals, texture coordinates and colours fall back on the current values in the
    // state, as in the fixed-function pipeline.
    const float normal[4] = {state.normal[0], state.normal[1], state.normal[2], 0};
    const float texCoord[4] = {state.texCoord[0], state.texCoord[1], 0, 1};
    point(PositionAttribute, arrays.vertex, zero);
    point(ColorAttribute, arrays.color, state.color.data());
    point(TexCoordAttribute, arrays.texCoord, texCoord);
    point(NormalAttribute, arrays.normal, normal);
    f->glDrawArrays(glPrimitive(primitive), first, count);
    f->glBindVertexArray(0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    program->release();
}

} // namespace Platform::GL
