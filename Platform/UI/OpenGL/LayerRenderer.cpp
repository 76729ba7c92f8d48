/*
 * Cuts a layer tree into subtrees, keeps a texture for each and blends them as quads over the
 * current framebuffer. With a context current, render() first runs update(), which lays the tree
 * out, collects the subtrees in drawing order and rasterises those whose signature differs from
 * the last frame's; blend() then draws the whole list. The parts vector carries textures and
 * signatures from one frame to the next. The frame's time is fixed before drawing, so that values,
 * signatures and pictures agree on it.
 */
#include "Platform/UI/OpenGL/LayerRenderer.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/OpenGL/GLContext.h"

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QLoggingCategory>
#include <QPainter>

#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

Q_LOGGING_CATEGORY(lcLayerRenderer, "orvanta.opengl.layers")

namespace Platform {

namespace LayerRendererDetail {

// In seconds: while animations run, a frame at 2.0 asks for the next at about 2.0167.
constexpr double displayPeriod = 1.0 / 60.0;

// toTransform() drops the z row and column, so depth is lost while perspective terms in x and y
// stay.
QTransform flatten(const QMatrix4x4& m) { return m.isIdentity() ? QTransform() : m.toTransform(); }

// Where a layer's space lies in its superlayer's: the placement the layers'
// own drawing uses (anchor point, transform, position, the superlayer's
// sublayer transform about its anchor point, its flipped geometry).
QTransform placement(const LayerValues& own, const LayerValues* super, bool superFlipped)
{
    const QRectF& b = own.bounds;
    // In a QTransform product the left factor acts first. With bounds (0, 0, 100, 50), anchor
    // (0.5, 0.5) and position (200, 100), the origin goes to (-50, -25), then to (150, 75).
    QTransform t = QTransform::fromTranslate(-(b.x() + own.anchorPoint.x() * b.width()),
                                             -(b.y() + own.anchorPoint.y() * b.height()));
    t *= flatten(own.transform);
    t *= QTransform::fromTranslate(own.position.x(), own.position.y());
    if (super) {
        const QRectF& sb = super->bounds;
        if (!super->sublayerTransform.isIdentity()) {
            const QPointF a(sb.x() + super->anchorPoint.x() * sb.width(), sb.y() + super->anchorPoint.y() * sb.height());
            t *= QTransform::fromTranslate(-a.x(), -a.y());
            t *= flatten(super->sublayerTransform);
            t *= QTransform::fromTranslate(a.x(), a.y());
        }
        // Mirrors y within the superlayer's bounds: with bounds from 0 to 80, y 10 becomes 70. It
        // comes last because position and sublayer transform are given in unflipped coordinates.
        if (superFlipped) t *= QTransform(1, 0, 0, -1, 0, sb.top() + sb.bottom());
    }
    return t;
}

bool hasShadow(const LayerValues& v)
{
    return v.shadowOpacity > 0 && v.shadowColor.isValid() && v.shadowColor.alpha() > 0;
}

// Whether the layer draws or groups anything itself; one that does not is
// looked through, its sublayers becoming parts of their own.
bool drawsItself(Layer* layer, const LayerValues& v)
{
    // The exact type is compared because a subclass or a delegate may draw in ways the values do
    // not show.
    if (typeid(*layer) != typeid(Layer) || layer->delegate()) return true;
    if (!layer->contents().isNull() || layer->mask() || layer->masksToBounds()) return true;
    if (v.backgroundColor.isValid() && v.backgroundColor.alpha() > 0) return true;
    if (v.borderWidth > 0 || hasShadow(v)) return true;
    // A filter's name alone does not count: with radius or brightness 0 the layer can still be
    // looked through.
    return (!v.blurFilterName.isEmpty() && v.blurRadius > 0)
           || (!v.colorControlsFilterName.isEmpty() && v.brightness != 0);
}

// Where a layer and everything below it can draw, in the coordinates
// toDevice maps into (a little generous: shadows and blurs by their reach).
QRectF extent(Layer* layer, const LayerValues& v, const QTransform& toDevice, double time)
{
    if (v.hidden) return {};
    QRectF area = v.bounds;
    if (!layer->contents().isNull()) area |= layer->contentsFrame();
    double reach = 0;
    // Measured in the layer's own units and scaled later by toDevice. Radius 4 with offset (0, -3)
    // gives 3 * 4 + 3 = 15 on each side.
    if (hasShadow(v))
        reach += 3 * std::abs(v.shadowRadius) + std::max(std::abs(v.shadowOffset.width()), std::abs(v.shadowOffset.height()));
    if (!v.blurFilterName.isEmpty()) reach += 3 * std::abs(v.blurRadius);
    area.adjust(-reach, -reach, reach, reach);
    QRectF onDevice = toDevice.mapRect(area);
    // Clipping or a mask confines the sublayers to this area, so they need no visit.
    if (layer->masksToBounds() || layer->mask()) return onDevice;
    for (Layer* sub : layer->sublayersInDrawingOrder()) {
        const LayerValues sv = sub->presentationValuesAtTime(time);
        const QRectF below = extent(sub, sv, placement(sv, &v, layer->isGeometryFlipped()) * toDevice, time);
        // Empty rectangles stay out of the union, since one with no width but some height would
        // still stretch it to its position.
        if (!below.isEmpty()) onDevice = onDevice.isEmpty() ? below : onDevice | below;
    }
    return onDevice;
}

// Everything a part's picture depends on, as bytes: two frames with equal
// signatures draw the same picture.
void sign(QDataStream& out, Layer* layer, const LayerValues& v, double time)
{
    // The display count makes the bytes differ after a redraw even if all the values are equal.
    out << quintptr(layer) << layer->displayCount() << v.hidden;
    // Nothing more is written for a hidden layer, so changes to its values or below it cause no
    // rasterisation until it is shown.
    if (v.hidden) return;
    out << v.bounds << v.position << v.anchorPoint << v.zPosition << v.opacity << v.backgroundColor << v.borderColor
        << v.borderWidth << v.cornerRadius << v.shadowColor << v.shadowOffset << v.shadowRadius << v.shadowOpacity
        << v.transform << v.sublayerTransform << v.contentsRect << v.blurFilterName << v.blurRadius
        << v.colorControlsFilterName << v.brightness;
    // The cache key stands for the pixels, which spares reading them each frame.
    out << layer->contents().cacheKey() << layer->contentsGravity() << layer->contentsScale()
        << layer->isGeometryFlipped() << layer->masksToBounds();
    if (Layer* mask = layer->mask()) {
        out << true;
        sign(out, mask, mask->presentationValuesAtTime(time), time);
    } else {
        out << false;
    }
    const QList<Layer*> subs = layer->sublayersInDrawingOrder();
    // The count keeps different tree shapes apart: two siblings write 2, 0, 0 where a chain of the
    // same layers writes 1, 1, 0.
    out << qint32(subs.size());
    for (Layer* sub : subs) sign(out, sub, sub->presentationValuesAtTime(time), time);
}

// Looks through masks and hidden layers too, so an animation there also keeps frames coming.
bool animating(Layer* layer, double time)
{
    if (layer->hasRunningAnimationsAtTime(time)) return true;
    if (layer->mask() && animating(layer->mask(), time)) return true;
    for (const Ref<Layer>& sub : layer->sublayers())
        if (animating(sub.get(), time)) return true;
    return false;
}

// A layer drawn with everything below it into one texture.
struct Part {
    // A reference, unlike the bare pointer in Found, because a part outlasts the frame that found
    // it; its address is the key that matches it in the next update().
    Ref<Layer> layer;
    QByteArray signature;
    QRect pixels; // on the drawable, y down from the top left
    std::unique_ptr<GL::Texture> texture;
};

// A part found in this frame, before it is compared with the last one.
struct Found {
    Layer* layer;
    // Read once in collect() and reused for the signature and the extent.
    LayerValues values;
    QTransform toDevice; // the layer's space to drawable pixels, y down
    // Product of the opacities of the layers looked through above; the layer's own is not in it.
    double parentOpacity;
};

} // namespace LayerRendererDetail

using namespace LayerRendererDetail;

struct LayerRenderer::Private {
    Ref<Layer> root;
    QRectF bounds;
    double scale = 1;
    std::function<void()> handler;
    double time = 0;
    bool inFrame = false;
    bool animating = false;
    bool changed = false;     // the tree asked to be drawn since its values were read
    bool collecting = false;  // laying out: the changes are drawn in this frame
    qint64 rasterizations = 0;
    std::vector<Part> parts;
    QList<QRect> blended;
    // Limits upload failures to one warning in the renderer's lifetime.
    bool warned = false;

