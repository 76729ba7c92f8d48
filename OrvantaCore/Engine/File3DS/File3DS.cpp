/*
 * Reads a 3DS chunk tree into a Scene and writes a Scene back as such a tree. Reading goes down
 * from the main chunk through editor, object and triangle mesh, with one walker visiting the
 * children at each level and a callback choosing which to enter. The first failure records its
 * reason in the Reader and returns false through every level, so a half-filled scene never leaves
 * read(). Writing works from the inside out, because a chunk's length is known only once its body
 * is complete.
 */
#include "OrvantaCore/Engine/File3DS/File3DS.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace File3DS {

namespace File3DSReading {

// A chunk's place in the file: its data runs from `data` to `end` (children
// included), all offsets into the whole file.
struct Chunk {
    // For a chunk at byte 100 with length 40, start is 100, data 106 and end 140, which is also
    // where its next sibling starts.
    quint16 id = 0;
    qint64 start = 0;
    qint64 data = 0;
    qint64 end = 0;
};

// Holds a view and not a copy, so the bytes must outlive it. The number readers do no bounds
// checks; callers first prove the range with chunkAt, counted or a size comparison.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    std::optional<Scene> read(QString* error)
    {
        const qint64 size = bytes_.size();
        if (size < ChunkHeaderBytes) return fail(error, QStringLiteral("the file is %1 bytes, too short for a chunk").arg(size));
        Chunk main;
        // The file's size is the main chunk's limit. Bytes after the main chunk's end are not
        // looked at.
        if (!chunkAt(0, size, main)) return fail(error, reason_);
        if (main.id != MainChunk)
            return fail(error, QStringLiteral("the file does not start with a main chunk (0x%1)").arg(main.id, 4, 16, QLatin1Char('0')));
        Scene scene;
        // Returning true for other chunks means "skipped, go on"; false is kept for damage and
        // ends the walk.
        const bool ok = children(main, [&](const Chunk& c) { return c.id == EditorChunk ? editor(c, scene) : true; });
        if (!ok) return fail(error, reason_);
        return scene;
    }

private:
    static std::optional<Scene> fail(QString* error, const QString& why)
    {
        if (error) *error = why;
        return std::nullopt;
    }

    // Returns false so that a check can record its reason and fail in one statement. It uses the
    // chunk's id and start, which must be set before the call.
    bool damaged(const Chunk& c, const QString& why)
    {
        reason_ = QStringLiteral("chunk 0x%1 at byte %2: %3").arg(c.id, 4, 16, QLatin1Char('0')).arg(c.start).arg(why);
        return false;
    }

    quint16 u16(qint64 at) const { return qFromLittleEndian<quint16>(bytes_.data() + at); }
    quint32 u32(qint64 at) const { return qFromLittleEndian<quint32>(bytes_.data() + at); }
    // The bits are assembled as an integer first, which settles the byte order, and then copied:
    // memcpy reinterprets them without breaking the aliasing rules.
    float f32(qint64 at) const
    {
        const quint32 raw = u32(at);
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }

    // The chunk whose header starts at `at`, which must lie whole within
    // `limit` (its parent's end, or the file's).
    bool chunkAt(qint64 at, qint64 limit, Chunk& c)
    {
        // Subtracting avoids forming an offset past the limit. Leftovers of 1 to 5 bytes at the
        // end of a parent count as damage, not as padding.
        if (limit - at < ChunkHeaderBytes) {
            reason_ = QStringLiteral("a chunk header at byte %1 is cut off by its parent's end at byte %2").arg(at).arg(limit);
            return false;
        }
        c.id = u16(at);
        c.start = at;
        // The 32-bit length is held in 64 bits, so a huge value stays positive and at + length
        // cannot wrap round.
        const qint64 length = u32(at + 2);
        c.data = at + ChunkHeaderBytes;
        c.end = at + length;
        // Also what keeps the walk moving: a length of 0 would make end equal start, and the same
        // chunk would be visited again and again.
        if (length < ChunkHeaderBytes) return damaged(c, QStringLiteral("its length %1 is shorter than its header").arg(length));
        if (length > limit - at) {
            return damaged(c, QStringLiteral("its length %1 reaches past %2 at byte %3")
                                  .arg(length)
                                  .arg(limit == bytes_.size() ? QStringLiteral("the end of the file") : QStringLiteral("its parent's end"))
                                  .arg(limit));
        }
        return true;
    }

