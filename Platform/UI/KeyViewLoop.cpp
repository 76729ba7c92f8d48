#include "Platform/UI/KeyViewLoop.h"

#include "Platform/UI/View.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace Platform {

namespace KeyViewLoopFile {

struct Links {
    QPointer<QWidget> next;
    QPointer<QWidget> previous;
};

// The links of every widget in a loop; an entry goes with its widget.
class Registry : public QObject {
public:
    static Registry& shared()
    {
        static Registry* registry = new Registry;
        return *registry;
    }

    Links links(const QWidget* view) const { return links_.value(view); }

    Links& linksFor(QWidget* view)
    {
        auto it = links_.find(view);
        if (it == links_.end()) {
            it = links_.insert(view, Links());
            // The widget part is gone when destroyed() is sent: only the pointer is used.
            connect(view, &QObject::destroyed, this, [this, view] { forget(view); });
        }
        return *it;
    }

private:
    // Closes the loop around a deleted widget: its previous key view is
    // linked to its next.
    void forget(QWidget* view)
    {
        const Links gone = links_.take(view);
        QWidget* previous = gone.previous.data();
        QWidget* next = gone.next.data();
        if (!previous || previous == view) return;
        auto it = links_.find(previous);
        if (it == links_.end() || (it->next && it->next != view)) return;
        it->next = next;
        if (next && next != previous) linksFor(next).previous = previous;
    }

    QHash<const QWidget*, Links> links_;
};

} // namespace KeyViewLoopFile

QWidget* nextKeyView(const QWidget* view)
{
    return view ? KeyViewLoopFile::Registry::shared().links(view).next.data() : nullptr;
}

QWidget* previousKeyView(const QWidget* view)
{
    return view ? KeyViewLoopFile::Registry::shared().links(view).previous.data() : nullptr;
}

void setNextKeyView(QWidget* view, QWidget* next)
{
    if (!view) return;
    KeyViewLoopFile::Registry& registry = KeyViewLoopFile::Registry::shared();
    KeyViewLoopFile::Links& links = registry.linksFor(view);
    QWidget* old = links.next.data();
    if (old == next) return;
    links.next = next;
    if (old) {
        KeyViewLoopFile::Links& oldLinks = registry.linksFor(old);
        if (oldLinks.previous == view) oldLinks.previous = nullptr;
    }
    if (next) registry.linksFor(next).previous = view;
}

bool defaultCanBecomeKeyView(const QWidget* view)
{
    if (!view || !(view->focusPolicy() & Qt::TabFocus) || !view->isEnabled() || view->focusProxy()) return false;
    const QWidget* window = view->window();
    if (auto* asView = qobject_cast<const View*>(view); asView && asView->isHiddenOrHasHiddenAncestor()) return false;
    return view == window || view->isVisibleTo(window);
}

bool canBecomeKeyView(const QWidget* view)
{
    if (auto* asView = qobject_cast<const View*>(view)) return asView->canBecomeKeyView();
    return defaultCanBecomeKeyView(view);
}

QWidget* nextValidKeyView(const QWidget* view)
{
    QList<const QWidget*> seen{view};
    for (QWidget* candidate = nextKeyView(view); candidate && !seen.contains(candidate); candidate = nextKeyView(candidate)) {
        if (canBecomeKeyView(candidate)) return candidate;
        seen << candidate;
    }
    return nullptr;
}

QWidget* previousValidKeyView(const QWidget* view)
{
    QList<const QWidget*> seen{view};
    for (QWidget* candidate = previousKeyView(view); candidate && !seen.contains(candidate);
         candidate = previousKeyView(candidate)) {
        if (canBecomeKeyView(candidate)) return candidate;
        seen << candidate;
    }
    return nullptr;
}

QList<QWidget*> keyViewsInGeometricOrder(const QWidget* root)
{
    QList<QWidget*> views;
    if (!root) return views;
    const QWidget* window = root->window();
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (child->isWindow() || !canBecomeKeyView(child)) continue;
        views << child;
    }
    auto topLeft = [window](const QWidget* w) { return w->mapTo(window, QPoint(0, 0)); };
    std::stable_sort(views.begin(), views.end(), [&](const QWidget* a, const QWidget* b) {
        const QPoint pa = topLeft(a), pb = topLeft(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return views;
}

// --- View's members ---------------------------------------------------------------

bool View::canBecomeKeyView() const
{
    return defaultCanBecomeKeyView(this);
}

QWidget* View::nextKeyView() const
{
    return Platform::nextKeyView(this);
}

void View::setNextKeyView(QWidget* next)
{
    Platform::setNextKeyView(this, next);
}

QWidget* View::previousKeyView() const
{
    return Platform::previousKeyView(this);
}

QWidget* View::nextValidKeyView() const
{
    return Platform::nextValidKeyView(this);
}

QWidget* View::previousValidKeyView() const
{
    return Platform::previousValidKeyView(this);
}

} // namespace Platform
