/*
 * Draws a textured globe with pins, a star sky and an atmosphere ring into an OpenGL view, and
 * turns mouse and wheel input into camera moves, overlay actions or selections in the person list.
 * Each frame runs through draw(): settings, projection, level of detail, visible tiles, quadtree,
 * painting, and at the end the saved matrices and the hover test. Those saved matrices link
 * drawing to input, since hovering and double-clicks are worked out from them between frames.
 * Hovered pins are kept as plain pointers stamped with the pin set's generation, so a rebuilt set
 * makes them read as null. Overlays are placed in points, whereas viewport and projection work in
 * backing pixels.
 */
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"

#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeFrame.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobePicking.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinSet.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMConnectionProblemLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMCopyrightLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMGLTileTexture.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMInfoLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMResponderLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTimelineLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_PersonSelection.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "OrvantaCore/Layers/ObjectInfoLayer.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Base/RunLoop.h"
#include "OrvantaCore/Layers/EngineViewAdditions.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/Window.h"
#include "Platform/Base/Log.h"

#include <QPainter>

#include <algorithm>
#include <utility>
#include <chrono>
#include <cmath>
#include <numbers>

namespace GL = Platform::GL;

namespace {

// The name of the attribution's hit layer, the one overlay layer that takes
// the mouse even while the timeline is hidden.
const QString kCopyRightHitLayerName = QStringLiteral("CopyRightHitLayer");

// The index of an entry in kShadows also picks its frame in the constructor and its slot in
// shadowLayers_, so the order has to stay the same in all three.
struct ShadowSpec {
    const char* image;
    double opacity;
    unsigned autoresizing;
};

// Left, right, top, bottom.
const ShadowSpec kShadows[4] = {
    {"PartialLeftShadow20", 0.25, Platform::kCALayerMaxXMargin | Platform::kCALayerHeightSizable},
    {"PartialRightShadow20", 0.125, Platform::kCALayerMinXMargin | Platform::kCALayerHeightSizable},
    {"PartialTopShadow20", 0.1, Platform::kCALayerWidthSizable | Platform::kCALayerMaxYMargin},
    {"PartialBottomShadow20", 0.15, Platform::kCALayerWidthSizable | Platform::kCALayerMinYMargin},
};

// The pane's defaults for the settings the frame reads.
constexpr int kDefaultShowLights = 0;
// A default applies only when the pane returns an invalid value. A stored 0 is valid, so it does
// switch the stars off.
constexpr int kDefaultShowStars = 1;
constexpr int kDefaultMapLanguage = 0;

// Hands the quadtree's quads to OpenGL, each tile with its texture bound.
// Vertex colours are clamped to [0, 1] as OpenGL's fixed function clamps
// them (the day side's shading reaches above 1). In grid mode each quad's
// four edges are drawn as lines: quads become triangles here, and their
// diagonals are no edges of the grid.
class TileQuadDrawer : public OSMTileQuadSink {
public:
    explicit TileQuadDrawer(bool grid)
        : grid_(grid)
    {
    }

    // Expects four vertices per quad, in order around its outline. In grid mode 8 vertices make 2
    // quads and so 8 lines, which sends 16 vertices to OpenGL.
    void drawTileQuads(const OSMTileTexture& texture, const GlobeTileVertex* vertices, int vertexCount) override
    {
        // A texture of another class ends in a null binding instead of a wrong cast; its quads are
        // still sent.
        const auto* glTexture = dynamic_cast<const OSMGLTileTexture*>(&texture);
        GL::bindTexture(glTexture ? glTexture->glTexture() : nullptr);
        if (!grid_) {
            GL::begin(GL::Primitive::Quads);
            for (int i = 0; i < vertexCount; ++i) putVertex(vertices[i]);
            GL::end();
            return;
        }
        GL::begin(GL::Primitive::Lines);
        // Testing quad + 3 leaves out an incomplete quad at the end: with 10 vertices the starts 0
        // and 4 pass, while 8 fails because 11 is not below 10.
        for (int quad = 0; quad + 3 < vertexCount; quad += 4)
            for (int edge = 0; edge < 4; ++edge) {
                putVertex(vertices[quad + edge]);
                // The remainder closes the outline: edge 3 joins vertex 3 to vertex (3 + 1) % 4 =
                // 0.
                putVertex(vertices[quad + (edge + 1) % 4]);
            }
        GL::end();
    }

private:
    static void putVertex(const GlobeTileVertex& v)
    {
        // Colour and texture coordinate come before the position, because OpenGL takes the current
        // values over at the moment a vertex is given. Alpha is passed on unclamped.
        GL::color4f(std::clamp(v.r, 0.0f, 1.0f), std::clamp(v.g, 0.0f, 1.0f), std::clamp(v.b, 0.0f, 1.0f), v.a);
        GL::texCoord2f(v.s, v.t);
        GL::vertex3f(v.x, v.y, v.z);
    }
    bool grid_;
};

// Shared by the star sky, which is textured, and the atmosphere, which is colour alone. The
// vertices are read in groups of four.
void drawFrameQuads(const std::vector<GlobeFrame::FrameVertex>& vertices, bool textured)
{
    GL::begin(GL::Primitive::Quads);
    for (const GlobeFrame::FrameVertex& v : vertices) {
        GL::color4f(v.r, v.g, v.b, v.a);
        if (textured) GL::texCoord2f(v.s, v.t);
        GL::vertex3f(v.x, v.y, v.z);
    }
    GL::end();
}

} // namespace

namespace OSMOpenGLViewFile {

// The key of the pending balloon among the view's delayed calls.
const QString kDelayedShowNameLayerKey = QStringLiteral("delayedShowNameLayer");
// A pointer sweeping over several pins cancels and restarts this wait at each new pin, so a
// balloon appears only where it rests.
constexpr double kNameLayerDelay = 0.2;

} // namespace OSMOpenGLViewFile