    // Visits the children between `from` and the parent's end; every child
    // lies within it (checked), and each step moves forward by at least a
    // header, so damaged lengths can neither escape nor loop.
    template <class Visit>
    bool childrenFrom(const Chunk& parent, qint64 from, Visit&& visit)
    {
        // A start equal to the parent's end is a parent without children and succeeds at once.
        for (qint64 at = from; at < parent.end;) {
            Chunk c;
            if (!chunkAt(at, parent.end, c)) return false;
            if (!visit(c)) return false;
            at = c.end;
        }
        return true;
    }
    template <class Visit>
    bool children(const Chunk& parent, Visit&& visit)
    {
        return childrenFrom(parent, parent.data, std::forward<Visit>(visit));
    }

    bool editor(const Chunk& editorChunk, Scene& scene)
    {
        return children(editorChunk, [&](const Chunk& c) { return c.id == ObjectChunk ? object(c, scene) : true; });
    }

    bool object(const Chunk& objectChunk, Scene& scene)
    {
        // The name, nul-terminated, before the children.
        qint64 nameEnd = objectChunk.data;
        while (nameEnd < objectChunk.end && bytes_[nameEnd] != 0) ++nameEnd;
        // The loop stopped at the chunk's end without meeting a nul, so there is no telling where
        // the children would begin.
        if (nameEnd >= objectChunk.end) return damaged(objectChunk, QStringLiteral("its name has no end"));
        const QString name = QString::fromLatin1(bytes_.data() + objectChunk.data, nameEnd - objectChunk.data);
        return childrenFrom(objectChunk, nameEnd + 1, [&](const Chunk& c) {
            // Each triangle mesh in the object becomes a MeshObject of its own under the same
            // name; an object without one, such as a light, adds nothing.
            if (c.id != TriangleMeshChunk) return true;
            MeshObject mesh;
            mesh.name = name;
            // The mesh is added only once it has been read and checked, in file order.
            if (!triangleMesh(c, mesh)) return false;
            scene.objects.push_back(std::move(mesh));
            return true;
        });
    }

    // The count at the start of a list chunk and that the items fit in it.
    bool counted(const Chunk& c, qint64 itemBytes, qint64& count)
    {
        // Two bytes must be there before the count itself may be read.
        if (c.end - c.data < 2) return damaged(c, QStringLiteral("it has no room for its count"));
        count = u16(c.data);
        // For 12-byte vertices in 26 bytes of data, 24 remain after the count: 2 items fit
        // exactly, 3 would need 36 and are damage. The product is 64-bit and at most 65535 * 12,
        // so it cannot overflow. Checking before the lists are resized also keeps a false count
        // from reserving memory. Spare bytes after the items are accepted here.
        if (count * itemBytes > c.end - c.data - 2)
            return damaged(c, QStringLiteral("%1 items of %2 bytes do not fit in its %3 bytes").arg(count).arg(itemBytes).arg(c.end - c.data - 2));
        return true;
    }

    // Infinities and NaN would spread into every normal computed from the vertex.
    bool finite(const Chunk& c, float value)
    {
        return std::isfinite(value) ? true : damaged(c, QStringLiteral("it holds a value that is not a finite number"));
    }

