#include "Platform/UI/Layer.h"

#include "Platform/UI/ImageFilters.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/GraphicsContext.h"

#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Platform {

namespace LayerDetail {

bool completeImmediately = false;

const QStringList& animatableKeys()
{
    static const QStringList keys = {
        "bounds", "bounds.origin", "bounds.size", "bounds.size.width", "bounds.size.height", "position",
        "position.x", "position.y", "anchorPoint", "zPosition", "opacity", "backgroundColor", "borderColor",
        "borderWidth", "cornerRadius", "shadowColor", "shadowOffset", "shadowRadius", "shadowOpacity", "transform",
        "sublayerTransform", "contentsRect", "transform.scale", "transform.scale.x", "transform.scale.y",
        "transform.rotation.z", "transform.rotation", "transform.translation.x", "transform.translation.y",
    };
    return keys;
}

bool isTransformHelper(const QString& key) { return key.startsWith(QLatin1String("transform.")); }

// The animatable keys plus the blur filter's radius.
bool isAnimatableKey(const QString& key)
{
    return animatableKeys().contains(key) || LayerValues::isFilterRadiusKeyPath(key)
           || LayerValues::isFilterBrightnessKeyPath(key);
}

// The filter name of "filters.<name>.<input>".
QString filterNameOfKeyPath(const QString& keyPath)
{
    static const QLatin1String prefix("filters.");
    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    return dot > prefix.size() ? keyPath.mid(prefix.size(), dot - prefix.size()) : QString();
}

// Sizes of three box blurs that together approximate a Gaussian of the
// standard deviation sigma (pixels).
void boxSizesForGaussian(double sigma, int sizes[3])
{
    const int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double mIdeal = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int m = int(std::round(mIdeal));
    for (int i = 0; i < n; ++i) sizes[i] = i < m ? lower : upper;
}

// One box blur of radius r along rows (horizontal) or columns, premultiplied
// ARGB, with transparent pixels beyond the edges.
void boxBlur(QImage& image, int r, bool horizontal)
{
    if (r <= 0) return;
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    const qsizetype stride = image.bytesPerLine() / 4;
    auto* bits = reinterpret_cast<quint32*>(image.bits());
    const double scale = 1.0 / (2 * r + 1);
    std::vector<quint32> line(size_t(length), 0);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> quint32& { return horizontal ? bits[l * stride + i] : bits[i * stride + l]; };
        for (int i = 0; i < length; ++i) line[size_t(i)] = at(i);
        double sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, double sign) {
            if (i < 0 || i >= length) return;
            const quint32 p = line[size_t(i)];
            sum[0] += sign * double(p >> 24);
            sum[1] += sign * double((p >> 16) & 0xff);
            sum[2] += sign * double((p >> 8) & 0xff);
            sum[3] += sign * double(p & 0xff);
        };
        for (int i = -r; i < r; ++i) add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + r, 1);
            auto channel = [&](int c) { return quint32(std::clamp(std::lround(sum[c] * scale), 0L, 255L)); };
            at(i) = channel(0) << 24 | channel(1) << 16 | channel(2) << 8 | channel(3);
            add(i - r, -1);
        }
    }
}

void gaussianBlur(QImage& image, double sigma)
{
    if (sigma <= 0.01 || image.isNull()) return;
    int sizes[3];
    boxSizesForGaussian(sigma, sizes);
    for (int size : sizes) {
        boxBlur(image, (size - 1) / 2, true);
        boxBlur(image, (size - 1) / 2, false);
    }
}

// The run loop timer that drives animations while any runs: ~60 Hz, common
// mode so animations keep going while a modal session runs.
struct Clock {
    QObject context;
    std::vector<Layer*> layers;
    std::shared_ptr<Timer> timer;
};

Clock& clock()
{
    static Clock instance;
    return instance;
}

void tick();

void schedule(Layer* layer)
{
    Clock& c = clock();
    if (std::find(c.layers.begin(), c.layers.end(), layer) == c.layers.end()) c.layers.push_back(layer);
    if (!c.timer || !c.timer->isValid())
        c.timer = RunLoop::main().scheduleTimer(&c.context, 1.0 / 60.0, true, [](Timer&) { tick(); },
                                                RunLoopMode::Common);
}

void unschedule(Layer* layer) { std::erase(clock().layers, layer); }

void tick()
{
    Clock& c = clock();
    const double now = RunLoop::main().now();
    std::vector<Ref<Layer>> layers(c.layers.begin(), c.layers.end());
    std::vector<Ref<Layer>> roots;
    for (const Ref<Layer>& layer : layers) {
        if (std::find(c.layers.begin(), c.layers.end(), layer.get()) == c.layers.end()) continue;
        if (!layer->advanceAnimations(now)) unschedule(layer.get());
        Ref<Layer> root(layer->rootLayer());
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    for (const Ref<Layer>& root : roots)
        root->requestDisplay();
    if (c.layers.empty() && c.timer) {
        c.timer->invalidate();
        c.timer.reset();
    }
}

QVariant callDelegate(QObject* delegate, const char* signature, const char* name, Layer* layer, const QString* key)
{
    if (!delegate) return {};
    const QMetaObject* meta = delegate->metaObject();
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature).constData());
    if (index < 0) return {};
    QVariant result;
    const QMetaMethod method = meta->method(index);
    if (key) {
        if (method.returnMetaType() == QMetaType::fromType<QVariant>())
            QMetaObject::invokeMethod(delegate, name, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result),
                                      Q_ARG(Platform::Layer*, layer), Q_ARG(QString, *key));
    } else {
        QMetaObject::invokeMethod(delegate, name, Qt::DirectConnection, Q_ARG(Platform::Layer*, layer));
    }
    return result;
}

void notifyAnimation(Animation* animation, bool start, bool finished)
{
    QObject* delegate = animation->delegate();
    if (!delegate) return;
    const QMetaObject* meta = delegate->metaObject();
    if (start) {
        if (meta->indexOfMethod("animationDidStart(Platform::Animation*)") >= 0)
            QMetaObject::invokeMethod(delegate, "animationDidStart", Qt::DirectConnection,
                                      Q_ARG(Platform::Animation*, animation));
    } else if (meta->indexOfMethod("animationDidStop(Platform::Animation*,bool)") >= 0) {
        QMetaObject::invokeMethod(delegate, "animationDidStop", Qt::DirectConnection,
                                  Q_ARG(Platform::Animation*, animation), Q_ARG(bool, finished));
    }
}

