#pragma once

#include "Platform/Base/Object.h"
#include "Platform/UI/Animation.h"

#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QTransform>

#include <functional>

namespace Platform {

class GraphicsContext;

// Layer autoresizing mask bits.
enum : unsigned {
    kCALayerNotSizable = 0,
    kCALayerMinXMargin = 1,
    kCALayerWidthSizable = 2,
    kCALayerMaxXMargin = 4,
    kCALayerMinYMargin = 8,
    kCALayerHeightSizable = 16,
    kCALayerMaxYMargin = 32,
};

inline const QString kCAGravityResize = QStringLiteral("resize");
inline const QString kCAGravityResizeAspect = QStringLiteral("resizeAspect");
inline const QString kCAGravityResizeAspectFill = QStringLiteral("resizeAspectFill");
inline const QString kCAGravityCenter = QStringLiteral("center");
inline const QString kCAGravityTop = QStringLiteral("top");
inline const QString kCAGravityBottom = QStringLiteral("bottom");
inline const QString kCAGravityLeft = QStringLiteral("left");
inline const QString kCAGravityRight = QStringLiteral("right");
inline const QString kCAGravityTopLeft = QStringLiteral("topLeft");
inline const QString kCAGravityTopRight = QStringLiteral("topRight");
inline const QString kCAGravityBottomLeft = QStringLiteral("bottomLeft");
inline const QString kCAGravityBottomRight = QStringLiteral("bottomRight");

// The animatable values of a layer, readable and writable by key path:
// "bounds", "bounds.origin", "bounds.size", "bounds.size.width",
// "bounds.size.height", "position", "position.x", "position.y",
// "anchorPoint", "zPosition", "opacity", "hidden", "backgroundColor",
// "borderColor", "borderWidth", "cornerRadius", "shadowColor",
// "shadowOffset", "shadowRadius", "shadowOpacity", "transform",
// "sublayerTransform", "contentsRect", "filters.<name>.inputRadius" (the
// radius of the layer's blur filter, see Layer::setBlurFilterName), and the
// transform helpers
// "transform.scale", "transform.scale.x", "transform.scale.y",
// "transform.rotation.z" (radians), "transform.translation.x/y", which read
// as the identity's component and, when written, concatenate onto the
// transform (so an animation of them plays on top of the model transform).
struct LayerValues {
    QRectF bounds;
    QPointF position;
    QPointF anchorPoint{0.5, 0.5};
    double zPosition = 0;
    double opacity = 1;
    bool hidden = false;
    QColor backgroundColor;          // invalid: none
    QColor borderColor{Qt::black};
    double borderWidth = 0;
    double cornerRadius = 0;
    QColor shadowColor{Qt::black};
    QSizeF shadowOffset{0, -3};      // y up
    double shadowRadius = 3;
    double shadowOpacity = 0;
    QMatrix4x4 transform;            // Qt's column-vector convention: p' = M·p
    QMatrix4x4 sublayerTransform;
    QRectF contentsRect{0, 0, 1, 1}; // unit rectangle of the contents image
    QString blurFilterName;          // empty: no blur filter
    double blurRadius = 0;           // "filters.<blurFilterName>.inputRadius"
    QString colorControlsFilterName; // empty: no colour controls filter
    double brightness = 0;           // "filters.<colorControlsFilterName>.inputBrightness"