QString OSMOpenGLView::copyRightText()
{
    return QStringLiteral("\u00a9 OpenStreetMap");
}

// The pin controller is made before the timeline, which takes its first and last year from it. The
// overlays are placed once they all exist, by the adjustLayerFrames() call near the end.
OSMOpenGLView::OSMOpenGLView(const QRectF& frame, QWidget* parent, Platform::TileLoader* tileLoader)
    : GLEngineView(frame, true, parent)
{
    camera_.setFramesPerSecondHandler([this](int framesPerSecond) { setForegroundFramesPerSecond(framesPerSecond); });
    updateHiDPiBounds();
    makeCurrentContext();
    // Lit by the camera until a frame reads "showLights".
    updateEarthShadowForDate(QDateTime::currentDateTime());

    quadTreeRootNode_ = std::make_unique<OSMQuadTreeNode>(0, 0, 0, 0, 0, 0, 0, 0, nullptr, this);
    quadTreeRootNode_->buildQuadTree();
    tileLoadingController_ = std::make_unique<OSMTileLoadingController>(this, tileLoader);
    pinController_ = std::make_unique<OSMPinController>(this);

    Platform::Layer* root = rootLayer();
    timelineLayer_ =
        make<OSMTimelineLayer>(pinController_->firstEventYear(), pinController_->lastEventYear(), this);
    root->addSublayer(timelineLayer_.get());
    // An event chosen on the timeline is selected in the person list, as a picked pin is.
    timelineLayer()->setEventSelectionHandler(
        [this](const OSMCoreDataObjectRef& event, const OSMCoreDataObjectRef& person) { selectEventObject(event, person); });
    infoLayer_ = make<OSMInfoLayer>(this);
    root->addSublayer(infoLayer_.get());
    connectionProblemLayer_ = make<OSMConnectionProblemLayer>(this);
    root->addSublayer(connectionProblemLayer_.get());
    Platform::Ref<OSMCopyrightLayer> copyRight = make<OSMCopyrightLayer>(this);
    copyRight->setCopyRightText(copyRightText());
    copyRightLayer_ = copyRight;
    root->addSublayer(copyRightLayer_.get());

    const double w = root->bounds().width();
    const double h = root->bounds().height();
    const QRectF frames[4] = {
        QRectF(0, 0, kShadowWidth, h),
        QRectF(w - kShadowWidth, 0, kShadowWidth, h),
        QRectF(0, 0, w, kShadowWidth),
        QRectF(0, h - kShadowWidth, w, kShadowWidth),
    };
    for (int i = 0; i < 4; ++i) {
        Platform::Ref<ImageLayer> shadow = ImageLayer::layer();
        shadow->setImage(Platform::Images::imageNamed(QString::fromLatin1(kShadows[i].image)));
        shadow->setImageScaling(1);
        shadow->setShouldFlipImage(false);
        shadow->setFrame(frames[i]);
        shadow->setOpacity(kShadows[i].opacity);
        // adjustLayerFrames() does not touch the shadows; this mask keeps them in place on a
        // resize. The left one, for instance, has a flexible margin on its right and a sizable
        // height, so it stays at x = 0 with its width unchanged.
        shadow->setAutoresizingMask(kShadows[i].autoresizing);
        root->addSublayer(shadow.get());
        shadowLayers_[i] = shadow;
    }
    adjustLayerFrames();
    // Leaves the framing of the pins to the first draw(), which clears the flag again.
    camera_.setFirstRunInThisSession(true);
}

// Repeats most of prepareForClose(), so a view destroyed without that call still closes its
// controllers. The tile controller also loses its pointer to the view here, before the view's
// members go.
OSMOpenGLView::~OSMOpenGLView()
{
    if (tileLoadingController_) {
        tileLoadingController_->prepareForClose();
        tileLoadingController_->setOpenGLView(nullptr);
    }
    if (pinController_) pinController_->prepareForClose();
    if (starfieldTexture_) {
        // Deleting an OpenGL texture needs a current context, so it is released here and not left
        // to the member's own destructor.
        makeCurrentContext();
        starfieldTexture_.reset();
    }
    for (auto& layer : {timelineLayer_, infoLayer_, connectionProblemLayer_, copyRightLayer_})
        if (layer) layer->removeFromSuperlayer();
    for (auto& layer : shadowLayers_)
        if (layer) layer->removeFromSuperlayer();
}

// --- The pane -----------------------------------------------------------------------

QVariant OSMOpenGLView::functionPaneSettingForKey(const QString& key) const
{
    // Without a pane the result is an invalid value, which integerSetting() turns into the
    // default.
    if (!mainView_ || !mainView_->functionPane()) return {};
    return mainView_->functionPane()->settingForKey(key);
}

// Needs mainView_ to be set already, otherwise the saved camera is not read. A missing attribute
// converts to 0, so with nothing saved the camera is handed three zeros.
void OSMOpenGLView::awakeFromNib()
{
    if (!mainView_) return;
    const QVariantMap attributes = mainView_->localFunctionPaneAttributes();
    camera_.restoreSavedCamera(attributes.value(QStringLiteral("rotationX")).toFloat(),
                               attributes.value(QStringLiteral("rotationY")).toFloat(),
                               attributes.value(QStringLiteral("scale")).toFloat());
}

// Cancels the pending balloon first, because its callback holds a bare pointer to the view. Both
// controllers must exist, as they are used here without a test.
void OSMOpenGLView::prepareForClose()
{
    Platform::RunLoop::main().cancelPreviousPerformRequests(this, OSMOpenGLViewFile::kDelayedShowNameLayerKey);
    pinController_->prepareForClose();
    tileLoadingController_->prepareForClose();
    makeCurrentContext();
    starfieldTexture_.reset();
}

