/*
 * Runs delayed calls, timers and end-of-pass calls over Qt's event loop. Delayed calls and timers
 * share one table of pending items, indexed by due time and by context; a change to it ends in
 * rearm(), which sets a single QTimer for the earliest eligible item. Its timeout reaches
 * runDueItems(), which hands the due ids to runItem(). Under the virtual clock the QTimer stays
 * stopped and advance() feeds runItem() instead. End-of-pass calls wait in a separate queue that
 * flushEndOfPass() drains. Items leave the table before their code runs, so handlers may schedule
 * or cancel freely.
 */
#include "Platform/Base/RunLoop.h"

#include "Platform/Base/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace Platform {

namespace RunLoopDetail {

// Due times within this of a deadline count as due, so that sums of intervals
// that should land exactly on it (0.1 + 0.1 + ...) do.
constexpr double dueTolerance = 1e-9;
// The shortest interval of a repeating timer.
constexpr double minimumRepeatInterval = 0.0001;
// Guards against a call that reschedules itself with no delay for ever.
constexpr int maxEndOfPassRounds = 1000;
// The same guard for advance(), where handlers that keep scheduling at the current virtual time
// would never let it reach its target.
constexpr long long maxCallsPerAdvance = 10'000'000;

// One delayed call or one coming timer firing. For a timer, fn is empty and the timer pointer
// keeps it alive without an outside handle. due and seq must match the item's key in order, or
// takeItem() would leave a stale entry there.
struct PendingItem {
    quint64 id = 0;
    double due = 0;
    quint64 seq = 0;
    // Tells a call made without a context from one whose context has died, since the QPointer is
    // null in both cases.
    bool hasContext = false;
    QPointer<QObject> context;
    QObject* contextKey = nullptr; // identity for the context index
    QString key;
    std::function<void()> fn;
    RunLoopMode mode = RunLoopMode::Default;
    std::shared_ptr<Timer> timer;
};

struct EndOfPassCall {
    bool hasContext = false;
    QPointer<QObject> context;
    QObject* contextKey = nullptr;
    QString key;
    std::function<void()> fn;
};

// Exists only while its context has pending items; one destroyed connection serves them all.
struct ContextRecord {
    QMetaObject::Connection destroyedConnection;
    QSet<quint64> ids;
};

} // namespace RunLoopDetail

using namespace RunLoopDetail;

struct RunLoop::Private {
    std::unordered_map<quint64, PendingItem> items;
    // seq breaks ties, so items due at the same moment run in the order they were scheduled.
    std::map<std::pair<double, quint64>, quint64> order; // (due, seq) -> id
    QHash<QObject*, ContextRecord> byContext;
    // Starts at 1 because an id of 0 means "no item" in nextEligibleItem() and in Timer.
    quint64 nextId = 1;
    quint64 nextSeq = 1;

    std::vector<EndOfPassCall> endOfPass;
    std::set<std::pair<QObject*, QString>> endOfPassKeys;
    bool endOfPassPosted = false;

    QElapsedTimer elapsed;
    // Grows when the virtual clock is left ahead of the real one, so that now() does not step
    // back.
    double realOffset = 0;
    double virtualNow = 0;

    QTimer* qtimer = nullptr;
    // The due time the QTimer is set for, or -1 when it is not armed.
    double armedDue = -1;

    double realNow() const { return double(elapsed.nsecsElapsed()) / 1e9 + realOffset; }

    // Removes an item from every index and hands it back, so that the caller
    // decides when its captured state is released.
    PendingItem takeItem(quint64 id)
    {
        auto it = items.find(id);
        if (it == items.end()) return {};
        PendingItem item = std::move(it->second);
        items.erase(it);
        order.erase({item.due, item.seq});
        if (item.contextKey) {
            auto ctx = byContext.find(item.contextKey);
            if (ctx != byContext.end()) {
                ctx->ids.remove(id);
                if (ctx->ids.isEmpty()) {
                    // The context's last item is gone, so the record and its connection go too;
                    // the next scheduled call makes new ones.
                    QObject::disconnect(ctx->destroyedConnection);
                    byContext.erase(ctx);
                }
            }
        }
        return item;
    }

