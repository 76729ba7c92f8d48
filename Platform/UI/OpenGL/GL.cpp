/*
 * Offers a fixed-function OpenGL style interface whose calls mostly just record values in the
 * State that currentState() returns. Nothing is drawn until clear(), end() or VertexBuffer::draw()
 * hands that state to the current context's Renderer; without a renderer they draw nothing.
 * Immediate vertices gather between begin() and end(), each with the colour, texture coordinate
 * and normal current at that moment. Textures and vertex buffers own OpenGL names, which their
 * destructors give back through Renderer. Texture uploads talk to the current QOpenGLContext
 * directly and restore the unpack alignment and binding they change.
 */
#include "Platform/UI/OpenGL/GL.h"

#include "Platform/UI/OpenGL/GLContext.h"
#include "Platform/UI/OpenGL/GLRenderer.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <cmath>

namespace Platform::GL {

namespace {

// The enumerator's value is a bit position in State::enabled: a capability of value 3 is held in
// mask 8. Values must stay below 32 to fit the unsigned mask.
int bit(Capability capability) { return static_cast<int>(capability); }

// Null when no context is current or it has no renderer; each caller has to test for it.
Renderer* currentRenderer()
{
    Context* context = Context::current();
    return context ? context->renderer() : nullptr;
}

// Reads four floats without a check, so the caller's array must hold at least that many.
Vec4 vec4(const float* values) { return {values[0], values[1], values[2], values[3]}; }

// Values per immediate vertex: position 3, colour 4, texture coordinate 2, normal 3.
constexpr int vertexFloats = 12;

} // namespace

// --- Matrices ----------------------------------------------------------------

void matrixMode(MatrixMode mode) { currentState().matrixMode = mode == MatrixMode::ModelView ? 0 : 1; }

MatrixMode currentMatrixMode() { return currentState().matrixMode == 0 ? MatrixMode::ModelView : MatrixMode::Projection; }

// The new top starts as a copy of the old one, so later calls build on it and popMatrix() brings
// the earlier matrix back untouched.
void pushMatrix()
{
    auto& stack = currentState().stack();
    stack.push_back(stack.back());
}

bool popMatrix()
{
    auto& stack = currentState().stack();
    // The last matrix stays, because the other matrix calls use back() without testing for an
    // empty stack.
    if (stack.size() <= 1) return false;
    stack.pop_back();
    return true;
}

void loadIdentity() { currentState().stack().back() = identityMatrix(); }

void loadMatrix(const Matrix& m) { currentState().stack().back() = m; }

// The new matrix goes on the right, as in OpenGL, so the transformation given last acts on a
// vertex first. After translate by 10 and scale by 2 along x, a vertex at 1 lands at 12, not 22.
void multMatrix(const Matrix& m)
{
    Matrix& top = currentState().stack().back();
    top = multiply(top, m);
}

void translate(double x, double y, double z) { multMatrix(translationMatrix(x, y, z)); }
void rotate(double angle, double x, double y, double z) { multMatrix(rotationMatrix(angle, x, y, z)); }
void scale(double x, double y, double z) { multMatrix(scaleMatrix(x, y, z)); }

void frustum(double left, double right, double bottom, double top, double zNear, double zFar)
{
    multMatrix(frustumMatrix(left, right, bottom, top, zNear, zFar));
}

void ortho(double left, double right, double bottom, double top, double zNear, double zFar)
{
    multMatrix(orthoMatrix(left, right, bottom, top, zNear, zFar));
}

// The depth range from -1 to 1 puts the vertices of vertex2f(), which have z = 0, in its middle.
void gluOrtho2D(double left, double right, double bottom, double top) { ortho(left, right, bottom, top, -1.0, 1.0); }

// Returns a copy of the top matrix of the named stack, whichever mode is current.
Matrix matrix(MatrixMode mode)
{
    const State& state = currentState();
    return mode == MatrixMode::ModelView ? state.modelView.back() : state.projection.back();
}

// Writes the 16 values in storage order, column after column, so a translation is found at indexes
// 12 to 14.
void getDoublev(MatrixMode mode, double out[16])
{
    const Matrix m = matrix(mode);
    std::copy(m.begin(), m.end(), out);
}

int matrixStackDepth(MatrixMode mode)
{
    const State& state = currentState();
    return int(mode == MatrixMode::ModelView ? state.modelView.size() : state.projection.size());
}

// --- Viewport and clearing -----------------------------------------------------

void viewport(int x, int y, int width, int height)
{
    if (width < 0 || height < 0) return; // GL_INVALID_VALUE, nothing changes
    currentState().viewport = {x, y, width, height};
}

void getViewport(int out[4])
{
    const auto& v = currentState().viewport;
    std::copy(v.begin(), v.end(), out);
}

void clearColor(float r, float g, float b, float a) { currentState().clearColor = {r, g, b, a}; }
// Depth is held within 0 to 1: a value of 1.5 is stored as 1.
void clearDepth(double depth) { currentState().clearDepth = std::clamp(depth, 0.0, 1.0); }

void clear(unsigned bits)
{
    if (Renderer* renderer = currentRenderer()) renderer->clear(currentState(), bits);
}

// --- Switches ------------------------------------------------------------------

void enable(Capability capability) { currentState().enabled |= 1u << bit(capability); }
void disable(Capability capability) { currentState().enabled &= ~(1u << bit(capability)); }
bool isEnabled(Capability capability) { return currentState().on(bit(capability)); }
void depthFunc(DepthFunction function) { currentState().depthFunc = static_cast<int>(function); }
void depthMask(bool write) { currentState().depthMask = write; }

void blendFunc(BlendFactor source, BlendFactor destination)
{
    // Kept as plain integers; the renderer receives them with the next draw.
    currentState().blendSource = static_cast<int>(source);
    currentState().blendDestination = static_cast<int>(destination);
}

void cullFace(Face face) { currentState().cullFace = static_cast<int>(face); }
void frontFace(Winding winding) { currentState().frontFaceClockwise = winding == Winding::Clockwise; }
// The face is ignored: the mode holds for front and back alike, and every mode but Line clears the
// flag.
void polygonMode(Face, PolygonMode mode) { currentState().polygonLines = mode == PolygonMode::Line; }

void lineWidth(float width)
{
    // Zero, negative and NaN widths fail this test and leave the previous width in force.
    if (width > 0) currentState().lineWidth = width;
}

float currentLineWidth() { return currentState().lineWidth; }

// --- Colour, light and materials -----------------------------------------------

void color4f(float r, float g, float b, float a) { currentState().color = {r, g, b, a}; }
void color3f(float r, float g, float b) { color4f(r, g, b, 1.0f); }
std::array<float, 4> currentColor() { return currentState().color; }
void texEnv(TextureEnvironment mode) { currentState().texEnv = static_cast<int>(mode); }

void light(LightParameter parameter, const float* values)
{
    State& state = currentState();
    switch (parameter) {
    case LightParameter::Ambient: state.lightAmbient = vec4(values); break;
    case LightParameter::Diffuse: state.lightDiffuse = vec4(values); break;
    case LightParameter::Specular: state.lightSpecular = vec4(values); break;
    // The position is turned into eye coordinates with the modelview matrix of this moment, so
    // later matrix calls do not move the light. With a translation of -5 along z, (1, 2, 3, 1)
    // becomes (1, 2, -2, 1), while the direction (1, 2, 3, 0) keeps its values because w = 0
    // cancels the translation column.
    case LightParameter::Position: {
        const Matrix& m = state.modelView.back();
        Vec4 eye;
        for (int r = 0; r < 4; ++r)
            eye[r] = float(m[r] * values[0] + m[4 + r] * values[1] + m[8 + r] * values[2] + m[12 + r] * values[3]);
        state.lightPosition = eye;
        break;
    }
    // The remaining parameters take a single number, so only the first value is read.
    default: lightf(parameter, values[0]); break;
    }
}

void lightf(LightParameter parameter, float value)
{
    State& state = currentState();
    switch (parameter) {
    case LightParameter::ConstantAttenuation: state.constantAttenuation = value; break;
    case LightParameter::LinearAttenuation: state.linearAttenuation = value; break;
    case LightParameter::QuadraticAttenuation: state.quadraticAttenuation = value; break;
    default: break; // colours and the position take four values
    }
}

void lightModelAmbient(float r, float g, float b, float a) { currentState().sceneAmbient = {r, g, b, a}; }

void material(Face face, MaterialParameter parameter, const float* values)
{
    State& state = currentState();
    for (MaterialState* m : {&state.front, &state.back}) {
        // Skips the side that was not asked for; a face that is neither Front nor Back alone
        // passes for both.
        if ((m == &state.front && face == Face::Back) || (m == &state.back && face == Face::Front)) continue;
        switch (parameter) {
        case MaterialParameter::Ambient: m->ambient = vec4(values); break;
        case MaterialParameter::Diffuse: m->diffuse = vec4(values); break;
        case MaterialParameter::Specular: m->specular = vec4(values); break;
        case MaterialParameter::Emission: m->emission = vec4(values); break;
        case MaterialParameter::AmbientAndDiffuse: m->ambient = m->diffuse = vec4(values); break;
        // Shininess reads only values[0], which lets materialf() pass the address of a single
        // float. A value of 200 is stored as 128.
        case MaterialParameter::Shininess: m->shininess = std::clamp(values[0], 0.0f, 128.0f); break;
        }
    }
}

void materialf(Face face, MaterialParameter parameter, float value)
{
    if (parameter != MaterialParameter::Shininess) return; // the colours take four values
    material(face, parameter, &value);
}

void colorMaterial(Face face, MaterialParameter parameter)
{
    // Only colours can follow the current colour; shininess is refused and the earlier setting
    // stays.
    if (parameter == MaterialParameter::Shininess) return;
    currentState().colorMaterialFace = static_cast<int>(face);
    currentState().colorMaterialParameter = static_cast<int>(parameter);
}

// --- Immediate batches -----------------------------------------------------------

void begin(Primitive primitive)
{
    // Starting a batch discards vertices left by an earlier begin() that had no end().
    State& state = currentState();
    state.batchPrimitive = static_cast<int>(primitive);
    state.batch.clear();
}

// Appends one vertex together with a snapshot of the current attributes. Colour, texture
// coordinate and normal must therefore be set before the vertex they belong to, and they carry on
// to later vertices until changed.
void vertex3f(float x, float y, float z)
{
    State& state = currentState();
    // A negative primitive means no batch is open; the vertex is dropped.
    if (state.batchPrimitive < 0) return;
    const float v[vertexFloats] = {x, y, z, state.color[0], state.color[1], state.color[2], state.color[3],
                                  state.texCoord[0], state.texCoord[1], state.normal[0], state.normal[1], state.normal[2]};
    state.batch.insert(state.batch.end(), v, v + vertexFloats);
}

void vertex2f(float x, float y) { vertex3f(x, y, 0.0f); }
void texCoord2f(float s, float t) { currentState().texCoord = {s, t}; }
void normal3f(float x, float y, float z) { currentState().normal = {x, y, z}; }

void end()
{
    State& state = currentState();
    if (state.batchPrimitive < 0) return;
    const auto primitive = static_cast<Primitive>(state.batchPrimitive);
    // Closes the batch before drawing; the primitive was saved above because this overwrites it.
    state.batchPrimitive = -1;
    if (Renderer* renderer = currentRenderer())
        renderer->drawBatch(state, primitive, state.batch.data(), int(state.batch.size() / vertexFloats));
    // Emptied even when there was no renderer to draw it. The renderer gets a pointer into this
    // storage, so it is cleared only after the call.
    state.batch.clear();
}

// --- Textures --------------------------------------------------------------------

namespace {

// These two switches are shared by the whole process, not kept per context, so a test that sets
// them has to reset them.
bool rectangleMissingForTesting = false;
int maxSizeLimitForTesting = 0;

} // namespace

// Stores a plain pointer without taking ownership; the texture's destructor clears it if it is
// still bound in the current state.
void bindTexture(const Texture* texture) { currentState().texture = texture; }

// OpenGL knows only these four row alignments; other numbers leave the setting as it was. It
// governs how createFromRGBA() and replaceFromRGBA() read their bytes.
void pixelStoreUnpackAlignment(int alignment)
{
    if (alignment == 1 || alignment == 2 || alignment == 4 || alignment == 8) currentState().unpackAlignment = alignment;
}

int unpackAlignment() { return currentState().unpackAlignment; }

bool hasTextureRectangle()
{
    if (rectangleMissingForTesting) return false;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // OpenGL ES counts as lacking rectangle textures. With no context current the answer is true.
    return !context || !context->isOpenGLES();
}

int maxTextureSize()
{
    int size = 0;
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        GLint value = 0;
        context->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        size = value;
    }
    // The limit can only lower the driver's figure: 16384 with a limit of 2048 gives 2048, with a
    // limit of 32768 it stays 16384. Without a context the limit alone is returned, or 0 if none
    // is set.
    if (maxSizeLimitForTesting > 0 && (size == 0 || maxSizeLimitForTesting < size)) size = maxSizeLimitForTesting;
    return size;
}

