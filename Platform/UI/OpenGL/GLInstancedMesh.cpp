/*
 * Draws many copies of one triangle list with a single instanced call, each copy placed, coloured
 * and textured by its own record, and builds simple shapes to feed it. The setters only store data
 * and raise dirty flags, so they need no context; draw() makes what is missing for the current
 * context, uploads what is dirty and takes matrices and switches from currentState(). The program
 * and vertex array are rebuilt when another context is current, while the two buffers are carried
 * over. The shape builders wind triangles counterclockwise and mark untextured vertices with
 * negative texture coordinates.
 */
#include "Platform/UI/OpenGL/GLInstancedMesh.h"

#include "Platform/UI/OpenGL/GLContext.h"
#include "Platform/UI/OpenGL/GLRenderer.h"

#include <QMatrix3x3>
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include <cmath>

namespace Platform::GL {

namespace GLInstancedMeshDetail {

// Locations 0 to 2 advance per vertex and 3 to 8 per instance; draw() binds them by these numbers,
// so both must change together. An instance facing the eye keeps only the lengths of its axes and
// is offset in eye space, times eye.w so that the size survives a w other than 1. Axes that mirror
// reverse both the cofactor normal and the winding, so the fragment's flip of back faces cancels
// out. An iTexRect without width, or a negative s, turns the texture off.
const char* vertexShader = R"(
uniform mat4 uModelView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform int uFacesEye;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoord;
layout(location = 3) in vec3 iOrigin;
layout(location = 4) in vec3 iAxisX;
layout(location = 5) in vec3 iAxisY;
layout(location = 6) in vec3 iAxisZ;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iTexRect;
out vec3 vNormal;
out vec4 vColor;
out vec2 vTexCoord;
out float vHasTexture;
out float vDistance;
void main()
{
    vec4 eye;
    if (uFacesEye != 0) {
        eye = uModelView * vec4(iOrigin, 1.0);
        eye.xyz += vec3(aPosition.x * length(iAxisX), aPosition.y * length(iAxisY), aPosition.z * length(iAxisZ)) * eye.w;
        vNormal = aNormal;
    } else {
        eye = uModelView * vec4(iOrigin + aPosition.x * iAxisX + aPosition.y * iAxisY + aPosition.z * iAxisZ, 1.0);
        // The cofactors: the inverse transpose up to a factor, which the
        // normalising in the fragment removes (and defined for flat axes).
        vec3 n = cross(iAxisY, iAxisZ) * aNormal.x + cross(iAxisZ, iAxisX) * aNormal.y + cross(iAxisX, iAxisY) * aNormal.z;
        vNormal = uNormalMatrix * n;
    }
    vColor = iColor;
    bool textured = aTexCoord.x >= 0.0 && iTexRect.z > iTexRect.x;
    vHasTexture = textured ? 1.0 : 0.0;
    vTexCoord = textured ? mix(iTexRect.xy, iTexRect.zw, aTexCoord) : vec2(0.0);
    vDistance = length(eye.xyz / eye.w);
    gl_Position = uProjection * eye;
}
)";

const char* fragmentShader = R"(
uniform sampler2D uTexture;
uniform int uUseTexture;
uniform vec3 uLightDirection;
uniform vec4 uLight;       // ambient, diffuse, specular, shininess
uniform vec3 uFadeColor;
uniform vec3 uFade;        // start, end, strength
in vec3 vNormal;
in vec4 vColor;
in vec2 vTexCoord;
in float vHasTexture;
in float vDistance;
out vec4 fragColor;
void main()
{
    vec4 color = vColor;
    if (uUseTexture != 0 && vHasTexture > 0.5) {
        vec4 texel = texture(uTexture, vTexCoord);
        // A transparent instance shows the texture alone (a label over the scene).
        color = vColor.a == 0.0 ? texel : vec4(mix(color.rgb, texel.rgb, texel.a), color.a);
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = normalize(uLightDirection);
    float diffuse = max(dot(n, l), 0.0);
    float highlight = diffuse > 0.0 ? pow(max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0), uLight.w) : 0.0;
    vec3 lit = clamp(color.rgb * (uLight.x + uLight.y * diffuse) + vec3(uLight.z * highlight), 0.0, 1.0);
    float fade = uFade.y > uFade.x ? clamp((vDistance - uFade.x) / (uFade.y - uFade.x), 0.0, 1.0) * uFade.z : 0.0;
    if (color.a < 0.004) discard;
    fragColor = vec4(mix(lit, uFadeColor, fade), color.a);
}
)";