    // The ids of context's pending items (null context: the context-less ones).
    std::vector<quint64> idsOfContext(QObject* context) const
    {
        std::vector<quint64> ids;
        if (context) {
            auto ctx = byContext.find(context);
            if (ctx != byContext.end()) ids.assign(ctx->ids.begin(), ctx->ids.end());
        } else {
            for (const auto& [id, item] : items)
                if (!item.hasContext) ids.push_back(id);
        }
        // Neither container has a useful order; ascending ids give the order of scheduling.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

// ---------------------------------------------------------------- Timer

Timer::~Timer() = default;

bool Timer::isValid() const
{
    return valid_ && (!hasContext_ || !context_.isNull());
}

// The flag is cleared first, so a call back into invalidate() while the handler's captures are
// released returns at once.
void Timer::invalidate()
{
    if (!valid_) return;
    valid_ = false;
    {
        // Release what the handler holds while the run loop still keeps us alive.
        auto released = std::move(handler_);
        handler_ = nullptr;
    }
    RunLoop* loop = loop_;
    const quint64 id = itemId_;
    itemId_ = 0;
    if (loop && id) {
        // May destroy this timer: touch nothing after it.
        PendingItem item = loop->d_->takeItem(id);
        loop->rearm();
    }
}

// While the handler runs, handler_ is empty, so a nested fire() calls nothing. Afterwards the
// handler goes back only if the timer is still valid.
void Timer::callHandler()
{
    // Run from a local copy: the handler may invalidate the timer, which drops
    // handler_ while it executes.
    auto handler = std::move(handler_);
    handler_ = nullptr;
    if (handler) handler(*this);
    if (valid_ && !handler_) handler_ = std::move(handler);
}

void Timer::fire()
{
    if (!isValid()) return;
    callHandler();
    if (!repeats_) invalidate();
}

// ---------------------------------------------------------------- RunLoop

RunLoop::RunLoop()
    : d_(std::make_unique<Private>())
{
    d_->elapsed.start();
}

// Timers can outlive the loop through handles held elsewhere, so their pointer back to it is
// cleared; a later invalidate() then leaves the loop alone.
RunLoop::~RunLoop()
{
    for (auto it = d_->byContext.begin(); it != d_->byContext.end(); ++it)
        QObject::disconnect(it->destroyedConnection);
    d_->byContext.clear();
    for (auto& [id, item] : d_->items) {
        if (item.timer) {
            item.timer->valid_ = false;
            item.timer->loop_ = nullptr;
            item.timer->itemId_ = 0;
        }
    }
}

RunLoop& RunLoop::main()
{
    static RunLoop loop;
    return loop;
}

double RunLoop::now() const
{
    return virtual_ ? d_->virtualNow : d_->realNow();
}

void RunLoop::setVirtualClock(bool on)
{
    if (on == virtual_) return;
    if (on) {
        // Virtual time starts where real time stands, so pending due times keep their distance
        // from now().
        d_->virtualNow = d_->realNow();
        virtual_ = true;
    } else {
        const double real = d_->realNow();
        // Example: real time 5 and virtual time 3600 add 3595 to the offset, and the real clock
        // goes on from 3600. If virtual time is behind, now() jumps forward instead.
        if (d_->virtualNow > real) d_->realOffset += d_->virtualNow - real;
        virtual_ = false;
        if (!d_->endOfPass.empty()) postEndOfPass();
    }
    rearm();
}

quint64 RunLoop::performAfterDelay(QObject* context, double seconds, std::function<void()> fn, RunLoopMode mode)
{
    return performAfterDelay(context, QString(), seconds, std::move(fn), mode);
}

quint64 RunLoop::performAfterDelay(QObject* context, const QString& key, double seconds, std::function<void()> fn,
                                   RunLoopMode mode)
{
    // Done before the new item is stored, which would otherwise match its own key and be
    // cancelled.
    if (!key.isEmpty()) cancelPreviousPerformRequests(context, key);

    PendingItem item;
    item.id = d_->nextId++;
    item.seq = d_->nextSeq++;
    // Negative, infinite and NaN delays all count as 0: the call is due at once but still waits
    // for the loop.
    item.due = now() + std::max(0.0, std::isfinite(seconds) ? seconds : 0.0);
    item.hasContext = context != nullptr;
    item.context = context;
    item.contextKey = context;
    item.key = key;
    item.fn = std::move(fn);
    item.mode = mode;
    const quint64 id = item.id;

    if (context) {
        auto ctx = d_->byContext.find(context);
        if (ctx == d_->byContext.end()) {
            ContextRecord record;
            // By the time destroyed is emitted the QPointers are already null, so the items are
            // found by the raw address, used only as a key. The direct connection drops them
            // before the address can be reused.
            record.destroyedConnection = connect(
                context, &QObject::destroyed, this,
                [this, context] {
                    for (quint64 contextId : d_->idsOfContext(context)) cancel(contextId);
                },
                Qt::DirectConnection);
            ctx = d_->byContext.insert(context, std::move(record));
        }
        ctx->ids.insert(id);
    }
    d_->order.emplace(std::make_pair(item.due, item.seq), id);
    d_->items.emplace(id, std::move(item));
    rearm();
    return id;
}

void RunLoop::cancel(quint64 id)
{
    auto it = d_->items.find(id);
    if (it == d_->items.end()) return;
    // The copied pointer keeps the timer alive through invalidate(), which removes the item
    // itself.
    if (std::shared_ptr<Timer> timer = it->second.timer) {
        timer->invalidate();
        return;
    }
    PendingItem item = d_->takeItem(id);
    rearm();
}

void RunLoop::cancelPreviousPerformRequests(QObject* context)
{
    // Holds the removed calls until after rearm(), so that destructors of captured objects run
    // when the indexes and the QTimer agree again. A null context selects only calls made without
    // one.
    std::vector<PendingItem> cancelled;
    for (quint64 id : d_->idsOfContext(context)) {
        auto it = d_->items.find(id);
        if (it != d_->items.end() && !it->second.timer) cancelled.push_back(d_->takeItem(id));
    }
    if (!cancelled.empty()) rearm();
}

void RunLoop::cancelPreviousPerformRequests(QObject* context, const QString& key)
{
    std::vector<PendingItem> cancelled;
    for (quint64 id : d_->idsOfContext(context)) {
        auto it = d_->items.find(id);
        if (it != d_->items.end() && !it->second.timer && it->second.key == key)
            cancelled.push_back(d_->takeItem(id));
    }
    if (!cancelled.empty()) rearm();
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(QObject* context, double interval, bool repeats,
                                              std::function<void(Timer&)> fn, RunLoopMode mode)
{
    if (!std::isfinite(interval)) interval = 0;
    // Keeps the interval above zero, since runItem() divides by it to find the next firing.
    if (repeats) interval = std::max(interval, minimumRepeatInterval);
    else interval = std::max(interval, 0.0);

    std::shared_ptr<Timer> timer(new Timer);
    timer->loop_ = this;
    timer->interval_ = interval;
    timer->repeats_ = repeats;
    timer->hasContext_ = context != nullptr;
    timer->context_ = context;
    timer->handler_ = std::move(fn);

    // The item is stored with an empty function and gets its timer just below; nothing can fire in
    // between, because items run only from the event loop or advance().
    const quint64 id = performAfterDelay(context, interval, {}, mode);
    PendingItem& item = d_->items.at(id);
    item.timer = timer;
    timer->itemId_ = id;
    timer->fireDate_ = item.due;
    return timer;
}

void RunLoop::enterModal()
{
    ++modalDepth_;
    // The QTimer may be armed for a default-mode item that now has to wait.
    rearm();
}

void RunLoop::leaveModal()
{
    if (modalDepth_ == 0) {
        Platform::log(QStringLiteral("RunLoop: leaveModal called without a matching enterModal; ignored"));
        return;
    }
    // Inner sessions change nothing about what may run; only the return to 0 frees default-mode
    // items.
    if (--modalDepth_ == 0) rearm();
}

void RunLoop::callAtEndOfPass(QObject* context, const QString& key, std::function<void()> fn)
{
    // The first call queued under a key wins, the opposite of keyed delayed calls, where the
    // latest does.
    if (!key.isEmpty() && !d_->endOfPassKeys.insert({context, key}).second) return;
    EndOfPassCall call;
    call.hasContext = context != nullptr;
    call.context = context;
    call.contextKey = context;
    call.key = key;
    call.fn = std::move(fn);
    d_->endOfPass.push_back(std::move(call));
    postEndOfPass();
}

void RunLoop::postEndOfPass()
{
    // One posted event serves the whole queue. Without an application object nothing is posted,
    // and the calls wait for an explicit flush or a later post.
    if (d_->endOfPassPosted || !QCoreApplication::instance()) return;
    d_->endOfPassPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            d_->endOfPassPosted = false;
            flushEndOfPass();
        },
        Qt::QueuedConnection);
}

void RunLoop::flushEndOfPass()
{
    // Each round takes the queue as it stands; calls queued meanwhile form the next round.
    for (int round = 0; !d_->endOfPass.empty(); ++round) {
        if (round == maxEndOfPassRounds) {
            // Something keeps queueing itself; leave the rest for the next pass.
            Platform::log(QStringLiteral("RunLoop: end-of-pass calls keep queueing more; deferring the rest"));
            postEndOfPass();
            return;
        }
        std::vector<EndOfPassCall> batch;
        batch.swap(d_->endOfPass);
        // Cleared before the batch runs, so that a call may queue itself again under its own key.
        d_->endOfPassKeys.clear();
        for (EndOfPassCall& call : batch) {
            if (call.hasContext && call.context.isNull()) continue;
            if (call.fn) call.fn();
        }
    }
}

// The earliest item due by limit that the modal state lets run, or 0. During a modal session it
// walks past default-mode items, so a later common-mode item can go first.
quint64 RunLoop::nextEligibleItem(double limit) const
{
    for (const auto& [key, id] : d_->order) {
        if (key.first > limit + dueTolerance) return 0;
        if (modalDepth_ == 0) return id;
        if (d_->items.at(id).mode == RunLoopMode::Common) return id;
    }
    return 0;
}

void RunLoop::runItem(quint64 id)
{
    auto it = d_->items.find(id);
    if (it == d_->items.end()) return;
    // Checked again here because an earlier item of the same batch may have started a modal
    // session.
    if (modalDepth_ > 0 && it->second.mode == RunLoopMode::Default) return;

    std::shared_ptr<Timer> timer = it->second.timer;
    if (timer) {
        // The timer stays registered under its id until rescheduled or invalidated.
        const double due = it->second.due;
        const RunLoopMode mode = it->second.mode;
        PendingItem taken = d_->takeItem(id);
        // With no entry id, invalidate() inside the handler only clears the timer's own state and
        // does not look for an item.
        timer->itemId_ = 0;
        if (!timer->isValid()) {
            timer->valid_ = false;
            timer->handler_ = nullptr;
            return;
        }
        rearm(); // nested event loops in the handler still see the other items
        timer->callHandler();
        if (!timer->repeats_) {
            timer->invalidate();
            return;
        }
        if (!timer->isValid() || timer->itemId_ != 0) return;
        // Next multiple of the interval after now, so a late firing does not burst.
        const double current = now();
        double next = due + timer->interval_;
        if (next <= current + dueTolerance) {
            // Example: interval 0.5, due 1.0, now 2.2. The plain next time 1.5 has passed;
            // floor(1.2 / 0.5) + 1 = 3 intervals after 1.0 gives 2.5.
            next = due + timer->interval_ * (std::floor((current - due) / timer->interval_) + 1);
            if (next <= current + dueTolerance) next += timer->interval_; // rounding
        }
        const quint64 newId = performAfterDelay(timer->hasContext_ ? timer->context_.data() : nullptr,
                                                std::max(0.0, next - current), {}, mode);
        PendingItem& item = d_->items.at(newId);
        // performAfterDelay() worked out its due time from a fresh now(), so it can be slightly
        // off. The entry is filed again under the exact multiple, which keeps a repeating timer
        // from drifting. The order key must be erased before due changes.
        d_->order.erase({item.due, item.seq});
        item.due = next;
        d_->order.emplace(std::make_pair(item.due, item.seq), newId);
        item.timer = timer;
        timer->itemId_ = newId;
        timer->fireDate_ = next;
        rearm();
        return;
    }

    // The local item holds the captured objects until the call has returned, even if the call
    // cancels everything.
    PendingItem item = d_->takeItem(id);
    if (item.hasContext && item.context.isNull()) return;
    rearm();
    if (item.fn) item.fn();
}

void RunLoop::rearm()
{
    // Leaves the QTimer stopped, so real time cannot trigger items while virtual time is in use.
    if (virtual_) {
        if (d_->qtimer) d_->qtimer->stop();
        d_->armedDue = -1;
        return;
    }
    const quint64 id = nextEligibleItem(std::numeric_limits<double>::infinity());
    if (!id) {
        if (d_->qtimer) d_->qtimer->stop();
        d_->armedDue = -1;
        return;
    }
    const double due = d_->items.at(id).due;
    // Already set for this moment; restarting it on every schedule or cancel would be wasted work.
    if (d_->qtimer && d_->qtimer->isActive() && due == d_->armedDue) return;
    if (!d_->qtimer) {
        d_->qtimer = new QTimer(this);
        d_->qtimer->setSingleShot(true);
        d_->qtimer->setTimerType(Qt::PreciseTimer);
        connect(d_->qtimer, &QTimer::timeout, this, &RunLoop::runDueItems);
    }
    const double delay = std::max(0.0, due - d_->realNow());
    // Rounded up so the timeout does not come before the item is due: 0.0004 s becomes 1 ms.
    // Delays too long for an int are cut to its maximum; that early timeout finds nothing due and
    // arms again.
    const double ms = std::ceil(delay * 1000.0);
    d_->armedDue = due;
    d_->qtimer->start(ms > double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms));
}