    bool triangleMesh(const Chunk& meshChunk, MeshObject& mesh)
    {
        // These flags record that a list was present, which its size cannot tell: a list with a
        // count of 0 leaves its vector empty.
        bool hasVertices = false, hasFaces = false, hasMapping = false, hasSmoothing = false;
        const bool ok = children(meshChunk, [&](const Chunk& c) {
            switch (c.id) {
            case VertexListChunk: {
                if (hasVertices) return damaged(c, QStringLiteral("a second vertex list"));
                hasVertices = true;
                qint64 count = 0;
                if (!counted(c, 12, count)) return false;
                // The items start 2 bytes after the data, behind the count; item i, component k
                // lies at 2 + i * 12 + k * 4.
                mesh.vertices.resize(count);
                for (qint64 i = 0; i < count; ++i) {
                    for (int k = 0; k < 3; ++k) {
                        const float v = f32(c.data + 2 + i * 12 + k * 4);
                        if (!finite(c, v)) return false;
                        mesh.vertices[i][k] = v;
                    }
                }
                return true;
            }
            case MappingCoordinatesChunk: {
                if (hasMapping) return damaged(c, QStringLiteral("a second list of mapping coordinates"));
                hasMapping = true;
                qint64 count = 0;
                if (!counted(c, 8, count)) return false;
                mesh.texCoords.resize(count);
                for (qint64 i = 0; i < count; ++i) {
                    for (int k = 0; k < 2; ++k) {
                        const float v = f32(c.data + 2 + i * 8 + k * 4);
                        if (!finite(c, v)) return false;
                        mesh.texCoords[i][k] = v;
                    }
                }
                return true;
            }
            case FaceListChunk: {
                if (hasFaces) return damaged(c, QStringLiteral("a second face list"));
                hasFaces = true;
                qint64 count = 0;
                if (!counted(c, 8, count)) return false;
                mesh.faces.resize(count);
                for (qint64 i = 0; i < count; ++i) {
                    const qint64 at = c.data + 2 + i * 8;
                    // The indices are stored unchecked for now, since the vertex list may come
                    // after the face list.
                    mesh.faces[i].vertices = {u16(at), u16(at + 2), u16(at + 4)};
                    mesh.faces[i].flags = u16(at + 6);
                }
                // The face list's own children follow its faces.
                return childrenFrom(c, c.data + 2 + count * 8, [&](const Chunk& sub) {
                    // The face list is the one list whose remaining bytes are read as chunks, so
                    // stray bytes there do make the file damaged.
                    if (sub.id != SmoothingGroupsChunk) return true;
                    if (hasSmoothing) return damaged(sub, QStringLiteral("a second list of smoothing groups"));
                    hasSmoothing = true;
                    // This list has no count of its own and must match the faces exactly: 3 faces
                    // need 12 bytes.
                    if (sub.end - sub.data != count * 4)
                        return damaged(sub, QStringLiteral("%1 bytes of smoothing groups for %2 faces").arg(sub.end - sub.data).arg(count));
                    for (qint64 i = 0; i < count; ++i) mesh.faces[i].smoothingGroups = u32(sub.data + i * 4);
                    return true;
                });
            }
            default:
                return true;
            }
        });
        // The checks between lists wait until all children are read, because the chunks may come
        // in any order.
        if (!ok) return false;
        const qint64 vertexCount = qint64(mesh.vertices.size());
        // An absent mapping is fine, but one that is present must pair up with the vertices, as
        // both are indexed by the same face corner.
        if (hasMapping && qint64(mesh.texCoords.size()) != vertexCount)
            return damaged(meshChunk, QStringLiteral("%1 mapping coordinates for %2 vertices").arg(mesh.texCoords.size()).arg(vertexCount));
        for (size_t i = 0; i < mesh.faces.size(); ++i) {
            for (quint16 v : mesh.faces[i].vertices) {
                // With 4 vertices the valid indices are 0 to 3. A mesh with faces but no vertex
                // list fails here too, as its vertex count is 0. Later code indexes the vertices
                // without checking again.
                if (v >= vertexCount)
                    return damaged(meshChunk, QStringLiteral("face %1 names vertex %2 of %3").arg(i).arg(v).arg(vertexCount));
            }
        }
        return true;
    }