QTransform flatten(const QMatrix4x4& matrix) { return matrix.isIdentity() ? QTransform() : matrix.toTransform(); }

QPainterPath roundedBounds(const QRectF& rect, double radius)
{
    QPainterPath path;
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (r > 0) path.addRoundedRect(rect, r, r);
    else path.addRect(rect);
    return path;
}

// How much of a change of the superlayer's extent goes to each of the three
// parts (margin, size, margin) that the mask leaves flexible: in proportion
// to their present lengths, equally when they are all zero.
void distribute(double delta, bool flex[3], double parts[3])
{
    double total = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i)
        if (flex[i]) { total += std::max(0.0, parts[i]); ++count; }
    if (count == 0) return;
    for (int i = 0; i < 3; ++i) {
        if (!flex[i]) continue;
        parts[i] += total > 0 ? delta * std::max(0.0, parts[i]) / total : delta / count;
    }
}

void applyAnimation(LayerValues& values, Animation* animation, const Animation::State& state)
{
    if (auto* property = dynamic_cast<PropertyAnimation*>(animation)) {
        const QVariant base = values.value(property->keyPath());
        if (base.isValid()) values.setValue(property->keyPath(), property->valueAt(state.progress, base));
        return;
    }
    auto* group = dynamic_cast<AnimationGroup*>(animation);
    if (!group) return;
    const double groupDuration = group->effectiveDuration();
    for (const Ref<Animation>& child : group->animations()) {
        if (!child) continue;
        if (child->duration() <= 0) child->setDuration(groupDuration);
        if (child->beginTime() >= groupDuration) continue;
        const double end = std::min(groupDuration, child->beginTime() + child->activeDuration());
        const Animation::State inner = child->stateAt(std::min(state.localTime, end));
        if (inner.hasEffect || (state.localTime >= end && inner.finished
                                && (child->fillMode() == FillMode::Forwards || child->fillMode() == FillMode::Both)))
            applyAnimation(values, child.get(), inner);
    }
}

// Culling: the part of the device the tree being rendered can reach, in the
// coordinates the world transform maps into (none: draw everything). A
// layer whose drawing lies wholly outside it is skipped with its subtree, so
// a frame of a tree with thousands of layers costs only the ones it shows.
std::optional<QRectF>& cullRect()
{
    static std::optional<QRectF> rect;
    return rect;
}

// Sets the cull rectangle for one rendering pass and restores the outer one.
class CullScope {
public:
    explicit CullScope(std::optional<QRectF> rect) : saved_(cullRect()) { cullRect() = rect; }
    ~CullScope() { cullRect() = saved_; }
    CullScope(const CullScope&) = delete;
    CullScope& operator=(const CullScope&) = delete;

private:
    std::optional<QRectF> saved_;
};

// Where a painter can draw, in world-transformed coordinates: the device's
// area cut by the painter's clip. None for devices that record without
// bounds (pictures) or when the transforms cannot be inverted.
std::optional<QRectF> paintableArea(const QPainter& painter)
{
    QPaintDevice* device = painter.device();
    if (!device || device->devType() == QInternal::Picture) return std::nullopt;
    QRectF area;
    if (device->devType() == QInternal::Widget) {
        // A widget's world coordinates are its own logical pixels, also
        // while it is rendered into another device.
        area = QRectF(0, 0, device->width(), device->height());
    } else {
        // World to device pixels (the device pixel ratio, a redirection).
        bool invertible = false;
        const QTransform worldInverse = painter.worldTransform().inverted(&invertible);
        if (!invertible) return std::nullopt;
        const QTransform toPixels = worldInverse * painter.deviceTransform();
        if (!toPixels.isAffine()) return std::nullopt;
        const QTransform fromPixels = toPixels.inverted(&invertible);
        if (!invertible) return std::nullopt;
        area = fromPixels.mapRect(QRectF(0, 0, device->width(), device->height()));
    }
    if (painter.hasClipping()) area &= painter.worldTransform().mapRect(painter.clipBoundingRect());
    return area;
}

// The longest a unit of a layer's space becomes on the device.
double deviceScale(const QTransform& t)
{
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

// How far a shadow reaches beyond what casts it, in the layer's points.
double shadowReach(const LayerValues& v)
{
    const bool shadow = v.shadowOpacity > 0 && v.shadowColor.isValid() && v.shadowColor.alpha() > 0;
    if (!shadow) return 0;
    return 3 * std::abs(v.shadowRadius) + std::max(std::abs(v.shadowOffset.width()), std::abs(v.shadowOffset.height())) + 1;
}

} // namespace LayerDetail

// MARK: - LayerValues

QVariant LayerValues::value(const QString& k) const
{
    if (k == QLatin1String("bounds")) return bounds;
    if (k == QLatin1String("bounds.origin")) return bounds.topLeft();
    if (k == QLatin1String("bounds.size")) return bounds.size();
    if (k == QLatin1String("bounds.size.width")) return bounds.width();
    if (k == QLatin1String("bounds.size.height")) return bounds.height();
    if (k == QLatin1String("position")) return position;
    if (k == QLatin1String("position.x")) return position.x();
    if (k == QLatin1String("position.y")) return position.y();
    if (k == QLatin1String("anchorPoint")) return anchorPoint;
    if (k == QLatin1String("zPosition")) return zPosition;
    if (k == QLatin1String("opacity")) return opacity;
    if (k == QLatin1String("hidden")) return hidden;
    if (k == QLatin1String("backgroundColor")) return backgroundColor;
    if (k == QLatin1String("borderColor")) return borderColor;
    if (k == QLatin1String("borderWidth")) return borderWidth;
    if (k == QLatin1String("cornerRadius")) return cornerRadius;
    if (k == QLatin1String("shadowColor")) return shadowColor;
    if (k == QLatin1String("shadowOffset")) return shadowOffset;
    if (k == QLatin1String("shadowRadius")) return shadowRadius;
    if (k == QLatin1String("shadowOpacity")) return shadowOpacity;
    if (k == QLatin1String("transform")) return transform;
    if (k == QLatin1String("sublayerTransform")) return sublayerTransform;
    if (k == QLatin1String("contentsRect")) return contentsRect;
    if (isFilterRadiusKeyPath(k))
        return !blurFilterName.isEmpty() && LayerDetail::filterNameOfKeyPath(k) == blurFilterName ? QVariant(blurRadius)
                                                                                                    : QVariant();
    if (isFilterBrightnessKeyPath(k))
        return !colorControlsFilterName.isEmpty() && LayerDetail::filterNameOfKeyPath(k) == colorControlsFilterName
                   ? QVariant(brightness)
                   : QVariant();
    if (k == QLatin1String("transform.scale") || k == QLatin1String("transform.scale.x")
        || k == QLatin1String("transform.scale.y"))
        return 1.0;
    if (k == QLatin1String("transform.rotation.z") || k == QLatin1String("transform.rotation")
        || k == QLatin1String("transform.translation.x") || k == QLatin1String("transform.translation.y"))
        return 0.0;
    return {};
}

