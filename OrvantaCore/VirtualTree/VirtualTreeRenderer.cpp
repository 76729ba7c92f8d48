/*
 * Turns a scene's objects and links into instance transforms and colours, and draws them in a
 * fixed order each frame. The setters record a change and mark the instances dirty; draw() then
 * rebuilds them if needed, sorts rounded shapes into near and far meshes, and draws connections,
 * families, persons, labels and the selection ring. The unsplit person list stays behind in
 * allPersons, parallel to personIndices, and drawLabels() walks both together to choose and place
 * names. The scene is held by plain pointer, so it must stay alive until setScene() replaces it.
 */
#include "OrvantaCore/VirtualTree/VirtualTreeRenderer.h"

#include "OrvantaCore/VirtualTree/VirtualTreeCamera.h"
#include "OrvantaCore/VirtualTree/VirtualTreeLabelAtlas.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/OpenGL/GLInstancedMesh.h"

#include <algorithm>
#include <cmath>

using namespace Platform;
using Instance = GL::InstancedMesh::Instance;

namespace VirtualTreeRendererDetail {

// Takes an angle of either sign and beyond a full turn, so callers can multiply a generation or
// decade without reducing it first.
QColor hue(double degrees, double saturation = 0.55, double value = 0.9)
{
    // fmod keeps the sign of its argument: generation -5 gives 210 - 235 = -25 degrees, which the
    // next step lifts to 335, since fromHsvF wants a hue from 0 to 1.
    double h = std::fmod(degrees, 360.0);
    if (h < 0) h += 360;
    return QColor::fromHsvF(float(h / 360), float(saturation), float(value));
}

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

QColor lighter(const QColor& c, double towardsWhite)
{
    // Each channel covers the given share of its way to 1: 0.45 with 0.55 becomes 0.45 + 0.55 *
    // 0.55, about 0.75. The alpha of the input is dropped.
    return rgb(c.redF() + (1 - c.redF()) * towardsWhite, c.greenF() + (1 - c.greenF()) * towardsWhite,
               c.blueF() + (1 - c.blueF()) * towardsWhite);
}

void set3(float out[3], const QVector3D& v)
{
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}

// The three axes carry rotation and scale together: their directions turn the mesh and their
// lengths size it. Later code reads sizes back from them, as split() and drawLabels() do.
Instance makeInstance(const QVector3D& origin, const QVector3D& x, const QVector3D& y, const QVector3D& z, const QColor& color)
{
    Instance i{};
    set3(i.origin, origin);
    set3(i.axisX, x);
    set3(i.axisY, y);
    set3(i.axisZ, z);
    i.color[0] = float(color.redF());
    i.color[1] = float(color.greenF());
    i.color[2] = float(color.blueF());
    i.color[3] = float(color.alphaF());
    return i;
}

// A ring in the x-y plane (the torus' x-z plane turned up), radius 1.
std::vector<GL::InstancedMesh::Vertex> upright(std::vector<GL::InstancedMesh::Vertex> vertices)
{
    // A quarter turn about x: (x, y, z) becomes (x, z, -y), so (0, 0, 1) goes to (0, 1, 0).
    // Normals take the same turn, or the lighting would not fit the surface.
    for (auto& v : vertices) {
        std::swap(v.position[1], v.position[2]);
        v.position[2] = -v.position[2];
        std::swap(v.normal[1], v.normal[2]);
        v.normal[2] = -v.normal[2];
    }
    // The swap mirrored the winding: turn each triangle back.
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) std::swap(vertices[i + 1], vertices[i + 2]);
    return vertices;
}

// The floor of 1e-3 keeps a sphere from collapsing to nothing when an object has no extent.
float maxHalf(const QVector3D& h) { return std::max({std::abs(h.x()), std::abs(h.y()), std::abs(h.z()), 1e-3f}); }

} // namespace VirtualTreeRendererDetail

using namespace VirtualTreeRendererDetail;