    QSize drawableSize() const
    {
        return QSize(int(std::lround(bounds.width() * scale)), int(std::lround(bounds.height() * scale)));
    }

    void layOut(Layer* layer)
    {
        if (layer->needsLayout()) {
            // Layout made while drawing never animates.
            Transaction::begin();
            Transaction::setDisableActions(true);
            layer->layoutIfNeeded();
            Transaction::commit();
        }
    }

    // A part's layers are laid out before its signature is taken, so that
    // the layout its drawing would make does not change it afterwards.
    void layOutTree(Layer* layer)
    {
        layOut(layer);
        if (layer->mask()) layOutTree(layer->mask());
        // Iterates over a copy, because laying out a layer may change the list of sublayers.
        // Parents go before children, since a parent's layout may move or resize them.
        for (const Ref<Layer>& sub : QList<Ref<Layer>>(layer->sublayers())) layOutTree(sub.get());
    }

    void collect(Layer* layer, const QTransform& toDevice, double parentOpacity, std::vector<Found>& found)
    {
        // Must precede reading the values, which layout may change.
        layOut(layer);
        const LayerValues v = layer->presentationValuesAtTime(time);
        // A layer that is hidden or has no opacity left yields no part, nor does anything below
        // it.
        if (v.hidden || parentOpacity * std::clamp(v.opacity, 0.0, 1.0) <= 0) return;
        if (drawsItself(layer, v)) {
            for (const Ref<Layer>& sub : QList<Ref<Layer>>(layer->sublayers())) layOutTree(sub.get());
            found.push_back({layer, v, toDevice, parentOpacity});
            return;
        }
        // A looked-through layer has no picture to fade, so its opacity passes down: 0.5 inside
        // 0.5 reaches the part as 0.25. Clamping keeps 1.5 from brightening what is below.
        const double opacity = parentOpacity * std::clamp(v.opacity, 0.0, 1.0);
        for (Layer* sub : layer->sublayersInDrawingOrder()) {
            const LayerValues sv = sub->presentationValuesAtTime(time);
            collect(sub, placement(sv, &v, layer->isGeometryFlipped()) * toDevice, opacity, found);
        }
    }