bool LayerValues::setValue(const QString& k, const QVariant& v)
{
    if (!isKnownKeyPath(k)) return false;
    const double d = v.toDouble();
    if (isFilterRadiusKeyPath(k)) {
        if (blurFilterName.isEmpty() || LayerDetail::filterNameOfKeyPath(k) != blurFilterName) return false;
        blurRadius = std::max(0.0, d);
        return true;
    }
    if (isFilterBrightnessKeyPath(k)) {
        if (colorControlsFilterName.isEmpty() || LayerDetail::filterNameOfKeyPath(k) != colorControlsFilterName) return false;
        brightness = ImageFilters::brightnessRange.clamped(d);
        return true;
    }
    if (k == QLatin1String("bounds")) bounds = v.toRectF();
    else if (k == QLatin1String("bounds.origin")) bounds.moveTopLeft(v.toPointF());
    else if (k == QLatin1String("bounds.size")) bounds.setSize(v.toSizeF());
    else if (k == QLatin1String("bounds.size.width")) bounds.setWidth(d);
    else if (k == QLatin1String("bounds.size.height")) bounds.setHeight(d);
    else if (k == QLatin1String("position")) position = v.toPointF();
    else if (k == QLatin1String("position.x")) position.setX(d);
    else if (k == QLatin1String("position.y")) position.setY(d);
    else if (k == QLatin1String("anchorPoint")) anchorPoint = v.toPointF();
    else if (k == QLatin1String("zPosition")) zPosition = d;
    else if (k == QLatin1String("opacity")) opacity = d;
    else if (k == QLatin1String("hidden")) hidden = v.toBool();
    else if (k == QLatin1String("backgroundColor")) backgroundColor = v.value<QColor>();
    else if (k == QLatin1String("borderColor")) borderColor = v.value<QColor>();
    else if (k == QLatin1String("borderWidth")) borderWidth = d;
    else if (k == QLatin1String("cornerRadius")) cornerRadius = d;
    else if (k == QLatin1String("shadowColor")) shadowColor = v.value<QColor>();
    else if (k == QLatin1String("shadowOffset")) shadowOffset = v.toSizeF();
    else if (k == QLatin1String("shadowRadius")) shadowRadius = d;
    else if (k == QLatin1String("shadowOpacity")) shadowOpacity = d;
    else if (k == QLatin1String("transform")) transform = v.value<QMatrix4x4>();
    else if (k == QLatin1String("sublayerTransform")) sublayerTransform = v.value<QMatrix4x4>();
    else if (k == QLatin1String("contentsRect")) contentsRect = v.toRectF();
    else if (k == QLatin1String("transform.scale")) transform.scale(float(d), float(d));
    else if (k == QLatin1String("transform.scale.x")) transform.scale(float(d), 1.0f);
    else if (k == QLatin1String("transform.scale.y")) transform.scale(1.0f, float(d));
    else if (k == QLatin1String("transform.rotation.z") || k == QLatin1String("transform.rotation"))
        transform.rotate(float(d * 180.0 / M_PI), 0, 0, 1);
    else if (k == QLatin1String("transform.translation.x")) transform.translate(float(d), 0);
    else if (k == QLatin1String("transform.translation.y")) transform.translate(0, float(d));
    return true;
}

bool LayerValues::isKnownKeyPath(const QString& keyPath)
{
    return keyPath == QLatin1String("hidden") || LayerDetail::animatableKeys().contains(keyPath)
           || isFilterRadiusKeyPath(keyPath) || isFilterBrightnessKeyPath(keyPath);
}

bool LayerValues::isFilterBrightnessKeyPath(const QString& keyPath)
{
    return keyPath.size() > 24 && keyPath.startsWith(QLatin1String("filters."))
           && keyPath.endsWith(QLatin1String(".inputBrightness"));
}

bool LayerValues::isFilterRadiusKeyPath(const QString& keyPath)
{
    return keyPath.size() > 20 && keyPath.startsWith(QLatin1String("filters."))
           && keyPath.endsWith(QLatin1String(".inputRadius"));
}

// MARK: - Layer: life and tree

Layer::Layer() = default;

Layer::~Layer()
{
    LayerDetail::unschedule(this);
    // Nobody will see these animations stop, but transactions waiting for
    // them must not wait forever.
    for (Entry& entry : animations_) {
        if (entry.finished) continue;
        for (auto& completion : entry.completions) {
            --completion->pending;
            completion->check();
        }
    }
    for (const Ref<Layer>& sub : sublayers_) sub->superlayer_ = nullptr;
    if (mask_) mask_->maskOwner_ = nullptr;
}

QVariant Layer::nullAction() { return QVariant::fromValue(nullptr); }

bool Layer::isNullAction(const QVariant& action) { return action.typeId() == QMetaType::Nullptr; }

Layer* Layer::rootLayer()
{
    Layer* layer = this;
    for (;;) {
        if (layer->superlayer_) layer = layer->superlayer_;
        else if (layer->maskOwner_) layer = layer->maskOwner_;
        else return layer;
    }
}

void Layer::setSublayers(const QList<Ref<Layer>>& layers)
{
    const QList<Ref<Layer>> old = sublayers_;
    for (const Ref<Layer>& sub : old) sub->removeFromSuperlayer();
    for (const Ref<Layer>& sub : layers) addSublayer(sub.get());
}

void Layer::insertAt(Layer* layer, qsizetype index)
{
    if (!layer || layer == this) return;
    Ref<Layer> keep(layer);
    if (layer->superlayer_ == this) {
        const qsizetype at = sublayers_.indexOf(keep);
        if (at >= 0 && at < index) --index;
    }
    layer->removeFromSuperlayer();
    index = std::clamp<qsizetype>(index, 0, sublayers_.size());
    sublayers_.insert(index, keep);
    layer->superlayer_ = this;
    setNeedsLayout();
    requestDisplay();
    if (rootLayer()->hasDisplayRequestHandler() && !Transaction::disableActions()) {
        Transaction::ensureOpen();
        const QVariant action = layer->actionForKey(QStringLiteral("onOrderIn")); // holds the animation
        if (Animation* animation = objectFromVariant<Animation>(action)) layer->addAnimation(animation, QStringLiteral("onOrderIn"));
    }
}

