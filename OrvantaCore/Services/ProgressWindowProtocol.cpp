/*
 * Carries progress window calls from a worker to the main thread, and records such calls for
 * tests. The proxy wraps a call in a closure queued on the application object, and the target is
 * looked up only when the closure runs. Proxy and closures share one state object, so a closure
 * still works after the proxy is gone. Progress values take their own path, which merges waiting
 * ones, while a cancel travels the other way, from the target into the shared state. The recorder
 * updates its own fields before it logs a call, so its hook sees the new state.
 */
#include "OrvantaCore/Services/ProgressWindowProtocol.h"

#include <QCoreApplication>
#include <QThread>

// One batch of progress values: updated while it waits in the queue, so that a
// worker reporting thousands of values costs the main thread one call per pass.
namespace ProgressWindowProxyDetail {
struct PendingProgress {
    float value = 0;
    bool delivered = false;
};
} // namespace ProgressWindowProxyDetail

struct ProgressWindowProxy::State {
    ProgressWindowProtocol* target = nullptr;
    QPointer<QObject> targetObject;
    bool guarded = false;

    QMutex mutex;
    std::shared_ptr<ProgressWindowProxyDetail::PendingProgress> pending; // guarded by mutex
    std::function<void()> workerCancelAction;                            // guarded by mutex
    // Atomic like the flag below, so a worker can poll either without taking the mutex.
    std::atomic<float> progress{0};
    std::atomic<bool> cancelled{false};

    ProgressWindowProtocol* liveTarget() const
    {
        // A null QPointer alone is ambiguous: it means a destroyed target only if an object was
        // given, which guarded remembers.
        if (guarded && !targetObject) return nullptr;
        return target;
    }

    static void cancel(const std::shared_ptr<State>& state)
    {
        // The flag comes first, so that an action that checks isCancelled(), or wakes a worker
        // that does, already finds it set.
        state->cancelled.store(true);
        std::function<void()> action;
        {
            QMutexLocker locker(&state->mutex);
            // Copied under the lock but run after it is released: the mutex is not recursive, so
            // an action that calls back into the proxy would otherwise deadlock.
            action = state->workerCancelAction;
        }
        if (action) action();
    }
};

ProgressWindowProxy::ProgressWindowProxy(ProgressWindowProtocol* target, QObject* targetObject)
    : state_(std::make_shared<State>())
{
    state_->target = target;
    state_->targetObject = targetObject;
    state_->guarded = targetObject != nullptr;
    if (target) {
        // Seeds the cached value, so progress() answers with the target's own value until the
        // first setProgress.
        state_->progress.store(target->progress());
        // The target may keep this action longer than the proxy lives. A weak pointer keeps it
        // from holding the state, and a cancel that comes after the state is gone does nothing.
        std::weak_ptr<State> weak = state_;
        target->setCancelAction([weak] {
            if (auto state = weak.lock()) State::cancel(state);
        });
    }
}

ProgressWindowProxy::~ProgressWindowProxy() = default;

void ProgressWindowProxy::post(std::function<void(ProgressWindowProtocol*)> call)
{
    {
        // Any other call ends the current progress batch, so that a later
        // value is not shown before this call.
        QMutexLocker locker(&state_->mutex);
        // Only the shared pointer is dropped here; the closure already queued holds the batch too
        // and still delivers its value.
        state_->pending.reset();
    }
    auto state = state_;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [state, call = std::move(call)] {
            if (ProgressWindowProtocol* target = state->liveTarget()) call(target);
        },
        Qt::QueuedConnection);
}

void ProgressWindowProxy::open()
{
    post([](ProgressWindowProtocol* t) { t->open(); });
}

void ProgressWindowProxy::close()
{
    post([](ProgressWindowProtocol* t) { t->close(); });
}

// Queues one call per batch. If 10, 20 and 30 arrive before the main thread runs, 10 queues the
// call, 20 and 30 only overwrite the batch's value, and the target gets 30 once. A headline set
// next ends the batch, so a following 40 is queued behind it.
void ProgressWindowProxy::setProgress(float progress)
{
    state_->progress.store(progress);
    std::shared_ptr<ProgressWindowProxyDetail::PendingProgress> batch;
    {
        QMutexLocker locker(&state_->mutex);
        if (state_->pending && !state_->pending->delivered) {
            state_->pending->value = progress;
            return;
        }
        batch = std::make_shared<ProgressWindowProxyDetail::PendingProgress>();
        batch->value = progress;
        state_->pending = batch;
    }
    auto state = state_;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [state, batch] {
            float value;
            {
                QMutexLocker locker(&state->mutex);
                // Marked under the same lock that reads the value: a concurrent setProgress either
                // gets its value into this call or sees the mark and queues a new one, so no last
                // value is lost.
                batch->delivered = true;
                value = batch->value;
            }
            if (ProgressWindowProtocol* target = state->liveTarget()) target->setProgress(value);
        },
        Qt::QueuedConnection);
}