// Shapes that must stay untextured pass -1 for s and t, which the vertex shader recognises by the
// sign of s.
InstancedMesh::Vertex vertex(float x, float y, float z, float nx, float ny, float nz, float s, float t)
{
    return InstancedMesh::Vertex{{x, y, z}, {nx, ny, nz}, {s, t}};
}

} // namespace GLInstancedMeshDetail

using namespace GLInstancedMeshDetail;

// The OpenGL side of the mesh. The program and vertex array belong to context; the buffers are
// shared by the group and outlast a change of context.
struct InstancedMesh::Private {
    QOpenGLContext* context = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> program;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint instanceBuffer = 0;
    // Bytes allocated for instanceBuffer, not bytes in use. It must return to 0 whenever the
    // buffer is given up, or draw() would write into a new buffer that has no storage yet.
    qsizetype instanceCapacity = 0;

    bool prepare(QOpenGLContext* current)
    {
        // The program is tested too because context is set before compiling: after a failure the
        // context matches but the program is null, so the next draw tries again.
        if (context == current && program) return true;
        // Another context: its program and vertex array are not ours to
        // delete from here (buffers are shared and stay).
        program.reset();
        vertexArray = 0;
        context = current;
        const bool es = current->isOpenGLES();
        // The version directive has to precede all other shader code, so it is put in front of the
        // common source here. ES has no default float precision in fragment shaders and needs one
        // declared.
        const QByteArray header = es ? QByteArrayLiteral("#version 300 es\nprecision highp float;\nprecision highp int;\n")
                                     : QByteArrayLiteral("#version 330 core\n");
        auto made = std::make_unique<QOpenGLShaderProgram>();
        if (!made->addShaderFromSourceCode(QOpenGLShader::Vertex, header + vertexShader)
            || !made->addShaderFromSourceCode(QOpenGLShader::Fragment, header + fragmentShader) || !made->link()) {
            qWarning("instanced mesh: %s", qPrintable(made->log().trimmed()));
            return false;
        }
        program = std::move(made);
        // Made only after linking has succeeded, so a failed attempt leaves no vertex array
        // behind.
        current->extraFunctions()->glGenVertexArrays(1, &vertexArray);
        return true;
    }
};

InstancedMesh::InstancedMesh()
    : d_(std::make_unique<Private>())
{
}

InstancedMesh::~InstancedMesh()
{
    if (d_->vertexBuffer) Renderer::deleteBuffer(d_->vertexBuffer);
    if (d_->instanceBuffer) Renderer::deleteBuffer(d_->instanceBuffer);
    // Vertex arrays are not shared between contexts: the same number in another context could name
    // someone else's array, so it is deleted only while its own context is current.
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current && current == d_->context && d_->vertexArray) current->extraFunctions()->glDeleteVertexArrays(1, &d_->vertexArray);
}

void InstancedMesh::setTriangles(std::vector<Vertex> vertices)
{
    vertices_ = std::move(vertices);
    // The upload waits for the next draw(), so several calls between two draws cost one upload.
    verticesDirty_ = true;
}

void InstancedMesh::setInstances(std::vector<Instance> instances)
{
    instances_ = std::move(instances);
    instancesDirty_ = true;
}