    void rasterise(Part& part, const Found& f)
    {
        ++rasterizations;
        // A part wholly off the drawable stays in the list without a texture, and blend() passes
        // over it.
        if (part.pixels.isEmpty()) {
            part.texture.reset();
            return;
        }
        QImage image(part.pixels.size(), QImage::Format_RGBA8888_Premultiplied);
        // A QImage made from a size starts with undefined pixels.
        image.fill(Qt::transparent);
        {
            // The block ends the painting before the pixels are read for the upload.
            QPainter painter(&image);
            GraphicsContext context(&painter, false, 0);
            // The shift comes after toDevice, in pixels: for a part starting at column 40, device
            // column 45 is column 5 of the image.
            painter.setWorldTransform(f.toDevice * QTransform::fromTranslate(-part.pixels.x(), -part.pixels.y()));
            painter.setOpacity(f.parentOpacity);
            f.layer->renderInContextAtTime(context, time);
        }
        QString error;
        const int alignment = GL::unpackAlignment();
        GL::pixelStoreUnpackAlignment(4); // rows of 4-byte pixels are whole words
        // fromRawData() does not copy, so the image has to outlive these bytes and stay unpainted
        // while they are in use.
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(image.constBits()),
                                                         image.sizeInBytes());
        // A picture of the same size replaces the texels of the last one.
        if (part.texture && part.texture->width() == image.width() && part.texture->height() == image.height()
            && !part.texture->replaceFromRGBA(bytes, &error))
            part.texture.reset();
        // True for a part's first picture, after a change of size, and when replacing the texels
        // failed and dropped the texture above.
        if (!part.texture || part.texture->width() != image.width() || part.texture->height() != image.height())
            part.texture = GL::Texture::createFromRGBA(bytes, image.width(), image.height(),
                                                       GL::TextureTarget::Texture2D, &error);
        GL::pixelStoreUnpackAlignment(alignment);
        if (!part.texture) {
            if (!warned) qCWarning(lcLayerRenderer) << "a layer's picture cannot be uploaded:" << error;
            warned = true;
            return;
        }
        // The quad covers exactly as many pixels as the picture has, so texels need no blending
        // with their neighbours; clamping keeps opposite edges from bleeding in.
        part.texture->setFilter(GL::TextureFilter::Nearest, GL::TextureFilter::Nearest);
        part.texture->setWrap(GL::TextureWrap::ClampToEdge, GL::TextureWrap::ClampToEdge);
    }