struct VirtualTreeRenderer::Private {
    GL::InstancedMesh persons, labelled, families, tubes, labels, selection;
    // Rounded shapes seen small are drawn with few triangles: the software
    // renderer spends its time on vertices, and a ring a few pixels wide
    // looks the same with a tenth of them.
    GL::InstancedMesh personsFar, familiesFar;
    // Every instance, before the near and far split. allPersons[k] belongs to the scene object
    // personIndices[k], so both must be filled in the same order.
    std::vector<Instance> allPersons, allFamilies;
    // The view the near and far sets were split for (split again when it moves).
    GL::Matrix splitView{};
    double splitScale = 0;
    bool splitDirty = true;
    std::unique_ptr<GL::VertexBuffer> lines;
    int lineVertexCount = 0;
    VirtualTreeLabelAtlas atlas;
    // Starts at a value no look setting uses, so the first rebuild loads the person meshes.
    int meshKind = -1;
    int familyKind = -1;
    std::vector<int> personIndices;       // scene indices of the person objects
    std::vector<int> personInstanceOf;    // per scene index, its instance among persons (-1: none)
    // Handed to the atlas with the object's ID; labelChanged() raises it so that the slot no
    // longer matches.
    std::vector<quint64> labelRevision;   // per scene index
    // The median over the scene, found in setScene(). Tube thickness and the shortest fade depth
    // scale with it.
    float unit = 1;                       // a person's typical half height
    float treeRadius = 10;
    QImage silhouettes[2];

    // The gender's silhouette for cards without a picture, loaded once.
    const QImage& silhouette(bool female)
    {
        QImage& image = silhouettes[female ? 1 : 0];
        // An image that fails to load stays null and is asked for again at the next call.
        if (image.isNull()) image = Images::imageNamed(Person::genderIconForGender(female ? 1 : 0), QSizeF(96, 96));
        return image;
    }

    Private()
    {
        // The person meshes are missing here because their shape depends on the look;
        // rebuildInstances() loads them.
        families.setTriangles(upright(GL::InstancedMesh::torus(1, 0.12f, 32, 8)));
        familiesFar.setTriangles(upright(GL::InstancedMesh::torus(1, 0.12f, 10, 4)));
        tubes.setTriangles(GL::InstancedMesh::cylinder(10));
        labels.setTriangles(GL::InstancedMesh::square());
        labels.setFacesEye(true);
        selection.setTriangles(upright(GL::InstancedMesh::torus(1, 0.06f, 48, 8)));
        selection.setFacesEye(true);
    }
};

VirtualTreeRenderer::VirtualTreeRenderer()
    : d_(std::make_unique<Private>())
{
}

VirtualTreeRenderer::~VirtualTreeRenderer() = default;

QColor VirtualTreeRenderer::personColor(const VirtualTreePersonObject& person, const VirtualTreeLook& look)
{
    QColor color;
    switch (look.personColor) {
    // Steps of 47 degrees keep neighbouring generations well apart: 0 is at 210, 1 at 257, and 4
    // at 398, which wraps to 38. As 47 and 360 share no factor, a hue returns only after 360
    // generations.
    case 1: color = hue(210 + 47 * person.generation); break;
    case 2:
        color = person.line == 1 ? rgb(0.30, 0.52, 0.92) : person.line == 2 ? rgb(0.92, 0.40, 0.55) : rgb(0.62, 0.66, 0.62);
        break;
    // One hue per century, 40 degrees apart: 1874 gives 18 - 10 = 8, so 320 degrees, and 1900
    // gives 360, which is 0. The circle closes after nine centuries. Year 0 stands for unknown and
    // is grey.
    case 3: color = person.birthYear ? hue(40.0 * (person.birthYear / 100 - 10)) : rgb(0.65, 0.65, 0.65); break;
    case 4: color = person.female ? rgb(0.95, 0.45, 0.65) : rgb(0.30, 0.55, 0.95); break;
    default: color = rgb(0.42, 0.62, 0.86); break;
    }
    // Applied after the choice above, so it works with each colour scheme. Scaling the three
    // channels alike darkens the colour and keeps its hue.
    if (look.deadDarker && person.dead) color = rgb(color.redF() * 0.62, color.greenF() * 0.62, color.blueF() * 0.62);
    return color;
}

QColor VirtualTreeRenderer::familyColor(const VirtualTreeFamilyObject& family, const VirtualTreeLook& look)
{
    switch (look.familyColor) {
    case 1: return hue(210 + 47 * family.generation, 0.45, 0.95);
    // One hue per decade, 23 degrees apart: 1874 gives 187 * 23 = 4301, which wraps to 341, and
    // the next decade lands at 4.
    case 2: return family.marriageYear ? hue(23.0 * (family.marriageYear / 10)) : rgb(0.65, 0.65, 0.65);
    default: return rgb(0.88, 0.74, 0.32);
    }
}

