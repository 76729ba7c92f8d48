// Writes the globe's four pin meshes as 3DS files, from geometry made here,
// so that the build reproduces them byte for byte:
//   single_pin             a slim needle with a round head
//   multiple_pin           the needle with three heads (a cluster of places)
//   single_pin_selected    single_pin with a ring round the head
//   multiple_pin_selected  multiple_pin with a ring round the heads
// Each fits the cube -0.5 … 0.5 with the needle's point at y = -0.5 (the
// pin drawing stands that point on the globe, y along the radius), has fewer
// than 200 triangles, one smoothing group per part (so the importer's normals
// come out smooth) and no colours of its own (the drawing colours it).
//
//   orvanta-pin-meshes OUTPUT_FOLDER

#include "OrvantaCore/Engine/File3DS/File3DS.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using Vec3 = std::array<float, 3>;

constexpr double pi = 3.14159265358979323846;

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec3& a, const Vec3& b) { return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A part under construction: faces are turned to face away from the point
// `inside` gives for their centre, so every part is wound counter-clockwise
// seen from outside whatever order the loops below visit its corners in.
struct Part {
    File3DS::MeshObject mesh;
    quint32 group = 1;
    std::function<Vec3(const Vec3&)> inside;

    quint16 vertex(double x, double y, double z)
    {
        mesh.vertices.push_back({float(x), float(y), float(z)});
        return quint16(mesh.vertices.size() - 1);
    }
    void triangle(quint16 a, quint16 b, quint16 c)
    {
        const Vec3& pa = mesh.vertices[a];
        const Vec3& pb = mesh.vertices[b];
        const Vec3& pc = mesh.vertices[c];
        const Vec3 centre{(pa[0] + pb[0] + pc[0]) / 3, (pa[1] + pb[1] + pc[1]) / 3, (pa[2] + pb[2] + pc[2]) / 3};
        const Vec3 normal = cross(minus(pb, pa), minus(pc, pa));
        File3DS::Face face;
        face.vertices = dot(normal, minus(centre, inside(centre))) >= 0 ? std::array<quint16, 3>{a, b, c}
                                                                        : std::array<quint16, 3>{a, c, b};
        face.smoothingGroups = group;
        mesh.faces.push_back(face);
    }
};

// A cone from the point (0, -0.5, 0) up to a circle of radius at height top
// (inside the head); at most 32 sides.
File3DS::MeshObject needle(double radius, double top, int sides)
{
    Part part;
    part.mesh.name = QStringLiteral("needle");
    part.inside = [](const Vec3& p) { return Vec3{0, p[1], 0}; };
    const quint16 tip = part.vertex(0, -0.5, 0);
    std::vector<quint16> ring;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * pi * i / sides;
        ring.push_back(part.vertex(radius * std::cos(a), top, radius * std::sin(a)));
    }
    // Each side shares a group with its two neighbours only: smooth round
    // the needle, while at the point (where every side meets) a side's
    // normal stays its own way instead of the mean of all, straight down.
    for (int i = 0; i < sides; ++i) {
        part.triangle(tip, ring[i], ring[(i + 1) % sides]);
        part.mesh.faces.back().smoothingGroups = (1u << i) | (1u << ((i + 1) % sides));
    }
    return part.mesh;
}

// A sphere of `slices` meridians and `stacks` bands (poles included).
File3DS::MeshObject head(const QString& name, Vec3 centre, double radius, int slices, int stacks)
{
    Part part;
    part.mesh.name = name;
    part.group = 2;
    part.inside = [centre](const Vec3&) { return centre; };
    const quint16 top = part.vertex(centre[0], centre[1] + radius, centre[2]);
    std::vector<std::vector<quint16>> rings;
    for (int s = 1; s < stacks; ++s) {
        const double polar = pi * s / stacks;
        std::vector<quint16> ring;
        for (int i = 0; i < slices; ++i) {
            const double a = 2 * pi * i / slices;
            ring.push_back(part.vertex(centre[0] + radius * std::sin(polar) * std::cos(a), centre[1] + radius * std::cos(polar),
                                       centre[2] + radius * std::sin(polar) * std::sin(a)));
        }
        rings.push_back(ring);
    }
    const quint16 bottom = part.vertex(centre[0], centre[1] - radius, centre[2]);
    for (int i = 0; i < slices; ++i) {
        const int j = (i + 1) % slices;
        part.triangle(top, rings.front()[i], rings.front()[j]);
        for (size_t s = 0; s + 1 < rings.size(); ++s) {
            part.triangle(rings[s][i], rings[s + 1][i], rings[s + 1][j]);
            part.triangle(rings[s][i], rings[s + 1][j], rings[s][j]);
        }
        part.triangle(bottom, rings.back()[j], rings.back()[i]);
    }
    return part.mesh;
}

