/*
 * Keeps a chart's objects through counted references, tells delegates about changes and works out
 * how the chart is cut into pages. Edits of the object list end in changed(), which informs the
 * delegates at once or, inside a bracket, leaves that to the outermost endChanges. Page geometry
 * is not stored: it is worked out on request from the objects' frames, the print info and the
 * multiple-pages switch. An object's container_ pointer must agree with its membership in
 * objects_, since adding, removing and change reports test the pointer and not the list.
 */
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"

#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/DiagramArchive.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace DiagramObjectsContainerDetail {

// Pages per axis at most, so that a count never overflows (a chart of ten
// million points at 100 % on 400-point pages needs 25,000).
constexpr double kMaximumPagesPerAxis = 46340;

// Whole pages needed to cover length, an exact fit being one page and not two.
int pagesFor(double length, double pageLength)
{
    // Written as !(x > 0) so that NaN counts as no length too; an empty chart still takes one
    // page.
    if (!(length > 0) || !(pageLength > 0)) return 1;
    // The small allowance absorbs rounding: 1200 / 400 coming out a hair above 3 still gives 3
    // pages, while 1201 / 400 gives 4.
    const double pages = std::ceil(length / pageLength - 1e-9);
    // Clamped before the cast, which is undefined for a double beyond int's range. The limit also
    // lets callers multiply two counts: 46340 * 46340 is 2,147,395,600, just under the int
    // maximum.
    return int(std::clamp(pages, 1.0, kMaximumPagesPerAxis));
}

} // namespace DiagramObjectsContainerDetail

DiagramObjectsContainer::DiagramObjectsContainer() = default;

DiagramObjectsContainer::~DiagramObjectsContainer()
{
    // Objects may outlive the container through references held elsewhere; clearing the back
    // pointer keeps them from reporting to a destroyed container.
    for (const Platform::Ref<BaseDiagramObject>& object : objects_) object->container_ = nullptr;
}

// ---- changes and delegates --------------------------------------------------

void DiagramObjectsContainer::beginChanges()
{
    ++changeDepth_;
}

void DiagramObjectsContainer::endChanges()
{
    if (changeDepth_ == 0) {
        qWarning() << "DiagramObjectsContainer: endChanges without beginChanges";
        return;
    }
    // With two brackets open, the inner end takes the depth from 2 to 1 and stays silent; the
    // outer one reaches 0 and notifies. As the depth is 0 by then, a change made by a delegate
    // while it is told is announced at once.
    if (--changeDepth_ > 0) return;
    changedInBracket_ = false;
    forEachDelegate([this](DiagramObjectsContainerDelegateProtocol* d) { d->objectsPropertiesDidChange(this); });
}

void DiagramObjectsContainer::addDelegate(QObject* delegate)
{
    // A null delegate fails the cast as well and is ignored.
    if (!dynamic_cast<DiagramObjectsContainerDelegateProtocol*>(delegate)) return;
    delegates_.removeIf([](const QPointer<QObject>& d) { return d.isNull(); });
    for (const QPointer<QObject>& d : delegates_)
        if (d == delegate) return;
    delegates_.append(QPointer<QObject>(delegate));
}

void DiagramObjectsContainer::removeDelegate(QObject* delegate)
{
    delegates_.removeIf([delegate](const QPointer<QObject>& d) { return d.isNull() || d == delegate; });
}

template <class F>
void DiagramObjectsContainer::forEachDelegate(F&& call)
{
    // A copy: a delegate may add or remove delegates while it is told.
    const QList<QPointer<QObject>> delegates = delegates_;
    for (const QPointer<QObject>& d : delegates) {
        // Skips a delegate that was destroyed or removed earlier in this same round; one added
        // during the round is first told in the next.
        if (d.isNull() || !delegates_.contains(d)) continue;
        if (auto* protocol = dynamic_cast<DiagramObjectsContainerDelegateProtocol*>(d.data())) call(protocol);
    }
}

void DiagramObjectsContainer::changed()
{
    if (changeDepth_ > 0) {
        changedInBracket_ = true;
        return;
    }
    forEachDelegate([this](DiagramObjectsContainerDelegateProtocol* d) { d->objectsPropertiesDidChange(this); });
}

void DiagramObjectsContainer::objectDidChange(BaseDiagramObject* object)
{
    // A report from an object that has been detached or sits in another container is dropped.
    if (object && object->container_ == this) changed();
}

// ---- objects -----------------------------------------------------------------

QList<BaseDiagramObject*> DiagramObjectsContainer::zOrderedObjects() const
{
    QList<BaseDiagramObject*> ordered;
    ordered.reserve(objects_.size());
    for (const Platform::Ref<BaseDiagramObject>& object : objects_) ordered.append(object.get());
    // The sort must be stable to keep equal z in the order added: A, B, C with z 1, 0, 0 come out
    // as B, C, A.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const BaseDiagramObject* a, const BaseDiagramObject* b) { return a->zPosition() < b->zPosition(); });
    return ordered;
}

