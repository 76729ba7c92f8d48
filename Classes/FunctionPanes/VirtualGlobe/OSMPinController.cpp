/*
 * Turns the pin set's answer for the current camera into OpenGL calls. A drawing pass sizes the
 * pins, asks the set for representatives, draws one mesh per representative, then strings the
 * connection lines from the same list. Pin height and radius travel through the pin set, and the
 * visible box through a member, so both must be stored before the steps that read them. Meshes
 * load lazily on a pass and go again on closing, after which another pass would reload them.
 */
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMInfoLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTimelineLayer.h"
#include "OrvantaCore/Engine/GLEngine3DSMeshImporter.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/OpenGL/GL.h"

using namespace OSMPinDrawing;
namespace GL = Platform::GL;

namespace {

constexpr double kPinControllerPi = 3.14159265358979323846;
constexpr int kDefaultShowConnectionLines = 1;
constexpr size_t kSegmentsPerBatch = 16384;

} // namespace

// A null view is allowed: the pin set then gets an earth radius of 2, and both handlers return
// without effect. The handlers capture this, which holds because the class can't be copied.
OSMPinController::OSMPinController(OSMOpenGLView* view)
    : view_(view)
    , pins_(view ? view->earthRadius() : 2)
    , meshImporter_(std::make_unique<GLEngine3DSMeshImporter>())
{
    // The view makes its timeline after this controller: nothing to update
    // before it exists.
    pins_.setTimelineUpdateHandler([this] {
        if (view_ && view_->timelineLayer()) view_->timelineLayer()->updateLayer();
    });
    pins_.setNoPersonsHandler([this](bool noPersonsPresent) {
        if (!view_ || !view_->infoLayer()) return;
        view_->infoLayer()->setInfoText(noPersonsPresent ? Platform::localizedString(
                                                               QStringLiteral("_VirtualGlobePane_NoPersonsPresent"),
                                                               QStringLiteral("VirtualGlobePane"))
                                                         : QString());
    });
}

// Defined here because the header only forward-declares the mesh importer, and unique_ptr needs
// the complete type to delete it.
OSMPinController::~OSMPinController() = default;

void OSMPinController::setPersonDicts(std::shared_ptr<const OSMPersonDicts> personDicts)
{
    pins_.setPersonDicts(std::move(personDicts));
}

OSMPinViewState OSMPinController::viewState() const
{
    OSMPinViewState state;
    if (!view_) return state;
    const GlobeCamera& camera = view_->camera();
    state.intersects = camera.intersects();
    state.visibleBox = {camera.phiMin(), camera.phiMax(), camera.thetaMin(), camera.thetaMax()};
    state.xRot = camera.xRot();
    state.yRot = camera.yRot();
    return state;
}

const std::vector<OSMPin*>& OSMPinController::getPinsForQueryRadius(float radius)
{
    return pins_.getPinsForQueryRadius(radius, viewState());
}

// --- Drawing ---------------------------------------------------------------------------

void OSMPinController::loadMeshes()
{
    // Set before loading, so a mesh that fails to load is not tried again on the next frame, but
    // only after prepareForClose has reset the flag.
    initialized_ = true;
    for (PinMesh mesh : {PinMesh::Single, PinMesh::Multiple, PinMesh::SingleSelected, PinMesh::MultipleSelected}) {
        const size_t i = size_t(mesh);
        meshes_[i] = meshImporter_->create3DSMeshObjectFromFileNamed(QString::fromLatin1(meshName(mesh)));
        meshInfo_[i] = meshes_[i] ? meshes_[i]->getInfoStruct() : GLEngine3DSMeshInfoStruct{};
    }
}

void OSMPinController::drawPins()
{
    if (!view_) return;
    preparedForClose_ = false;
    if (!initialized_) loadMeshes();

    // Stored before anything is drawn: drawPin and drawConnectionLines read the radius and height
    // back from the pin set.
    const PinSize size = pinSizeForScale(view_->scale(), view_->hiDPiScale());
    pins_.setPinHeight(size.height);
    pins_.setPinRadius(size.radius);
    const QVariant lines = view_->functionPaneSettingForKey(QStringLiteral("showConnectionLines"));
    const int showConnectionLines = lines.isValid() ? lines.toInt() : kDefaultShowConnectionLines;
    const QVariant animate = view_->functionPaneSettingForKey(QStringLiteral("animateConnectionLines"));
    animateConnectionLines_ = animate.isValid() ? animate.toBool() : true;

    const OSMPinViewState state = viewState();
    // The query radius is one pin diameter: a radius of 0.01 asks with 0.02.
    const std::vector<OSMPin*>& representatives = pins_.getPinsForQueryRadius(2 * size.radius, state);

    // The pins' state, the same for each (set once rather than per pin).
    GL::enable(GL::Capability::Blend);
    GL::blendFunc(GL::BlendFactor::SrcAlpha, GL::BlendFactor::OneMinusSrcAlpha);
    GL::enable(GL::Capability::Lighting);
    GL::enable(GL::Capability::CullFace);
    GL::cullFace(GL::Face::Back);
    GL::depthMask(true);
    GL::enable(GL::Capability::DepthTest);
    GL::depthFunc(GL::DepthFunction::LessOrEqual);
    // drawPin scales the mesh, which would change the length of its normals and so the lighting.
    // Rescaling is enough, without full normalising, because the scale is the same on all three
    // axes.
    GL::enable(GL::Capability::RescaleNormal);
    GL::disable(GL::Capability::Texture2D);
    GL::disable(GL::Capability::ColorMaterial);
    const float specular[4] = {0.5f, 0.5f, 0.5f, 1};
    GL::material(GL::Face::FrontAndBack, GL::MaterialParameter::Specular, specular);
    GL::materialf(GL::Face::FrontAndBack, GL::MaterialParameter::Shininess, 10);
    for (const OSMPin* pin : representatives) drawPin(*pin);
    lastDrawnPins_ = int(representatives.size());
    GL::disable(GL::Capability::Lighting);
    GL::disable(GL::Capability::ColorMaterial);
    GL::enable(GL::Capability::Texture2D);

    // Must precede the lines, which may be given a pointer to this box.
    box_ = state.visibleBox;
    drawConnectionLines(showConnectionLines, state.intersects, representatives);
}

