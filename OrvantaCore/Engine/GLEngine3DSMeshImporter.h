#pragma once

// Loads the engine's meshes, 3DS files of the application's resources, into
// OpenGL vertex buffers (GLEngine3DSMeshObject). The file is read by the
// bounded reader of File3DS (no OpenGL; see docs/pin-meshes.md), its normals
// made from the smoothing groups, and the triangles uploaded as one buffer.
// Called with a view's OpenGL context current.

#include "OrvantaCore/Engine/GLEngine3DSMeshObject.h"

#include <QByteArray>
#include <QString>

#include <memory>

class GLEngine3DSMeshImporter {
public:
    // Mesh files larger than this are refused (the pins are a few KB).
    static constexpr qint64 MaxFileBytes = qint64(16) << 20;

    // The mesh of the resource file "<name>.3ds" in meshesDirectory(), or
    // null with one log line when the name is not a plain file name, the
    // file is missing, too large or damaged, holds no triangles, or no
    // OpenGL context is current.
    std::unique_ptr<GLEngine3DSMeshObject> create3DSMeshObjectFromFileNamed(const QString& name) const;

    // The same from a file's bytes; `what` names them in the log line.
    std::unique_ptr<GLEngine3DSMeshObject> create3DSMeshObjectFromData(const QByteArray& bytes, const QString& what) const;

    // Where the mesh files are: "<resources>/Meshes" when it exists, else
    // the folder the build writes them into
    // ("<executable's folder>/../share/orvanta/Meshes").
    static QString meshesDirectory();
    // Empty: the normal folder again.
    static void setMeshesDirectoryForTesting(const QString& directory);
};