void setTextureRectangleMissingForTesting(bool missing) { rectangleMissingForTesting = missing; }
// Zero means no limit, and negative numbers are turned into it.
void setMaxTextureSizeLimitForTesting(int limit) { maxSizeLimitForTesting = std::max(limit, 0); }

Texture::~Texture()
{
    // Keeps the current state from pointing at a destroyed texture when a later draw reads it.
    if (currentState().texture == this) currentState().texture = nullptr;
    if (name_) Renderer::deleteTexture(name_);
}

std::unique_ptr<Texture> Texture::create(const QImage& image, TextureTarget target, QString* error)
{
    if (image.isNull()) {
        if (error) *error = QStringLiteral("the image is empty");
        return nullptr;
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // Rows of 4-byte pixels are whole words: alignment 4 reads them as laid out.
    return upload(rgba.constBits(), rgba.width(), rgba.height(), 4, target, error);
}

// Checks that the bytes cover the whole picture before OpenGL reads from the bare pointer, which
// carries no length. The unpack alignment current at the call describes the caller's rows and is
// handed on to upload().
std::unique_ptr<Texture> Texture::createFromRGBA(const QByteArray& bytes, int width, int height, TextureTarget target,
                                                 QString* error, Storage storage)
{
    const int alignment = unpackAlignment();
    if (width <= 0 || height <= 0) {
        if (error) *error = QStringLiteral("the size %1×%2 is empty").arg(width).arg(height);
        return nullptr;
    }
    // Rounds the row up to the alignment: 3 pixels are 12 bytes, and alignment 8 makes them (12 +
    // 7) / 8 * 8 = 16. The 64-bit type keeps large sizes from overflowing.
    const qint64 row = (qint64(width) * 4 + alignment - 1) / alignment * alignment;
    // The last row needs no padding: two such rows take 16 + 12 = 28 bytes, not 32.
    const qint64 needed = row * (height - 1) + qint64(width) * 4;
    if (bytes.size() < needed) {
        if (error)
            *error = QStringLiteral("%1 bytes hold no %2×%3 picture with rows aligned to %4 (%5 needed)")
                         .arg(bytes.size()).arg(width).arg(height).arg(alignment).arg(needed);
        return nullptr;
    }
    return upload(reinterpret_cast<const uchar*>(bytes.constData()), width, height, alignment, target, error, storage);
}

// Overwrites all texels of the existing texture, keeping its size, storage format, wrap and
// filter. The bytes must fit the stored size under the current unpack alignment, by the same sum
// as in createFromRGBA().
bool Texture::replaceFromRGBA(const QByteArray& bytes, QString* error)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !name_) {
        if (error) *error = QStringLiteral("no OpenGL context is current");
        return false;
    }
    const int alignment = unpackAlignment();
    const qint64 row = (qint64(width_) * 4 + alignment - 1) / alignment * alignment;
    const qint64 needed = row * (height_ - 1) + qint64(width_) * 4;
    if (bytes.size() < needed) {
        if (error)
            *error = QStringLiteral("%1 bytes hold no %2×%3 picture with rows aligned to %4 (%5 needed)")
                         .arg(bytes.size()).arg(width_).arg(height_).arg(alignment).arg(needed);
        return false;
    }
    QOpenGLFunctions* f = context->functions();
    // Empties errors left by earlier calls, so that the check below reports only what happens
    // here. Those older errors are then no longer available to error().
    while (f->glGetError() != GL_NO_ERROR) {
    }
    const GLenum glTarget = target_ == TextureTarget::Rectangle ? Renderer::textureRectangleTarget : GL_TEXTURE_2D;
    f->glBindTexture(glTarget, name_);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    f->glTexSubImage2D(glTarget, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bytes.constData());
    // Returns to 4, OpenGL's initial value, so other uploads in this context that do not set an
    // alignment still read their rows correctly.
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glBindTexture(glTarget, 0);
    const GLenum failure = f->glGetError();
    if (failure != GL_NO_ERROR) {
        if (error) *error = QStringLiteral("OpenGL refused the texels (error 0x%1)").arg(failure, 4, 16, QLatin1Char('0'));
        return false;
    }
    return true;
}