// With no person list the camera is still called, with the limits of a default OSMPinBox.
void OSMOpenGLView::adjustViewToShowAllPins()
{
    const OSMPinBox box =
        pinController_->personDicts() ? pinController_->boxForPersons(*pinController_->personDicts()) : OSMPinBox();
    camera_.adjustViewToShowAllPins(box.phiMin, box.phiMax, box.thetaMin, box.thetaMax);
}

// --- The globe's parts ------------------------------------------------------------------

CartesianPoint OSMOpenGLView::sunDirectionCart() const
{
    // The length of 1 matters to setupLighting(), which multiplies the vector by 5000 to get the
    // light's position.
    return normalizedVector(polarToCartesian(sunDirectionPolar_));
}

// The quadtree's root is built with the view and not with the tile controller; this call and the
// next pass such requests on to the controller.
void OSMOpenGLView::connectTileCacheObjectToNode(OSMQuadTreeNode& node)
{
    tileLoadingController_->connectTileCacheObjectToNode(node);
}

void OSMOpenGLView::tileCacheObjectInUse(OSMTileCacheObject& entry)
{
    tileLoadingController_->tileCacheObjectInUse(entry);
}

OSMTimelineLayer* OSMOpenGLView::timelineLayer() const
{
    // These accessors cast without a check and rely on the constructor having stored exactly this
    // class in the member. Storing another kind of layer there would compile and then fail at run
    // time.
    return static_cast<OSMTimelineLayer*>(timelineLayer_.get());
}

OSMInfoLayer* OSMOpenGLView::infoLayer() const
{
    return static_cast<OSMInfoLayer*>(infoLayer_.get());
}

OSMConnectionProblemLayer* OSMOpenGLView::connectionProblemLayer() const
{
    return static_cast<OSMConnectionProblemLayer*>(connectionProblemLayer_.get());
}

OSMCopyrightLayer* OSMOpenGLView::openStreetMapCopyRightLayer() const
{
    return static_cast<OSMCopyrightLayer*>(copyRightLayer_.get());
}

// The order is that of kShadows: left, right, top, bottom.
std::array<ImageLayer*, 4> OSMOpenGLView::shadowLayers() const
{
    std::array<ImageLayer*, 4> layers{};
    for (int i = 0; i < 4; ++i) layers[i] = static_cast<ImageLayer*>(shadowLayers_[i].get());
    return layers;
}

void OSMOpenGLView::adjustLayerFrames()
{
    if (!timelineLayer_) return; // during creation, before the overlays exist
    // The overlay's root scales its layers from points onto the backing
    // pixels, so the overlays are placed for the bounds in points.
    const QRectF bounds(QPointF(0, 0), this->bounds().size());
    Platform::Transaction::begin();
    // With implicit animations off the overlays jump to their new frames together with the view
    // instead of gliding after it.
    Platform::Transaction::setDisableActions(true);
    timelineLayer_->setFrame(timelineLayer()->frameForViewBounds(bounds));
    infoLayer_->setFrame(infoLayer()->frameForViewBounds(bounds));
    connectionProblemLayer_->setFrame(connectionProblemLayer()->frameForViewBounds(bounds));
    copyRightLayer_->setFrame(openStreetMapCopyRightLayer()->frameForViewBounds(bounds));
    Platform::Transaction::commit();
}

// --- Backing scale and projection ---------------------------------------------------------

void OSMOpenGLView::updateHiDPiBounds()
{
    // Both values are refreshed together, since the first sizes the viewport and the second
    // converts points to pixels. A view of 800 by 600 points at scale 2 has 1600 by 1200 pixels.
    hiDPiBounds_ = NSViewBackingStoreAdditions::convertRectToRealBackingStoreRect(this, bounds());
    hiDPiScale_ = hiDPIScaling();
}

void OSMOpenGLView::frameDidChange(const Platform::Notification& notification)
{
    GLEngineView::frameDidChange(notification);
    updateHiDPiBounds();
    adjustLayerFrames();
}

// A move to a display with another scale can change the pixel size while the size in points stays
// the same, so a change of frame alone is not enough to go by.
void OSMOpenGLView::viewDidChangeBackingProperties()
{
    GLEngineView::viewDidChangeBackingProperties();
    updateHiDPiBounds();
    adjustLayerFrames();
}

// The frustum is made from the width and height of the viewport just set, so the picture keeps its
// proportions. savedProjection() repeats the same calculation and has to be changed along with
// this one.
void OSMOpenGLView::setupProjectionAndViewport()
{
    makeCurrentContext();
    const std::array<int, 4> viewport =
        GlobeCamera::viewportForHiDPiBounds(hiDPiBounds_.width(), hiDPiBounds_.height());
    GL::viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    GL::matrixMode(GL::MatrixMode::Projection);
    GL::loadIdentity();
    const GlobeCamera::Frustum f = camera_.frustumForViewport(viewport[2], viewport[3]);
    GL::frustum(f.left, f.right, f.bottom, f.top, f.zNear, f.zFar);
    // draw() goes on with loadIdentity(), translate() and rotate(), which would alter the
    // projection if this mode were not selected again.
    GL::matrixMode(GL::MatrixMode::ModelView);
}

GlobeProjection OSMOpenGLView::savedProjection() const
{
    // Pairs the model matrix saved by the last frame with a projection computed from the present
    // bounds and camera. Nothing is read back from OpenGL, so mouse handlers can call it between
    // frames.
    const std::array<int, 4> viewport =
        GlobeCamera::viewportForHiDPiBounds(hiDPiBounds_.width(), hiDPiBounds_.height());
    return GlobeProjection(savedModelMatrix(), camera_.projectionMatrix(viewport[2], viewport[3]), viewport,
                           hiDPiScale_);
}

// --- Engine view ---------------------------------------------------------------------------

