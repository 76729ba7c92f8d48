/*
 * Points the buffer's arrays at their blocks once, when the mesh is made, so that drawing needs no
 * further set-up.
 */
#include "OrvantaCore/Engine/GLEngine3DSMeshObject.h"

#include "Platform/UI/OpenGL/GL.h"

GLEngine3DSMeshObject::GLEngine3DSMeshObject(std::unique_ptr<Platform::GL::VertexBuffer> buffer, const GLEngine3DSMeshInfoStruct& info)
    : buffer_(std::move(buffer))
    , info_(info)
{
    using namespace Platform::GL;
    // Tightly packed blocks: each array's stride is its own element.
    buffer_->setVertexPointer(3, 0, 0);
    if (hasNormals()) buffer_->setNormalPointer(0, int(info_.vertexLength + info_.colorLength + info_.texLength));
    // Set in either case, unlike normals and texture coordinates: a mesh without colours passes -1
    // as the component count.
    buffer_->setColorPointer(hasColors() ? 3 : -1, 0, int(info_.vertexLength));
    if (hasTexCoords()) buffer_->setTexCoordPointer(2, 0, int(info_.vertexLength + info_.colorLength));
}

// Defined here, where VertexBuffer is a complete type; the unique_ptr could not delete it from the
// header's forward declaration.
GLEngine3DSMeshObject::~GLEngine3DSMeshObject() = default;

bool GLEngine3DSMeshObject::draw()
{
    if (vertexCount() < 3) return false;
    // Rounds down to whole triangles: 8 vertices draw as 6.
    return buffer_->draw(Platform::GL::Primitive::Triangles, 0, vertexCount() / 3 * 3);
}