// The common path of both create functions, which have already made sure that the size is positive
// and the bytes suffice. Returns null with a message when there is no context, the picture is too
// large or OpenGL reports an error.
std::unique_ptr<Texture> Texture::upload(const uchar* bytes, int width, int height, int alignment,
                                         TextureTarget target, QString* error, Storage storage)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        if (error) *error = QStringLiteral("no OpenGL context is current");
        return nullptr;
    }
    // Falls back to an ordinary 2D texture. target_ records the target really used, which later
    // calls need in order to bind the name correctly.
    if (target == TextureTarget::Rectangle && !hasTextureRectangle()) target = TextureTarget::Texture2D;
    const int maximum = maxTextureSize();
    if (width > maximum || height > maximum) {
        if (error)
            *error = QStringLiteral("the picture's %1×%2 pixels exceed the largest texture (%3)")
                         .arg(width).arg(height).arg(maximum);
        return nullptr;
    }
    QOpenGLFunctions* f = context->functions();
    while (f->glGetError() != GL_NO_ERROR) {
    }
    const GLenum glTarget = target == TextureTarget::Rectangle ? Renderer::textureRectangleTarget : GL_TEXTURE_2D;
    // The object exists before the name is made, so the failure return below frees the name
    // through the destructor.
    std::unique_ptr<Texture> texture(new Texture);
    texture->target_ = target;
    texture->width_ = width;
    texture->height_ = height;
    GLuint name = 0;
    f->glGenTextures(1, &name);
    texture->name_ = name;
    f->glBindTexture(glTarget, name);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // Row 0 of the bytes is the picture's top and goes to t = 0.
    const GLint internalFormat = storage == Storage::RGB565 ? GL_RGB565 : GL_RGBA8;
    // The bytes are 8-bit RGBA whatever the storage; for RGB565 the driver reduces them while
    // copying, which loses alpha.
    f->glTexImage2D(glTarget, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // OpenGL does not allow repeating on rectangle textures, so they start out clamped.
    const GLenum wrap = target == TextureTarget::Rectangle ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    f->glTexParameteri(glTarget, GL_TEXTURE_WRAP_S, wrap);
    f->glTexParameteri(glTarget, GL_TEXTURE_WRAP_T, wrap);
    // No mipmaps are uploaded, and the default minifying filter of a 2D texture needs them;
    // without this line the texture would be incomplete and could not be sampled.
    f->glTexParameteri(glTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(glTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glBindTexture(glTarget, 0);
    const GLenum failure = f->glGetError();
    if (failure != GL_NO_ERROR) {
        if (error) *error = QStringLiteral("OpenGL refused the texture (error 0x%1)").arg(failure, 4, 16, QLatin1Char('0'));
        return nullptr; // the name goes with the object
    }
    return texture;
}

// The wrap mode is kept by the OpenGL texture itself, so one call lasts until the next. Without a
// current context the request is dropped, not remembered.
void Texture::setWrap(TextureWrap s, TextureWrap t)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !name_) return;
    // Rectangles only clamp.
    const auto glWrap = [&](TextureWrap wrap) -> GLint {
        // The caller's choice is overruled for rectangles, including those asked for as 2D only if
        // target_ says so.
        if (target_ == TextureTarget::Rectangle) return GL_CLAMP_TO_EDGE;
        switch (wrap) {
        case TextureWrap::Repeat: return GL_REPEAT;
        case TextureWrap::MirroredRepeat: return GL_MIRRORED_REPEAT;
        case TextureWrap::ClampToEdge: break;
        }
        return GL_CLAMP_TO_EDGE;
    };
    const GLenum glTarget = target_ == TextureTarget::Rectangle ? Renderer::textureRectangleTarget : GL_TEXTURE_2D;
    QOpenGLFunctions* f = context->functions();
    f->glBindTexture(glTarget, name_);
    f->glTexParameteri(glTarget, GL_TEXTURE_WRAP_S, glWrap(s));
    f->glTexParameteri(glTarget, GL_TEXTURE_WRAP_T, glWrap(t));
    f->glBindTexture(glTarget, 0);
}