void OSMOpenGLView::handle(float seconds)
{
    camera_.handle(seconds, hasPinUnderMouse());
    pinController_->handle(seconds);
}

void OSMOpenGLView::prepareOpenGL()
{
    GLEngineView::prepareOpenGL();
    // The texture lives in the share group: a context made again later
    // (another window) finds it.
    if (!starfieldTexture_) starfieldTexture_ = loadTextureForImageName(QStringLiteral("VirtualGlobeStarsTexture"));
}

// Returns null both for a missing image and for a failed upload, and logs only the latter. The
// star sky is then drawn with no texture bound, and the next prepareOpenGL() tries to load it
// again.
std::unique_ptr<GL::Texture> OSMOpenGLView::loadTextureForImageName(const QString& name)
{
    makeCurrentContext();
    const QImage image = Platform::Images::imageNamed(name);
    if (image.isNull()) return nullptr;
    // Drawn by copying into an RGBA bitmap of the image's whole size.
    QImage bitmap(image.width(), image.height(), QImage::Format_RGBA8888);
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        // Source mode replaces the pixels, alpha included, so nothing of the fill is mixed into
        // the copy.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), image);
    }
    // An alignment of 1 reads the rows without padding. It is a setting of the context and not of
    // the texture, so OpenGL's default of 4 is put back after the upload, on failure as well.
    GL::pixelStoreUnpackAlignment(1);
    QString error;
    std::unique_ptr<GL::Texture> texture = GL::Texture::create(bitmap, GL::TextureTarget::Texture2D, &error);
    GL::pixelStoreUnpackAlignment(4);
    if (!texture) {
        Platform::logf(QStringLiteral("OSMOpenGLView: the texture %@ could not be made: %@"), name, error);
        return nullptr;
    }
    // Without clamping, linear filtering at the border would mix in texels from the opposite edge.
    texture->setWrap(GL::TextureWrap::ClampToEdge, GL::TextureWrap::ClampToEdge);
    texture->setFilter(GL::TextureFilter::Linear, GL::TextureFilter::Linear);
    GL::texEnv(GL::TextureEnvironment::Decal);
    return texture;
}

// A value that is present but cannot be read as a number gives 0 and not the default, because
// toInt() does so.
int OSMOpenGLView::integerSetting(const QString& key, int defaultValue) const
{
    const QVariant value = functionPaneSettingForKey(key);
    return value.isValid() ? value.toInt() : defaultValue;
}

// Runs in each frame because drawing leaves state behind: the sky, tile and atmosphere passes, for
// example, all set the depth function to Always.
void OSMOpenGLView::renderSetup()
{
    GL::enable(GL::Capability::DepthTest);
    GL::depthFunc(GL::DepthFunction::LessOrEqual);
    // Multisampling is on whenever the surface has samples.
    GL::enable(GL::Capability::Blend);
    GL::blendFunc(GL::BlendFactor::SrcAlpha, GL::BlendFactor::OneMinusSrcAlpha);
    GL::enable(GL::Capability::CullFace);
    GL::cullFace(GL::Face::Back);
    GL::frontFace(GL::Winding::CounterClockwise);
    setSwapInterval(1);
}

// Applies only the rotations among the camera's steps, since draw() has done the scaling and
// moving itself. Their order must be kept: turning about two axes in the other order gives a
// different view.
void OSMOpenGLView::applyCameraRotations()
{
    const std::array<GlobeCamera::TransformStep, 6> steps = camera_.transformSteps();
    for (const GlobeCamera::TransformStep& step : steps)
        if (step.kind == GlobeCamera::TransformStep::Kind::Rotate) GL::rotate(step.angle, step.x, step.y, step.z);
}

// Reads the live OpenGL matrices, so it is meaningful only inside draw(), after the rotations and
// before the matrix is popped. Between frames savedProjection() takes its place.
GlobeProjection OSMOpenGLView::currentProjection() const
{
    int viewport[4];
    GL::getViewport(viewport);
    return GlobeProjection(GL::matrix(GL::MatrixMode::ModelView), GL::matrix(GL::MatrixMode::Projection),
                           {viewport[0], viewport[1], viewport[2], viewport[3]}, hiDPiScale_);
}

// Without viewCurrentTime_ the date is ignored and the light is derived from the camera's
// rotation. currentTime_ is handed out for writing only in the first case, so otherwise it keeps
// its older value.
void OSMOpenGLView::updateEarthShadowForDate(const QDateTime& date)
{
    if (viewCurrentTime_)
        sunDirectionPolar_ = GlobeFrame::sunDirectionForDate(date, &currentTime_);
    else
        sunDirectionPolar_ = GlobeFrame::sunDirectionFollowingCamera(xRot(), yRot());
}

