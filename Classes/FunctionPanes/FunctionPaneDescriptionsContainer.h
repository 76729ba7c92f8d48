#pragma once

#include "Classes/FunctionPanes/FunctionPaneDescription.h"

// A whole path: the root first, the pane on screen last.
using FunctionPaneDescriptionsSnapshot = QList<FunctionPaneDescriptionRef>;

// The path of one sidebar function or pane window, and the history of earlier
// paths behind the back and forward buttons. Every change of the path is
// announced to key-value observers of "functionPaneDescriptions" (one will and
// one did notice per operation); operations that change nothing stay silent.
//
// currentIndexInHistory is -1 while the path on screen is newer than every
// snapshot; otherwise it is the index of the snapshot the path was restored
// from, and the path holds that snapshot's very description objects.
class FunctionPaneDescriptionsContainer : public Platform::Object {
public:
    static inline const QString FunctionPaneDescriptionsKey = QStringLiteral("functionPaneDescriptions");

    FunctionPaneDescriptionsContainer() = default;
    // containerWithRootFunctionPaneDescription:
    static Platform::Ref<FunctionPaneDescriptionsContainer> containerWithRootFunctionPaneDescription(
        const FunctionPaneDescriptionRef& root);

    // The snapshots the back button reaches, nearest first; empty for none (nil).
    QList<FunctionPaneDescriptionsSnapshot> allFunctionPaneDescriptionsBeforeCurrentDescription() const;
    // The snapshots the forward button reaches, nearest first; empty for none (nil).
    QList<FunctionPaneDescriptionsSnapshot> allFunctionPaneDescriptionsAfterCurrentDescription() const;

    // Collapses the history, then appends copies of the path. Not announced.
    void takeHistorySnapshot();
    // Drops the snapshots from the current index on and returns to the live
    // path (-1). Not announced.
    void collapseHistoryIfNecessary();

    bool canGoBackInHistory() const;
    bool canGoForwardInHistory() const;
    void goBackInHistory();
    void goForwardInHistory();
    void jumpToFunctionPaneDescriptionsInHistoryAtIndex(qint64 index);
    // Jumps to the first snapshot equal to the given one element by element;
    // nothing when there is none.
    void jumpToFunctionPaneDescriptionsInHistory(const FunctionPaneDescriptionsSnapshot& snapshot);

    // Appends the description object itself.
    void addFunctionPaneDescription(const FunctionPaneDescriptionRef& description, bool takeSnapshot);
    // Panes call it just before they change their own description in place.
    void takeHistorySnapshotOfCurrentFunctionPaneDescriptions() { takeHistorySnapshot(); }
    // Removes every element equal to the description.
    void removeFunctionPaneDescription(const FunctionPaneDescriptionRef& description, bool takeSnapshot);
    // Pops the top description; never the root. The snapshot is taken after the removal.
    void removeLastFunctionPaneDescriptionAndTakeHistorySnapshot(bool takeSnapshot);
    // The index must lie within the path.
    void removeFunctionPaneAtIndex(qint32 index, bool takeSnapshot);
    // Keeps the elements 0 to index; nothing when index is the top or beyond.
    void removeFunctionPaneDescriptionsToIndex(qint32 index, bool takeSnapshot);
    // Replaces the top description; the path must not be empty.
    void replaceFunctionPaneWithFunctionPaneDescription(const FunctionPaneDescriptionRef& description,
                                                        bool takeSnapshot);
    // The index must lie within the path.
    void replaceFunctionPaneAtIndex(qint32 index, const FunctionPaneDescriptionRef& description, bool takeSnapshot);
    // Empties the history (index -1); the path stays. Announced.
    void flushHistory();

    const FunctionPaneDescriptionsSnapshot& functionPaneDescriptions() const { return functionPaneDescriptions_; }
    const QList<FunctionPaneDescriptionsSnapshot>& functionPaneDescriptionsHistory() const { return history_; }
    qint32 currentIndexInHistory() const { return currentIndexInHistory_; }

    // "functionPaneDescriptions" answers the path as a list of objects,
    // "currentIndexInHistory" the index.
    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

private:
    // Wraps a change of the path in one will/did notice pair.
    template <class F>
    void announce(F&& change)
    {
        willChangeValueForKey(FunctionPaneDescriptionsKey);
        change();
        didChangeValueForKey(FunctionPaneDescriptionsKey);
    }
    void restoreSnapshot(qint32 index);
    void collapseAndSnapshot(bool takeSnapshot);

    FunctionPaneDescriptionsSnapshot functionPaneDescriptions_;
    QList<FunctionPaneDescriptionsSnapshot> history_;
    qint32 currentIndexInHistory_ = -1;
};

using FunctionPaneDescriptionsContainerRef = Platform::Ref<FunctionPaneDescriptionsContainer>;