void Layer::addSublayer(Layer* layer) { insertAt(layer, sublayers_.size()); }

void Layer::insertSublayer(Layer* layer, qsizetype index) { insertAt(layer, index); }

void Layer::insertSublayerAbove(Layer* layer, Layer* sibling)
{
    const qsizetype at = sublayers_.indexOf(Ref<Layer>(sibling));
    insertAt(layer, at < 0 ? sublayers_.size() : at + 1);
}

void Layer::insertSublayerBelow(Layer* layer, Layer* sibling)
{
    const qsizetype at = sublayers_.indexOf(Ref<Layer>(sibling));
    insertAt(layer, at < 0 ? 0 : at);
}

void Layer::replaceSublayer(Layer* oldLayer, Layer* newLayer)
{
    const qsizetype at = sublayers_.indexOf(Ref<Layer>(oldLayer));
    if (at < 0 || !newLayer) return;
    Ref<Layer> keep(oldLayer);
    oldLayer->removeFromSuperlayer();
    insertAt(newLayer, at);
}

void Layer::removeFromSuperlayer()
{
    Layer* super = superlayer_;
    if (!super) return;
    Ref<Layer> keep(this);
    super->requestDisplay();
    superlayer_ = nullptr;
    super->sublayers_.removeOne(keep);
    super->setNeedsLayout();
}

QList<Layer*> Layer::sublayersInDrawingOrder() const
{
    QList<Layer*> order;
    for (const Ref<Layer>& sub : sublayers_) order.append(sub.get());
    std::stable_sort(order.begin(), order.end(),
                     [](const Layer* a, const Layer* b) { return a->model_.zPosition < b->model_.zPosition; });
    return order;
}

// MARK: - Layer: values

void Layer::changeValue(const QString& key, const QVariant& value)
{
    Transaction::ensureOpen();
    const bool hosted = rootLayer()->hasDisplayRequestHandler();
    const bool animate = hosted && !Transaction::disableActions() && LayerDetail::isAnimatableKey(key);
    const QVariant old = animate ? presentationValues().value(key) : QVariant();
    const QSizeF oldSize = model_.bounds.size();
    model_.setValue(key, value);
    if (key.startsWith(QLatin1String("bounds")) && model_.bounds.size() != oldSize) {
        if (needsDisplayOnBoundsChange_) needsDisplay_ = true;
        setNeedsLayout();
        resizeSublayersWithOldSize(oldSize);
    }
    requestDisplay();
    if (!animate) return;
    const QVariant action = actionForKey(key);
    Animation* animation = objectFromVariant<Animation>(action);
    if (!animation) return;
    Ref<Animation> run = animation->copy();
    if (auto* basic = dynamic_cast<BasicAnimation*>(run.get())) {
        if (!basic->fromValue().isValid() && !basic->toValue().isValid() && !basic->byValue().isValid())
            basic->setFromValue(old);
        if (basic->keyPath().isEmpty()) basic->setKeyPath(key);
    }
    addAnimation(run.get(), key);
}

void Layer::setValueForKeyPath(const QVariant& value, const QString& keyPath)
{
    if (!LayerValues::isKnownKeyPath(keyPath)) return;
    // The radius of a filter the layer does not have is not stored.
    if (LayerValues::isFilterRadiusKeyPath(keyPath) && !model_.value(keyPath).isValid()) return;
    if (LayerDetail::isTransformHelper(keyPath)) {
        LayerValues changed = model_;
        changed.setValue(keyPath, value);
        changeValue(QStringLiteral("transform"), changed.transform);
        return;
    }
    changeValue(keyPath, value);
}

void Layer::setBounds(const QRectF& bounds) { if (bounds != model_.bounds) changeValue("bounds", bounds); }
void Layer::setPosition(const QPointF& p) { if (p != model_.position) changeValue("position", p); }
void Layer::setAnchorPoint(const QPointF& p) { if (p != model_.anchorPoint) changeValue("anchorPoint", p); }
void Layer::setZPosition(double z) { if (z != model_.zPosition) changeValue("zPosition", z); }
void Layer::setTransform(const QMatrix4x4& m) { if (m != model_.transform) changeValue("transform", m); }
void Layer::setSublayerTransform(const QMatrix4x4& m)
{
    if (m != model_.sublayerTransform) changeValue("sublayerTransform", m);
}
void Layer::setOpacity(double o) { if (o != model_.opacity) changeValue("opacity", std::clamp(o, 0.0, 1.0)); }
void Layer::setHidden(bool h) { if (h != model_.hidden) changeValue("hidden", h); }
void Layer::setBackgroundColor(const QColor& c) { if (c != model_.backgroundColor) changeValue("backgroundColor", c); }
void Layer::setBorderColor(const QColor& c) { if (c != model_.borderColor) changeValue("borderColor", c); }
void Layer::setBorderWidth(double w) { if (w != model_.borderWidth) changeValue("borderWidth", w); }
void Layer::setCornerRadius(double r) { if (r != model_.cornerRadius) changeValue("cornerRadius", r); }
void Layer::setShadowColor(const QColor& c) { if (c != model_.shadowColor) changeValue("shadowColor", c); }
void Layer::setShadowOffset(const QSizeF& s) { if (s != model_.shadowOffset) changeValue("shadowOffset", s); }
void Layer::setShadowRadius(double r) { if (r != model_.shadowRadius) changeValue("shadowRadius", r); }
void Layer::setShadowOpacity(double o) { if (o != model_.shadowOpacity) changeValue("shadowOpacity", o); }
void Layer::setContentsRect(const QRectF& r) { if (r != model_.contentsRect) changeValue("contentsRect", r); }

void Layer::setBlurFilterName(const QString& name)
{
    if (name == model_.blurFilterName) return;
    model_.blurFilterName = name;
    requestDisplay();
}

void Layer::setColorControlsFilterName(const QString& name)
{
    if (name == model_.colorControlsFilterName) return;
    model_.colorControlsFilterName = name;
    requestDisplay();
}

