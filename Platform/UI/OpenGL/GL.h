#pragma once

#include "Platform/UI/OpenGL/GLMath.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

// The fixed-function subset of OpenGL the engine views draw with, kept as
// state of the current context (the context an OpenGLView made current; see
// OpenGLView.h) and drawn by a few shader programs, since the 3.3 core and
// ES 3.0 contexts have no fixed function. The calls take OpenGL's names
// without the gl prefix and its defaults.
//
// Without a current context the calls work on a context-free state of the
// thread (matrices, colour, switches: enough for cameras and picking to be
// tested without one); what draws then draws nothing.
namespace Platform::GL {

enum class MatrixMode { ModelView, Projection };

enum class Capability {
    DepthTest,
    Blend,
    CullFace,
    Lighting,
    Light0,
    ColorMaterial,
    RescaleNormal,
    Normalize,
    Texture2D,
    TextureRectangle,
    LineSmooth,
};

enum class Face { Front, Back, FrontAndBack };
enum class Winding { CounterClockwise, Clockwise };
enum class PolygonMode { Fill, Line };
enum class DepthFunction { Never, Less, Equal, LessOrEqual, Greater, NotEqual, GreaterOrEqual, Always };
enum class BlendFactor { Zero, One, SrcAlpha, OneMinusSrcAlpha, DstAlpha, OneMinusDstAlpha, SrcColor, OneMinusSrcColor };
enum class TextureEnvironment { Modulate, Decal, Replace };
enum class LightParameter { Ambient, Diffuse, Specular, Position, ConstantAttenuation, LinearAttenuation, QuadraticAttenuation };
enum class MaterialParameter { Ambient, Diffuse, Specular, Emission, AmbientAndDiffuse, Shininess };
enum class Primitive { Points, Lines, LineStrip, LineLoop, Triangles, TriangleStrip, TriangleFan, Quads };

// glClear's bits.
enum ClearBits : unsigned { ColorBufferBit = 0x4000, DepthBufferBit = 0x100 };

// --- Matrices ----------------------------------------------------------------
void matrixMode(MatrixMode mode);
MatrixMode currentMatrixMode();
void pushMatrix();
// Popping the last matrix of a stack is an error OpenGL ignores: so here (false).
bool popMatrix();
void loadIdentity();
void loadMatrix(const Matrix& m);
void multMatrix(const Matrix& m);
void translate(double x, double y, double z);
void rotate(double angle, double x, double y, double z);
void scale(double x, double y, double z);
void frustum(double left, double right, double bottom, double top, double zNear, double zFar);
void ortho(double left, double right, double bottom, double top, double zNear, double zFar);
// The top of a stack, as glGetDoublev(GL_MODELVIEW_MATRIX / GL_PROJECTION_MATRIX) answers it.
Matrix matrix(MatrixMode mode);
void getDoublev(MatrixMode mode, double out[16]);
int matrixStackDepth(MatrixMode mode);

// --- Viewport and clearing -----------------------------------------------------
void viewport(int x, int y, int width, int height);
// x, y, width, height, as glGetIntegerv(GL_VIEWPORT).
void getViewport(int out[4]);
void clearColor(float r, float g, float b, float a);
void clearDepth(double depth);
void clear(unsigned bits);

// --- Switches ------------------------------------------------------------------
void enable(Capability capability);
void disable(Capability capability);
bool isEnabled(Capability capability);
void depthFunc(DepthFunction function);
void depthMask(bool write);
void blendFunc(BlendFactor source, BlendFactor destination);
void cullFace(Face face);
void frontFace(Winding winding);
// Lines draws the polygons' edges (desktop OpenGL only; ignored on ES).
void polygonMode(Face face, PolygonMode mode);
// Widths above 1 and smoothed lines are drawn as anti-aliased ribbons
// facing the screen (core profiles have no wide lines).
void lineWidth(float width);
float currentLineWidth();

// --- Colour, light and materials -----------------------------------------------
void color4f(float r, float g, float b, float a);
void color3f(float r, float g, float b);
// The current colour (r, g, b, a).
std::array<float, 4> currentColor();
void texEnv(TextureEnvironment mode);
// Light 0, the one light: four values for colours and the position (taken
// through the model-view matrix current at the call, as OpenGL does; w 0 is a
// direction), the first for the attenuations.
void light(LightParameter parameter, const float* values);
void lightf(LightParameter parameter, float value);
// The scene's ambient light (OpenGL's light model ambient, 0.2 by default).
void lightModelAmbient(float r, float g, float b, float a);
void material(Face face, MaterialParameter parameter, const float* values);
void materialf(Face face, MaterialParameter parameter, float value);
// With ColorMaterial enabled the current colour stands for parameter of face.
void colorMaterial(Face face, MaterialParameter parameter);

// --- Immediate batches -----------------------------------------------------------
// begin … end as OpenGL's: the attributes set between are the vertices'.
// Quads become two triangles each; a batch streams through the frame's one
// buffer at end().
void begin(Primitive primitive);
void vertex3f(float x, float y, float z);
void vertex2f(float x, float y);
void texCoord2f(float s, float t);
void normal3f(float x, float y, float z);
void end();

// --- Textures --------------------------------------------------------------------
enum class TextureTarget { Texture2D, Rectangle };
enum class TextureWrap { Repeat, ClampToEdge, MirroredRepeat };
enum class TextureFilter { Nearest, Linear };

// One texture in the global share group: it outlives the context it was
// made in (a view moving to another window gets a new context in the same
// group). Deleted with a context of the group current; when none is, the
// name is released the next time one is.
class Texture {
public:
    ~Texture();