void OSMOpenGLView::setupLighting()
{
    // drawAtmosphere() switches lighting off again later in the same frame. If it stayed on, the
    // next frame's tiles would be lit by OpenGL instead of showing the shading in their vertex
    // colours.
    GL::enable(GL::Capability::Lighting);
    const float ambient[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    // OpenGL transforms a light's position by the model-view matrix current at the call, so this
    // has to run while the camera rotations are applied. With a vector of length 1 and a w of 1
    // the light stands 5000 units from the globe's centre.
    const CartesianPoint s = sunDirectionCart();
    // Through the rotated model-view: far away in the sun's direction.
    const float position[4] = {5000 * s.x, 5000 * s.y, 5000 * s.z, 1};
    GL::light(GL::LightParameter::Ambient, ambient);
    GL::light(GL::LightParameter::Diffuse, white);
    GL::light(GL::LightParameter::Specular, white);
    GL::light(GL::LightParameter::Position, position);
    GL::lightf(GL::LightParameter::LinearAttenuation, 0);
    GL::enable(GL::Capability::Light0);
}

void OSMOpenGLView::drawStarfield()
{
    // The sky is painted regardless of depth. The tile pass uses the same setting and so covers
    // it, whatever depth values it leaves.
    GL::depthFunc(GL::DepthFunction::Always);
    GL::enable(GL::Capability::Texture2D);
    // The inside of the sphere faces the eye.
    GL::cullFace(GL::Face::Front);
    GL::pushMatrix();
    // The sky's own turn advances here, from the time since the last frame, so it stands still
    // while the stars are switched off.
    starfieldRotX_ = GlobeFrame::advanceStarfieldRotation(starfieldRotX_, lastDelta());
    const double turn = starfieldRotX_ + xRot();
    const double turnRadians = turn * std::numbers::pi / 180.0;
    GL::rotate(turn, 0, 1, 0);
    // The axis is turned against the rotation before it, so that the tilt happens about the eye's
    // horizontal axis. At a turn of 90 degrees it is (0, 0, 1), which the turn about y brings to
    // (1, 0, 0). rotate() takes degrees but cos and sin take radians, hence the two variables.
    GL::rotate(-yRot(), std::cos(turnRadians), 0, std::sin(turnRadians));
    GL::rotate(zRot(), 0, 0, 1);
    GL::bindTexture(starfieldTexture_.get());
    drawFrameQuads(GlobeFrame::starfieldQuads(), true);
    GL::popMatrix();
    // The tiles are seen from outside, so with the sky's culling they would vanish.
    GL::cullFace(GL::Face::Back);
}

// Runs after the globe and ignores depth, so the ring also blends over the globe's rim.
void OSMOpenGLView::drawAtmosphere()
{
    GL::depthFunc(GL::DepthFunction::Always);
    GL::enable(GL::Capability::Blend);
    GL::blendFunc(GL::BlendFactor::SrcAlpha, GL::BlendFactor::OneMinusSrcAlpha);
    GL::disable(GL::Capability::Lighting);
    GL::disable(GL::Capability::Texture2D);
    // The camera rotations are already popped, so the ring is laid out in the eye's axes. The
    // sun's direction is therefore turned into that space by calculation instead of by the matrix.
    const CartesianPoint sunInView = worldToViewDirection(sunDirectionCart(), xRot(), yRot());
    // Filled in place: the ring is made anew every frame.
    GlobeFrame::atmosphereQuads(atmosphereVertices_, sunInView, scale(), earthRadius(), zNear(),
                                offsetToEarthSurface());
    drawFrameQuads(atmosphereVertices_, false);
}

// The matrix stack dictates the order: the sky needs the eye's distance alone, the level of detail
// and the tiles need scale, place and rotations, and the atmosphere needs them without the
// rotations. Both outcomes of the tile test pop exactly once, so the rotations applied near the
// end start from an unrotated matrix.
void OSMOpenGLView::draw()
{
    // 1. The first frame without a restored camera frames the pins.
    if (camera_.firstRunInThisSession()) {
        camera_.setFirstRunInThisSession(false);
        adjustViewToShowAllPins();
    }
    // 2. The pane's settings, read anew each frame.
    viewCurrentTime_ = integerSetting(QStringLiteral("showLights"), kDefaultShowLights) != 0;
    tileLoadingController_->setSelectedTileServer(integerSetting(QStringLiteral("mapLanguage"), kDefaultMapLanguage));

    // 3. Fixed state and projection. The engine view cleared the colour and
    // depth buffers to transparent black just before (the format has no
    // stencil buffer).
    updateHiDPiBounds();
    renderSetup();
    setupProjectionAndViewport();

    // 4, 5. The star sky around the eye, before the globe's scale.
    GL::loadIdentity();
    GL::translate(0, 0, -offsetToEarthSurface());
    if (integerSetting(QStringLiteral("showStars"), kDefaultShowStars) != 0) drawStarfield();

    // 6. The globe's scale and place; the rotations on a pushed matrix.
    GL::scale(scale(), scale(), scale());
    // Moves the globe's nearest point to the origin before the scale acts on it, so zooming leaves
    // that point where it is. With a radius of 1 the point (0, 0, 1) becomes 0, stays 0 under any
    // scale, and ends at the distance offsetToEarthSurface() in front of the eye.
    GL::translate(0, 0, -earthRadius());
    GL::pushMatrix();
    applyCameraRotations();

    // 7, 8. Level of detail and the area in view, with this frame's matrices.
    const QRectF viewBounds(QPointF(0, 0), bounds().size());
    const GlobeProjection projection = currentProjection();
    // A frame whose rays miss the globe keeps the last measure, and so its zoom level.
    GlobeFrame::updateLevelOfDetail(camera_, projection, viewBounds, earthRadius(),
                                    float(tileLoadingController_->tileSize().width()), hiDPiScale_, lastTexelsPerPixel_);
    camera_.setIntersects(GlobeFrame::mapBoundsForViewBounds(camera_, projection, viewBounds));
    // Reads the intersection stored just above, so the two calls cannot be swapped.
    GlobeFrame::capZoomLevelWhenNotIntersecting(camera_);
    // 9. Day and night only at the coarse zoom levels.
    viewCurrentTime_ = GlobeFrame::viewCurrentTimeForFrame(viewCurrentTime_, zoomLevel());

    // 10. Textures modulated by the vertex colours, or the wireframe.
    GL::color4f(1, 1, 1, 1);
    if (isGridVisible_) {
        GL::disable(GL::Capability::Texture2D);
        GL::polygonMode(GL::Face::FrontAndBack, GL::PolygonMode::Line);
        GL::disable(GL::Capability::CullFace);
        GL::depthMask(false);
    } else {
        GL::enable(GL::Capability::Texture2D);
        GL::polygonMode(GL::Face::FrontAndBack, GL::PolygonMode::Fill);
    }
    GL::texEnv(GL::TextureEnvironment::Modulate);

    // 11-13. The tiles in view, the sun, the quadtree grown towards them.
    const GlobeFrame::TileRange range = GlobeFrame::visibleTileRange(camera_, projection, viewBounds);
    // Has to follow the zoom test above, because it reads viewCurrentTime_ to choose between the
    // real sun and a light that follows the camera. A date provider, when set, replaces the clock.
    updateEarthShadowForDate(currentDateProvider_ ? currentDateProvider_() : QDateTime::currentDateTime());
    // The measured time covers growing the tree and the opacity pass, not the painting.
    const auto updateStart = std::chrono::steady_clock::now();
    quadTreeRootNode_->updateNodeToTargetZoomLevel(zoomLevel(), range.minX, range.maxX, range.minY, range.maxY);

    // 14. Only a globe wholly covered by loaded tiles is drawn.
    globeDrawn_ = quadTreeRootNode_->isFullyOpaqueAndUpdate(lastDelta());
    quadTreeUpdateMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - updateStart).count();
    // Until the tiles are complete a frame shows neither pins nor atmosphere, just the cleared
    // background and the stars if they are on.
    if (globeDrawn_) {
        GL::enable(GL::Capability::Texture2D);
        // Parents first, their children painted over them.
        GL::depthFunc(GL::DepthFunction::Always);
        TileQuadDrawer drawer(isGridVisible_);
        quadTreeRootNode_->drawNode(drawer);
        // Keeps the last tile's texture from being bound while the pins are drawn.
        GL::bindTexture(nullptr);
        if (drawPins_) {
            setupLighting();
            pinController_->drawPins();
        }
        GL::popMatrix();
        drawAtmosphere();
    } else {
        GL::popMatrix();
    }
    if (isGridVisible_) {
        // Leave the overlay the state it expects.
        GL::polygonMode(GL::Face::FrontAndBack, GL::PolygonMode::Fill);
        GL::enable(GL::Capability::CullFace);
        GL::depthMask(true);
    }

    // 15. The rotated matrix for picking and the double-click.
    applyCameraRotations();
    // Saved even when the globe was not drawn, so picking has matrices that match the camera. The
    // rotations stay applied afterwards; the next frame's loadIdentity() discards them.
    saveModelProjectionAndViewPortMatricesForProjection();

    // 16.
    checkPinUnderMouse();
}