void DiagramObjectsContainer::addDiagramObject(BaseDiagramObject* object)
{
    if (!object || object->container_ == this) return;
    // Taken before the object leaves its old container, whose list may hold the last reference.
    // The old container's delegates hear of the move as a deletion.
    const Platform::Ref<BaseDiagramObject> keep(object);
    if (object->container_) object->container_->removeDiagramObject(object);
    objects_.append(keep);
    object->container_ = this;
    changed();
}

void DiagramObjectsContainer::removeDiagramObject(BaseDiagramObject* object)
{
    if (!object || object->container_ != this) return;
    // The list may hold the last reference; this one keeps the object alive until the delegates
    // have been told.
    const Platform::Ref<BaseDiagramObject> keep(object);
    objects_.removeOne(keep);
    object->container_ = nullptr;
    if (BaseDiagramObjectLayer* layer = object->existingLayer()) layer->removeFromSuperlayer();
    // Sent even inside a bracket; only the general change notice below waits for the bracket's
    // end.
    forEachDelegate([object](DiagramObjectsContainerDelegateProtocol* d) { d->objectHasBeenDeleted(object); });
    changed();
}

void DiagramObjectsContainer::removeAllObjects()
{
    if (objects_.isEmpty()) return;
    // Emptying the list first means delegates find the container already empty, while the local
    // list keeps the objects alive for the calls. The objects are all detached before the first
    // delegate hears of one.
    const QList<Platform::Ref<BaseDiagramObject>> removed = std::exchange(objects_, {});
    for (const Platform::Ref<BaseDiagramObject>& object : removed) {
        object->container_ = nullptr;
        if (BaseDiagramObjectLayer* layer = object->existingLayer()) layer->removeFromSuperlayer();
    }
    for (const Platform::Ref<BaseDiagramObject>& object : removed)
        forEachDelegate([&object](DiagramObjectsContainerDelegateProtocol* d) { d->objectHasBeenDeleted(object.get()); });
    changed();
}

void DiagramObjectsContainer::bringObjectToFront(BaseDiagramObject* object)
{
    if (!object || object->container_ != this) return;
    bool any = false;
    double highest = 0;
    for (const Platform::Ref<BaseDiagramObject>& other : objects_) {
        if (other.get() == object) continue;
        highest = any ? std::max(highest, other->zPosition()) : other->zPosition();
        any = true;
    }
    // A lone object keeps its z. With others at 0 and 3 the object gets 4, even if it stood at 9
    // before.
    if (any) object->setZPosition(highest + 1);
}

void DiagramObjectsContainer::sendObjectToBack(BaseDiagramObject* object)
{
    if (!object || object->container_ != this) return;
    bool any = false;
    double lowest = 0;
    for (const Platform::Ref<BaseDiagramObject>& other : objects_) {
        if (other.get() == object) continue;
        lowest = any ? std::min(lowest, other->zPosition()) : other->zPosition();
        any = true;
    }
    if (any) object->setZPosition(lowest - 1);
}

QRectF DiagramObjectsContainer::boundsForAllObjects() const
{
    // Not QRectF::united: it skips empty rectangles, and a zero-width
    // vertical line still belongs to the chart.
    if (objects_.isEmpty()) return QRectF();
    // Starts inside out, so the first frame replaces all four edges. lowest() is needed for the
    // maxima because min() of a double is the smallest positive value.
    double left = std::numeric_limits<double>::max(), bottom = left;
    double right = std::numeric_limits<double>::lowest(), top = right;
    for (const Platform::Ref<BaseDiagramObject>& object : objects_) {
        const QRectF f = object->frame().normalized();
        left = std::min(left, f.left());
        right = std::max(right, f.right());
        // With y up, QRectF's top() is the smaller y and so the chart's bottom edge.
        bottom = std::min(bottom, f.top());
        top = std::max(top, f.bottom());
    }
    return QRectF(left, bottom, right - left, top - bottom);
}

void DiagramObjectsContainer::centerAllObjects()
{
    if (objects_.isEmpty()) return;
    const QPointF centre = boundsForAllObjects().center();
    // The bracket turns the moves into one notice, and keeps delegates from being told, and
    // perhaps altering objects_, in the middle of the loop.
    beginChanges();
    for (const Platform::Ref<BaseDiagramObject>& object : objects_) object->moveBy(-centre.x(), -centre.y());
    endChanges();
}