    QVariant value(const QString& keyPath) const;      // invalid for an unknown key path
    bool setValue(const QString& keyPath, const QVariant& value);
    static bool isKnownKeyPath(const QString& keyPath);
    // Whether keyPath has the form "filters.<name>.inputRadius" (any name).
    static bool isFilterRadiusKeyPath(const QString& keyPath);
    // Whether keyPath has the form "filters.<name>.inputBrightness" (any name).
    static bool isFilterBrightnessKeyPath(const QString& keyPath);
};

// A node of a layer tree (intrusively reference-counted, like the model
// objects; a superlayer holds its sublayers, a sublayer points back weakly).
//
// Geometry is the classic desktop layer geometry: bounds in the layer's own
// space with y up; position is where the anchor point (a unit point of the
// bounds, default 0.5, 0.5) lies in the superlayer's space; frame is derived
// from them and the transform. A geometryFlipped layer lays its sublayers out
// with y down. The 3D transform is flattened for drawing and hit testing with
// QMatrix4x4::toTransform(): the 2D part plus the perspective terms of the w
// row (the classic m34 = −1/d is matrix(3, 2) here), z dropped.
//
// Model and presentation: setters and getters work on the model at once;
// presentationLayer() and drawing use the values of the running animations
// at the run loop's current time. Hit testing uses the model.
//
// Delegate: a QObject answering, each optionally,
//   Q_INVOKABLE void drawLayer(Platform::Layer* layer);   // into GraphicsContext::current()
//   Q_INVOKABLE QVariant actionForLayer(Platform::Layer* layer, QString key);
//   Q_INVOKABLE void layoutSublayersOfLayer(Platform::Layer* layer);
// actionForLayer answers an invalid QVariant for "no opinion", nullAction() to
// suppress the change's animation, or an Animation (toVariant) to run instead.
//
// Implicit animations: changing an animatable value of a layer whose tree has
// a host (its root has a display request handler) adds a BasicAnimation from
// the old presentation value to the new model value, under the key path, with
// the transaction's duration and timing, unless the transaction disables
// actions or the action is the null one. Layers not yet in a hosted tree
// change without animation, as nothing showed them before. "contents",
// "contentsScale", "hidden" and the other non-animatable values never animate.
//
// Ordering in: a layer inserted into a hosted tree (outside a transaction
// that disables actions) asks actionForKey("onOrderIn"); an Animation in the
// answer runs on the inserted layer under that key, so a layer can pop or
// fade in as it appears. The default answer is the null action.
class Layer : public Object {
public:
    Layer();
    ~Layer() override;
    static Ref<Layer> layer() { return make<Layer>(); }

    // The marker an actionForKey or delegate answers to suppress an action.
    static QVariant nullAction();
    static bool isNullAction(const QVariant& action);

    // MARK: Geometry
    QRectF bounds() const { return model_.bounds; }
    void setBounds(const QRectF& bounds);
    QPointF position() const { return model_.position; }
    void setPosition(const QPointF& position);
    QPointF anchorPoint() const { return model_.anchorPoint; }
    void setAnchorPoint(const QPointF& anchorPoint);
    double zPosition() const { return model_.zPosition; }
    void setZPosition(double z);
    // The bounding box of the transformed bounds in the superlayer's space.
    QRectF frame() const;
    // Sets bounds size and position so the untransformed layer fills frame.
    virtual void setFrame(const QRectF& frame);
    QMatrix4x4 transform() const { return model_.transform; }
    void setTransform(const QMatrix4x4& transform);
    QMatrix4x4 sublayerTransform() const { return model_.sublayerTransform; }
    void setSublayerTransform(const QMatrix4x4& transform);
    bool isGeometryFlipped() const { return geometryFlipped_; }
    void setGeometryFlipped(bool flipped);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }

    // MARK: Appearance
    double opacity() const { return model_.opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return model_.hidden; }
    void setHidden(bool hidden);
    QColor backgroundColor() const { return model_.backgroundColor; }
    void setBackgroundColor(const QColor& color);
    QColor borderColor() const { return model_.borderColor; }
    void setBorderColor(const QColor& color);
    double borderWidth() const { return model_.borderWidth; }
    void setBorderWidth(double width);
    double cornerRadius() const { return model_.cornerRadius; }
    void setCornerRadius(double radius);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    // Only the mask's alpha counts; it is laid out in this layer's space and
    // has no superlayer.
    Layer* mask() const { return mask_.get(); }
    void setMask(Layer* mask);
    QColor shadowColor() const { return model_.shadowColor; }
    void setShadowColor(const QColor& color);
    QSizeF shadowOffset() const { return model_.shadowOffset; }
    void setShadowOffset(const QSizeF& offset);
    double shadowRadius() const { return model_.shadowRadius; }
    void setShadowRadius(double radius);
    double shadowOpacity() const { return model_.shadowOpacity; }
    void setShadowOpacity(double opacity);

    // MARK: Contents
    QImage contents() const { return contents_; }
    void setContents(const QImage& image);
    QString contentsGravity() const { return contentsGravity_; }
    void setContentsGravity(const QString& gravity);
    double contentsScale() const { return contentsScale_; }
    void setContentsScale(double scale);
    QRectF contentsRect() const { return model_.contentsRect; }
    void setContentsRect(const QRectF& rect);
    // Takes the contents scale of layer (a null layer changes nothing), so a
    // layer made later draws as sharply as the tree it joins.
    void inheritContentScaleFromLayer(const Layer* layer);
    // Sets the contents scale of this layer and every layer below it
    // (sublayers and masks) and marks them for display.
    void setContentsScaleOfTree(double scale);
    // Where the contents image goes in the bounds, by the gravity.
    QRectF contentsFrame() const;