// --- Mouse and wheel ---------------------------------------------------------------------------

QPointF OSMOpenGLView::pointForEvent(const Platform::Event& event) const
{
    return convertPointFromView(event.locationInWindow(), nullptr);
}

// Null means no overlay or no layer at the point. Callers pass the result through a dynamic_cast,
// which also yields null for a layer that takes no mouse input.
Platform::Layer* OSMOpenGLView::overlayHitTest(const QPointF& viewPoint) const
{
    Platform::Layer* root = caRendererRootLayer();
    if (!root) return nullptr;
    // The overlay's root covers the bounds in points, scaled by the backing
    // scale from its bottom-left corner: its superlayer's space is pixels.
    return root->hitTest(QPointF(viewPoint.x() * hiDPiScale_, viewPoint.y() * hiDPiScale_));
}

// Tests the point anew at each call, so a drag or release that has left the attribution reaches no
// layer and gives false. mouseDown() keeps the result; the other two handlers ignore it.
template <class Send>
bool OSMOpenGLView::sendToCopyRightHitLayer(const QPointF& viewPoint, Send send)
{
    auto* responder = dynamic_cast<OSMResponderLayer*>(overlayHitTest(viewPoint));
    if (!responder || responder->name() != kCopyRightHitLayerName) return false;
    send(responder, responder->convertPointFromLayer(viewPoint, caRendererRootLayer()));
    return true;
}

// Offers the press to the attribution, then to the overlays if the timeline is visible, then to
// the camera; the first taker ends the search.
void OSMOpenGLView::mouseDown(const Platform::Event& event)
{
    const QPointF point = pointForEvent(event);
    // Stored before the first return, so whoever takes the press, the first drag step is measured
    // from here.
    lastMouseLocation_ = event.locationInWindow();
    // The attribution takes a press that begins on it, and only such a press:
    // a drag of the globe that ends over it opens nothing.
    copyRightPressed_ =
        sendToCopyRightHitLayer(point, [](OSMResponderLayer* l, const QPointF& p) { l->selectionDownAtPoint(p); });
    if (copyRightPressed_) return;
    timelineDragging_ = false;
    if (!timelineLayer()->timelineHidden()) {
        // Kept in a member that holds a reference, so the layer stays the target for the whole
        // drag, even when the pointer leaves it.
        hitLayer_ = Platform::Ref<Platform::Layer>(overlayHitTest(point));
        if (auto* responder = dynamic_cast<OSMResponderLayer*>(hitLayer_.get())) {
            timelineDragging_ = true;
            responder->selectionDownAtPoint(responder->convertPointFromLayer(point, caRendererRootLayer()));
            return;
        }
    }
    camera_.mouseDown();
}

void OSMOpenGLView::mouseDragged(const Platform::Event& event)
{
    const QPointF point = pointForEvent(event);
    // The drag's step as the desktop's mouse deltas give it: points, x to the
    // right, y downwards.
    const QPointF location = event.locationInWindow();
    const double deltaX = location.x() - lastMouseLocation_.x();
    // Window coordinates grow upwards, so the sign is turned: going from y = 100 to y = 90 gives a
    // deltaY of 10.
    const double deltaY = -(location.y() - lastMouseLocation_.y());
    lastMouseLocation_ = location;
    // A drag begun on the attribution is used up here even when the pointer is no longer over it,
    // so the globe does not turn.
    if (copyRightPressed_) {
        sendToCopyRightHitLayer(point, [](OSMResponderLayer* l, const QPointF& p) { l->selectionDraggedToPoint(p); });
        return;
    }
    if (!timelineLayer()->timelineHidden()) {
        // A drag that did not begin on an overlay is tested at each step: while it passes over a
        // responder that layer gets the step, and the camera does not.
        if (!timelineDragging_) hitLayer_ = Platform::Ref<Platform::Layer>(overlayHitTest(point));
        if (auto* responder = dynamic_cast<OSMResponderLayer*>(hitLayer_.get())) {
            responder->selectionDraggedToPoint(responder->convertPointFromLayer(point, caRendererRootLayer()));
            return;
        }
    }
    camera_.mouseDragged(deltaX, deltaY, hiDPiScale_, event.timestamp());
}