QColor VirtualTreeRenderer::connectionColor(const VirtualTreeLink& link, const VirtualTreeLook& look)
{
    switch (look.connectionColor) {
    case 1: return hue(210 + 47 * link.generation, 0.4, 0.9);
    case 2:
        switch (link.kind) {
        case VirtualTreeLink::Partner: return rgb(0.88, 0.60, 0.42);
        case VirtualTreeLink::Birth: return rgb(0.45, 0.62, 0.88);
        case VirtualTreeLink::Adopted:
        // The blue of a birth link made paler, so these read as a variant of it rather than as
        // another kind.
        case VirtualTreeLink::Foster: return lighter(rgb(0.45, 0.62, 0.88), 0.55);
        case VirtualTreeLink::Step: return lighter(rgb(0.56, 0.78, 0.52), 0.3);
        case VirtualTreeLink::Other: return rgb(0.7, 0.7, 0.7);
        }
        // Reached for a kind outside the enumerators; it gets the same grey as Other.
        return rgb(0.7, 0.7, 0.7);
    default: return rgb(0.62, 0.64, 0.68);
    }
}

std::pair<QColor, QColor> VirtualTreeRenderer::backgroundColors(const VirtualTreeLook& look)
{
    // Plain backgrounds return the same colour twice, which lets drawBackground() leave out the
    // gradient. An unknown code falls to the gradient, like 2.
    switch (look.background) {
    case 0: return {Qt::black, Qt::black};
    case 1: return {Qt::white, Qt::white};
    case 3: return {look.windowTint, look.windowTint.darker(112)};
    default: return {rgb(0.17, 0.21, 0.31), rgb(0.03, 0.03, 0.06)};
    }
}

void VirtualTreeRenderer::setLook(const VirtualTreeLook& look)
{
    if (look == look_) return;
    // Must be worked out before look_ is overwritten. These two settings change what is painted
    // into the atlas; colours, lighting and connections do not, so changing them keeps the painted
    // labels.
    const bool labelsChange = look.personObject != look_.personObject || look.pictures != look_.pictures;
    look_ = look;
    instancesDirty_ = true;
    if (labelsChange) d_->atlas.invalidate();
}

void VirtualTreeRenderer::setScene(const VirtualTreeScene* scene)
{
    scene_ = scene;
    instancesDirty_ = true;
    d_->personIndices.clear();
    d_->atlas.invalidate();
    const size_t count = scene ? scene->objects.size() : 0;
    // Sized to the whole scene, not just the persons, so both can be indexed by scene index.
    d_->personInstanceOf.assign(count, -1);
    d_->labelRevision.assign(count, 0);
    std::vector<float> heights;
    for (size_t i = 0; i < count; ++i)
        if (dynamic_cast<const VirtualTreePersonObject*>(scene->objects[i].get())) {
            d_->personInstanceOf[i] = int(d_->personIndices.size());
            d_->personIndices.push_back(int(i));
            heights.push_back(std::abs(scene->objects[i]->halfExtents.y()));
        }
    d_->unit = 1;
    if (!heights.empty()) {
        // A median rather than a mean, so a few very large persons don't thicken all the tubes.
        // nth_element is enough as only the middle value is read; with an even count it is the
        // upper one: 1, 2, 3, 10 gives 3.
        std::nth_element(heights.begin(), heights.begin() + qsizetype(heights.size() / 2), heights.end());
        d_->unit = std::max(heights[heights.size() / 2], 1e-3f);
    }
    // Half the diagonal of the bounds, never less than one unit, so that a tree of a single flat
    // object still has a depth to fade over.
    d_->treeRadius = scene && count ? std::max(0.5f * (scene->boundsMax - scene->boundsMin).length(), d_->unit) : 10.f;
}

void VirtualTreeRenderer::labelChanged(int index)
{
    // An index outside the scene is ignored. The instances stay valid, as only the painted label
    // changes; the new revision reaches the atlas in the next draw().
    if (index >= 0 && size_t(index) < d_->labelRevision.size()) ++d_->labelRevision[size_t(index)];
}

int VirtualTreeRenderer::labelRasterizationCount() const { return d_->atlas.rasterizationCount(); }