// Gives up the OpenGL objects but keeps the vertices and instances in memory. With both dirty
// flags raised, the next draw() builds everything again from them.
void InstancedMesh::releaseResources()
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (d_->vertexBuffer) Renderer::deleteBuffer(d_->vertexBuffer);
    if (d_->instanceBuffer) Renderer::deleteBuffer(d_->instanceBuffer);
    d_->vertexBuffer = d_->instanceBuffer = 0;
    d_->instanceCapacity = 0;
    if (current && current == d_->context && d_->vertexArray) current->extraFunctions()->glDeleteVertexArrays(1, &d_->vertexArray);
    d_->vertexArray = 0;
    d_->program.reset();
    d_->context = nullptr;
    verticesDirty_ = instancesDirty_ = true;
}

bool InstancedMesh::draw()
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current) return false;
    // Nothing to draw counts as success, and is settled before any shader is compiled or buffer
    // made.
    if (vertices_.empty() || instances_.empty()) return true;
    if (!d_->prepare(current)) return false;
    QOpenGLExtraFunctions* f = current->extraFunctions();
    const State& state = currentState();

    if (!d_->vertexBuffer) {
        f->glGenBuffers(1, &d_->vertexBuffer);
        // A new buffer is empty, so the data must go up even if it has not changed since the last
        // upload.
        verticesDirty_ = true;
    }
    if (!d_->instanceBuffer) {
        f->glGenBuffers(1, &d_->instanceBuffer);
        instancesDirty_ = true;
    }
    if (verticesDirty_) {
        f->glBindBuffer(GL_ARRAY_BUFFER, d_->vertexBuffer);
        f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STATIC_DRAW);
        verticesDirty_ = false;
    }
    if (instancesDirty_) {
        f->glBindBuffer(GL_ARRAY_BUFFER, d_->instanceBuffer);
        const qsizetype bytes = qsizetype(instances_.size() * sizeof(Instance));
        // The storage only grows. With 100 instances, then 60, then 120, the first and last
        // allocate while the second overwrites the front of the buffer; the 40 stale records
        // behind it are not drawn, as the instance count comes from instances_.
        if (bytes > d_->instanceCapacity) {
            f->glBufferData(GL_ARRAY_BUFFER, bytes, instances_.data(), GL_DYNAMIC_DRAW);
            d_->instanceCapacity = bytes;
        } else {
            f->glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances_.data());
        }
        instancesDirty_ = false;
    }

    // The switches of the fixed-function state, as its own draws apply them.
    applySwitches(f, state, false);

    QOpenGLShaderProgram* program = d_->program.get();
    // The uniforms below are set on the bound program, so binding comes first.
    program->bind();
    const Matrix& modelView = state.modelView.back();
    program->setUniformValue("uModelView", toFloatMatrix(modelView));
    program->setUniformValue("uProjection", toFloatMatrix(state.projection.back()));
    Matrix inverse;
    QMatrix3x3 normalMatrix;
    // In OpenGL's column-major order, index r * 4 + c is row c, column r of the inverse, so this
    // copy also transposes it, as normals need. A model-view that cannot be inverted leaves the
    // identity QMatrix3x3 starts with.
    if (invert(modelView, inverse))
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) normalMatrix(r, c) = float(inverse[size_t(r * 4 + c)]);
    program->setUniformValue("uNormalMatrix", normalMatrix);
    program->setUniformValue("uFacesEye", facesEye_ ? 1 : 0);
    program->setUniformValue("uLightDirection", QVector3D(lighting_.direction[0], lighting_.direction[1], lighting_.direction[2]));
    program->setUniformValue("uLight", QVector4D(lighting_.ambient, lighting_.diffuse, lighting_.specular, lighting_.shininess));
    program->setUniformValue("uFadeColor", QVector3D(fade_.color[0], fade_.color[1], fade_.color[2]));
    program->setUniformValue("uFade", QVector3D(fade_.start, fade_.end, fade_.strength));
    // The shader samples a sampler2D, so a rectangle texture is left out and the instances show
    // their plain colour.
    const bool textured = texture_ && texture_->target() == TextureTarget::Texture2D && texture_->name();
    program->setUniformValue("uUseTexture", textured ? 1 : 0);
    program->setUniformValue("uTexture", 0);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, textured ? texture_->name() : 0);

    // Bound before the attribute calls, which record into the bound vertex array. Each
    // glVertexAttribPointer also captures the buffer bound at that moment, hence the change of
    // buffer between the vertex and the instance attributes.
    f->glBindVertexArray(d_->vertexArray);
    f->glBindBuffer(GL_ARRAY_BUFFER, d_->vertexBuffer);
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, position)));
    f->glEnableVertexAttribArray(1);
    f->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, normal)));
    f->glEnableVertexAttribArray(2);
    f->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, texCoord)));
    f->glBindBuffer(GL_ARRAY_BUFFER, d_->instanceBuffer);
    const struct {
        GLuint location;
        GLint components;
        size_t offset;
    } perInstance[] = {
        {3, 3, offsetof(Instance, origin)}, {4, 3, offsetof(Instance, axisX)}, {5, 3, offsetof(Instance, axisY)},
        {6, 3, offsetof(Instance, axisZ)},  {7, 4, offsetof(Instance, color)}, {8, 4, offsetof(Instance, texRect)},
    };
    for (const auto& a : perInstance) {
        f->glEnableVertexAttribArray(a.location);
        f->glVertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, sizeof(Instance), at(a.offset));
        // A divisor of 1 moves the attribute on once per instance rather than once per vertex.
        f->glVertexAttribDivisor(a.location, 1);
    }
    f->glDrawArraysInstanced(GL_TRIANGLES, 0, GLsizei(vertices_.size()), GLsizei(instances_.size()));
    // Unbound first, so that later attribute calls cannot alter this mesh's vertex array.
    f->glBindVertexArray(0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    program->release();
    return true;
}