bool OSMOpenGLView::isDoubleClickInView(const Platform::Event& event, const QPointF& viewPoint) const
{
    // An exact 2 means that the third click of a quick series does not count as another
    // double-click.
    if (event.clickCount() != 2) return false;
    auto* window = qobject_cast<const Platform::Window*>(QWidget::window());
    // The borderless full-screen window is never key by the desktop's rules.
    if (window && !window->isKeyWindow() && window->styleMask() != 0) return false;
    const QRectF b = bounds();
    // A point exactly on an edge counts as outside; checkPinUnderMouse() uses the same test.
    return viewPoint.x() > b.left() && viewPoint.x() < b.right() && viewPoint.y() > b.top() &&
           viewPoint.y() < b.bottom();
}

void OSMOpenGLView::mouseUp(const Platform::Event& event)
{
    const QPointF point = pointForEvent(event);
    // A press on the attribution claims its release too, so the release can neither select a pin
    // nor reach the camera, wherever it happens.
    if (copyRightPressed_) {
        copyRightPressed_ = false;
        sendToCopyRightHitLayer(point, [](OSMResponderLayer* l, const QPointF& p) { l->selectionUpAtPoint(p); });
        return;
    }
    // Ends with every release, even when the timeline hid meanwhile.
    const bool timelineDragging = std::exchange(timelineDragging_, false);
    if (!timelineLayer()->timelineHidden()) {
        if (!timelineDragging) hitLayer_ = Platform::Ref<Platform::Layer>(overlayHitTest(point));
        if (auto* responder = dynamic_cast<OSMResponderLayer*>(hitLayer_.get())) {
            responder->selectionUpAtPoint(responder->convertPointFromLayer(point, caRendererRootLayer()));
            return;
        }
    }
    if (isDoubleClickInView(event, point)) {
        setupProjectionAndViewport();
        const GlobeProjection projection = savedProjection();
        CartesianPoint hits[2];
        // Stays empty when the line through the click misses the sphere; the camera is told of the
        // double-click all the same. The second hit is taken as the nearer one, as in
        // checkPinUnderMouse().
        std::optional<CartesianPoint> nearHit;
        if (projection.intersectionPoints(hits, float(point.x()), float(point.y()), CartesianPoint{0, 0, 0},
                                          camera_.doubleClickRadius(pinController_->pinHeight())))
            nearHit = hits[1];
        camera_.doubleClick(nearHit, (event.modifierFlags() & Platform::EventModifierShift) != 0);
        // The second release of a double-click ends here, so it neither selects a pin nor calls
        // the camera's mouseUp().
        return;
    }
    // A release on a pin selects its event in the person list, after the
    // release has stopped the animations: the selection turns the globe to
    // the event.
    OSMCoreDataObjectRef eventObject, personObject; // held: the selection rebuilds the pins
    // This is the pin found by the last frame's hover test, not a new search. That test stores
    // null during a drag, so once a frame has been drawn, a release that ends a drag selects
    // nothing.
    if (OSMPin* pin = pinUnderMouse()) {
        eventObject = pin->relatedEventObject();
        personObject = pin->relatedPersonObject();
    }
    camera_.mouseUp(event.timestamp());
    if (eventObject) selectEventObject(eventObject, personObject);
}

void OSMOpenGLView::scrollWheel(const Platform::Event& event)
{
    // The wheel goes straight to the camera; no overlay is asked first.
    camera_.scrollWheel(event.scrollingDeltaY(), event.hasPreciseScrollingDeltas());
}

// --- Picking ---------------------------------------------------------------------------------

OSMPin* OSMOpenGLView::pinUnderMouse() const
{
    // The stamp is compared before the pointer is handed out, so a pin from a replaced set is not
    // used. Stored at generation 7 and asked for at generation 8, it reads as null.
    return pinUnderMouseGeneration_ == pinController_->pinSet().generation() ? pinUnderMouse_ : nullptr;
}

// Sets pointer and stamp together. Assigning the pointer alone would leave it paired with an older
// generation.
void OSMOpenGLView::setPinUnderMouse(OSMPin* pin)
{
    pinUnderMouse_ = pin;
    pinUnderMouseGeneration_ = pinController_->pinSet().generation();
}

OSMPin* OSMOpenGLView::lastPinUnderMouse() const
{
    return lastPinUnderMouseGeneration_ == pinController_->pinSet().generation() ? lastPinUnderMouse_ : nullptr;
}

void OSMOpenGLView::setLastPinUnderMouse(OSMPin* pin)
{
    lastPinUnderMouse_ = pin;
    lastPinUnderMouseGeneration_ = pinController_->pinSet().generation();
}

ObjectInfoLayer* OSMOpenGLView::nameLayer() const
{
    return static_cast<ObjectInfoLayer*>(nameLayer_.get());
}

OSMPin* OSMOpenGLView::findPinAt(const PolarLocation& location)
{
    // Keeps just the direction of the hit. The ray is crossed with a sphere above the ground, so
    // the radius is put back to the earth's for the search among the pins.
    hitPoint_ = PolarLocation{earthRadius(), location.phi, location.theta};
    return GlobePicking::findPinAt(pinController_->pinSet().rootPinQuadTreeNode(), hitPoint_,
                                   pinController_->pinRadius(), earthRadius(), pickCandidates_);
}

