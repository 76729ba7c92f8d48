/*
 * Keeps a path of pane descriptions together with a list of earlier paths and moves between them
 * much as a browser history does. Each edit of the path cuts off the snapshots from the current
 * index on, changes the live list and, if asked, stores a copy of the path, all inside one
 * announce call. Going back, forward or jumping puts a stored snapshot in the place of the live
 * list. When such a move starts from the live path (index -1), that path is stored at the end
 * first, so that forward can reach it again.
 */
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"

#include "Platform/Base/Log.h"

namespace FunctionPaneDescriptionsContainer_detail {

// Callers must pass an index within the path; a wrong one changes nothing.
bool indexIsOutsidePath(qint32 index, qsizetype count, const char* operation)
{
    if (index >= 0 && index < count) return false;
    Platform::log(QStringLiteral("FunctionPaneDescriptionsContainer %1: index %2 outside a path of %3")
                      .arg(QLatin1String(operation)).arg(index).arg(count));
    return true;
}

// The pointer test comes first, so an object shared by both lists, or null on both sides, counts
// as equal without a call of isEqual. A null only in a fails before it could be dereferenced.
bool snapshotsAreEqual(const FunctionPaneDescriptionsSnapshot& a, const FunctionPaneDescriptionsSnapshot& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].get() == b[i].get()) continue;
        if (!a[i] || !a[i]->isEqual(b[i].get())) return false;
    }
    return true;
}

} // namespace FunctionPaneDescriptionsContainer_detail

FunctionPaneDescriptionsContainerRef FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(
    const FunctionPaneDescriptionRef& root)
{
    FunctionPaneDescriptionsContainerRef container(new FunctionPaneDescriptionsContainer);
    container->functionPaneDescriptions_.append(root);
    return container;
}

QList<FunctionPaneDescriptionsSnapshot> FunctionPaneDescriptionsContainer::allFunctionPaneDescriptionsBeforeCurrentDescription() const
{
    QList<FunctionPaneDescriptionsSnapshot> result;
    if (history_.isEmpty()) return result;
    // With three snapshots and a live path the walk starts at 2 and gives 2, 1, 0. At index 1 it
    // gives snapshot 0 alone, and at index 0 it starts at -1 and gives nothing.
    const qsizetype from = currentIndexInHistory_ == -1 ? history_.size() - 1 : currentIndexInHistory_ - 1;
    for (qsizetype i = from; i >= 0; --i) result.append(history_[i]);
    return result;
}

QList<FunctionPaneDescriptionsSnapshot> FunctionPaneDescriptionsContainer::allFunctionPaneDescriptionsAfterCurrentDescription() const
{
    QList<FunctionPaneDescriptionsSnapshot> result;
    if (history_.isEmpty() || currentIndexInHistory_ == -1) return result;
    for (qsizetype i = currentIndexInHistory_ + 1; i < history_.size(); ++i) result.append(history_[i]);
    return result;
}

void FunctionPaneDescriptionsContainer::takeHistorySnapshot()
{
    collapseHistoryIfNecessary();
    FunctionPaneDescriptionsSnapshot snapshot;
    snapshot.reserve(functionPaneDescriptions_.size());
    // Panes change their descriptions in place, so a snapshot that held the live objects would
    // change along with them. A null entry stays null, which keeps the positions in line with the
    // path.
    for (const FunctionPaneDescriptionRef& description : std::as_const(functionPaneDescriptions_))
        snapshot.append(description ? description->copy() : FunctionPaneDescriptionRef());
    history_.append(snapshot);
}

void FunctionPaneDescriptionsContainer::collapseHistoryIfNecessary()
{
    if (currentIndexInHistory_ == -1) return;
    // With four snapshots and index 2, snapshots 0 and 1 stay while 2 and 3 go. The descriptions
    // of snapshot 2 live on, because the path on screen holds the same objects.
    history_.erase(history_.begin() + std::min<qsizetype>(currentIndexInHistory_, history_.size()), history_.end());
    currentIndexInHistory_ = -1;
}

bool FunctionPaneDescriptionsContainer::canGoBackInHistory() const
{
    if (currentIndexInHistory_ > 0) return true;
    if (currentIndexInHistory_ == -1) return !history_.isEmpty();
    return false;
}

bool FunctionPaneDescriptionsContainer::canGoForwardInHistory() const
{
    if (currentIndexInHistory_ == -1) return false;
    return currentIndexInHistory_ + 1 < history_.size();
}

// The index must already be checked against history_. Path and index change inside the same notice
// pair, so an observer told of the change finds them in step.
void FunctionPaneDescriptionsContainer::restoreSnapshot(qint32 index)
{
    announce([&] {
        functionPaneDescriptions_ = history_[index];
        currentIndexInHistory_ = index;
    });
}

void FunctionPaneDescriptionsContainer::goBackInHistory()
{
    // Read before the live path is stored, as that adds an entry. With three snapshots n is 3: the
    // live path becomes number 3 and number 2 is restored. At index 0 n is 0 and nothing happens.
    const qsizetype n = currentIndexInHistory_ == -1 ? history_.size() : currentIndexInHistory_;
    if (n <= 0) return;
    // Keep the live path, so that forward can return to it.
    if (currentIndexInHistory_ == -1) takeHistorySnapshot();
    restoreSnapshot(qint32(n - 1));
}

void FunctionPaneDescriptionsContainer::goForwardInHistory()
{
    if (!canGoForwardInHistory()) return;
    restoreSnapshot(currentIndexInHistory_ + 1);
}

void FunctionPaneDescriptionsContainer::jumpToFunctionPaneDescriptionsInHistoryAtIndex(qint64 index)
{
    // Checked in 64 bits, before the index is narrowed for restoreSnapshot. Storing the live path
    // below appends at the end, so the index still means the same snapshot afterwards.
    if (index < 0 || index >= history_.size()) return;
    if (currentIndexInHistory_ == -1) takeHistorySnapshot();
    restoreSnapshot(qint32(index));
}