void Layer::setBrightness(double brightness)
{
    const double value = ImageFilters::brightnessRange.clamped(brightness);
    if (model_.colorControlsFilterName.isEmpty()) {
        model_.brightness = value;
        return;
    }
    const QString key = QStringLiteral("filters.%1.inputBrightness").arg(model_.colorControlsFilterName);
    if (value != model_.brightness) changeValue(key, value);
}

void Layer::setBlurRadius(double radius)
{
    if (model_.blurFilterName.isEmpty()) {
        model_.blurRadius = std::max(0.0, radius);
        return;
    }
    const QString key = QStringLiteral("filters.%1.inputRadius").arg(model_.blurFilterName);
    if (std::max(0.0, radius) != model_.blurRadius) changeValue(key, radius);
}

void Layer::setGeometryFlipped(bool flipped)
{
    if (flipped == geometryFlipped_) return;
    geometryFlipped_ = flipped;
    requestDisplay();
}

void Layer::setMasksToBounds(bool masks)
{
    masksToBounds_ = masks;
    requestDisplay();
}

void Layer::setMask(Layer* mask)
{
    if (mask_) mask_->maskOwner_ = nullptr;
    if (mask) {
        mask->removeFromSuperlayer();
        mask->maskOwner_ = this;
    }
    mask_ = mask;
    requestDisplay();
}

void Layer::setContents(const QImage& image)
{
    contents_ = image;
    requestDisplay();
}

void Layer::setContentsGravity(const QString& gravity)
{
    contentsGravity_ = gravity;
    requestDisplay();
}

void Layer::setContentsScale(double scale)
{
    contentsScale_ = scale > 0 ? scale : 1;
    requestDisplay();
}

void Layer::inheritContentScaleFromLayer(const Layer* layer)
{
    if (layer) setContentsScale(layer->contentsScale());
}

void Layer::setContentsScaleOfTree(double scale)
{
    setContentsScale(scale);
    setNeedsDisplay();
    if (mask_) mask_->setContentsScaleOfTree(scale);
    for (const Ref<Layer>& sub : sublayers_) sub->setContentsScaleOfTree(scale);
}

// MARK: - Layer: geometry

QTransform Layer::flattenedPlacement(const LayerValues& own, const LayerValues* super, bool superFlipped)
{
    const QRectF& b = own.bounds;
    QTransform t = QTransform::fromTranslate(-(b.x() + own.anchorPoint.x() * b.width()),
                                             -(b.y() + own.anchorPoint.y() * b.height()));
    t *= LayerDetail::flatten(own.transform);
    t *= QTransform::fromTranslate(own.position.x(), own.position.y());
    if (super) {
        const QRectF& sb = super->bounds;
        if (!super->sublayerTransform.isIdentity()) {
            // About the superlayer's anchor point.
            const QPointF a(sb.x() + super->anchorPoint.x() * sb.width(), sb.y() + super->anchorPoint.y() * sb.height());
            t *= QTransform::fromTranslate(-a.x(), -a.y());
            t *= LayerDetail::flatten(super->sublayerTransform);
            t *= QTransform::fromTranslate(a.x(), a.y());
        }
        if (superFlipped) t *= QTransform(1, 0, 0, -1, 0, sb.top() + sb.bottom());
    }
    return t;
}

QTransform Layer::transformToSuperlayer() const
{
    return flattenedPlacement(model_, superlayer_ ? &superlayer_->model_ : nullptr,
                              superlayer_ && superlayer_->geometryFlipped_);
}

QRectF Layer::frame() const { return flattenedPlacement(model_, nullptr, false).mapRect(model_.bounds); }

void Layer::setFrame(const QRectF& frame)
{
    const QRectF f = frame.normalized();
    Transaction::ensureOpen();
    setPosition(QPointF(f.x() + model_.anchorPoint.x() * f.width(), f.y() + model_.anchorPoint.y() * f.height()));
    setBounds(QRectF(model_.bounds.topLeft(), f.size()));
}

void Layer::resizeSublayersWithOldSize(const QSizeF& oldSize)
{
    const QRectF b = model_.bounds;
    const QList<Ref<Layer>> subs = sublayers_;
    for (const Ref<Layer>& sub : subs) {
        const unsigned m = sub->autoresizingMask_;
        if (m == 0) continue;
        QRectF f = sub->frame();
        double xs[3] = {f.x() - b.x(), f.width(), oldSize.width() - (f.x() - b.x()) - f.width()};
        bool xf[3] = {bool(m & kCALayerMinXMargin), bool(m & kCALayerWidthSizable), bool(m & kCALayerMaxXMargin)};
        LayerDetail::distribute(b.width() - oldSize.width(), xf, xs);
        double ys[3] = {f.y() - b.y(), f.height(), oldSize.height() - (f.y() - b.y()) - f.height()};
        bool yf[3] = {bool(m & kCALayerMinYMargin), bool(m & kCALayerHeightSizable), bool(m & kCALayerMaxYMargin)};
        LayerDetail::distribute(b.height() - oldSize.height(), yf, ys);
        sub->setFrame(QRectF(b.x() + xs[0], b.y() + ys[0], std::max(0.0, xs[1]), std::max(0.0, ys[1])));
    }
}

QPointF Layer::convertPointFromLayer(const QPointF& point, const Layer* layer) const
{
    auto toRoot = [](const Layer* l) {
        QTransform t;
        for (; l; l = l->superlayer_) t *= l->transformToSuperlayer();
        return t;
    };
    const QPointF inRoot = layer ? toRoot(layer).map(point) : point;
    return toRoot(this).inverted().map(inRoot);
}

QPointF Layer::convertPointToLayer(const QPointF& point, const Layer* layer) const
{
    if (layer) return layer->convertPointFromLayer(point, this);
    QTransform t;
    for (const Layer* l = this; l; l = l->superlayer_) t *= l->transformToSuperlayer();
    return t.map(point);
}