void Texture::setFilter(TextureFilter minification, TextureFilter magnification)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !name_) return;
    // Every filter other than Nearest becomes linear, and neither choice uses mipmaps, as only
    // level 0 is uploaded.
    const auto glFilter = [](TextureFilter filter) -> GLint { return filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR; };
    const GLenum glTarget = target_ == TextureTarget::Rectangle ? Renderer::textureRectangleTarget : GL_TEXTURE_2D;
    QOpenGLFunctions* f = context->functions();
    f->glBindTexture(glTarget, name_);
    f->glTexParameteri(glTarget, GL_TEXTURE_MIN_FILTER, glFilter(minification));
    f->glTexParameteri(glTarget, GL_TEXTURE_MAG_FILTER, glFilter(magnification));
    f->glBindTexture(glTarget, 0);
}

// --- Vertex buffers ----------------------------------------------------------------

VertexBuffer::VertexBuffer(const QByteArray& data)
    : data_(data)
{
}

VertexBuffer::~VertexBuffer()
{
    if (name_) Renderer::deleteBuffer(name_);
}

// These setters only note the layout; draw() checks it against the data. Components are 4-byte
// floats, stride and offset are in bytes, and a stride of 0 means tightly packed.
void VertexBuffer::setVertexPointer(int components, int stride, int offset) { vertex_ = {components, stride, offset}; }
void VertexBuffer::setNormalPointer(int stride, int offset) { normal_ = {3, stride, offset}; }
void VertexBuffer::setTexCoordPointer(int components, int stride, int offset) { texCoord_ = {components, stride, offset}; }

