#pragma once

#include "Classes/FunctionPanes/PreferenceSavingPaneController.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"

#include <QList>
#include <QPointer>
#include <QString>

// A controller that shows the content view of its own nib (named by nibName;
// the controller is the nib's File's Owner, whose outlets contentView,
// UIBindingsController and topBar the nib fills) in a container view, sized
// to it, or as the document view of a scroll view.
//
// In code: construct, then addAsSubViewToContainerView(view) or
// addAsSubViewToScrollView(scrollView), which load the nib once (nibDidLoad),
// place the content view (contentViewDidAddToSuperView) and enable the
// bindings; removeFromSuperView detaches it again
// (contentViewWillBeRemovedFromSuperView, disableUIBindings) and it can be
// attached again without loading the nib again. A controller made by an
// enclosing nib whose outlets fill containerView or scrollContainerView
// installs itself once from awakeFromNib (without enabling the bindings).
//
// Ownership: the controller owns the nib's top-level objects (released at
// destruction) and topBar (released when the content is detached, or at
// destruction). A placed content view is owned by its superview like any
// subview; containerView and scrollContainerView are not owned.
class NibLoadingPaneController : public PreferenceSavingPaneController {
    Q_OBJECT
    Q_PROPERTY(Platform::View* containerView READ containerView WRITE setContainerView)
    Q_PROPERTY(Platform::ScrollView* scrollContainerView READ scrollContainerView WRITE setScrollContainerView)
    Q_PROPERTY(Platform::View* contentView READ contentView WRITE setContentView)
    Q_PROPERTY(Platform::View* topBar READ topBar WRITE setTopBar)
public:
    explicit NibLoadingPaneController(QObject* parent = nullptr);
    ~NibLoadingPaneController() override;

    // Loads the nib once; logs "Nib named '%@' failed loading from Class %@"
    // when there is none (unless a content view exists already).
    void loadNib();
    // Places the content view into containerView with the frame (0, 0, the
    // container's size); false when either is missing or the content view is
    // already in a superview.
    bool addAsSubViewToContainerView();
    // Makes the content view the document view of scrollContainerView; false
    // under the same conditions.
    bool addAsSubViewToScrollContainerView();
    // Attach to the given host: load the nib, place the content view, enable the bindings.
    void addAsSubViewToScrollView(Platform::ScrollView* scrollView);
    void addAsSubViewToContainerView(Platform::View* view);
    // Detaches the content view (nothing when it is in no view).
    void removeFromSuperView();

    void awakeFromNib() override;

    // --- hooks
    // The nib's name; null in the base.
    virtual QString nibName() const { return QString(); }
    // Once, right after the nib was instantiated.
    virtual void nibDidLoad() {}
    // Each time the content view was placed.
    virtual void contentViewDidAddToSuperView() {}
    // Just before the content view is detached; forwards the message to the
    // content view when it answers it (a Q_INVOKABLE of that name).
    virtual void contentViewWillBeRemovedFromSuperView();

    // --- fields and outlets
    Platform::View* containerView() const { return containerView_.data(); }
    void setContainerView(Platform::View* view) { containerView_ = view; }
    Platform::ScrollView* scrollContainerView() const { return scrollContainerView_.data(); }
    void setScrollContainerView(Platform::ScrollView* view) { scrollContainerView_ = view; }
    Platform::View* contentView() const { return contentView_.data(); }
    void setContentView(Platform::View* view) { contentView_ = view; }
    Platform::View* topBar() const { return topBar_.data(); }
    void setTopBar(Platform::View* view) { topBar_ = view; }
    const QList<Platform::QObjectPointer>& topLevelObjectsFromNib() const { return topLevelObjectsFromNib_; }
    bool nibHasBeenLoaded() const { return nibHasBeenLoaded_; }
    bool awakeFromNibCalled() const { return awakeFromNibCalled_; }

private:
    void releaseTopBar();

    QPointer<Platform::View> containerView_;
    QPointer<Platform::ScrollView> scrollContainerView_;
    QPointer<Platform::View> contentView_;
    QList<Platform::QObjectPointer> topLevelObjectsFromNib_;
    QList<Platform::ObjectRef> topLevelValuesFromNib_;
    bool nibHasBeenLoaded_ = false;
    bool awakeFromNibCalled_ = false;
    QPointer<Platform::View> topBar_;
};

// Registers PreferenceSavingPaneController and NibLoadingPaneController with
// their class objects.
void registerPaneControllerClasses(Platform::ClassRegistry& registry);