// A torus lying flat (in a plane of constant y) round centre: its tube has
// `sides` faces, its circle `segments`.
File3DS::MeshObject ring(Vec3 centre, double radius, double tube, int segments, int sides)
{
    Part part;
    part.mesh.name = QStringLiteral("ring");
    part.group = 4;
    part.inside = [centre, radius](const Vec3& p) {
        const double dx = p[0] - centre[0], dz = p[2] - centre[2];
        const double d = std::hypot(dx, dz);
        return Vec3{float(centre[0] + dx / d * radius), centre[1], float(centre[2] + dz / d * radius)};
    };
    std::vector<std::vector<quint16>> loops;
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * pi * i / segments;
        std::vector<quint16> loop;
        for (int k = 0; k < sides; ++k) {
            const double b = 2 * pi * k / sides;
            const double r = radius + tube * std::cos(b);
            loop.push_back(part.vertex(centre[0] + r * std::cos(a), centre[1] + tube * std::sin(b), centre[2] + r * std::sin(a)));
        }
        loops.push_back(loop);
    }
    for (int i = 0; i < segments; ++i) {
        const auto& l0 = loops[i];
        const auto& l1 = loops[(i + 1) % segments];
        for (int k = 0; k < sides; ++k) {
            const int m = (k + 1) % sides;
            part.triangle(l0[k], l1[k], l1[m]);
            part.triangle(l0[k], l1[m], l0[m]);
        }
    }
    return part.mesh;
}

File3DS::Scene singlePin(bool selected)
{
    const Vec3 centre{0, 0.3f, 0};
    File3DS::Scene scene;
    scene.objects.push_back(needle(0.035, centre[1], 8));
    scene.objects.push_back(head(QStringLiteral("head"), centre, 0.2, 10, 6));
    if (selected) scene.objects.push_back(ring(centre, 0.27, 0.035, 12, 3));
    return scene;
}

File3DS::Scene multiplePin(bool selected)
{
    File3DS::Scene scene;
    scene.objects.push_back(needle(0.035, 0.25, 8));
    scene.objects.push_back(head(QStringLiteral("head1"), {0, 0.36f, 0}, 0.14, 7, 4));
    scene.objects.push_back(head(QStringLiteral("head2"), {-0.17f, 0.2f, 0.05f}, 0.14, 7, 4));
    scene.objects.push_back(head(QStringLiteral("head3"), {0.17f, 0.2f, -0.05f}, 0.14, 7, 4));
    if (selected) scene.objects.push_back(ring({0, 0.27f, 0}, 0.36, 0.035, 10, 3));
    return scene;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "orvanta-pin-meshes: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvanta-pin-meshes OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "orvanta-pin-meshes: cannot make %s\n", argv[1]);
        return 1;
    }
    const QDir dir(folder);
    bool ok = writeFile(dir.filePath(QStringLiteral("single_pin.3ds")), File3DS::write(singlePin(false)));
    ok = writeFile(dir.filePath(QStringLiteral("single_pin_selected.3ds")), File3DS::write(singlePin(true))) && ok;
    ok = writeFile(dir.filePath(QStringLiteral("multiple_pin.3ds")), File3DS::write(multiplePin(false))) && ok;
    ok = writeFile(dir.filePath(QStringLiteral("multiple_pin_selected.3ds")), File3DS::write(multiplePin(true))) && ok;
    return ok ? 0 : 1;
}