void OSMOpenGLView::checkPinUnderMouse()
{
    auto* window = qobject_cast<const Platform::Window*>(QWidget::window());
    if (!window) return;
    const QPointF p = convertPointFromView(window->mouseLocationOutsideOfEventStream(), nullptr);
    // Comes before the test for the key window, so the explanation also appears while the pointer
    // rests on the layer in an inactive window.
    connectionProblemLayer()->setShowInfoText(connectionProblemLayer_->frame().contains(p));
    // An inactive titled window keeps its hover state; the borderless
    // full-screen window is never key by the desktop's rules.
    if (!window->isKeyWindow() && window->styleMask() != 0) return;
    const QRectF b = bounds();
    if (!(p.x() > b.left() && p.x() < b.right() && p.y() > b.top() && p.y() < b.bottom())) {
        // No pin is under a pointer outside: a balloon still to come is not shown.
        Platform::RunLoop::main().cancelPreviousPerformRequests(this, OSMOpenGLViewFile::kDelayedShowNameLayerKey);
        // Leaves before updateNameLayer(), so a balloon already on show stays.
        return;
    }

    // The last frame's matrices: the test renders nothing.
    const GlobeProjection projection = savedProjection();
    // The ray is tested against a sphere at half the pins' height, which is given as a fraction of
    // the earth's radius. With a height of 0.1 and a radius of 1 the sphere has a radius of 1.05.
    const float radius = (pinController_->pinHeight() * 0.5f + 1) * earthRadius();
    CartesianPoint hits[2];
    OSMPin* pin = nullptr;
    if (projection.intersectionPoints(hits, float(p.x()), float(p.y()), CartesianPoint{0, 0, 0}, radius))
        pin = findPinAt(cartesianToPolar(hits[1]));
    if (pin && !dragging()) {
        // The previous pin has to be copied before the new one overwrites it, since
        // updateNameLayer() compares the two to see whether the pointer has moved on.
        setLastPinUnderMouse(pinUnderMouse());
        lastPinUnderMouseLocation_ = pinUnderMouseLocation_;
        setPinUnderMouse(pin);
        // Projects the pin's own place and not the point hit, so the balloon's anchor does not
        // depend on which part of the pin the pointer touches.
        const CartesianPoint top = polarToCartesian(PolarLocation{radius, pin->location().phi, pin->location().theta});
        const CartesianPoint v = projection.getViewPositionForX(top.x, top.y, top.z);
        pinUnderMouseLocation_ = QPointF(v.x, v.y);
    } else {
        // With null stored here, coming back to the same pin copies null as the previous pin, the
        // two differ again, and a new balloon is scheduled.
        setPinUnderMouse(nullptr);
    }
    updateNameLayer();
}

void OSMOpenGLView::updateNameLayer()
{
    OSMPin* pin = pinUnderMouse();
    // The same pin as in the last frame leaves both a visible balloon and a waiting one alone.
    // Without this return each frame would restart the delay, and the balloon would not appear
    // while frames keep coming.
    if (pin && pin == lastPinUnderMouse()) return;
    if (nameLayer_) {
        Platform::Transaction::begin();
        nameLayer_->removeFromSuperlayer();
        Platform::Transaction::commit();
        nameLayer_ = nullptr;
    }
    // A balloon still waiting goes as soon as its pin is left.
    Platform::RunLoop::main().cancelPreviousPerformRequests(this, OSMOpenGLViewFile::kDelayedShowNameLayerKey);
    // The older request was cancelled just above under the same key, so at most one is waiting.
    if (pin)
        Platform::RunLoop::main().performAfterDelay(this, OSMOpenGLViewFile::kDelayedShowNameLayerKey,
                                                    OSMOpenGLViewFile::kNameLayerDelay,
                                                    [this] { delayedShowNameLayer(); });
}

void OSMOpenGLView::delayedShowNameLayer()
{
    if (nameLayer_) return;
    // Asked for again because the pins may have been rebuilt during the delay; the generation
    // check then gives null and no balloon is made.
    OSMPin* pin = pinUnderMouse();
    if (!pin) return;
    QList<Platform::Ref<BaseObject>> objects;
    for (const OSMPersonDict& dict : pin->pinInformation())
        for (const OSMCoreDataObjectRef& event : dict.events) {
            auto* object = event ? dynamic_cast<BaseObject*>(event->modelObject()) : nullptr;
            if (!object) continue;
            const Platform::Ref<BaseObject> ref(object);
            // An event shared by two persons at this pin is listed once, in the order of first
            // appearance.
            if (!objects.contains(ref)) objects.append(ref);
        }
    // Nothing to list (handles over plain data): no balloon at all.
    if (objects.isEmpty()) return;
    Platform::Layer* root = rootLayer();
    Platform::Ref<ObjectInfoLayer> balloon = ObjectInfoLayer::layerWithObjects(objects);
    balloon->setMaximumHeight(root->bounds().height() - 32);
    balloon->presentInfoLayerInSuperlayer(root, root->bounds(), pinUnderMouseLocation_);
    // Set only once a balloon is on show; updateNameLayer() removes the layer it finds here.
    nameLayer_ = balloon;
}

// Serves both a release on a pin and a choice on the timeline. Without a container, or when the
// sub view found under the name has another class, the call does nothing.
void OSMOpenGLView::selectEventObject(const OSMCoreDataObjectRef& eventObject, const OSMCoreDataObjectRef& personObject)
{
    FunctionPaneContainerView* container = mainView_ ? mainView_->functionPaneContainerView() : nullptr;
    if (!container) return;
    if (auto* list = qobject_cast<VirtualGlobePane_PersonSelection*>(
            container->functionPaneSubViewControllerWithName(VirtualGlobePane_PersonSelection::SubViewName)))
        list->selectEvent(eventObject, personObject);
}