    // RGBA8, row 0 of image at texture coordinate t = 0 (the picture's top at
    // the quad's t = 0). A rectangle texture where rectangles are missing is
    // made a 2-D one (target() tells); sizes above maxTextureSize() are an
    // error. Null with error set when it cannot be made (no current context,
    // a null image, too large, OpenGL refused).
    static std::unique_ptr<Texture> create(const QImage& image, TextureTarget target, QString* error = nullptr);
    // From RGBA bytes whose rows are padded to the unpack alignment
    // (unpackAlignment()); bytes must hold height such rows.
    // storage RGB565 keeps 16 bits a texel (red 5, green 6, blue 5, alpha 1):
    // half the memory of RGBA8, for opaque pictures kept by the hundred
    // (the globe's map tiles).
    enum class Storage { RGBA8, RGB565 };
    static std::unique_ptr<Texture> createFromRGBA(const QByteArray& bytes, int width, int height,
                                                   TextureTarget target, QString* error = nullptr,
                                                   Storage storage = Storage::RGBA8);

    // Replaces every texel by RGBA bytes of the texture's size whose rows are
    // padded to the unpack alignment: cheaper than a new texture for a
    // picture drawn again at the same size. False with error set (the texels
    // unchanged) without a current context or when bytes are too short.
    bool replaceFromRGBA(const QByteArray& bytes, QString* error = nullptr);

    TextureTarget target() const { return target_; }
    int width() const { return width_; }
    int height() const { return height_; }
    unsigned name() const { return name_; }

    void setWrap(TextureWrap s, TextureWrap t);
    void setFilter(TextureFilter minification, TextureFilter magnification);

private:
    Texture() = default;
    static std::unique_ptr<Texture> upload(const uchar* bytes, int width, int height, int alignment,
                                           TextureTarget target, QString* error, Storage storage = Storage::RGBA8);
    TextureTarget target_ = TextureTarget::Texture2D;
    int width_ = 0;
    int height_ = 0;
    unsigned name_ = 0;
};

// The texture drawn while its target's capability is enabled (null: none).
// Not kept alive.
void bindTexture(const Texture* texture);
void pixelStoreUnpackAlignment(int alignment); // 1, 2, 4 or 8; others ignored
int unpackAlignment();

// What the current context offers. Without one: rectangles (as a desktop
// context has them) and a maximum size of 0 (nothing can be uploaded).
bool hasTextureRectangle();
int maxTextureSize();
// For tests: rectangles missing, and the maximum size lowered (0: the context's).
void setTextureRectangleMissingForTesting(bool missing);
void setMaxTextureSizeLimitForTesting(int limit);

// --- Vertex buffers ----------------------------------------------------------------
// Interleaved vertex data in a buffer of the share group, drawn through client
// arrays at byte offsets into it (OpenGL's glVertexPointer & co. on a bound
// buffer). Floats only.
class VertexBuffer {
public:
    explicit VertexBuffer(const QByteArray& data);
    ~VertexBuffer();

    void setVertexPointer(int components, int stride, int offset);
    void setNormalPointer(int stride, int offset);
    void setTexCoordPointer(int components, int stride, int offset);
    void setColorPointer(int components, int stride, int offset); // -1: the current colour
    int size() const { return data_.size(); }

    // Makes the OpenGL buffer now rather than at the first draw, so that its
    // name can be handed out. False without a current context.
    bool upload();
    // The OpenGL buffer's name in the share group (0 until uploaded).
    unsigned name() const { return name_; }

    // Draws count vertices from first (Quads are not offered here). False
    // without a current context or when the arrays reach past the data.
    bool draw(Primitive primitive, int first, int count);

private:
    QByteArray data_;
    unsigned name_ = 0;
    struct Pointer {
        int components = 0; // 0: not enabled
        int stride = 0;
        int offset = 0;
    };
    Pointer vertex_;
    Pointer normal_;
    Pointer texCoord_;
    Pointer color_;
};

// The current context's OpenGL error since the last call, as glGetError
// answers it (0 for none).
unsigned error();
// Renderer and version of the current context ("" without one).
QString rendererString();

} // namespace Platform::GL