void FunctionPaneDescriptionsContainer::jumpToFunctionPaneDescriptionsInHistory(const FunctionPaneDescriptionsSnapshot& snapshot)
{
    for (qsizetype i = 0; i < history_.size(); ++i) {
        if (FunctionPaneDescriptionsContainer_detail::snapshotsAreEqual(history_[i], snapshot)) {
            jumpToFunctionPaneDescriptionsInHistoryAtIndex(i);
            return;
        }
    }
}

void FunctionPaneDescriptionsContainer::collapseAndSnapshot(bool takeSnapshot)
{
    // Needed even without a new snapshot: once the path is edited it no longer matches the
    // snapshot it came from, so the index must return to -1.
    collapseHistoryIfNecessary();
    if (takeSnapshot) takeHistorySnapshot();
}

void FunctionPaneDescriptionsContainer::addFunctionPaneDescription(const FunctionPaneDescriptionRef& description,
                                                                   bool takeSnapshot)
{
    announce([&] {
        // The snapshot comes before the append, so one step back shows the path without the new
        // description.
        collapseAndSnapshot(takeSnapshot);
        functionPaneDescriptions_.append(description);
    });
}

void FunctionPaneDescriptionsContainer::removeFunctionPaneDescription(const FunctionPaneDescriptionRef& description,
                                                                      bool takeSnapshot)
{
    announce([&] {
        collapseAndSnapshot(takeSnapshot);
        // Hold the description: it may be the caller's only reference into the path.
        const FunctionPaneDescriptionRef held = description;
        functionPaneDescriptions_.removeIf([&](const FunctionPaneDescriptionRef& element) {
            return element.get() == held.get() || (element && element->isEqual(held.get()));
        });
    });
}

void FunctionPaneDescriptionsContainer::removeLastFunctionPaneDescriptionAndTakeHistorySnapshot(bool takeSnapshot)
{
    if (functionPaneDescriptions_.size() <= 1) return;
    announce([&] {
        collapseHistoryIfNecessary();
        functionPaneDescriptions_.removeLast();
        if (takeSnapshot) takeHistorySnapshot();
    });
}

void FunctionPaneDescriptionsContainer::removeFunctionPaneAtIndex(qint32 index, bool takeSnapshot)
{
    if (FunctionPaneDescriptionsContainer_detail::indexIsOutsidePath(index, functionPaneDescriptions_.size(), "removeFunctionPaneAtIndex"))
        return;
    announce([&] {
        // Collapsing and copying leave the live list alone, so the index checked above is still
        // valid for the removal.
        collapseAndSnapshot(takeSnapshot);
        functionPaneDescriptions_.removeAt(index);
    });
}

void FunctionPaneDescriptionsContainer::removeFunctionPaneDescriptionsToIndex(qint32 index, bool takeSnapshot)
{
    // Widened before the addition, so that the largest qint32 cannot overflow. In a path of four,
    // index 1 leaves two elements, while index 3 changes nothing and sends no notice.
    if (index < 0 || qsizetype(index) + 1 >= functionPaneDescriptions_.size()) return;
    announce([&] {
        collapseAndSnapshot(takeSnapshot);
        functionPaneDescriptions_.resize(qsizetype(index) + 1);
    });
}

void FunctionPaneDescriptionsContainer::replaceFunctionPaneWithFunctionPaneDescription(
    const FunctionPaneDescriptionRef& description, bool takeSnapshot)
{
    // An empty path gives index -1 here, which is logged and refused before last() would be called
    // on an empty list.
    if (FunctionPaneDescriptionsContainer_detail::indexIsOutsidePath(qint32(functionPaneDescriptions_.size()) - 1, functionPaneDescriptions_.size(), "replaceFunctionPaneWithFunctionPaneDescription"))
        return;
    announce([&] {
        collapseAndSnapshot(takeSnapshot);
        functionPaneDescriptions_.last() = description;
    });
}

void FunctionPaneDescriptionsContainer::replaceFunctionPaneAtIndex(qint32 index,
                                                                   const FunctionPaneDescriptionRef& description,
                                                                   bool takeSnapshot)
{
    if (FunctionPaneDescriptionsContainer_detail::indexIsOutsidePath(index, functionPaneDescriptions_.size(), "replaceFunctionPaneAtIndex"))
        return;
    announce([&] {
        collapseAndSnapshot(takeSnapshot);
        functionPaneDescriptions_[index] = description;
    });
}

void FunctionPaneDescriptionsContainer::flushHistory()
{
    // A path that had been restored from a snapshot counts as the live one from here on, with
    // nothing to go back or forward to.
    announce([&] {
        history_.clear();
        currentIndexInHistory_ = -1;
    });
}

QVariant FunctionPaneDescriptionsContainer::valueForKey(const QString& key) const
{
    if (key == FunctionPaneDescriptionsKey) {
        QVariantList list;
        list.reserve(functionPaneDescriptions_.size());
        for (const FunctionPaneDescriptionRef& description : functionPaneDescriptions_)
            list.append(Platform::toVariant(description));
        return list;
    }
    if (key == QLatin1String("currentIndexInHistory")) return currentIndexInHistory_;
    return Platform::Object::valueForKey(key);
}

bool FunctionPaneDescriptionsContainer::automaticallyNotifiesObserversForKey(const QString& key) const
{
    // announce sends the notices for this key by hand; automatic ones on top of them could report
    // one change twice.
    if (key == FunctionPaneDescriptionsKey) return false;
    return Platform::Object::automaticallyNotifiesObserversForKey(key);
}