// Answers the latest value reported, which the target may not have received yet; the target itself
// is not asked, as it belongs to the main thread.
float ProgressWindowProxy::progress() const
{
    return state_->progress.load();
}

void ProgressWindowProxy::setHeadlineTextString(const QString& text)
{
    post([text](ProgressWindowProtocol* t) { t->setHeadlineTextString(text); });
}

void ProgressWindowProxy::setInformativeTextString(const QString& text)
{
    post([text](ProgressWindowProtocol* t) { t->setInformativeTextString(text); });
}

void ProgressWindowProxy::setProgressTextUnderIndicator(const QString& text)
{
    post([text](ProgressWindowProtocol* t) { t->setProgressTextUnderIndicator(text); });
}

void ProgressWindowProxy::setIcon(const QString& imageName)
{
    post([imageName](ProgressWindowProtocol* t) { t->setIcon(imageName); });
}

void ProgressWindowProxy::setIcon(const QImage& image)
{
    post([image](ProgressWindowProtocol* t) { t->setIcon(image); });
}

// Stored here instead of being posted. An action set after a cancel is not run for that cancel,
// but isCancelled() still tells the worker.
void ProgressWindowProxy::setCancelAction(std::function<void()> action)
{
    // The target keeps the proxy's own action, which sets the flag first.
    QMutexLocker locker(&state_->mutex);
    state_->workerCancelAction = std::move(action);
}

bool ProgressWindowProxy::isCancelled() const
{
    return state_->cancelled.load();
}

void ProgressWindowProxy::cancel()
{
    State::cancel(state_);
}

// --- RecordingProgressWindow

void RecordingProgressWindow::record(const QString& name, const QVariant& value)
{
    Call call;
    call.name = name;
    call.value = value;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no main thread to compare with, and the call counts
    // as made on it.
    call.onMainThread = !app || QThread::currentThread() == app->thread();
    {
        QMutexLocker locker(&mutex_);
        calls_.append(call);
    }
    // Runs on the caller's thread with the mutex released, so the hook may call calls() or
    // pressCancel(), which lock it again.
    if (onCall) onCall(call);
}

void RecordingProgressWindow::open()
{
    {
        QMutexLocker locker(&mutex_);
        open_ = true;
    }
    record(QStringLiteral("open"), {});
}

void RecordingProgressWindow::close()
{
    {
        QMutexLocker locker(&mutex_);
        open_ = false;
    }
    record(QStringLiteral("close"), {});
}

void RecordingProgressWindow::setProgress(float progress)
{
    {
        QMutexLocker locker(&mutex_);
        progress_ = progress;
    }
    record(QStringLiteral("setProgress"), QVariant::fromValue(progress));
}

float RecordingProgressWindow::progress() const
{
    QMutexLocker locker(&mutex_);
    return progress_;
}

void RecordingProgressWindow::setHeadlineTextString(const QString& text)
{
    record(QStringLiteral("setHeadlineTextString"), text);
}

void RecordingProgressWindow::setInformativeTextString(const QString& text)
{
    record(QStringLiteral("setInformativeTextString"), text);
}

void RecordingProgressWindow::setProgressTextUnderIndicator(const QString& text)
{
    record(QStringLiteral("setProgressTextUnderIndicator"), text);
}

void RecordingProgressWindow::setIcon(const QString& imageName)
{
    record(QStringLiteral("setIcon"), imageName);
}

void RecordingProgressWindow::setIcon(const QImage& image)
{
    record(QStringLiteral("setIcon"), image);
}

void RecordingProgressWindow::setCancelAction(std::function<void()> action)
{
    {
        QMutexLocker locker(&mutex_);
        cancelAction_ = std::move(action);
    }
    record(QStringLiteral("setCancelAction"), {});
}

// Runs the action on the calling thread, outside the lock, since it may call back into this
// window. Nothing happens when no action is set.
void RecordingProgressWindow::pressCancel()
{
    std::function<void()> action;
    {
        QMutexLocker locker(&mutex_);
        action = cancelAction_;
    }
    if (action) action();
}

QList<RecordingProgressWindow::Call> RecordingProgressWindow::calls() const
{
    QMutexLocker locker(&mutex_);
    return calls_;
}

QStringList RecordingProgressWindow::callNames() const
{
    QStringList names;
    // Loops over the copy calls() returns, so the lock is not held meanwhile and calls recorded
    // during the loop are not included.
    for (const Call& call : calls()) names.append(call.name);
    return names;
}

QList<float> RecordingProgressWindow::progressValues() const
{
    QList<float> values;
    for (const Call& call : calls())
        if (call.name == QLatin1String("setProgress")) values.append(call.value.toFloat());
    return values;
}

bool RecordingProgressWindow::isOpen() const
{
    QMutexLocker locker(&mutex_);
    return open_;
}

// False also after an empty function was set, the case in which a window hides its button.
bool RecordingProgressWindow::hasCancelAction() const
{
    QMutexLocker locker(&mutex_);
    return bool(cancelAction_);
}