    void update()
    {
        const QSize drawable = drawableSize();
        const QRect area(QPoint(0, 0), drawable);
        // Root space to drawable pixels, y down: bounds' origin at the bottom left.
        const QTransform toPixels(scale, 0, 0, -scale, -bounds.x() * scale, bounds.bottom() * scale);
        // While this is set the root's handler ignores requests, otherwise layout done here would
        // ask for yet another frame.
        collecting = true;
        std::vector<Found> found;
        if (!area.isEmpty()) {
            layOut(root.get());
            const LayerValues rv = root->presentationValuesAtTime(time);
            // With bounds (0, 0, 100, 50) at scale 2, toPixels sends y 0 to row 100 and y 50 to
            // row 0. The root is placed without superlayer values, so only its own transform and
            // position apply.
            collect(root.get(), placement(rv, nullptr, false) * toPixels, 1, found);
        }
        collecting = false;
        // Cleared before rasterising: requests so far are covered by this frame, while one made
        // during the drawing below sets it again and leads to another frame.
        changed = false;

        QHash<Layer*, size_t> previous;
        for (size_t i = 0; i < parts.size(); ++i) previous.insert(parts[i].layer.get(), i);
        std::vector<Part> next;
        next.reserve(found.size());
        for (const Found& f : found) {
            QByteArray signature;
            {
                QDataStream out(&signature, QIODevice::WriteOnly);
                // sign() covers only the layer and what is below it. These add what comes from
                // outside: a moved ancestor, a fading one, or a resized drawable, which changes
                // the clipping.
                out << f.toDevice << f.parentOpacity << drawable;
                sign(out, f.layer, f.values, time);
            }
            Part part;
            if (auto it = previous.find(f.layer); it != previous.end() && parts[*it].layer) {
                // Moves the old texture along even when the signature differs, so that rasterise()
                // can refill it if the size is the same.
                part = std::move(parts[*it]);
                if (part.signature == signature) {
                    next.push_back(std::move(part));
                    continue;
                }
            }
            part.layer = Ref<Layer>(f.layer);
            part.signature = signature;
            // The extra pixel leaves room for antialiased edges. A reach from 10.3 to 50.2 grows
            // to 9.3 to 51.2 and is aligned to 9 to 52, 43 pixels wide.
            const QRectF reach = extent(f.layer, f.values, f.toDevice, time).adjusted(-1, -1, 1, 1);
            part.pixels = reach.isEmpty() ? QRect() : reach.toAlignedRect() & area;
            rasterise(part, f);
            next.push_back(std::move(part));
        }
        parts = std::move(next); // parts gone from the tree drop their textures
    }