void DiagramObjectsContainer::moveAllObjectsToBottomLeft()
{
    if (objects_.isEmpty()) return;
    // y up: the rectangle's y is its bottom edge.
    const QRectF bounds = boundsForAllObjects();
    beginChanges();
    for (const Platform::Ref<BaseDiagramObject>& object : objects_) object->moveBy(-bounds.x(), -bounds.y());
    endChanges();
}

// ---- pages ---------------------------------------------------------------------

void DiagramObjectsContainer::setPrintInfo(const Platform::PrintInfo& printInfo)
{
    if (printInfo == printInfo_) return;
    printInfo_ = printInfo;
    // Goes out directly and not through changed(), so an open bracket does not delay it.
    forEachDelegate([](DiagramObjectsContainerDelegateProtocol* d) { d->printInfoDidChange(); });
}

void DiagramObjectsContainer::setPrintToMultiplePages(bool multiple)
{
    if (multiple == printToMultiplePages_) return;
    printToMultiplePages_ = multiple;
    forEachDelegate([](DiagramObjectsContainerDelegateProtocol* d) { d->printInfoDidChange(); });
}

qreal DiagramObjectsContainer::perPageScalingFactor() const
{
    if (printToMultiplePages_) return printInfo_.scalingFactor();
    const QSizeF printable = printInfo_.marginRect().size();
    const QSizeF chart = boundsForAllObjects().size();
    qreal factor = 1;
    // The tighter axis decides: a 1000 x 400 chart on a 500 x 700 printable area gives min(1, 0.5,
    // 1.75) = 0.5. An axis without extent sets no limit.
    if (chart.width() > 0) factor = std::min(factor, printable.width() / chart.width());
    if (chart.height() > 0) factor = std::min(factor, printable.height() / chart.height());
    // A page setup without printable area would give 0, by which pageSizeInObjectSpace would then
    // divide.
    return factor > 0 ? factor : 1;
}

QSizeF DiagramObjectsContainer::pageSizeInObjectSpace() const
{
    return printInfo_.marginRect().size() / perPageScalingFactor();
}

int DiagramObjectsContainer::requiredPagesCount() const
{
    if (!printToMultiplePages_) return 1;
    const QSizeF page = pageSizeInObjectSpace();
    const QSizeF chart = boundsForAllObjects().size();
    return DiagramObjectsContainerDetail::pagesFor(chart.width(), page.width())
        * DiagramObjectsContainerDetail::pagesFor(chart.height(), page.height());
}

QRectF DiagramObjectsContainer::rectOfPageAtIndex(int index) const
{
    const QSizeF page = pageSizeInObjectSpace();
    const QRectF chart = boundsForAllObjects();
    if (!printToMultiplePages_) {
        if (index != 0) return QRectF();
        return QRectF(chart.center().x() - page.width() / 2, chart.center().y() - page.height() / 2, page.width(),
                      page.height());
    }
    const int columns = DiagramObjectsContainerDetail::pagesFor(chart.width(), page.width());
    const int rows = DiagramObjectsContainerDetail::pagesFor(chart.height(), page.height());
    if (index < 0 || index >= columns * rows) return QRectF();
    // With 3 columns, index 4 is row 1, column 1.
    const int row = index / columns, column = index % columns;
    // Rows from the chart's top (its largest y) downwards.
    const double top = chart.y() + chart.height() - row * page.height();
    // The rectangle's y is the page's bottom edge: for a chart from y 0 to 1000 and pages 400
    // high, row 1 has its top at 600 and its y at 200.
    return QRectF(chart.x() + column * page.width(), top - page.height(), page.width(), page.height());
}

QRectF DiagramObjectsContainer::boundsForAllPages() const
{
    if (!printToMultiplePages_) return rectOfPageAtIndex(0);
    const QSizeF page = pageSizeInObjectSpace();
    const QRectF chart = boundsForAllObjects();
    const int columns = DiagramObjectsContainerDetail::pagesFor(chart.width(), page.width());
    const int rows = DiagramObjectsContainerDetail::pagesFor(chart.height(), page.height());
    const double top = chart.y() + chart.height();
    // Pages start at the chart's top left, so the unused part of the last column and row lies to
    // the right and below. A chart from y 0 to 1000 on three rows of 400 reaches down to -200.
    return QRectF(chart.x(), top - rows * page.height(), columns * page.width(), rows * page.height());
}

// ---- archive -------------------------------------------------------------------

QByteArray DiagramObjectsContainer::data() const
{
    return DiagramArchive::encode(*this);
}

Platform::Ref<DiagramObjectsContainer> DiagramObjectsContainer::containerFromData(const QByteArray& data,
                                                                                  Platform::Error* error)
{
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    container->beginChanges();
    const bool ok = DiagramArchive::decode(data, *container, error);
    container->endChanges();
    // The reference is dropped on failure, so a partly filled container never reaches the caller.
    if (!ok) return {};
    return container;
}