void VirtualTreeRenderer::releaseResources()
{
    for (GL::InstancedMesh* mesh : {&d_->persons, &d_->labelled, &d_->families, &d_->tubes, &d_->labels, &d_->selection,
                                    &d_->personsFar, &d_->familiesFar})
        mesh->releaseResources();
    d_->lines.reset();
    d_->atlas.releaseResources();
    // The line buffer is created only in rebuildInstances(), so without this the connections would
    // be gone from the next frame.
    instancesDirty_ = true;
}

// Needs a scene, which draw() checks first. Persons and families are only collected here and reach
// their meshes through the split in draw(), except cards and boxes, which are uploaded at once.
void VirtualTreeRenderer::rebuildInstances(const std::vector<QVector3D>& positions, int selected)
{
    ++instanceRebuilds_;
    Private& d = *d_;
    // Meshes are loaded again only when the person shape changes, not with each selection or move.
    if (d.meshKind != look_.personObject) {
        d.meshKind = look_.personObject;
        const int kind = look_.personObject;
        d.persons.setTriangles(kind == 1 ? GL::InstancedMesh::sphere(20, 12)
                                         : kind == 2 ? GL::InstancedMesh::box() : GL::InstancedMesh::square());
        d.labelled.setTriangles(kind == 2 ? GL::InstancedMesh::box() : GL::InstancedMesh::square());
        d.persons.setFacesEye(kind != 1 && kind != 2);
        d.personsFar.setTriangles(GL::InstancedMesh::sphere(8, 5));
        d.labelled.setFacesEye(kind != 2);
    }
    // All positions go through here, so links and the ring follow the selected object when it is
    // lifted. With a half height of 1 the lift is 0.35 * 2 = 0.7. An object beyond the end of
    // positions takes its place from the scene.
    const auto placeOf = [&](int i) {
        QVector3D p = i < int(positions.size()) ? positions[size_t(i)] : scene_->objects[size_t(i)]->position;
        if (i == selected) p.setY(p.y() + selectionLift * 2 * std::abs(scene_->objects[size_t(i)]->halfExtents.y()));
        return p;
    };
    std::vector<Instance> persons;
    persons.reserve(d.personIndices.size());
    for (int i : d.personIndices) {
        const auto& object = static_cast<const VirtualTreePersonObject&>(*scene_->objects[size_t(i)]);
        QVector3D h(std::abs(object.halfExtents.x()), std::abs(object.halfExtents.y()), std::abs(object.halfExtents.z()));
        if (i == selected) h *= 1.12f;
        const QColor color = personColor(object, look_);
        const QVector3D p = placeOf(i);
        if (look_.personObject == 1) {
            const float r = maxHalf(h);
            persons.push_back(makeInstance(p, {r, 0, 0}, {0, r, 0}, {0, 0, r}, color));
        } else if (look_.personObject == 2) {
            // Boxes are scaled by half extents, cards below by full ones. drawLabels() depends on
            // this when it reads a height back from axisY. The floor on z keeps a flat box from
            // having a zero axis.
            persons.push_back(makeInstance(p, {h.x(), 0, 0}, {0, h.y(), 0}, {0, 0, std::max(h.z(), 1e-3f)}, color));
        } else {
            persons.push_back(makeInstance(p, {2 * h.x(), 0, 0}, {0, 2 * h.y(), 0}, {0, 0, 1}, color));
        }
    }
    d.allPersons = std::move(persons);
    // Only spheres have a coarse version. For the other shapes the far mesh is emptied, or spheres
    // from an earlier look would still be drawn.
    if (look_.personObject != 1) {
        d.persons.setInstances(d.allPersons);
        d.personsFar.setInstances({});
    }

    std::vector<Instance> families;
    if (look_.familyObject == 1 || look_.familyObject == 2) {
        const bool linked = look_.familyObject == 2;
        // A single ring turns to the viewer; linked rings keep their place in space, as their
        // crossing is seen only if they stand at right angles.
        d.families.setFacesEye(!linked);
        d.familiesFar.setFacesEye(!linked);
        for (size_t i = 0; i < scene_->objects.size(); ++i) {
            const auto* family = dynamic_cast<const VirtualTreeFamilyObject*>(scene_->objects[i].get());
            if (!family) continue;
            const float r = std::max(std::abs(family->halfExtents.x()), std::abs(family->halfExtents.y())) * (linked ? 0.6f : 1.f);
            const QVector3D p = placeOf(int(i));
            const QColor color = familyColor(*family, look_);
            if (!linked) {
                families.push_back(makeInstance(p, {r, 0, 0}, {0, r, 0}, {0, 0, r}, color));
            } else {
                // Two rings through each other: one upright, one lying.
                families.push_back(makeInstance(p - QVector3D(0.35f * r, 0, 0), {r, 0, 0}, {0, r, 0}, {0, 0, r}, color));
                // The y and z axes are exchanged, with a sign, which lays this ring flat. With
                // centres 0.7r apart, the first crosses the x axis at -1.35r and 0.65r and this
                // one at -0.65r and 1.35r, so each passes through the other.
                families.push_back(makeInstance(p + QVector3D(0.35f * r, 0, 0), {r, 0, 0}, {0, 0, r}, {0, -r, 0}, color));
            }
        }
    }
    d.allFamilies = std::move(families);
    // Forces a new split even if the camera stands still. An empty family list also goes through
    // it, which clears rings drawn before.
    d.splitDirty = true;

    std::vector<Instance> tubes;
    QByteArray lineData;
    d.lineVertexCount = 0;
    const float radius = d.unit * (look_.connectionThickness == 2 ? 0.12f : 0.045f);
    for (const VirtualTreeLink& link : scene_->links) {
        // Links with an end outside the scene are skipped, as placeOf() does not check its index.
        if (link.from < 0 || link.to < 0 || size_t(std::max(link.from, link.to)) >= scene_->objects.size()) continue;
        const QVector3D a = placeOf(link.from), b = placeOf(link.to);
        const QColor color = connectionColor(link, look_);
        if (look_.connectionThickness == 1 || look_.connectionThickness == 2) {
            const QVector3D axis = b - a;
            // Ends at the same place give no direction to build a tube along.
            if (axis.lengthSquared() <= 0) continue;
            const QVector3D along = axis.normalized();
            // Any vector not parallel to the link will do to find a side. Near the vertical, y
            // would give a cross product close to zero, so x is used from 0.9 up.
            QVector3D side = QVector3D::crossProduct(along, std::abs(along.y()) < 0.9f ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0)).normalized();
            const QVector3D other = QVector3D::crossProduct(side, along).normalized();
            // The axis keeps its full length so that the tube spans from a to b, while the two
            // sides carry only the thickness.
            tubes.push_back(makeInstance(a, side * radius, axis, other * radius, color));
        } else {
            for (const QVector3D& p : {a, b}) {
                // Seven floats a vertex, three for the position and four for the colour, so the
                // colour starts at byte 12 of 28. The pointers set below must agree with this.
                const float v[7] = {p.x(), p.y(), p.z(), float(color.redF()), float(color.greenF()), float(color.blueF()), 1};
                lineData.append(reinterpret_cast<const char*>(v), sizeof v);
                ++d.lineVertexCount;
            }
        }
    }
    d.tubes.setInstances(std::move(tubes));
    // Dropped even when no line follows, or old lines would remain after a change to tubes.
    d.lines.reset();
    if (d.lineVertexCount) {
        d.lines = std::make_unique<GL::VertexBuffer>(lineData);
        d.lines->setVertexPointer(3, 7 * sizeof(float), 0);
        d.lines->setColorPointer(4, 7 * sizeof(float), 3 * sizeof(float));
    }

    std::vector<Instance> ring;
    if (selected >= 0 && size_t(selected) < scene_->objects.size()) {
        const QVector3D h = scene_->objects[size_t(selected)]->halfExtents;
        // The 1.12 repeats the enlargement of a selected person, so the ring keeps its margin of
        // 1.3 around it.
        const float r = 1.3f * std::max(std::abs(h.x()), std::abs(h.y())) * 1.12f;
        ring.push_back(makeInstance(placeOf(selected), {r, 0, 0}, {0, r, 0}, {0, 0, r}, rgb(1, 0.8, 0.25)));
    }
    d.selection.setInstances(std::move(ring));
    instancesDirty_ = false;
}