QRectF Layer::convertRectFromLayer(const QRectF& rect, const Layer* layer) const
{
    const QPointF a = convertPointFromLayer(rect.topLeft(), layer), b = convertPointFromLayer(rect.bottomRight(), layer);
    const QPointF c = convertPointFromLayer(rect.topRight(), layer), d = convertPointFromLayer(rect.bottomLeft(), layer);
    const double x0 = std::min({a.x(), b.x(), c.x(), d.x()}), x1 = std::max({a.x(), b.x(), c.x(), d.x()});
    const double y0 = std::min({a.y(), b.y(), c.y(), d.y()}), y1 = std::max({a.y(), b.y(), c.y(), d.y()});
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

QRectF Layer::convertRectToLayer(const QRectF& rect, const Layer* layer) const
{
    if (layer) return layer->convertRectFromLayer(rect, this);
    QTransform t;
    for (const Layer* l = this; l; l = l->superlayer_) t *= l->transformToSuperlayer();
    return t.mapRect(rect);
}

bool Layer::containsPoint(const QPointF& point) const
{
    const QRectF& b = model_.bounds;
    return point.x() >= b.left() && point.x() < b.right() && point.y() >= b.top() && point.y() < b.bottom();
}

Layer* Layer::hitTest(const QPointF& point)
{
    if (model_.hidden) return nullptr;
    bool invertible = true;
    const QPointF local = transformToSuperlayer().inverted(&invertible).map(point);
    if (!invertible) return nullptr;
    if (masksToBounds_ && !containsPoint(local)) return nullptr;
    if (mask_ && !mask_->frame().contains(local)) return nullptr;
    const QList<Layer*> order = sublayersInDrawingOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (Layer* hit = (*it)->hitTest(local)) return hit;
    return containsPoint(local) ? this : nullptr;
}

// MARK: - Layer: display and layout

void Layer::setDisplayRequestHandler(std::function<void()> handler) { displayRequestHandler_ = std::move(handler); }

void Layer::requestDisplay()
{
    Layer* root = rootLayer();
    if (root->displayRequestHandler_) root->displayRequestHandler_();
}

void Layer::setNeedsDisplay()
{
    needsDisplay_ = true;
    ++displayCount_;
    requestDisplay();
}

void Layer::displayIfNeeded()
{
    if (needsDisplay_) display();
}

void Layer::display()
{
    needsDisplay_ = false;
    ++displayCount_;
    requestDisplay();
}

void Layer::drawInContext(GraphicsContext&)
{
    LayerDetail::callDelegate(delegate_, "drawLayer(Platform::Layer*)", "drawLayer", this, nullptr);
}

void Layer::setNeedsLayout() { needsLayout_ = true; }

void Layer::layoutIfNeeded()
{
    if (!needsLayout_) return;
    needsLayout_ = false;
    layoutSublayers();
    for (const Ref<Layer>& sub : QList<Ref<Layer>>(sublayers_)) sub->layoutIfNeeded();
}

void Layer::layoutSublayers()
{
    LayerDetail::callDelegate(delegate_, "layoutSublayersOfLayer(Platform::Layer*)", "layoutSublayersOfLayer", this,
                              nullptr);
}

QRectF Layer::contentsFrame() const
{
    const QRectF b = model_.bounds;
    if (contents_.isNull()) return b;
    const QSizeF s = QSizeF(contents_.size()) / contentsScale_;
    const QString& g = contentsGravity_;
    if (g == kCAGravityResize || s.isEmpty()) return b;
    if (g == kCAGravityResizeAspect || g == kCAGravityResizeAspectFill) {
        const double fx = b.width() / s.width(), fy = b.height() / s.height();
        const double f = g == kCAGravityResizeAspect ? std::min(fx, fy) : std::max(fx, fy);
        const QSizeF t = s * f;
        return QRectF(b.center().x() - t.width() / 2, b.center().y() - t.height() / 2, t.width(), t.height());
    }
    // The named edges are those of the layer as it shows: top is max y unless
    // the geometry is flipped.
    const bool top = g.startsWith(kCAGravityTop), bottom = g.startsWith(kCAGravityBottom);
    const bool left = g == kCAGravityLeft || g.endsWith(QLatin1String("Left"));
    const bool right = g == kCAGravityRight || g.endsWith(QLatin1String("Right"));
    double x = b.center().x() - s.width() / 2, y = b.center().y() - s.height() / 2;
    if (left) x = b.left();
    if (right) x = b.right() - s.width();
    const double high = b.bottom() - s.height(), low = b.top();
    if (top) y = geometryFlipped_ ? low : high;
    if (bottom) y = geometryFlipped_ ? high : low;
    return QRectF(QPointF(x, y), s);
}

// MARK: - Layer: animations

void Layer::setAnimationsCompleteImmediately(bool on) { LayerDetail::completeImmediately = on; }
bool Layer::animationsCompleteImmediately() { return LayerDetail::completeImmediately; }

Ref<Animation> Layer::addAnimation(Animation* animation, const QString& key)
{
    if (!animation) return {};
    Ref<Animation> run = animation->copy();
    const double now = RunLoop::main().now();
    if (run->beginTime() == 0) run->setBeginTime(now);
    if (!key.isEmpty()) removeAnimationForKey(key);
    Transaction::ensureOpen();
    Entry entry;
    entry.key = key;
    entry.animation = run;
    entry.completions = Transaction::openCompletions();
    for (auto& completion : entry.completions) ++completion->pending;
    if (LayerDetail::completeImmediately) {
        entry.started = entry.finished = true;
        if (!run->isRemovedOnCompletion()) animations_.push_back(entry);
        requestDisplay();
        LayerDetail::notifyAnimation(run.get(), true, true);
        LayerDetail::notifyAnimation(run.get(), false, true);
        for (auto& completion : entry.completions) {
            --completion->pending;
            completion->check();
        }
        return run;
    }
    animations_.push_back(std::move(entry));
    LayerDetail::schedule(this);
    requestDisplay();
    return run;
}

void Layer::stopEntry(Entry& entry, bool finished)
{
    if (entry.finished) return;
    entry.finished = true;
    LayerDetail::notifyAnimation(entry.animation.get(), false, finished);
    for (auto& completion : entry.completions) {
        --completion->pending;
        completion->check();
    }
}

void Layer::removeAnimationForKey(const QString& key)
{
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const Entry& e) { return e.key == key; });
    if (it == animations_.end()) return;
    Entry entry = std::move(*it);
    animations_.erase(it);
    requestDisplay();
    stopEntry(entry, false);
}

void Layer::removeAllAnimations()
{
    std::vector<Entry> entries = std::move(animations_);
    animations_.clear();
    requestDisplay();
    for (Entry& entry : entries) stopEntry(entry, false);
}

Animation* Layer::animationForKey(const QString& key) const
{
    if (key.isEmpty()) return nullptr;
    for (const Entry& entry : animations_)
        if (entry.key == key) return entry.animation.get();
    return nullptr;
}

QStringList Layer::animationKeys() const
{
    QStringList keys;
    for (const Entry& entry : animations_)
        if (!entry.key.isEmpty()) keys.append(entry.key);
    return keys;
}

