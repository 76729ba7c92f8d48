#include "Platform/UI/Animation.h"

#include "Platform/Base/RunLoop.h"

#include <QColor>
#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Platform {

namespace AnimationDetail {

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong:
    case QMetaType::UInt: case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace AnimationDetail

// MARK: - MediaTimingFunction

MediaTimingFunction::MediaTimingFunction() = default;

MediaTimingFunction::MediaTimingFunction(double c1x, double c1y, double c2x, double c2y)
    : c1x_(AnimationDetail::clamp01(c1x)), c1y_(c1y), c2x_(AnimationDetail::clamp01(c2x)), c2y_(c2y)
{
}

MediaTimingFunction MediaTimingFunction::functionWithName(const QString& name)
{
    if (name == kCAMediaTimingFunctionEaseIn) return {0.42, 0.0, 1.0, 1.0};
    if (name == kCAMediaTimingFunctionEaseOut) return {0.0, 0.0, 0.58, 1.0};
    if (name == kCAMediaTimingFunctionEaseInEaseOut) return {0.42, 0.0, 0.58, 1.0};
    if (name == kCAMediaTimingFunctionDefault) return {0.25, 0.1, 0.25, 1.0};
    return {};
}

QPointF MediaTimingFunction::controlPoint(int index) const
{
    switch (index) {
    case 1: return {c1x_, c1y_};
    case 2: return {c2x_, c2y_};
    case 3: return {1, 1};
    default: return {0, 0};
    }
}

bool MediaTimingFunction::operator==(const MediaTimingFunction& o) const
{
    return c1x_ == o.c1x_ && c1y_ == o.c1y_ && c2x_ == o.c2x_ && c2y_ == o.c2y_;
}

double MediaTimingFunction::valueAt(double fraction) const
{
    const double x = AnimationDetail::clamp01(fraction);
    if (c1x_ == c1y_ && c2x_ == c2y_) return x; // a straight line
    auto bezier = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    auto slope = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
    };
    // Newton first, bisection when the slope is too flat to trust.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(c1x_, c2x_, t) - x;
        if (std::abs(error) < 1e-9) return bezier(c1y_, c2y_, t);
        const double d = slope(c1x_, c2x_, t);
        if (std::abs(d) < 1e-6) break;
        t -= error / d;
    }
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        const double value = bezier(c1x_, c2x_, t);
        if (std::abs(value - x) < 1e-9) break;
        if (value < x) lo = t; else hi = t;
        t = (lo + hi) / 2;
    }
    return bezier(c1y_, c2y_, t);
}

// MARK: - Interpolation

namespace Interpolation {

QVariant interpolate(const QVariant& a, const QVariant& b, double f)
{
    if (!a.isValid()) return b;
    if (!b.isValid()) return a;
    if (AnimationDetail::isNumber(a) && AnimationDetail::isNumber(b))
        return a.toDouble() + (b.toDouble() - a.toDouble()) * f;
    if (a.typeId() != b.typeId()) return f < 1 ? a : b;
    auto mix = [f](double x, double y) { return x + (y - x) * f; };
    switch (a.typeId()) {
    case QMetaType::QPointF: {
        const QPointF p = a.toPointF(), q = b.toPointF();
        return QPointF(mix(p.x(), q.x()), mix(p.y(), q.y()));
    }
    case QMetaType::QSizeF: {
        const QSizeF p = a.toSizeF(), q = b.toSizeF();
        return QSizeF(mix(p.width(), q.width()), mix(p.height(), q.height()));
    }
    case QMetaType::QRectF: {
        const QRectF p = a.toRectF(), q = b.toRectF();
        return QRectF(mix(p.x(), q.x()), mix(p.y(), q.y()), mix(p.width(), q.width()), mix(p.height(), q.height()));
    }
    case QMetaType::QColor: {
        const QColor p = a.value<QColor>().toRgb(), q = b.value<QColor>().toRgb();
        return QColor::fromRgbF(float(mix(p.redF(), q.redF())), float(mix(p.greenF(), q.greenF())),
                                float(mix(p.blueF(), q.blueF())), float(mix(p.alphaF(), q.alphaF())));
    }
    case QMetaType::QMatrix4x4: {
        const QMatrix4x4 p = a.value<QMatrix4x4>(), q = b.value<QMatrix4x4>();
        QMatrix4x4 r;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) r(row, col) = float(mix(p(row, col), q(row, col)));
        return r;
    }
    default:
        return f < 1 ? a : b;
    }
}