void RunLoop::runDueItems()
{
    // The single-shot timer has expired, so the remembered due time no longer stands for a running
    // one.
    d_->armedDue = -1;
    if (virtual_) return;
    // Only what is due now: calls scheduled by these handlers wait for the next pass.
    const double current = d_->realNow();
    std::vector<quint64> due;
    for (const auto& [key, id] : d_->order) {
        if (key.first > current + dueTolerance) break;
        if (modalDepth_ == 0 || d_->items.at(id).mode == RunLoopMode::Common) due.push_back(id);
    }
    // Ids rather than items are collected, because a handler may cancel a later one; runItem()
    // ignores ids that are gone.
    for (quint64 id : due) {
        if (virtual_) break;
        runItem(id);
    }
    rearm();
}

// Example: from time 0 with calls due at 0.3 and 0.7, advance(1) runs them with now() at 0.3 and
// 0.7 and ends at 1.
void RunLoop::advance(double seconds)
{
    if (!virtual_) {
        Platform::log(QStringLiteral("RunLoop: advance needs the virtual clock; ignored"));
        return;
    }
    const double target = d_->virtualNow + std::max(0.0, std::isfinite(seconds) ? seconds : 0.0);
    flushEndOfPass();
    for (long long calls = 0;; ++calls) {
        if (calls == maxCallsPerAdvance) {
            Platform::log(QStringLiteral("RunLoop: calls keep rescheduling themselves with no delay; advance stops"));
            break;
        }
        const quint64 id = nextEligibleItem(target);
        if (!id) break;
        const double due = d_->items.at(id).due;
        // An item held back by a modal session can be overdue; it runs at the current time, as the
        // clock does not go back.
        if (due > d_->virtualNow) d_->virtualNow = due;
        runItem(id);
        flushEndOfPass();
    }
    if (target > d_->virtualNow) d_->virtualNow = target;
}