// Side 1, centred on the origin and facing +z. The upper edge has t = 0, where a Texture keeps the
// top row of its image, so pictures stand upright.
std::vector<InstancedMesh::Vertex> InstancedMesh::square()
{
    return {vertex(-0.5f, -0.5f, 0, 0, 0, 1, 0, 1), vertex(0.5f, -0.5f, 0, 0, 0, 1, 1, 1), vertex(0.5f, 0.5f, 0, 0, 0, 1, 1, 0),
            vertex(-0.5f, -0.5f, 0, 0, 0, 1, 0, 1), vertex(0.5f, 0.5f, 0, 0, 0, 1, 1, 0), vertex(-0.5f, 0.5f, 0, 0, 0, 1, 0, 0)};
}

// Reaches from -1 to 1 on each axis, so an instance's axes are half its edges. Six faces of two
// triangles give 36 vertices; the top and bottom carry no texture.
std::vector<InstancedMesh::Vertex> InstancedMesh::box()
{
    std::vector<Vertex> out;
    // Each face: its normal n and two axes u (s grows) and v (up), counterclockwise seen from outside.
    const struct {
        float n[3], u[3], v[3];
        bool textured;
    } faces[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, true},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, true},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, true},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, true},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, false}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, false},
    };
    for (const auto& face : faces) {
        // a and b run from -1 to 1 along u and v. On the +z face, a = 1 and b = 1 give the
        // position (1, 1, 1) with s = 1 and t = 0, the picture's upper right corner.
        const auto corner = [&](float a, float b) {
            const float s = face.textured ? (a + 1) / 2 : -1;
            const float t = face.textured ? (1 - b) / 2 : -1;
            return vertex(face.n[0] + a * face.u[0] + b * face.v[0], face.n[1] + a * face.u[1] + b * face.v[1],
                          face.n[2] + a * face.u[2] + b * face.v[2], face.n[0], face.n[1], face.n[2], s, t);
        };
        for (const auto& [a, b] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}})
            out.push_back(corner(a, b));
    }
    return out;
}

