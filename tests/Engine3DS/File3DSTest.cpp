/*
 * Checks the 3DS reader and writer against each other and against files built byte by byte. One
 * set of helpers assembles chunks, lists and whole files by hand, and another walks a written file
 * to find where its chunks lie. The tests send these bytes through readExact, whole, cut short or
 * with a count or length overwritten, and look at the scene or the error text that comes back.
 * Several damage tests start from the same fixture scene, so its vertex and face counts are built
 * into their patches and expected messages.
 */
#include "OrvantaCore/Engine/File3DS/File3DS.h"

#include <QtEndian>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <set>
#include <limits>
#include <memory>
#include <gtest/gtest.h>

namespace File3DSTestFile {

using namespace File3DS;

// The bytes handed to the reader live in a buffer of exactly their size, so
// that a read one byte past the end is caught by the address sanitizer
// (a QByteArray keeps a terminating nul and often more behind its end).
std::optional<Scene> readExact(const QByteArray& bytes, QString* error = nullptr)
{
    const qsizetype n = bytes.size();
    // Empty input still gets one byte of storage, so the view has a real pointer with length 0.
    // The buffer is freed on return, so the scene that comes back has to own its data.
    std::unique_ptr<char[]> copy(new char[n > 0 ? n : 1]);
    if (n > 0) std::memcpy(copy.get(), bytes.constData(), size_t(n));
    return read(QByteArrayView(copy.get(), n), error);
}

// A small object: two triangles sharing an edge, with mapping coordinates,
// flags and smoothing groups.
MeshObject quad(const QString& name = QStringLiteral("quad"))
{
    MeshObject mesh;
    mesh.name = name;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The two faces differ in flags and groups, so values swapped between faces would show.
    // 0x80000001 sets the highest and lowest bits, which catches a group mask narrowed on the way.
    mesh.faces = {Face{{0, 1, 2}, 7, 1}, Face{{0, 2, 3}, 3, 0x80000001u}};
    return mesh;
}

Scene fixtureScene()
{
    Scene scene;
    // The order matters: spanOf finds the first chunk of an id, so patches land in "first", which
    // has 4 vertices, 4 mapping coordinates and 2 faces. "second" has no mapping coordinates and
    // covers that path.
    scene.objects = {quad(QStringLiteral("first")), quad(QStringLiteral("second"))};
    scene.objects[1].texCoords.clear();
    scene.objects[1].vertices[2] = {2, 3, -4};
    return scene;
}

// A chunk as the format has it, for files made by hand.
QByteArray chunk(quint16 id, const QByteArray& body)
{
    QByteArray out(ChunkHeaderBytes, '\0');
    qToLittleEndian<quint16>(id, out.data());
    // The stored length counts the header too: a 4-byte body after the 2-byte id and 4-byte length
    // gives 10, and an empty chunk gives 6.
    qToLittleEndian<quint32>(quint32(ChunkHeaderBytes + body.size()), out.data() + 2);
    return out + body;
}

QByteArray u16(quint16 v)
{
    QByteArray out(2, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

QByteArray f32(float v)
{
    quint32 raw;
    // The float's bits are copied into an integer so that the byte order can be fixed without
    // changing the value; NaN and infinity pass through as they are.
    std::memcpy(&raw, &v, 4);
    QByteArray out(4, '\0');
    qToLittleEndian(raw, out.data());
    return out;
}

QByteArray vertexList(const std::vector<std::array<float, 3>>& vertices)
{
    // The count is 16 bits wide, so a list made here must stay at or below 65535 entries.
    QByteArray body = u16(quint16(vertices.size()));
    for (const auto& v : vertices) body += f32(v[0]) + f32(v[1]) + f32(v[2]);
    return chunk(VertexListChunk, body);
}

QByteArray faceList(const std::vector<std::array<quint16, 3>>& faces, const QByteArray& children = {})
{
    QByteArray body = u16(quint16(faces.size()));
    // Each face takes 8 bytes: three vertex indices and a flags word, here 0. Children such as
    // smoothing groups follow the last face inside the same chunk, and the count does not cover
    // them.
    for (const auto& f : faces) body += u16(f[0]) + u16(f[1]) + u16(f[2]) + u16(0);
    return chunk(FaceListChunk, body + children);
}

// main > editor > object "o" > triangle mesh holding meshBody, with
// editorExtra after the object.
QByteArray fileWithMesh(const QByteArray& meshBody, const QByteArray& editorExtra = {})
{
    // The size of 2 takes in the literal's terminating nul, which ends the object's name in the
    // file.
    const QByteArray object = chunk(ObjectChunk, QByteArray("o", 2) + chunk(TriangleMeshChunk, meshBody));
    return chunk(MainChunk, chunk(EditorChunk, object + editorExtra));
}

// The smallest sound mesh used here: three vertices and one face, with neither smoothing groups
// nor mapping coordinates.
const QByteArray triangleBody = vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + faceList({{0, 1, 2}});

// Where each chunk of a file lies, found by walking the containers the
// reader descends into.
struct Span {
    quint16 id;
    qsizetype start;
    qsizetype end;
    // The end of the enclosing chunk's data, or the file size for the main chunk. The length tests
    // use it to work out a length that overshoots by one byte.
    qsizetype parentEnd;
    int depth; // 0: the main chunk
};

// Adds each chunk before its children, so the result is in file order. Lengths and counts are
// followed unchecked, so the bytes must be well formed; the tests walk the written file and damage
// a copy afterwards.
void walk(const QByteArray& bytes, qsizetype from, qsizetype to, std::vector<Span>& out, int depth = 0)
{
    for (qsizetype at = from; at + ChunkHeaderBytes <= to;) {
        const quint16 id = qFromLittleEndian<quint16>(bytes.constData() + at);
        const qsizetype end = at + qFromLittleEndian<quint32>(bytes.constData() + at + 2);
        out.push_back({id, at, end, to, depth});
        qsizetype data = at + ChunkHeaderBytes;
        // An object's children start after its name and the closing nul: for "first" that is 6
        // bytes past the header.
        if (id == ObjectChunk) data = bytes.indexOf('\0', data) + 1;
        // Skips the count and the face records to reach the children. With 2 faces that is 2 + 8 *
        // 2 = 18 bytes.
        if (id == FaceListChunk) data += 2 + 8 * qFromLittleEndian<quint16>(bytes.constData() + data);
        if (id == MainChunk || id == EditorChunk || id == ObjectChunk || id == TriangleMeshChunk || id == FaceListChunk)
            walk(bytes, data, end, out, depth + 1);
        at = end;
    }
}

std::vector<Span> spans(const QByteArray& bytes)
{
    std::vector<Span> out;
    walk(bytes, 0, bytes.size(), out);
    return out;
}

qsizetype spanOf(const QByteArray& bytes, quint16 id)
{
    // The first match in file order wins, so for the fixture this gives the first object's chunk;
    // -1 means that the id does not occur.
    for (const Span& s : spans(bytes))
        if (s.id == id) return s.start;
    return -1;
}

} // namespace File3DSTestFile

using namespace File3DSTestFile;

TEST(File3DSTest, WhatIsWrittenReadsBackAsItWas)
{
    const Scene scene = fixtureScene();
    QString error;
    const auto back = readExact(write(scene), &error);
    ASSERT_TRUE(back) << qPrintable(error);
    ASSERT_EQ(back->objects.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const MeshObject& a = scene.objects[i];
        const MeshObject& b = back->objects[i];
        EXPECT_EQ(b.name, a.name);
        // Exact comparison is right here: coordinates are stored as 32-bit floats, so a round trip
        // must not change them.
        EXPECT_EQ(b.vertices, a.vertices);
        EXPECT_EQ(b.texCoords, a.texCoords);
        ASSERT_EQ(b.faces.size(), a.faces.size());
        for (size_t f = 0; f < a.faces.size(); ++f) {
            EXPECT_EQ(b.faces[f].vertices, a.faces[f].vertices);
            EXPECT_EQ(b.faces[f].flags, a.faces[f].flags);
            EXPECT_EQ(b.faces[f].smoothingGroups, a.faces[f].smoothingGroups);
        }
    }
}

TEST(File3DSTest, ChunksItDoesNotKnowAreSkippedByTheirLength)
{
    // A material block beside the object, a light-like chunk in the object
    // after the mesh, an empty unknown chunk and a local axis chunk in the mesh.
    const QByteArray material = chunk(0xAFFF, chunk(0xA000, QByteArray("red\0", 4)));
    // The filler bytes would make impossible headers if the reader went into them: 0x7f repeated
    // reads as a length of 0x7F7F7F7F, far past the chunk. Reading on without an error shows that
    // the body was stepped over.
    const QByteArray meshBody = chunk(0x4160, QByteArray(48, '\x7f')) + triangleBody + chunk(0x1234, {});
    const QByteArray object = chunk(ObjectChunk, QByteArray("o", 2) + chunk(TriangleMeshChunk, meshBody) + chunk(0x4600, QByteArray(12, 'x')));
    // Material stands on both sides of the object, so skipping must land exactly on the object's
    // header and then exactly on the editor's end.
    const QByteArray file = chunk(MainChunk, chunk(VersionChunk, QByteArray(4, '\3')) + chunk(0xB000, QByteArray(20, '\1'))
                                                 + chunk(EditorChunk, material + object + material));
    QString error;
    const auto scene = readExact(file, &error);
    ASSERT_TRUE(scene) << qPrintable(error);
    ASSERT_EQ(scene->objects.size(), 1u);
    EXPECT_EQ(scene->objects[0].vertices.size(), 3u);
    ASSERT_EQ(scene->objects[0].faces.size(), 1u);
    // The hand-made face list has no smoothing chunk, and the face must then come out with no
    // groups set.
    EXPECT_EQ(scene->objects[0].faces[0].smoothingGroups, 0u);
    EXPECT_TRUE(scene->objects[0].texCoords.empty());
}

TEST(File3DSTest, AFileWithoutMeshesIsAnEmptyScene)
{
    // The third file does have an object, but without a triangle mesh chunk inside, so it must add
    // nothing to the scene and must not count as damage.
    for (const QByteArray& file : {chunk(MainChunk, {}), chunk(MainChunk, chunk(EditorChunk, {})),
                                   chunk(MainChunk, chunk(EditorChunk, chunk(ObjectChunk, QByteArray("camera\0", 7) + chunk(0x4700, QByteArray(32, 0)))))}) {
        QString error;
        const auto scene = readExact(file, &error);
        ASSERT_TRUE(scene) << qPrintable(error);
        EXPECT_TRUE(scene->objects.empty());
    }
}

// Every length short of the whole file is a cut-off file: the main chunk
// claims more than there is.
TEST(File3DSTest, AFileCutAtAnyByteIsDamaged)
{
    const QByteArray file = write(fixtureScene());
    // Starts at 0, so the empty file and the cuts inside the main header are covered as well; the
    // full size is left out because that file is sound.
    for (qsizetype cut = 0; cut < file.size(); ++cut) {
        QString error;
        EXPECT_FALSE(readExact(file.left(cut), &error)) << "cut at " << cut;
        EXPECT_FALSE(error.isEmpty()) << "cut at " << cut;
    }
}

// The same cuts with the main chunk's length mended to the cut, so that the
// damage lies inside: a chunk straddling the new end. Only cuts between the
// main chunk's own children leave a whole (smaller) file.
TEST(File3DSTest, AFileCutInsideWithItsMainLengthMendedIsDamagedUnlessTheCutFallsBetweenWholeChunks)
{
    const QByteArray file = write(fixtureScene());
    // A header alone counts as whole, since a main chunk without children reads as an empty scene.
    std::set<qsizetype> whole{ChunkHeaderBytes};
    for (const Span& s : spans(file))
        if (s.depth == 1) whole.insert(s.end);
    ASSERT_GE(whole.size(), 3u); // after the header, the version chunk and the editor
    // Starting at the header size keeps the length field, bytes 2 to 5, inside the cut file when
    // it is overwritten. The last step is the uncut file, which must read.
    for (qsizetype cut = ChunkHeaderBytes; cut <= file.size(); ++cut) {
        QByteArray bytes = file.left(cut);
        qToLittleEndian<quint32>(quint32(cut), bytes.data() + 2);
        QString error;
        const auto scene = readExact(bytes, &error);
        // Tests both directions: a cut on a child's boundary must be accepted, and a cut elsewhere
        // refused.
        EXPECT_EQ(bool(scene), whole.count(cut) == 1) << "cut at " << cut << ": " << qPrintable(error);
    }
}

// Each chunk's length in turn made impossible: zero (which would loop),
// shorter than its header, one byte past its parent's end, the largest.
TEST(File3DSTest, AnyChunkWithAnImpossibleLengthMakesTheFileDamaged)
{
    const QByteArray file = write(fixtureScene());
    const std::vector<Span> all = spans(file);
    // Main, version and editor make 3 chunks, the first object adds 6 and the second, without
    // mapping coordinates, 5. A lower count would mean that the walk missed some and left them
    // untested.
    ASSERT_GE(all.size(), 14u);
    for (const Span& s : all) {
        // For a chunk at 40 whose parent ends at 100, the third length is 61, so it ends at 101.
        // The largest value also catches an end position computed in 32 bits, which would wrap
        // round.
        for (const qint64 length : {qint64(0), qint64(5), qint64(s.parentEnd - s.start + 1), qint64(0xFFFFFFFF)}) {
            QByteArray bytes = file;
            qToLittleEndian<quint32>(quint32(length), bytes.data() + s.start + 2);
            QString error;
            EXPECT_FALSE(readExact(bytes, &error)) << "chunk 0x" << std::hex << s.id << std::dec << " at " << s.start << " length " << length;
            // The message must also say where the damage lies, not just that there is some.
            EXPECT_TRUE(error.contains(QStringLiteral("at byte"))) << qPrintable(error);
        }
    }
}

TEST(File3DSTest, AnUnknownChunkOfZeroLengthDoesNotLoop)
{
    QByteArray zero = chunk(0x1234, {});
    qToLittleEndian<quint32>(0, zero.data() + 2);
    // The zero-length chunk is placed in the editor, in the mesh and in the main chunk, so the
    // loop over children is tried at three levels.
    for (const QByteArray& file : {fileWithMesh(triangleBody, zero), fileWithMesh(triangleBody + zero),
                                   chunk(MainChunk, zero + chunk(EditorChunk, {}))}) {
        QString error;
        EXPECT_FALSE(readExact(file, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("shorter than its header"))) << qPrintable(error);
    }
}

// Counts larger than their chunk, faces naming missing vertices and other
// inner damage, each as a patch of a written file or a file made by hand.
TEST(File3DSTest, InnerDamageMakesTheFileDamaged)
{
    const QByteArray file = write(fixtureScene());
    // Returns a copy of the fixture file with one 16-bit value replaced in the first chunk of that
    // id. The offset counts from the end of the header: 0 is the count, 2 the first face's first
    // index, and 2 + 8 + 4 the second face's third index.
    const auto patched16 = [&](quint16 id, qsizetype offsetInData, quint16 value) {
        QByteArray bytes = file;
        const qsizetype at = spanOf(file, id);
        EXPECT_GE(at, 0);
        qToLittleEndian<quint16>(value, bytes.data() + at + ChunkHeaderBytes + offsetInData);
        return bytes;
    };
    const QByteArray nan = f32(std::numeric_limits<float>::quiet_NaN());
    const QByteArray infinity = f32(std::numeric_limits<float>::infinity());
    // The array holds eight letters and no nul, and the object is the last chunk of the file, so a
    // search for the name's end that leaves the chunk would also leave the buffer.
    const QByteArray noName = chunk(MainChunk, chunk(EditorChunk, chunk(ObjectChunk, QByteArray("nameless"))));
    const struct {
        const char* what;
        QByteArray bytes;
        // A piece of the expected error, so that a case passes when the right check caught it.
        // With 3 faces the count needs 2 + 24 bytes and still fits, as smoothing data follows the
        // 2 real faces; what is then misread can fail in more than one way, so just "at byte" is
        // matched.
        const char* reason;
    } cases[] = {
        {"vertex count one too many", patched16(VertexListChunk, 0, 5), "do not fit"},
        {"vertex count the largest", patched16(VertexListChunk, 0, 0xFFFF), "do not fit"},
        {"face count past its chunk", patched16(FaceListChunk, 0, 5), "do not fit"},
        {"face count reaching into its children", patched16(FaceListChunk, 0, 3), "at byte"},
        {"face count the largest", patched16(FaceListChunk, 0, 0xFFFF), "do not fit"},
        {"mapping count one too many", patched16(MappingCoordinatesChunk, 0, 5), "do not fit"},
        {"mapping count one too few", patched16(MappingCoordinatesChunk, 0, 3), "mapping coordinates for 4 vertices"},
        {"face index equal to the vertex count", patched16(FaceListChunk, 2, 4), "names vertex 4 of 4"},
        {"face index the largest", patched16(FaceListChunk, 2 + 8 + 4, 0xFFFF), "names vertex 65535 of 4"},
        {"faces without vertices", fileWithMesh(faceList({{0, 1, 2}})), "names vertex 0 of 0"},
        {"no room for a count", fileWithMesh(chunk(VertexListChunk, QByteArray(1, '\0'))), "no room for its count"},
        {"smoothing groups for fewer faces", fileWithMesh(vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + faceList({{0, 1, 2}, {0, 2, 1}}, chunk(SmoothingGroupsChunk, QByteArray(4, 1)))),
         "4 bytes of smoothing groups for 2 faces"},
        {"smoothing groups for more faces", fileWithMesh(vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + faceList({{0, 1, 2}}, chunk(SmoothingGroupsChunk, QByteArray(8, 1)))),
         "8 bytes of smoothing groups for 1 faces"},
        {"a second vertex list", fileWithMesh(vertexList({{0, 0, 0}}) + triangleBody), "a second vertex list"},
        {"a second face list", fileWithMesh(triangleBody + faceList({{0, 1, 2}})), "a second face list"},
        {"a vertex that is not a number", fileWithMesh(chunk(VertexListChunk, u16(1) + f32(0) + nan + f32(0))), "not a finite number"},
        {"an infinite mapping coordinate", fileWithMesh(vertexList({{0, 0, 0}}) + chunk(MappingCoordinatesChunk, u16(1) + infinity + f32(0))), "not a finite number"},
        {"an object name without its end", noName, "its name has no end"},
        {"a file of another kind", chunk(0x4949, chunk(EditorChunk, {})), "does not start with a main chunk"},
        {"five bytes", QByteArray("\x4d\x4d\x06\x00\x00", 5), "too short"},
        {"nothing", QByteArray(), "too short"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(readExact(c.bytes, &error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.what << ": " << qPrintable(error);
    }
}

TEST(File3DSTest, CountsTheFormatCannotHoldAreLeftOutWhenWriting)
{
    Scene scene;
    scene.objects.push_back(quad(QStringLiteral("kept")));
    MeshObject tooMany = quad(QStringLiteral("big"));
    // 70000 does not fit the 16-bit count. Both lists grow together, so the size is the reason for
    // leaving this object out and not a mismatch.
    tooMany.vertices.resize(70000, {0, 0, 0});
    tooMany.texCoords.resize(70000, {0, 0});
    scene.objects.push_back(tooMany);
    MeshObject mismatched = quad(QStringLiteral("odd"));
    // Leaves 3 mapping coordinates for 4 vertices, which the reader would refuse, so the writer
    // must drop the object to keep the file readable.
    mismatched.texCoords.pop_back();
    scene.objects.push_back(mismatched);
    scene.objects.push_back(quad(QStringLiteral("a name longer than ten")));
    const auto back = readExact(write(scene));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->objects.size(), 2u);
    EXPECT_EQ(back->objects[0].name, QStringLiteral("kept"));
    // An overlong name does not cost the object its place: it is cut to its first ten characters.
    EXPECT_EQ(back->objects[1].name, QStringLiteral("a name lon"));
}
