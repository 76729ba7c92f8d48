/*
 * Instantiates a controller's nib at most once, puts the content view into a container or scroll
 * view, and takes it out again. The two attach methods that take a host and awakeFromNib all
 * finish in the same pair of placing methods, and awakeFromNibCalled_ keeps one route from
 * installing after the other has begun. Views are held through QPointer, so one destroyed
 * elsewhere reads as null here. Whether a view has a Qt parent or is among the nib's top-level
 * objects decides if the controller must delete it.
 */
#include "Classes/FunctionPanes/NibLoadingPaneController.h"

#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/Log.h"

#include <QMetaObject>

using namespace Platform;

NibLoadingPaneController::NibLoadingPaneController(QObject* parent)
    : PreferenceSavingPaneController(parent)
{
}

NibLoadingPaneController::~NibLoadingPaneController()
{
    // A content view that is in no view and not a top-level object has no
    // owner left but us.
    View* content = contentView_.data();
    if (content && !content->parent()) {
        bool topLevel = false;
        for (const QObjectPointer& object : topLevelObjectsFromNib_)
            if (object.get() == content) topLevel = true;
        // Deleting the content view also destroys its Qt children. A bar among them then reads as
        // null through topBar_ in the next check, so it is not deleted twice.
        if (!topLevel) delete content;
    }
    // The bar is ours unless it is a top-level object or sits in some view.
    if (View* bar = topBar_.data(); bar && !bar->parent()) {
        bool topLevel = false;
        for (const QObjectPointer& object : topLevelObjectsFromNib_)
            if (object.get() == bar) topLevel = true;
        if (!topLevel) delete bar;
    }
    // Cleared only now, because both checks above compare against this list.
    topLevelObjectsFromNib_.clear();
    topLevelValuesFromNib_.clear();
}

void NibLoadingPaneController::loadNib()
{
    if (nibHasBeenLoaded_) return;
    const QString name = nibName();
    const std::shared_ptr<Nib> nib = NibCache::nibNamed(name);
    if (!nib) {
        if (!contentView_)
            logf(QStringLiteral("Nib named '%@' failed loading from Class %@"),
                 name.isNull() ? QVariant() : QVariant(name), className());
        // The flag is still false here, so a later call looks the nib up again.
        return;
    }
    // Set first: the nib sends awakeFromNib to its owner while it is made.
    nibHasBeenLoaded_ = true;
    nib->instantiateWithOwner(this, &topLevelObjectsFromNib_, &topLevelValuesFromNib_);
    nibDidLoad();
}

bool NibLoadingPaneController::addAsSubViewToContainerView()
{
    View* content = contentView_.data();
    View* container = containerView_.data();
    // A content view that is already placed stays where it is, and contentViewDidAddToSuperView
    // does not run a second time.
    if (!content || !container || content->superview()) return false;
    const QRectF frame = container->frame();
    // The frame is in the container's own coordinates, so only the size is taken over: a container
    // at (20, 30, 400, 300) gives (0, 0, 400, 300).
    content->setFrame(QRectF(0, 0, frame.width(), frame.height()));
    container->addSubview(content);
    contentViewDidAddToSuperView();
    return true;
}

bool NibLoadingPaneController::addAsSubViewToScrollContainerView()
{
    View* content = contentView_.data();
    ScrollView* scrollView = scrollContainerView_.data();
    if (!content || !scrollView || content->superview()) return false;
    scrollView->setDocumentView(content);
    contentViewDidAddToSuperView();
    return true;
}

void NibLoadingPaneController::addAsSubViewToScrollView(ScrollView* scrollView)
{
    // Set before loadNib, since instantiating the nib sends awakeFromNib to this controller.
    // Otherwise that nested call would place the content view itself, before nibDidLoad had run.
    awakeFromNibCalled_ = true;
    scrollContainerView_ = scrollView;
    loadNib();
    addAsSubViewToScrollContainerView();
    enableUIBindings();
}

void NibLoadingPaneController::addAsSubViewToContainerView(View* view)
{
    awakeFromNibCalled_ = true;
    containerView_ = view;
    loadNib();
    addAsSubViewToContainerView();
    enableUIBindings();
}

void NibLoadingPaneController::awakeFromNib()
{
    if (!awakeFromNibCalled_) {
        awakeFromNibCalled_ = true;
        loadNib();
        // The plain container wins when both outlets are filled; the scroll view is tried only if
        // the first placement was refused.
        if (!addAsSubViewToContainerView()) addAsSubViewToScrollContainerView();
    }
    PreferenceSavingPaneController::awakeFromNib();
}

void NibLoadingPaneController::removeFromSuperView()
{
    View* content = contentView_.data();
    if (!content || !content->superview()) return;
    contentViewWillBeRemovedFromSuperView();
    // The hook may have taken it out already.
    if (contentView_ && contentView_->superview()) contentView_->removeFromSuperview();
    // topBar_ is null from here on until something sets it again.
    releaseTopBar();
    disableUIBindings();
}

void NibLoadingPaneController::contentViewWillBeRemovedFromSuperView()
{
    View* content = contentView_.data();
    if (!content) return;
    const QMetaObject* meta = content->metaObject();
    // The lookup finds only methods known to the meta-object, under exactly this signature. The
    // direct connection runs the method at once, while the content view still has its superview.
    if (meta->indexOfMethod("contentViewWillBeRemovedFromSuperView()") >= 0)
        QMetaObject::invokeMethod(content, "contentViewWillBeRemovedFromSuperView", Qt::DirectConnection);
}

void NibLoadingPaneController::releaseTopBar()
{
    View* bar = topBar_.data();
    topBar_.clear();
    if (!bar) return;
    // Taken out of its superview before the parent test below: a bar that still has a parent after
    // this belongs to that parent and is left alone.
    bar->removeFromSuperview();
    // A bar that is also a top-level object goes with the nib's objects.
    for (const QObjectPointer& object : topLevelObjectsFromNib_)
        if (object.get() == bar) return;
    if (!bar->parent()) delete bar;
}

void registerPaneControllerClasses(ClassRegistry& registry)
{
    registry.registerClass<PreferenceSavingPaneControllerClassOf<PreferenceSavingPaneController>>(
        QStringLiteral("PreferenceSavingPaneController"), QString());
    registry.registerClass<PreferenceSavingPaneControllerClassOf<NibLoadingPaneController>>(
        QStringLiteral("NibLoadingPaneController"), QStringLiteral("PreferenceSavingPaneController"));
}

#include "moc_NibLoadingPaneController.cpp"