void VirtualTreeRenderer::drawBackground()
{
    const auto [top, bottom] = backgroundColors(look_);
    GL::clearColor(float(bottom.redF()), float(bottom.greenF()), float(bottom.blueF()), 1);
    GL::clear(GL::ColorBufferBit | GL::DepthBufferBit);
    if (top == bottom) return;
    // With both matrices at identity, corners at ±1 cover the viewport. The camera's matrices must
    // therefore be loaded after this, as draw() does.
    GL::matrixMode(GL::MatrixMode::Projection);
    GL::loadIdentity();
    GL::matrixMode(GL::MatrixMode::ModelView);
    GL::loadIdentity();
    // The gradient must leave the depth buffer as cleared, or it could hide the tree; draw() turns
    // the test on again.
    GL::disable(GL::Capability::DepthTest);
    GL::disable(GL::Capability::Lighting);
    GL::disable(GL::Capability::Texture2D);
    GL::begin(GL::Primitive::Quads);
    GL::color3f(float(bottom.redF()), float(bottom.greenF()), float(bottom.blueF()));
    GL::vertex2f(-1, -1);
    GL::vertex2f(1, -1);
    GL::color3f(float(top.redF()), float(top.greenF()), float(top.blueF()));
    GL::vertex2f(1, 1);
    GL::vertex2f(-1, 1);
    GL::end();
}