    QByteArrayView bytes_;
    // Set by the innermost check that fails; the levels above pass on false and leave it as it is.
    QString reason_;
};

} // namespace File3DSReading

std::optional<Scene> read(QByteArrayView bytes, QString* error)
{
    return File3DSReading::Reader(bytes).read(error);
}

namespace File3DSWriting {

// The put functions append in little-endian order whatever the host's own order, mirroring the
// Reader's number readers.
void put16(QByteArray& out, quint16 value)
{
    char b[2];
    qToLittleEndian(value, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    out.append(b, 4);
}

void putFloat(QByteArray& out, float value)
{
    quint32 raw;
    std::memcpy(&raw, &value, sizeof raw);
    put32(out, raw);
}

// A chunk around body.
QByteArray chunk(quint16 id, const QByteArray& body)
{
    QByteArray out;
    out.reserve(ChunkHeaderBytes + body.size());
    put16(out, id);
    // The length counts the header as well: a body of 4 bytes gives 10.
    put32(out, quint32(ChunkHeaderBytes + body.size()));
    out.append(body);
    return out;
}

// The counts are narrowed to 16 bits here, so write() must have turned away larger meshes first.
QByteArray objectChunk(const MeshObject& mesh)
{
    QByteArray vertices;
    put16(vertices, quint16(mesh.vertices.size()));
    for (const auto& v : mesh.vertices)
        for (float c : v) putFloat(vertices, c);

    QByteArray faces;
    put16(faces, quint16(mesh.faces.size()));
    for (const Face& f : mesh.faces) {
        for (quint16 v : f.vertices) put16(faces, v);
        put16(faces, f.flags);
    }
    QByteArray groups;
    for (const Face& f : mesh.faces) put32(groups, f.smoothingGroups);
    // The smoothing groups are a child of the face list and must be in its body before that is
    // wrapped. One face gives 2 + 8 bytes of list and 6 + 4 of groups, so the face list chunk is
    // 26 bytes long.
    faces.append(chunk(SmoothingGroupsChunk, groups));

    QByteArray triangles = chunk(VertexListChunk, vertices);
    // Without coordinates the chunk is omitted; one with a count of 0 would be refused on reading
    // unless the mesh had no vertices.
    if (!mesh.texCoords.empty()) {
        QByteArray mapping;
        put16(mapping, quint16(mesh.texCoords.size()));
        for (const auto& t : mesh.texCoords)
            for (float c : t) putFloat(mapping, c);
        triangles.append(chunk(MappingCoordinatesChunk, mapping));
    }
    triangles.append(chunk(FaceListChunk, faces));

    // Cut before the conversion, one byte per character, so the name takes at most 11 bytes with
    // its nul.
    QByteArray body = mesh.name.left(10).toLatin1();
    body.append('\0');
    body.append(chunk(TriangleMeshChunk, triangles));
    return chunk(ObjectChunk, body);
}

} // namespace File3DSWriting

QByteArray write(const Scene& scene)
{
    using namespace File3DSWriting;
    // The same 4-byte body serves both version chunks. An empty scene is thus 32 bytes: 10 for
    // each version chunk, plus the headers of the editor and the main chunk.
    QByteArray version;
    put32(version, 3);
    QByteArray editor = chunk(MeshVersionChunk, version);
    for (const MeshObject& mesh : scene.objects) {
        if (mesh.vertices.size() > 0xFFFF || mesh.faces.size() > 0xFFFF) continue;
        // Such a mesh would be written as a file the reader rejects whole, so it alone is left
        // out.
        if (!mesh.texCoords.empty() && mesh.texCoords.size() != mesh.vertices.size()) continue;
        editor.append(objectChunk(mesh));
    }
    QByteArray main = chunk(VersionChunk, version);
    main.append(chunk(EditorChunk, editor));
    return chunk(MainChunk, main);
}

} // namespace File3DS