void VertexBuffer::setColorPointer(int components, int stride, int offset)
{
    // A negative component count resets the colour array to an empty Pointer.
    color_ = components < 0 ? Pointer{} : Pointer{components, stride, offset};
}

bool VertexBuffer::upload()
{
    Renderer* renderer = currentRenderer();
    if (!renderer) return false;
    // Success is read from name_ afterwards: it is non-zero once the buffer has an OpenGL name.
    renderer->uploadBuffer(name_, data_);
    return name_ != 0;
}

// Refuses the draw before anything reaches the renderer if the primitive is Quads, positions have
// fewer than two components, or an array would be read past the data. True means the draw was
// handed over, not that OpenGL accepted it.
bool VertexBuffer::draw(Primitive primitive, int first, int count)
{
    Renderer* renderer = currentRenderer();
    if (!renderer || primitive == Primitive::Quads || vertex_.components < 2 || first < 0 || count <= 0) return false;
    const auto reaches = [&](const Pointer& p) {
        // An array with no components is switched off and needs no bytes.
        if (!p.components) return true;
        const qint64 stride = p.stride ? p.stride : qint64(p.components) * 4;
        // The end of the last vertex read must lie within the data. Two floats at offset 24 with
        // stride 32, first 2 and count 4, end at 24 + 32 * 5 + 8 = 192, exactly six vertices of 32
        // bytes.
        return p.offset >= 0 && p.offset + stride * (first + count - 1) + qint64(p.components) * 4 <= data_.size();
    };
    if (!reaches(vertex_) || !reaches(normal_) || !reaches(texCoord_) || !reaches(color_)) return false;
    BufferArrays arrays;
    const auto copy = [](const Pointer& p, BufferArrays::Array& a) {
        a.components = p.components;
        a.stride = p.stride;
        a.offset = p.offset;
    };
    copy(vertex_, arrays.vertex);
    copy(normal_, arrays.normal);
    copy(texCoord_, arrays.texCoord);
    copy(color_, arrays.color);
    renderer->drawBuffer(currentState(), primitive, name_, data_, arrays, first, count);
    return true;
}

// --- Queries ---------------------------------------------------------------------

unsigned error()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Reading an error also clears it in OpenGL, so a second call may answer differently. Without
    // a context the result is 0, the same as no error.
    return context ? context->functions()->glGetError() : 0;
}

QString rendererString()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) return QString();
    QOpenGLFunctions* f = context->functions();
    // Both strings go into one arg() call, so a percent sign in the driver's text is not taken for
    // a placeholder.
    return QStringLiteral("%1, %2")
        .arg(QString::fromLatin1(reinterpret_cast<const char*>(f->glGetString(GL_RENDERER))),
             QString::fromLatin1(reinterpret_cast<const char*>(f->glGetString(GL_VERSION))));
}

} // namespace Platform::GL