namespace {
QVariant combine(const QVariant& a, const QVariant& b, double sign)
{
    if (!a.isValid()) return b;
    if (!b.isValid()) return a;
    if (AnimationDetail::isNumber(a) && AnimationDetail::isNumber(b)) return a.toDouble() + sign * b.toDouble();
    if (a.typeId() != b.typeId()) return a;
    switch (a.typeId()) {
    case QMetaType::QPointF: return a.toPointF() + sign * b.toPointF();
    case QMetaType::QSizeF: return a.toSizeF() + sign * b.toSizeF();
    case QMetaType::QRectF: {
        const QRectF p = a.toRectF(), q = b.toRectF();
        return QRectF(p.x() + sign * q.x(), p.y() + sign * q.y(), p.width() + sign * q.width(),
                      p.height() + sign * q.height());
    }
    case QMetaType::QColor: {
        const QColor p = a.value<QColor>().toRgb(), q = b.value<QColor>().toRgb();
        auto c = [sign](double x, double y) { return float(std::clamp(x + sign * y, 0.0, 1.0)); };
        return QColor::fromRgbF(c(p.redF(), q.redF()), c(p.greenF(), q.greenF()), c(p.blueF(), q.blueF()),
                                c(p.alphaF(), q.alphaF()));
    }
    case QMetaType::QMatrix4x4: {
        // Transforms concatenate: "by" applies after the base.
        const QMatrix4x4 p = a.value<QMatrix4x4>(), q = b.value<QMatrix4x4>();
        return sign > 0 ? QMatrix4x4(q * p) : QMatrix4x4(q.inverted() * p);
    }
    default:
        return a;
    }
}
} // namespace

QVariant add(const QVariant& a, const QVariant& b) { return combine(a, b, 1); }
QVariant subtract(const QVariant& a, const QVariant& b) { return combine(a, b, -1); }

} // namespace Interpolation

// MARK: - Animation

Animation::Animation(const Animation& other)
    : Object(),
      duration_(other.duration_),
      beginTime_(other.beginTime_),
      timing_(other.timing_),
      repeatCount_(other.repeatCount_),
      autoreverses_(other.autoreverses_),
      removedOnCompletion_(other.removedOnCompletion_),
      fillMode_(other.fillMode_),
      delegate_(other.delegate_)
{
}

double Animation::activeDuration() const
{
    const double cycle = effectiveDuration() * (autoreverses_ ? 2 : 1);
    const double repeats = repeatCount_ > 0 ? repeatCount_ : 1;
    if (std::isinf(repeats)) return std::numeric_limits<double>::infinity();
    return cycle * repeats;
}

Animation::State Animation::stateAt(double time) const
{
    State state;
    const double d = effectiveDuration();
    const double cycle = d * (autoreverses_ ? 2 : 1);
    const double total = activeDuration();
    const double t = time - beginTime_;
    auto progressAtCycleTime = [&](double phase) {
        double local = phase;
        if (autoreverses_ && local > d) local = cycle - local;
        state.localTime = local;
        return timing_.valueAt(local / d);
    };
    if (t < 0) {
        state.hasEffect = fillMode_ == FillMode::Backwards || fillMode_ == FillMode::Both;
        state.progress = timing_.valueAt(0);
        state.localTime = 0;
        return state;
    }
    if (t >= total) {
        state.finished = true;
        state.hasEffect = fillMode_ == FillMode::Forwards || fillMode_ == FillMode::Both;
        const double phase = std::fmod(total, cycle);
        // A whole number of cycles ends where a cycle ends.
        state.progress = phase < 1e-12 ? progressAtCycleTime(cycle) : progressAtCycleTime(phase);
        return state;
    }
    state.hasEffect = true;
    state.progress = progressAtCycleTime(std::fmod(t, cycle));
    return state;
}

// MARK: - BasicAnimation

Ref<BasicAnimation> BasicAnimation::animationWithKeyPath(const QString& keyPath)
{
    return make<BasicAnimation>(keyPath);
}

Ref<Animation> BasicAnimation::copy() const { return Ref<Animation>(new BasicAnimation(*this)); }

QVariant BasicAnimation::valueAt(double progress, const QVariant& model) const
{
    QVariant from, to;
    if (from_.isValid() && to_.isValid()) { from = from_; to = to_; }
    else if (from_.isValid() && by_.isValid()) { from = from_; to = Interpolation::add(from_, by_); }
    else if (by_.isValid() && to_.isValid()) { from = Interpolation::subtract(to_, by_); to = to_; }
    else if (from_.isValid()) { from = from_; to = model; }
    else if (to_.isValid()) { from = model; to = to_; }
    else if (by_.isValid()) { from = model; to = Interpolation::add(model, by_); }
    else { from = model; to = model; }
    return Interpolation::interpolate(from, to, progress);
}

// MARK: - KeyframeAnimation

Ref<KeyframeAnimation> KeyframeAnimation::animationWithKeyPath(const QString& keyPath)
{
    return make<KeyframeAnimation>(keyPath);
}

Ref<Animation> KeyframeAnimation::copy() const { return Ref<Animation>(new KeyframeAnimation(*this)); }

