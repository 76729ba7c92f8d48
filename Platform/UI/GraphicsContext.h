#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <memory>
#include <vector>

namespace Platform {

// Compositing operations by their AppKit numbers.
enum class CompositingOperation {
    Clear = 0,
    Copy = 1,
    SourceOver = 2,
    SourceIn = 3,
    SourceOut = 4,
    SourceAtop = 5,
    DestinationOver = 6,
    DestinationIn = 7,
    DestinationOut = 8,
    DestinationAtop = 9,
    XOR = 10,
    PlusDarker = 11,
    PlusLighter = 13,
};

// The destination of drawing while a view draws (drawRect), an image has the
// focus, or a page is rendered: a QPainter whose user space is the AppKit
// space of the destination. Unflipped (the default of views and images) the
// origin is at the bottom left and y grows upwards; flipped it is at the top
// left and y grows downwards. Drawing code written with AppKit's formulas runs
// unchanged on either; text and images are drawn upright either way by the
// drawing helpers, which ask isFlipped().
//
// Contexts form a per-thread stack: the innermost one in scope is current().
// saveGraphicsState()/restoreGraphicsState() save and restore the painter's
// state together with the compositing operation, antialiasing and the
// current shadow.
class GraphicsContext {
public:
    // Sets up painter (already begun on its device, with Qt's y-down space
    // of the destination of the given height) so that its user space is the
    // AppKit space: for an unflipped context y is mirrored about height / 2.
    // The painter is not owned. Pushes the context as current.
    GraphicsContext(QPainter* painter, bool flipped, qreal height);
    // Pops the context (it must be the current one).
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // The innermost context of this thread, or null.
    static GraphicsContext* current();

    QPainter* painter() const { return painter_; }
    bool isFlipped() const { return flipped_; }
    qreal height() const { return height_; }

    static void saveGraphicsState();    // of current(); nothing without one
    static void restoreGraphicsState();

    CompositingOperation compositingOperation() const { return state_.operation; }
    void setCompositingOperation(CompositingOperation operation);
    bool shouldAntialias() const { return state_.antialias; }
    void setShouldAntialias(bool on);

    // The shadow drawn under what is filled, stroked or drawn next (set by
    // Shadow::set); an invalid colour or a zero blur and offset means none.
    struct ShadowState {
        QPointF offset;   // AppKit: positive height moves the shadow up in an unflipped context
        qreal blurRadius = 0;
        QColor color;
        bool isSet() const { return color.isValid() && color.alpha() > 0; }
    };
    const ShadowState& shadow() const { return state_.shadow; }
    void setShadow(const ShadowState& shadow) { state_.shadow = shadow; }

    // The painter's transform from the context's AppKit space to its device,
    // as it was when the context was made (what "set" of a transform replaces).
    const QTransform& baseTransform() const { return base_; }
    // Takes the painter's present transform as the base (a view calls it once
    // its bounds are applied).
    void setBaseTransformToCurrent() { if (painter_) base_ = painter_->worldTransform(); }

    // Maps a rectangle of the AppKit space to the painter's device space and back.
    QRectF deviceRect(const QRectF& rect) const;

    static QPainter::CompositionMode qtCompositionMode(CompositingOperation operation);

private:
    struct State {
        CompositingOperation operation = CompositingOperation::SourceOver;
        bool antialias = true;
        ShadowState shadow;
    };
    QPainter* painter_;
    bool flipped_;
    qreal height_;
    QTransform base_;
    State state_;
    std::vector<State> saved_;
};

// Drawing into an image, as AppKit's lockFocus on an image: for the scope,
// the current context draws into the image (ARGB32 premultiplied, cleared to
// transparent when made here). Unflipped unless asked.
class ImageFocus {
public:
    explicit ImageFocus(QImage& image, bool flipped = false);
    ImageFocus(const QSize& size, bool flipped = false); // a new transparent image
    ~ImageFocus();
    GraphicsContext& context() { return *context_; }
    // The image drawn so far (ends the painting when called the first time).
    QImage image();

private:
    QImage own_;
    QImage* target_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<GraphicsContext> context_;
};

} // namespace Platform