    void blend()
    {
        blended.clear();
        const QSize drawable = drawableSize();
        // A copy, not a reference: the calls below change the current state.
        const GL::State saved = GL::currentState();
        using namespace GL;
        viewport(0, 0, drawable.width(), drawable.height());
        matrixMode(MatrixMode::Projection);
        // ortho() multiplies the current matrix, so the caller's must be cleared first. One unit
        // is then one pixel, with y up.
        loadIdentity();
        ortho(0, drawable.width(), 0, drawable.height(), -1, 1);
        matrixMode(MatrixMode::ModelView);
        loadIdentity();
        // The scene's depth, culling and lighting would otherwise hide or tint the quads. With
        // depth writes off, the scene's depth values stay as they are.
        disable(Capability::DepthTest);
        depthMask(false);
        disable(Capability::CullFace);
        disable(Capability::Lighting);
        disable(Capability::TextureRectangle);
        disable(Capability::LineSmooth);
        polygonMode(Face::FrontAndBack, PolygonMode::Fill);
        enable(Capability::Blend);
        blendFunc(BlendFactor::One, BlendFactor::OneMinusSrcAlpha); // the pictures are premultiplied
        enable(Capability::Texture2D);
        texEnv(TextureEnvironment::Replace);
        color4f(1, 1, 1, 1);
        // The depth test is off, so list order alone decides what covers what: later parts lie
        // over earlier ones.
        for (const Part& part : parts) {
            if (!part.texture) continue;
            const float x0 = float(part.pixels.left()), x1 = float(part.pixels.left() + part.pixels.width());
            // Turns y down into y up: on a drawable 200 high, a part at row 30 and 50 high has top
            // 170 and bottom 120.
            const float top = float(drawable.height() - part.pixels.top());
            const float bottom = top - float(part.pixels.height());
            bindTexture(part.texture.get());
            begin(Primitive::Quads);
            // The picture's top row was uploaded first and lies at t 0, so the bottom corners take
            // t 1.
            texCoord2f(0, 1);
            vertex2f(x0, bottom);
            texCoord2f(1, 1);
            vertex2f(x1, bottom);
            texCoord2f(1, 0);
            vertex2f(x1, top);
            texCoord2f(0, 0);
            vertex2f(x0, top);
            end();
            blended.append(QRect(part.pixels.left(), int(bottom), part.pixels.width(), part.pixels.height()));
        }
        // Must be reached on every path, or the caller keeps the matrices and switches set above.
        currentState() = saved;
    }
};

LayerRenderer::LayerRenderer(Layer* root) : d_(std::make_unique<Private>())
{
    d_->root = Ref<Layer>(root);
    if (!root) return;
    Private* d = d_.get();
    // The handler holds a bare pointer to Private, which stays valid when set up this way only
    // until the destructor removes the handler.
    root->setDisplayRequestHandler([d] {
        if (d->collecting) return;
        // Set before the handler is called, so that hasMissingUpdates() and nextFrameTime()
        // already reflect the request inside it.
        d->changed = true;
        if (d->handler) d->handler();
    });
}

LayerRenderer::~LayerRenderer()
{
    // The root may live on with other owners, and its handler would then point at a destroyed
    // Private.
    if (d_->root) d_->root->setDisplayRequestHandler({});
}

Layer* LayerRenderer::layer() const { return d_->root.get(); }

// Asks for no frame, like setBackingScale(): the next render() picks the value up, and signatures
// change through toDevice or the drawable's size.
void LayerRenderer::setBounds(const QRectF& bounds) { d_->bounds = bounds; }
QRectF LayerRenderer::bounds() const { return d_->bounds; }

// Zero, negative and NaN scales all become 1.
void LayerRenderer::setBackingScale(double scale) { d_->scale = scale > 0 ? scale : 1; }
double LayerRenderer::backingScale() const { return d_->scale; }

void LayerRenderer::setDisplayRequestHandler(std::function<void()> handler) { d_->handler = std::move(handler); }

void LayerRenderer::beginFrameAtTime(double time)
{
    d_->time = time;
    d_->inFrame = true;
}

void LayerRenderer::render()
{
    // Without beginFrameAtTime() the clock is read once here, and that time serves the whole
    // frame.
    if (!d_->inFrame) d_->time = RunLoop::main().now();
    if (!d_->root) return;
    if (GL::Context::current()) {
        d_->update();
        d_->blend();
    } else {
        d_->changed = false; // nothing can be drawn without a context: no frame is missing for it
    }
    // Runs without a context as well, so a view that could not draw still learns that animations
    // are under way.
    d_->animating = animating(d_->root.get(), d_->time);
}

// The time is kept, so nextFrameTime() still counts from this frame.
void LayerRenderer::endFrame() { d_->inFrame = false; }

bool LayerRenderer::hasMissingUpdates() const { return d_->animating || d_->changed; }

double LayerRenderer::nextFrameTime() const
{
    // A pending change outranks animations: it returns the frame's own time, which means at once.
    if (d_->changed) return d_->time;
    return d_->animating ? d_->time + displayPeriod : std::numeric_limits<double>::infinity();
}

qint64 LayerRenderer::rasterizationCount() const { return d_->rasterizations; }

QList<QRect> LayerRenderer::blendedRects() const { return d_->blended; }

} // namespace Platform
