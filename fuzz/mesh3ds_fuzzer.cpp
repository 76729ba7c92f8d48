// libFuzzer target for the engine's 3DS reader: every input is read; what
// reads is turned into triangles with normals and a buffer, whose layout must
// hold, and written and read again, which must give the same scene.

#include "OrvantaCore/Engine/File3DS/MeshTriangles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Mesh3DSFuzzer {

void check(bool condition)
{
    if (!condition) std::abort();
}

} // namespace Mesh3DSFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Mesh3DSFuzzer;
    const auto scene = File3DS::read(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!scene) return 0;
    size_t faces = 0;
    for (const File3DS::MeshObject& mesh : scene->objects) {
        faces += mesh.faces.size();
        for (const File3DS::Face& face : mesh.faces)
            for (quint16 v : face.vertices) check(v < mesh.vertices.size());
    }
    const File3DS::Triangles triangles = File3DS::triangles(*scene);
    check(size_t(triangles.vertexCount()) == faces * 3);
    for (float n : triangles.normals) check(std::isfinite(n));
    File3DS::BufferLayout layout;
    const QByteArray buffer = File3DS::bufferData(triangles, &layout);
    check(layout.colorLength == 0 && layout.normalLength == layout.vertexLength);
    check(layout.texLength == 0 || layout.texLength == layout.vertexLength / 12 * 8);
    check(quint32(buffer.size()) == layout.totalLength());

    const auto again = File3DS::read(File3DS::write(*scene));
    check(bool(again) && again->objects.size() == scene->objects.size());
    for (size_t i = 0; i < scene->objects.size(); ++i) {
        check(again->objects[i].vertices == scene->objects[i].vertices);
        check(again->objects[i].faces.size() == scene->objects[i].faces.size());
    }
    return 0;
}