// Radius 1 with the poles on the y axis, so each position is its own normal. Counts too small to
// enclose a volume are raised: 3 slices and 2 stacks, the least, give 6 triangles.
std::vector<InstancedMesh::Vertex> InstancedMesh::sphere(int slices, int stacks)
{
    slices = std::max(3, slices);
    stacks = std::max(2, stacks);
    std::vector<Vertex> out;
    const auto point = [&](int i, int j) {
        const double theta = 2 * M_PI * i / slices, phi = M_PI * j / stacks;
        // The minus on z makes growing theta run to the right as seen from outside, which keeps
        // the triangles below counterclockwise.
        const float x = float(std::sin(phi) * std::cos(theta)), y = float(std::cos(phi)), z = float(-std::sin(phi) * std::sin(theta));
        return vertex(x, y, z, x, y, z, -1, -1);
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            const Vertex a = point(i, j), b = point(i, j + 1), c = point(i + 1, j + 1), e = point(i + 1, j);
            // At the upper pole a and e coincide, and at the lower one b and c do, so the triangle
            // that would have no area is left out in the first and last stack.
            if (j > 0) out.insert(out.end(), {a, b, e});
            if (j < stacks - 1) out.insert(out.end(), {e, b, c});
        }
    return out;
}

// A ring around the y axis: u goes round the ring and v round the tube. Radii 1 and 0.25 reach
// from x = 0.75 to x = 1.25. The normal points away from the tube's centre line, not from the
// origin.
std::vector<InstancedMesh::Vertex> InstancedMesh::torus(float majorRadius, float minorRadius, int segments, int sides)
{
    segments = std::max(3, segments);
    sides = std::max(3, sides);
    std::vector<Vertex> out;
    const auto point = [&](int i, int j) {
        const double u = 2 * M_PI * i / segments, v = 2 * M_PI * j / sides;
        const float nx = float(std::cos(v) * std::cos(u)), ny = float(std::sin(v)), nz = float(-std::cos(v) * std::sin(u));
        const float cx = float(majorRadius * std::cos(u)), cz = float(-majorRadius * std::sin(u));
        return vertex(cx + minorRadius * nx, minorRadius * ny, cz + minorRadius * nz, nx, ny, nz, -1, -1);
    };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            const Vertex a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), e = point(i, j + 1);
            out.insert(out.end(), {a, b, c, a, c, e});
        }
    return out;
}

// An open tube without caps, radius 1, from y = 0 to y = 1: an instance's origin is its foot and
// axisY its whole length. Neighbouring sides share their edge normals, so the shading looks round.
std::vector<InstancedMesh::Vertex> InstancedMesh::cylinder(int sides)
{
    sides = std::max(3, sides);
    std::vector<Vertex> out;
    for (int i = 0; i < sides; ++i) {
        const double a0 = 2 * M_PI * i / sides, a1 = 2 * M_PI * (i + 1) / sides;
        const float x0 = float(std::cos(a0)), z0 = float(-std::sin(a0)), x1 = float(std::cos(a1)), z1 = float(-std::sin(a1));
        const Vertex p = vertex(x0, 0, z0, x0, 0, z0, -1, -1), q = vertex(x1, 0, z1, x1, 0, z1, -1, -1);
        const Vertex r = vertex(x1, 1, z1, x1, 0, z1, -1, -1), s = vertex(x0, 1, z0, x0, 0, z0, -1, -1);
        out.insert(out.end(), {p, q, r, p, r, s});
    }
    return out;
}

bool replaceTextureRegion(const Texture& texture, int x, int y, const QImage& image)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current || !texture.name() || texture.target() != TextureTarget::Texture2D || image.isNull()) return false;
    // The image must fit entirely, nothing is clipped: 64 wide at x = 200 in a texture 256 wide
    // would end at 264 and is refused.
    if (x < 0 || y < 0 || x + image.width() > texture.width() || y + image.height() > texture.height()) return false;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QOpenGLExtraFunctions* f = current->extraFunctions();
    f->glBindTexture(GL_TEXTURE_2D, texture.name());
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Rows of an RGBA8888 image are 4-byte aligned and tightly packed.
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, rgba.width(), rgba.height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.constBits());
    // Puts back the alignment that callers set through pixelStoreUnpackAlignment(), since the 4
    // above is only for this upload.
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment());
    f->glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

} // namespace Platform::GL