    // MARK: Filters
    // A Gaussian blur over what the layer draws (background, contents, its
    // own drawing and its sublayers), standing in for an image filter set on
    // the layer. The filter is known by its name: its radius (a standard
    // deviation in points) is the value "filters.<name>.inputRadius", read
    // and written by key path and animatable with a BasicAnimation added with
    // addAnimation; the radius of the presentation at the moment of drawing
    // is the one drawn. An empty name (the default) removes the filter; a
    // radius of 0 draws unblurred. A new name keeps the radius.
    // A colour controls filter over what the layer draws, standing in for
    // an image filter set on the layer: its brightness (-1...1, added to
    // red, green and blue; 0 draws unchanged) is the value
    // "filters.<name>.inputBrightness", read and written by key path and
    // animatable like the blur's radius. An empty name removes the filter.
    QString colorControlsFilterName() const { return model_.colorControlsFilterName; }
    void setColorControlsFilterName(const QString& name);
    double brightness() const { return model_.brightness; }
    void setBrightness(double brightness);
    QString blurFilterName() const { return model_.blurFilterName; }
    void setBlurFilterName(const QString& name);
    double blurRadius() const { return model_.blurRadius; }
    void setBlurRadius(double radius);

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // Any animatable value by key path (see LayerValues).
    QVariant valueForKeyPath(const QString& keyPath) const { return model_.value(keyPath); }
    void setValueForKeyPath(const QVariant& value, const QString& keyPath);

    // MARK: Display and layout
    bool needsDisplay() const { return needsDisplay_; }
    void setNeedsDisplay();
    void displayIfNeeded();
    // Clears needsDisplay and asks the host to redraw. Drawing itself happens
    // while the tree is rendered (nothing is cached).
    virtual void display();
    // How often the layer was asked to redraw its own drawing (setNeedsDisplay,
    // display): a renderer that keeps a layer's drawing draws it again when
    // this changed, as display() clears needsDisplay before it can be seen.
    quint64 displayCount() const { return displayCount_; }
    bool needsDisplayOnBoundsChange() const { return needsDisplayOnBoundsChange_; }
    void setNeedsDisplayOnBoundsChange(bool on) { needsDisplayOnBoundsChange_ = on; }
    // Draws the layer's own content into the context (y up in bounds space,
    // as the context's flippedness says): the delegate's drawLayer by default.
    virtual void drawInContext(GraphicsContext& context);

    bool needsLayout() const { return needsLayout_; }
    void setNeedsLayout();
    void layoutIfNeeded();
    // The delegate's layoutSublayersOfLayer by default.
    virtual void layoutSublayers();

    // Called (on the root of a tree) whenever something in it wants to be
    // redrawn: a model change, setNeedsDisplay, a running animation's tick.
    void setDisplayRequestHandler(std::function<void()> handler);
    bool hasDisplayRequestHandler() const { return bool(displayRequestHandler_); }
    // Calls the root's display request handler, if it has one.
    void requestDisplay();

    // MARK: Tree
    Layer* superlayer() const { return superlayer_; }
    const QList<Ref<Layer>>& sublayers() const { return sublayers_; }
    void setSublayers(const QList<Ref<Layer>>& layers);
    void addSublayer(Layer* layer);
    void insertSublayer(Layer* layer, qsizetype index);
    void insertSublayerAbove(Layer* layer, Layer* sibling);
    void insertSublayerBelow(Layer* layer, Layer* sibling);
    void replaceSublayer(Layer* oldLayer, Layer* newLayer);
    virtual void removeFromSuperlayer();
    Layer* rootLayer();
    // Sublayers in drawing order: by zPosition, ties in insertion order.
    QList<Layer*> sublayersInDrawingOrder() const;