QVariant Layer::actionForKey(const QString& key)
{
    const QVariant answer = LayerDetail::callDelegate(delegate_, "actionForLayer(Platform::Layer*,QString)",
                                                      "actionForLayer", this, &key);
    if (answer.isValid()) return answer;
    return defaultActionForKey(key);
}

QVariant Layer::defaultActionForKey(const QString& key)
{
    // A transaction duration of 0 or less means "no animation".
    if (!LayerDetail::isAnimatableKey(key) || Transaction::animationDuration() <= 0) return nullAction();
    Ref<BasicAnimation> animation = BasicAnimation::animationWithKeyPath(key);
    animation->setDuration(Transaction::animationDuration());
    animation->setTimingFunction(Transaction::animationTimingFunction());
    return toVariant(animation);
}

bool Layer::advanceAnimations(double time)
{
    std::vector<Ref<Animation>> started, stopped;
    std::vector<std::vector<std::shared_ptr<Transaction::Completion>>> completions;
    bool running = false;
    for (auto it = animations_.begin(); it != animations_.end();) {
        Entry& entry = *it;
        if (entry.finished) { ++it; continue; }
        const Animation::State state = entry.animation->stateAt(time);
        if (!entry.started && time >= entry.animation->beginTime()) {
            entry.started = true;
            started.push_back(entry.animation);
        }
        if (!state.finished) {
            running = true;
            ++it;
            continue;
        }
        entry.finished = true;
        stopped.push_back(entry.animation);
        completions.push_back(std::move(entry.completions));
        if (entry.animation->isRemovedOnCompletion()) it = animations_.erase(it);
        else ++it;
    }
    Ref<Layer> keep(this);
    for (const Ref<Animation>& a : started) LayerDetail::notifyAnimation(a.get(), true, true);
    for (size_t i = 0; i < stopped.size(); ++i) {
        LayerDetail::notifyAnimation(stopped[i].get(), false, true);
        for (auto& completion : completions[i]) {
            --completion->pending;
            completion->check();
        }
    }
    // A delegate may have added animations meanwhile.
    return running || std::any_of(animations_.begin(), animations_.end(), [](const Entry& e) { return !e.finished; });
}

void Layer::applyPresentation(LayerValues& values, double time) const
{
    for (const Entry& entry : animations_) {
        Animation* animation = entry.animation.get();
        Animation::State state = animation->stateAt(time);
        if (entry.finished && !state.finished) {
            // Finished early (all at once): shows its end, as a fill would.
            const double end = animation->beginTime() + animation->activeDuration();
            if (std::isinf(end)) continue;
            state = animation->stateAt(end);
        }
        if (state.hasEffect) LayerDetail::applyAnimation(values, animation, state);
    }
}

LayerValues Layer::presentationValues() const { return presentationValuesAtTime(RunLoop::main().now()); }

LayerValues Layer::presentationValuesAtTime(double time) const
{
    LayerValues values = model_;
    applyPresentation(values, time);
    return values;
}

bool Layer::hasRunningAnimationsAtTime(double time) const
{
    return std::any_of(animations_.begin(), animations_.end(),
                       [time](const Entry& e) { return !e.finished && !e.animation->stateAt(time).finished; });
}

Ref<Layer> Layer::presentationLayer() const
{
    Ref<Layer> copy = make<Layer>();
    copy->model_ = presentationValues();
    copy->geometryFlipped_ = geometryFlipped_;
    copy->autoresizingMask_ = autoresizingMask_;
    copy->masksToBounds_ = masksToBounds_;
    copy->contents_ = contents_;
    copy->contentsGravity_ = contentsGravity_;
    copy->contentsScale_ = contentsScale_;
    copy->name_ = name_;
    return copy;
}

// MARK: - Layer: rendering

void Layer::renderInContext(GraphicsContext& context) { renderInContextAtTime(context, RunLoop::main().now()); }

void Layer::renderInContextAtTime(GraphicsContext& context, double time)
{
    QPainter* painter = context.painter();
    if (!painter) return;
    QTransform toDevice = painter->worldTransform();
    if (context.isFlipped()) {
        const QRectF& b = model_.bounds;
        toDevice = QTransform(1, 0, 0, -1, 0, b.top() + b.bottom()) * toDevice;
    }
    LayerDetail::CullScope cull(LayerDetail::paintableArea(*painter));
    render(toDevice, time, painter->opacity());
}

