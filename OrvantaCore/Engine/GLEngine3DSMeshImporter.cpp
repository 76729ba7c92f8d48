/*
 * Turns a mesh name, or the bytes of a 3DS file, into a drawable OpenGL vertex buffer. The name
 * route checks the name, finds the folder, reads the file within its bounds and hands the bytes to
 * the data route, which parses, triangulates, packs and uploads them. A failure at any step logs
 * one line and gives null, so a caller gets a complete mesh or nothing. The one piece of shared
 * state is the folder override, which the folder lookup consults first.
 */
#include "OrvantaCore/Engine/GLEngine3DSMeshImporter.h"

#include "OrvantaCore/Engine/File3DS/MeshTriangles.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/UI/OpenGL/GL.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace GLEngine3DSMeshImporterFile {

// Returned by reference: the setter assigns through it and meshesDirectory() reads it. An empty
// string means no override.
QString& meshesDirectoryOverride()
{
    static QString directory;
    return directory;
}

// nullptr_t converts to an empty unique_ptr, so a caller can log and leave in one return
// statement.
std::nullptr_t fail(const QString& what, const QString& why)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside a mesh name is not
    // taken for a placeholder.
    Platform::log(QStringLiteral("GLEngine3DSMeshImporter: cannot load the mesh %1: %2").arg(what, why));
    return nullptr;
}

// A resource name is a file name of the meshes folder, never a path.
bool isPlainName(const QString& name)
{
    static const QString forbidden = QStringLiteral("/\\:");
    // With the separators of the list above refused as well, "..", "../pin" and "C:pin" all fail
    // here, before a path is built from the name.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.size() > 255) return false;
    for (QChar c : name)
        if (c.isNull() || c.category() == QChar::Other_Control || forbidden.contains(c)) return false;
    return true;
}

} // namespace GLEngine3DSMeshImporterFile

using namespace GLEngine3DSMeshImporterFile;

QString GLEngine3DSMeshImporter::meshesDirectory()
{
    const QString& override = meshesDirectoryOverride();
    if (!override.isEmpty()) return override;
    const QString inResources = Platform::AppPaths::resourcesDirectory() + QStringLiteral("/Meshes");
    if (QFileInfo(inResources).isDir()) return inResources;
    // Not tested for existence: if this folder is missing too, the load reports the file's full
    // path as not existing.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvanta/Meshes"));
}

void GLEngine3DSMeshImporter::setMeshesDirectoryForTesting(const QString& directory)
{
    meshesDirectoryOverride() = directory;
}

std::unique_ptr<GLEngine3DSMeshObject> GLEngine3DSMeshImporter::create3DSMeshObjectFromFileNamed(const QString& name) const
{
    const QString what = QStringLiteral("\"%1\"").arg(name);
    if (!isPlainName(name)) return fail(what, QStringLiteral("not a resource name"));
    const QString directory = meshesDirectory();
    const QString path = QDir(directory).filePath(name + QStringLiteral(".3ds"));
    if (!QFileInfo::exists(path)) return fail(what, QStringLiteral("%1 does not exist").arg(QDir::toNativeSeparators(path)));
    Platform::SafeFile::Rules rules;
    rules.maxBytes = MaxFileBytes;
    rules.within = directory;
    bool ok = false;
    QString why;
    const QByteArray bytes = Platform::SafeFile::read(path, rules, &ok, &why);
    if (!ok) return fail(what, why);
    return create3DSMeshObjectFromData(bytes, QStringLiteral("%1 (%2)").arg(what, QDir::toNativeSeparators(path)));
}

std::unique_ptr<GLEngine3DSMeshObject> GLEngine3DSMeshImporter::create3DSMeshObjectFromData(const QByteArray& bytes, const QString& what) const
{
    // Checked here as well as in the file rules, because bytes can be passed in directly without
    // having come through the file route.
    if (bytes.size() > MaxFileBytes) return fail(what, QStringLiteral("%1 bytes is more than a mesh file may hold").arg(bytes.size()));
    QString error;
    const auto scene = File3DS::read(bytes, &error);
    if (!scene) return fail(what, QStringLiteral("the file is damaged (%1)").arg(error));
    const File3DS::Triangles triangles = File3DS::triangles(*scene);
    // Refused before a buffer is made, so a mesh object holds at least one triangle.
    if (triangles.vertexCount() == 0) return fail(what, QStringLiteral("it holds no triangles"));
    File3DS::BufferLayout layout;
    const QByteArray data = File3DS::bufferData(triangles, &layout);
    auto buffer = std::make_unique<Platform::GL::VertexBuffer>(data);
    if (!buffer->upload()) return fail(what, QStringLiteral("no OpenGL context is current"));
    GLEngine3DSMeshInfoStruct info;
    // The record is filled after the upload and before the buffer is moved into the mesh object,
    // since the local pointer is empty from then on.
    info.vboID = buffer->name();
    info.normalLength = layout.normalLength;
    info.colorLength = layout.colorLength;
    info.vertexLength = layout.vertexLength;
    info.texLength = layout.texLength;
    return std::make_unique<GLEngine3DSMeshObject>(std::move(buffer), info);
}