// Jumps from one due time to the next and leaves the clock at the last one, not at the deadline. A
// repeating timer keeps it going until the deadline is reached.
void RunLoop::runUntilIdle(double maxSeconds)
{
    if (!virtual_) {
        Platform::log(QStringLiteral("RunLoop: runUntilIdle needs the virtual clock; ignored"));
        return;
    }
    const double deadline = d_->virtualNow + std::max(0.0, maxSeconds);
    flushEndOfPass();
    while (const quint64 id = nextEligibleItem(deadline)) {
        const double due = d_->items.at(id).due;
        advance(std::max(0.0, due - d_->virtualNow));
    }
}

int RunLoop::pendingCount() const
{
    return int(d_->items.size() + d_->endOfPass.size());
}

void RunLoop::cancelAll()
{
    // Everything is moved out first, so captured objects that call back into the loop as they are
    // destroyed find it empty.
    std::unordered_map<quint64, PendingItem> items;
    items.swap(d_->items);
    std::vector<EndOfPassCall> endOfPass;
    endOfPass.swap(d_->endOfPass);
    d_->order.clear();
    d_->endOfPassKeys.clear();
    for (auto it = d_->byContext.begin(); it != d_->byContext.end(); ++it)
        QObject::disconnect(it->destroyedConnection);
    d_->byContext.clear();
    for (auto& [id, item] : items) {
        if (item.timer) {
            item.timer->valid_ = false;
            item.timer->itemId_ = 0;
            auto released = std::move(item.timer->handler_);
            item.timer->handler_ = nullptr;
        }
    }
    rearm();
    // items and endOfPass release their captured state here, with the loop consistent.
}

} // namespace Platform

#include "moc_RunLoop.cpp"