void OSMPinController::drawPin(const OSMPin& pin)
{
    const PinLook look = pinLook(pin, pins_.pinRadius());
    GLEngine3DSMeshObject* mesh = meshes_[size_t(look.mesh)].get();
    // A mesh that could not be loaded draws nothing.
    if (!mesh) return;
    const PolarLocation& location = pin.location();
    const float R = pin.earthRadius();
    const float p = look.radius;
    GL::pushMatrix();
    // The mesh undergoes these calls in reverse: scaled, raised along y, tilted about x, then
    // turned about y. With theta at 90 degrees the tilt is 0 and the pin stands on the y axis;
    // with theta and phi both 0 it lands on the z axis.
    GL::rotate(location.phi * 180 / kPinControllerPi, 0, 1, 0);
    GL::rotate(90 - location.theta * 180 / kPinControllerPi, 1, 0, 0);
    // The mesh origin sits one pin radius above the surface. With R = 2 and p = 0.01 it is at 2.02
    // and the scale is 0.04, so a model one unit high, centred on its origin, would span 2.00 to
    // 2.04.
    GL::translate(0, (1 + p) * R, 0);
    GL::scale(2 * p * R, 2 * p * R, 2 * p * R);
    if (mesh->hasColors()) {
        GL::enable(GL::Capability::ColorMaterial);
        GL::colorMaterial(GL::Face::FrontAndBack, GL::MaterialParameter::AmbientAndDiffuse);
    } else {
        // Switched off explicitly, since the pin before may have had a coloured mesh and left it
        // on.
        GL::disable(GL::Capability::ColorMaterial);
        GL::color4f(look.color[0], look.color[1], look.color[2], look.color[3]);
        GL::material(GL::Face::FrontAndBack, GL::MaterialParameter::AmbientAndDiffuse, look.color);
    }
    mesh->draw();
    GL::popMatrix();
}

void OSMPinController::drawConnectionLines(int showConnectionLines, bool intersects,
                                           const std::vector<OSMPin*>& representatives)
{
    // Reset before the early return, so a frame without lines reports zero segments.
    lastSegments_ = 0;
    collectConnectionLinePins(pins_, representatives, showConnectionLines, intersects, linePins_);
    if (linePins_.empty()) return;
    LineStyle style;
    style.scale = view_->scale();
    style.pinRadius = pins_.pinRadius();
    style.pinHeight = pins_.pinHeight();
    style.firstEventYear = pins_.firstEventYear();
    style.lastEventYear = pins_.lastEventYear();
    style.animate = animateConnectionLines_;
    GL::enable(GL::Capability::DepthTest);
    GL::depthFunc(GL::DepthFunction::LessOrEqual);
    GL::disable(GL::Capability::Texture2D);
    GL::enable(GL::Capability::ColorMaterial);
    // Smoothed edges need blending, which drawPins has left enabled, as it has face culling; the
    // call below merely picks the other face.
    GL::enable(GL::Capability::LineSmooth);
    GL::cullFace(GL::Face::Front);
    GL::lineWidth(lineWidth(view_->scale(), view_->hiDPiScale()));
    // The lines' segments go in batches: the ribbons of separate segments
    // meet as a strip's do (each is extended by half the width at both
    // ends), and a batch of bounded size keeps the frame's memory bounded.
    const auto flush = [this] {
        if (lineVertices_.empty()) return;
        GL::begin(GL::Primitive::Lines);
        for (const LineVertex& v : lineVertices_) {
            GL::color4f(v.r, v.g, v.b, v.a);
            GL::vertex3f(v.x, v.y, v.z);
        }
        GL::end();
        lineVertices_.clear();
    };
    lineVertices_.clear();
    for (const OSMPin* pin : linePins_) {
        // Without the intersects flag the line gets no box at all.
        lastSegments_ += appendConnectionLine(*pin, style, intersects ? &box_ : nullptr, lineVertices_);
        // Two vertices make a segment, so the limit is 32768 vertices. It is tested between pins,
        // so a batch may overshoot by one pin's line: 32000 vertices plus 2000 go out as 34000.
        if (lineVertices_.size() >= kSegmentsPerBatch * 2) flush();
    }
    flush();
    GL::lineWidth(1);
    GL::disable(GL::Capability::LineSmooth);
    GL::cullFace(GL::Face::Back);
    GL::disable(GL::Capability::ColorMaterial);
}

void OSMPinController::prepareForClose()
{
    preparedForClose_ = true;
    if (!initialized_) return;
    // The meshes may hold OpenGL objects, which can be deleted only in their own context.
    if (view_) view_->makeCurrentContext();
    for (auto& mesh : meshes_) mesh.reset();
    meshInfo_ = {};
    initialized_ = false;
}