void VirtualTreeRenderer::draw(const std::vector<QVector3D>& positions, int selected, const VirtualTreeCamera& camera)
{
    int view[4];
    camera.viewport(view);
    GL::viewport(view[0], view[1], view[2], view[3]);
    // Clearing the depth buffer has no effect while depth writes are off, so they are turned on
    // before the background.
    GL::depthMask(true);
    drawBackground();
    // Reset ahead of the early return, so an empty scene doesn't report the labels of an earlier
    // frame.
    labelsShown_ = 0;
    labelsPending_ = false;
    if (!scene_ || scene_->objects.empty()) return;
    if (instancesDirty_) rebuildInstances(positions, selected);
    Private& d = *d_;

    GL::matrixMode(GL::MatrixMode::Projection);
    GL::loadMatrix(camera.projection());
    GL::matrixMode(GL::MatrixMode::ModelView);
    GL::loadMatrix(camera.modelView());
    GL::enable(GL::Capability::DepthTest);
    // Labelled cards and boxes are drawn a second time at exactly the place of the plain ones.
    // Equal depth must pass, or the labels would not show.
    GL::depthFunc(GL::DepthFunction::LessOrEqual);
    GL::disable(GL::Capability::Blend);
    GL::disable(GL::Capability::CullFace);

    GL::InstancedMesh::Lighting lighting;
    switch (look_.lighting) {
    case 0: break;
    case 2: lighting = {{0.85f, 0.25f, 0.45f}, 0.25f, 0.9f, 0.45f, 24}; break;
    default: lighting = {{0, 0.5f, 0.85f}, 0.5f, 0.55f, 0, 16}; break;
    }
    const auto [top, bottom] = backgroundColors(look_);
    const QColor middle = rgb((top.redF() + bottom.redF()) / 2, (top.greenF() + bottom.greenF()) / 2, (top.blueF() + bottom.blueF()) / 2);
    // Objects beyond the centre fade towards the background over the tree's depth.
    const float start = float(camera.distance());
    // Fading starts at the camera's distance: at 30, with a tree radius of 10 and a unit of 1, it
    // runs from 30 to 50. The six units keep it from being abrupt in a tiny tree.
    const GL::InstancedMesh::Fade fade{{float(middle.redF()), float(middle.greenF()), float(middle.blueF())},
                                       start, start + std::max(2 * d.treeRadius, 6 * d.unit), 0.8f};
    // Near and far rounded shapes, by their size on the screen.
    const GL::Matrix m = camera.modelView();
    const double pixelsPerUnitAtOne = camera.pixelsPerUnitAt(1);
    const auto split = [&](const std::vector<Instance>& all, GL::InstancedMesh& nearMesh, GL::InstancedMesh& farMesh) {
        std::vector<Instance> nearList, farList;
        for (const Instance& in : all) {
            // Depth in front of the eye: the third row of the column-major matrix, negated because
            // the eye looks down -z.
            const double dist = -(m[2] * in.origin[0] + m[6] * in.origin[1] + m[10] * in.origin[2] + m[14]);
            // The size on the screen decides, at 12 pixels of radius: with 600 pixels per unit at
            // distance 1, a radius of 1 is near up to 50 and far beyond. Objects at or behind the
            // eye count as near, which also avoids dividing by zero.
            const double radius = std::max({std::abs(in.axisX[0]), std::abs(in.axisX[1]), std::abs(in.axisX[2]), std::abs(in.axisY[1])});
            (dist <= 0 || radius * pixelsPerUnitAtOne / dist >= 12 ? nearList : farList).push_back(in);
        }
        nearMesh.setInstances(std::move(nearList));
        farMesh.setInstances(std::move(farList));
    };
    // A still view uploads nothing; only a move, a zoom or new instances split the lists again.
    if (d.splitDirty || m != d.splitView || pixelsPerUnitAtOne != d.splitScale) {
        split(d.allFamilies, d.families, d.familiesFar);
        if (look_.personObject == 1) split(d.allPersons, d.persons, d.personsFar);
        d.splitView = m;
        d.splitScale = pixelsPerUnitAtOne;
        d.splitDirty = false;
    }

    for (GL::InstancedMesh* mesh : {&d.persons, &d.labelled, &d.families, &d.tubes, &d.selection, &d.personsFar, &d.familiesFar}) {
        mesh->setLighting(lighting);
        mesh->setFade(fade);
    }
    // Names take the fade of the objects they belong to, but not the lighting.
    d.labels.setFade(fade);

    // Connections end at the middle of what they join. Cards are flat, so a
    // line coming from nearer the eye would cross the card's face to reach
    // it: with cards the connections lie under everything drawn after them.
    const bool underlay = look_.personObject == 0;
    if (underlay) GL::depthMask(false);
    if (d.lines) {
        GL::lineWidth(1);
        GL::disable(GL::Capability::Lighting);
        GL::disable(GL::Capability::Texture2D);
        d.lines->draw(GL::Primitive::Lines, 0, d.lineVertexCount);
    }
    d.tubes.draw();
    // Back on before the shapes, which need depth writes to hide one another.
    if (underlay) GL::depthMask(true);
    d.families.draw();
    d.familiesFar.draw();
    d.persons.draw();
    d.personsFar.draw();
    drawLabels(selected, camera);
    d.selection.draw();
}