    // MARK: Coordinates and hit testing
    // Maps this layer's space into the superlayer's (model values).
    QTransform transformToSuperlayer() const;
    QPointF convertPointFromLayer(const QPointF& point, const Layer* layer) const;
    QPointF convertPointToLayer(const QPointF& point, const Layer* layer) const;
    QRectF convertRectFromLayer(const QRectF& rect, const Layer* layer) const;
    QRectF convertRectToLayer(const QRectF& rect, const Layer* layer) const;
    // Whether a point of the layer's own space lies in its bounds.
    virtual bool containsPoint(const QPointF& point) const;
    // The deepest visible layer at a point of the superlayer's space, or null:
    // hidden layers and their sublayers are skipped; a masksToBounds layer (or
    // one with a mask) only answers inside its bounds (mask frame); the
    // topmost sublayer in drawing order wins. Model values throughout.
    Layer* hitTest(const QPointF& point);

    // MARK: Animations
    // Adds a copy of the animation under key (replacing one with that key; an
    // empty key never replaces). Its begin time 0 becomes now. Returns the copy.
    Ref<Animation> addAnimation(Animation* animation, const QString& key);
    void removeAnimationForKey(const QString& key);
    void removeAllAnimations();
    Animation* animationForKey(const QString& key) const;
    QStringList animationKeys() const;
    // The action for a change of key: the delegate's answer when it gives
    // one, else defaultActionForKey.
    virtual QVariant actionForKey(const QString& key);
    // A BasicAnimation for the animatable keys, the null action for the rest.
    virtual QVariant defaultActionForKey(const QString& key);

    // The values with every animation applied at the run loop's current time.
    LayerValues presentationValues() const;
    LayerValues presentationValuesAtTime(double time) const;
    // Whether an animation of this layer (not its sublayers) is still
    // running at time on the run loop's clock.
    bool hasRunningAnimationsAtTime(double time) const;
    const LayerValues& modelValues() const { return model_; }
    // A detached copy (no tree, no animations) holding the presentation values.
    Ref<Layer> presentationLayer() const;

    // On: every animation finishes as it is added (delegates and completion
    // blocks still run, once). For tests and for turning animations off.
    static void setAnimationsCompleteImmediately(bool on);
    static bool animationsCompleteImmediately();

    // MARK: Rendering
    // Draws the whole tree below and including this layer into the context
    // with presentation values, this layer's bounds space placed on the
    // context's user space (y up in an unflipped context; in a flipped one
    // the tree is mirrored about the bounds so it still shows upright).
    void renderInContext(GraphicsContext& context);
    // The same with the presentation at time on the run loop's clock.
    void renderInContextAtTime(GraphicsContext& context, double time);

    // Internal to the animation clock: starts and finishes this layer's
    // animations at time; answers whether some are still running.
    bool advanceAnimations(double time);

private:
    struct Entry {
        QString key;
        Ref<Animation> animation;
        bool started = false;
        bool finished = false;
        std::vector<std::shared_ptr<Transaction::Completion>> completions;
    };

    void changeValue(const QString& key, const QVariant& value);
    void applyPresentation(LayerValues& values, double time) const;
    void resizeSublayersWithOldSize(const QSizeF& oldSize);
    void detach(Layer* layer);
    void insertAt(Layer* layer, qsizetype index);
    void stopEntry(Entry& entry, bool finished);
    void render(const QTransform& toDevice, double time, double parentOpacity);
    // Renders the layer into an offscreen image and draws it blurred.
    // Renders the layer into an offscreen image, filters it (blur radius in
    // points, brightness) and draws the result.
    void renderFiltered(const QTransform& toDevice, double time, double parentOpacity, double radius, double brightness);
    static QTransform flattenedPlacement(const LayerValues& own, const LayerValues* super, bool superFlipped);

    LayerValues model_;
    bool geometryFlipped_ = false;
    unsigned autoresizingMask_ = 0;
    bool masksToBounds_ = false;
    Ref<Layer> mask_;
    QImage contents_;
    QString contentsGravity_ = kCAGravityResize;
    double contentsScale_ = 1;
    QString name_;
    QPointer<QObject> delegate_;
    bool needsDisplay_ = false;
    quint64 displayCount_ = 0;
    bool needsDisplayOnBoundsChange_ = false;
    bool needsLayout_ = false;
    std::function<void()> displayRequestHandler_;
    bool renderingFilterPass_ = false;

    Layer* superlayer_ = nullptr;
    Layer* maskOwner_ = nullptr; // set on a layer serving as a mask
    QList<Ref<Layer>> sublayers_;
    std::vector<Entry> animations_;
};

using LayerRef = Ref<Layer>;

} // namespace Platform

Q_DECLARE_METATYPE(Platform::Layer*)
Q_DECLARE_METATYPE(Platform::Animation*)
