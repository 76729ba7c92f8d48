#pragma once

#include <QList>
#include <QRect>
#include <QRectF>

#include <functional>
#include <memory>

namespace Platform {

class Layer;

// Draws a layer tree over an OpenGL scene, in the context current when
// render() is called (an OpenGLView's drawRect): the renderer of layers
// hosted by an OpenGL view rather than by a layer-backed View.
//
// The root is placed in bounds (the view's bounds, in points) as a layer in
// a superlayer, y up, and scaled by the backing scale onto the drawable.
// Each frame shows the presentation values of the running animations at the
// frame's time.
//
// The tree is cut into parts drawn as textured quads: a layer that draws
// nothing itself and groups nothing (no background, contents, border,
// shadow, mask, clipping, filter, delegate or drawing of a subclass) is
// looked through, and each of its visible sublayers is a part of its own
// with everything below it. A part is rasterised (with the layers' own
// QPainter drawing) into a picture covering only its bounding rectangle on
// the drawable, and uploaded, only when it changed: a layer in it was asked
// to redraw (setNeedsDisplay, display), its contents, values, sublayers or
// place changed, or an animation of it moved on. Unchanged parts are blended
// again from their textures; nothing is blended outside the parts.
//
// The renderer hosts the tree: it sets the root's display request handler
// (so changes to the tree animate implicitly) and forwards the requests to
// the handler given to it, and removes it when destroyed.
class LayerRenderer {
public:
    explicit LayerRenderer(Layer* root);
    ~LayerRenderer();
    LayerRenderer(const LayerRenderer&) = delete;
    LayerRenderer& operator=(const LayerRenderer&) = delete;

    Layer* layer() const;

    // The area of the root's superlayer space shown on the drawable, in points
    // (its origin lands at the drawable's bottom left).
    void setBounds(const QRectF& bounds);
    QRectF bounds() const;
    // Pixels per point of the drawable (the view's backing scale); 1 by default.
    void setBackingScale(double scale);
    double backingScale() const;

    // Called whenever the tree asks to be drawn again (a change, an
    // animation's tick): the view asks for a display.
    void setDisplayRequestHandler(std::function<void()> handler);

    // A frame: its time on the run loop's clock (RunLoop::now(), the virtual
    // one in tests), then render() with the context current, then endFrame().
    void beginFrameAtTime(double time);
    // Lays the tree out, rasterises and uploads the parts that changed and
    // blends every part over what the context's framebuffer holds. The
    // fixed-function state the caller set is left as it was.
    void render();
    void endFrame();

    // Whether the frame rendered is not the last: animations were still
    // running at its time, or the tree changed while it was drawn.
    bool hasMissingUpdates() const;
    // When the next frame is wanted on the run loop's clock: a display
    // period after the frame while animations run, infinity when nothing will
    // change by itself.
    double nextFrameTime() const;

    // Parts rasterised (and uploaded) since the renderer was made.
    qint64 rasterizationCount() const;
    // The rectangles blended in the last frame, in drawable pixels counted
    // from the bottom left, one per part in drawing order.
    QList<QRect> blendedRects() const;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace Platform