void Layer::render(const QTransform& toDevice, double time, double parentOpacity)
{
    if (needsLayout_) {
        // Layout changes made while drawing never animate.
        Transaction::begin();
        Transaction::setDisableActions(true);
        layoutIfNeeded();
        Transaction::commit();
    }
    needsDisplay_ = false;
    LayerValues v = model_;
    applyPresentation(v, time);
    if (v.hidden) return;
    const double radius = v.blurFilterName.isEmpty() ? 0 : v.blurRadius;
    const double brightness = v.colorControlsFilterName.isEmpty() ? 0 : v.brightness;
    const double shadowReach = LayerDetail::shadowReach(v);
    if (const std::optional<QRectF>& cull = LayerDetail::cullRect(); cull && toDevice.isAffine()) {
        // What the layer draws itself: its bounds (background, drawing,
        // border) and its contents, widened by its shadow and blur. Without
        // sublayers, or with them clipped to the bounds, that is all.
        if (sublayers_.isEmpty() || masksToBounds_) {
            QRectF extent = v.bounds;
            if (!contents_.isNull() && contentsGravity_ != kCAGravityResize) {
                LayerValues saved = model_;
                model_ = v;
                extent |= contentsFrame();
                model_ = saved;
            }
            const double reach = shadowReach + 3 * std::abs(radius);
            extent.adjust(-reach, -reach, reach, reach);
            const QRectF onDevice = toDevice.mapRect(extent);
            // An empty extent says nothing of where the layer draws.
            if (!onDevice.isEmpty() && !onDevice.intersects(*cull)) return;
        }
    }
    if (!renderingFilterPass_ && (radius > 0 || brightness != 0)) {
        renderFiltered(toDevice, time, parentOpacity, radius, brightness);
        return;
    }
    const double opacity = parentOpacity * std::clamp(v.opacity, 0.0, 1.0);
    GraphicsContext* outer = GraphicsContext::current();
    if (!outer || !outer->painter() || opacity <= 0) return;
    QPainter* outerPainter = outer->painter();

    // The layer's space as a context: unflipped when y shows upwards.
    const bool flipped = toDevice.determinant() > 0;
    outerPainter->save();
    outerPainter->setWorldTransform(flipped ? toDevice : QTransform::fromScale(1, -1) * toDevice);
    GraphicsContext context(outerPainter, flipped, 0);

    const bool shadow = v.shadowOpacity > 0 && v.shadowColor.isValid() && v.shadowColor.alpha() > 0;
    const bool grouped = shadow || mask_;
    double inner = opacity;
    if (shadow) {
        QColor color = v.shadowColor;
        color.setAlphaF(float(std::clamp(color.alphaF() * v.shadowOpacity, 0.0, 1.0)));
        GraphicsContext::ShadowState state;
        state.offset = QPointF(v.shadowOffset.width(), v.shadowOffset.height());
        state.blurRadius = v.shadowRadius;
        state.color = color;
        context.setShadow(state);
    }
    if (grouped) {
        outerPainter->setOpacity(opacity);
        Drawing::beginTransparencyLayer();
        inner = 1;
        // Under a mask, a second group takes the mask; the shadow falls
        // under the masked result.
        if (shadow && mask_) Drawing::beginTransparencyLayer();
    }
    QPainter* painter = GraphicsContext::current()->painter();
    painter->save();
    painter->setOpacity(inner);

    const QPainterPath shape = LayerDetail::roundedBounds(v.bounds, v.cornerRadius);
    if (v.backgroundColor.isValid() && v.backgroundColor.alpha() > 0) painter->fillPath(shape, v.backgroundColor);
    if (masksToBounds_) painter->setClipPath(shape, Qt::IntersectClip);
    if (!contents_.isNull()) {
        QRectF from;
        if (v.contentsRect != QRectF(0, 0, 1, 1)) {
            const QSizeF size = contents_.deviceIndependentSize();
            from = QRectF(v.contentsRect.x() * size.width(), v.contentsRect.y() * size.height(),
                          v.contentsRect.width() * size.width(), v.contentsRect.height() * size.height());
        }
        LayerValues saved = model_;
        model_ = v; // the gravity works on the presented bounds
        const QRectF target = contentsFrame();
        model_ = saved;
        Drawing::drawImage(contents_, target, from);
    }
    GraphicsContext::saveGraphicsState();
    drawInContext(*GraphicsContext::current());
    GraphicsContext::restoreGraphicsState();

    {
        // A shadow under the group falls from sublayers just outside the
        // visible area too.
        std::optional<QRectF> subCull = LayerDetail::cullRect();
        if (subCull && shadow) {
            const double grow = shadowReach * LayerDetail::deviceScale(toDevice);
            subCull = subCull->adjusted(-grow, -grow, grow, grow);
        }
        LayerDetail::CullScope cull(subCull);
        for (Layer* sub : sublayersInDrawingOrder()) {
            LayerValues sv = sub->model_;
            sub->applyPresentation(sv, time);
            const QTransform place = flattenedPlacement(sv, &v, geometryFlipped_);
            sub->render(place * toDevice, time, inner);
        }
    }

    if (v.borderWidth > 0 && v.borderColor.isValid()) {
        const double w = v.borderWidth;
        const QRectF inset = v.bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        QPen pen(v.borderColor, w);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(LayerDetail::roundedBounds(inset, std::max(0.0, v.cornerRadius - w / 2)));
    }
    painter->restore();

    if (mask_) {
        // The mask's alpha, drawn in this layer's space on a device-sized
        // image, cuts the group drawn so far.
        QPaintDevice* device = painter->device();
        QImage maskImage(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
        maskImage.fill(Qt::transparent);
        {
            QPainter maskPainter(&maskImage);
            GraphicsContext maskContext(&maskPainter, true, 0);
            LayerDetail::CullScope cull(std::nullopt);
            LayerValues mv = mask_->model_;
            mask_->applyPresentation(mv, time);
            mask_->render(flattenedPlacement(mv, nullptr, false) * toDevice, time, 1);
        }
        painter->save();
        painter->setWorldTransform(QTransform());
        painter->setClipping(false);
        painter->setOpacity(1);
        painter->setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter->drawImage(QPointF(0, 0), maskImage);
        painter->restore();
        if (shadow) Drawing::endTransparencyLayer();
    }
    if (grouped) Drawing::endTransparencyLayer();
    context.setShadow({});
    // The context's destructor restores the painter it saved.
    outerPainter->restore();
}

void Layer::renderFiltered(const QTransform& toDevice, double time, double parentOpacity, double radius, double brightness)
{
    GraphicsContext* outer = GraphicsContext::current();
    if (!outer || !outer->painter()) return;
    QPainter* outerPainter = outer->painter();
    QPaintDevice* device = outerPainter->device();
    const double ratio = device->devicePixelRatioF();
    // The radius is in the layer's points; the image is in device pixels.
    const double scale = std::sqrt(std::abs(toDevice.determinant()));
    const double margin = std::ceil(3 * radius * scale) + 1;
    LayerValues v = model_;
    applyPresentation(v, time);
    const QRectF deviceArea(0, 0, device->width() / ratio, device->height() / ratio);
    const QRectF area = toDevice.mapRect(v.bounds).adjusted(-margin, -margin, margin, margin) & deviceArea;
    if (area.isEmpty()) return;
    const double x0 = std::floor(area.left()), y0 = std::floor(area.top());
    const QSize pixels(int(std::ceil((area.right() - x0) * ratio)), int(std::ceil((area.bottom() - y0) * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    {
        QPainter painter(&image);
        painter.setRenderHints(outerPainter->renderHints());
        GraphicsContext context(&painter, true, 0);
        LayerDetail::CullScope cull(QRectF(0, 0, pixels.width() / ratio, pixels.height() / ratio));
        renderingFilterPass_ = true;
        render(toDevice * QTransform::fromTranslate(-x0, -y0), time, parentOpacity);
        renderingFilterPass_ = false;
    }
    if (brightness != 0) {
        image = ImageFilters::brightness(image, brightness);
        image.setDevicePixelRatio(ratio);
    }
    if (radius > 0) LayerDetail::gaussianBlur(image, radius * scale * ratio);
    outerPainter->save();
    outerPainter->setWorldTransform(QTransform());
    outerPainter->setOpacity(1); // the layer's opacity is in the image
    outerPainter->drawImage(QPointF(x0, y0), image);
    outerPainter->restore();
}

} // namespace Platform