void VirtualTreeRenderer::drawLabels(int selected, const VirtualTreeCamera& camera)
{
    Private& d = *d_;
    const GL::Matrix m = camera.modelView();
    const double tanV = std::tan(VirtualTreeCamera::fieldOfView / 2 * M_PI / 180);
    const QSizeF size = camera.viewportSize();
    const double tanH = tanV * size.width() / size.height();
    // Objects closer than a twentieth of the camera's distance get no label. This also keeps the
    // divisions below away from zero and from points behind the eye.
    const double nearest = camera.distance() * 0.05;
    const double pixelsPerUnitAtOne = camera.pixelsPerUnitAt(1);
    // Names below this height in pixels are not legible: no label.
    const double readable = look_.personObject == 0 ? 44 : look_.personObject == 1 ? 26 : 36;
    struct Candidate {
        float distance;
        int instance;
    };
    std::vector<Candidate> candidates;
    const std::vector<Instance>& persons = d.allPersons;
    for (size_t k = 0; k < persons.size(); ++k) {
        const Instance& in = persons[k];
        const double x = in.origin[0], y = in.origin[1], z = in.origin[2];
        const double ex = m[0] * x + m[4] * y + m[8] * z + m[12];
        const double ey = m[1] * x + m[5] * y + m[9] * z + m[13];
        const double dist = -(m[2] * x + m[6] * y + m[10] * z + m[14]);
        if (dist <= nearest) continue;
        // A card's y axis is its full height; a sphere or box has only half of it there.
        const double height = look_.personObject == 0 ? in.axisY[1] : 2 * std::abs(in.axisY[1]);
        if (height * pixelsPerUnitAtOne / dist < readable) continue;
        const double reach = std::max(std::abs(double(in.axisX[0])), height);
        // At depth dist the view reaches dist * tanH to each side. Adding the object's reach,
        // taken generously, keeps the labels of those partly in view.
        if (std::abs(ex) - reach > dist * tanH || std::abs(ey) - reach > dist * tanV) continue;
        const int index = d.personIndices[k];
        // The selected object's name first, then from the nearest outward.
        candidates.push_back({index == selected ? -1.f : float(dist), int(k)});
    }
    const size_t shown = std::min<size_t>(candidates.size(), VirtualTreeLabelAtlas::slotCount);
    // Only as many as the atlas has slots need to be in order; the rest are never looked at.
    std::partial_sort(candidates.begin(), candidates.begin() + qsizetype(shown), candidates.end(),
                      [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    d.atlas.beginFrame();
    // Passed on for names first and then for silhouettes. A name the atlas turns down sets
    // labelsPending_, so the caller can tell that another frame is needed.
    int budget = 24;
    std::vector<Instance> labelled, labels;
    std::vector<bool> hasLabel(persons.size(), false);
    for (size_t c = 0; c < shown; ++c) {
        const int k = candidates[c].instance;
        const int index = d.personIndices[size_t(k)];
        const auto& object = static_cast<const VirtualTreePersonObject&>(*scene_->objects[size_t(index)]);
        // Passed as a function, so names and pictures are gathered only if the atlas calls for
        // them, not for each label in each frame.
        const auto content = [&]() {
            VirtualTreeLabelAtlas::Content content;
            content.style = look_.personObject == 0 ? VirtualTreeLabelAtlas::Card
                            : look_.personObject == 1 ? VirtualTreeLabelAtlas::Label : VirtualTreeLabelAtlas::Face;
            content.name = object.name;
            content.lifeYears = object.lifeYears;
            if (content.style == VirtualTreeLabelAtlas::Card) {
                if (look_.pictures && pictureProvider_) content.picture = pictureProvider_(index);
                if (content.picture.isNull()) content.picture = d.silhouette(object.female);
            }
            return content;
        };
        std::array<float, 4> rect;
        if (!d.atlas.slotFor(object.objectID, d.labelRevision[size_t(index)], content, budget, &rect)) {
            // The person is not lost: its plain shape is already drawn, and a card still gets its
            // silhouette in the loop below.
            labelsPending_ = true;
            continue;
        }
        Instance in = persons[size_t(k)];
        std::copy(rect.begin(), rect.end(), in.texRect);
        if (look_.personObject == 1) {
            // A label above the sphere, twice as wide as high.
            const float r = std::abs(in.axisY[1]);
            // The centre sits 1.9r up and the label is 2r high, so it spans from 0.9r to 2.9r
            // above the sphere's centre and just overlaps its top.
            Instance label = makeInstance(QVector3D(in.origin[0], in.origin[1] + 1.9f * r, in.origin[2]), {4 * r, 0, 0},
                                          {0, 2 * r, 0}, {0, 0, 1}, QColor(0, 0, 0, 0));
            std::copy(rect.begin(), rect.end(), label.texRect);
            labels.push_back(label);
        } else {
            labelled.push_back(in);
        }
        if (look_.personObject == 0) hasLabel[size_t(k)] = true;
        ++labelsShown_;
    }
    // Cards too small for a legible name still show their silhouette, from
    // one shared slot per gender, rather than a bare coloured plate.
    if (look_.personObject == 0) {
        for (size_t k = 0; k < persons.size(); ++k) {
            if (hasLabel[k]) continue;
            const int index = d.personIndices[k];
            const bool female = static_cast<const VirtualTreePersonObject&>(*scene_->objects[size_t(index)]).female;
            // Without a name or years the content depends on gender alone, so one slot can serve
            // all such cards. The revision stays 0, so labelChanged() does not touch it.
            const auto content = [&]() {
                VirtualTreeLabelAtlas::Content content;
                content.style = VirtualTreeLabelAtlas::Card;
                content.picture = d.silhouette(female);
                return content;
            };
            std::array<float, 4> rect;
            // Keys below every object ID: 0 and -1 are no person's.
            if (!d.atlas.slotFor(female ? -1 : 0, 0, content, budget, &rect)) continue;
            Instance in = persons[k];
            std::copy(rect.begin(), rect.end(), in.texRect);
            labelled.push_back(in);
        }
    }
    const GL::Texture* texture = d.atlas.texture();
    d.labelled.setTexture(texture);
    // Set even when the list is empty, or the labels of the last frame would be drawn again.
    d.labelled.setInstances(std::move(labelled));
    d.labelled.draw();
    if (!labels.empty()) {
        d.labels.setTexture(texture);
        d.labels.setInstances(std::move(labels));
        GL::enable(GL::Capability::Blend);
        GL::blendFunc(GL::BlendFactor::SrcAlpha, GL::BlendFactor::OneMinusSrcAlpha);
        // Labels are tested against depth but don't write it, so their transparent parts can't cut
        // holes into the selection ring drawn afterwards.
        GL::depthMask(false);
        d.labels.draw();
        GL::depthMask(true);
        GL::disable(GL::Capability::Blend);
    }
}