QVariant KeyframeAnimation::valueAt(double progress, const QVariant& model) const
{
    const qsizetype n = values_.size();
    if (n == 0) return model;
    if (n == 1) return values_.first();
    QList<double> times = keyTimes_;
    if (times.size() != n) {
        times.clear();
        for (qsizetype i = 0; i < n; ++i) times.append(double(i) / double(n - 1));
    }
    if (progress <= times.first()) return values_.first();
    if (progress >= times.last()) return values_.last();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (progress > times[i + 1]) continue;
        const double span = times[i + 1] - times[i];
        double f = span > 0 ? (progress - times[i]) / span : 1.0;
        if (i < timingFunctions_.size()) f = timingFunctions_[i].valueAt(f);
        return Interpolation::interpolate(values_[i], values_[i + 1], f);
    }
    return values_.last();
}

// MARK: - AnimationGroup

Ref<Animation> AnimationGroup::copy() const
{
    Ref<AnimationGroup> group(new AnimationGroup(*this));
    QList<Ref<Animation>> children;
    for (const Ref<Animation>& child : animations_)
        if (child) children.append(child->copy());
    group->animations_ = children;
    return group;
}

// MARK: - Transaction

namespace TransactionDetail {

struct Frame {
    bool implicit = false;
    std::optional<bool> disableActions;
    std::optional<double> duration;
    std::optional<MediaTimingFunction> timing;
    std::shared_ptr<Transaction::Completion> completion = std::make_shared<Transaction::Completion>();
};

std::vector<Frame>& frames()
{
    static std::vector<Frame> stack;
    return stack;
}

QObject* context()
{
    static QObject object;
    return &object;
}

void finish(Frame& frame)
{
    frame.completion->committed = true;
    frame.completion->check();
}

void commitImplicit()
{
    auto& stack = frames();
    // Only a lone implicit transaction commits; one with explicit ones still
    // open inside it waits for them.
    if (stack.size() == 1 && stack.front().implicit) {
        Frame frame = std::move(stack.front());
        stack.clear();
        finish(frame);
    }
}

template <class T, class Get>
std::optional<T> lookup(Get get)
{
    auto& stack = frames();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (auto value = get(*it)) return value;
    return std::nullopt;
}

} // namespace TransactionDetail

void Transaction::Completion::check()
{
    if (!committed || pending > 0 || ran) return;
    ran = true;
    if (block) {
        auto run = std::move(block);
        block = nullptr;
        run();
    }
}

void Transaction::ensureOpen()
{
    auto& stack = TransactionDetail::frames();
    if (!stack.empty()) return;
    TransactionDetail::Frame frame;
    frame.implicit = true;
    stack.push_back(std::move(frame));
    RunLoop::main().callAtEndOfPass(TransactionDetail::context(), QStringLiteral("Platform.Transaction.implicit"),
                                    [] { TransactionDetail::commitImplicit(); });
}

void Transaction::begin() { TransactionDetail::frames().emplace_back(); }

void Transaction::commit()
{
    auto& stack = TransactionDetail::frames();
    if (stack.empty() || stack.back().implicit) return; // unbalanced: nothing to commit
    TransactionDetail::Frame frame = std::move(stack.back());
    stack.pop_back();
    TransactionDetail::finish(frame);
    // An implicit transaction whose end of pass came while this one was
    // open commits at the end of the next.
    if (stack.size() == 1 && stack.front().implicit)
        RunLoop::main().callAtEndOfPass(TransactionDetail::context(), QStringLiteral("Platform.Transaction.implicit"),
                                        [] { TransactionDetail::commitImplicit(); });
}

void Transaction::flush() { TransactionDetail::commitImplicit(); }

int Transaction::depth() { return int(TransactionDetail::frames().size()); }

bool Transaction::disableActions()
{
    return TransactionDetail::lookup<bool>([](const TransactionDetail::Frame& f) { return f.disableActions; })
        .value_or(false);
}

void Transaction::setDisableActions(bool disable)
{
    ensureOpen();
    TransactionDetail::frames().back().disableActions = disable;
}

double Transaction::animationDuration()
{
    return TransactionDetail::lookup<double>([](const TransactionDetail::Frame& f) { return f.duration; })
        .value_or(0.25);
}

void Transaction::setAnimationDuration(double seconds)
{
    ensureOpen();
    TransactionDetail::frames().back().duration = seconds;
}

MediaTimingFunction Transaction::animationTimingFunction()
{
    return TransactionDetail::lookup<MediaTimingFunction>([](const TransactionDetail::Frame& f) { return f.timing; })
        .value_or(MediaTimingFunction::functionWithName(kCAMediaTimingFunctionDefault));
}

void Transaction::setAnimationTimingFunction(const MediaTimingFunction& function)
{
    ensureOpen();
    TransactionDetail::frames().back().timing = function;
}

void Transaction::setCompletionBlock(std::function<void()> block)
{
    ensureOpen();
    TransactionDetail::frames().back().completion->block = std::move(block);
}

std::vector<std::shared_ptr<Transaction::Completion>> Transaction::openCompletions()
{
    std::vector<std::shared_ptr<Completion>> result;
    for (auto& frame : TransactionDetail::frames()) result.push_back(frame.completion);
    return result;
}

void Transaction::reset() { TransactionDetail::frames().clear(); }

} // namespace Platform
