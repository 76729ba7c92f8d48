#pragma once

#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

#include <QList>
#include <QPointer>
#include <QString>

// A plain container whose origin is at the top left, y growing downwards.
class FlippedNSView : public Platform::View {
    Q_OBJECT
public:
    explicit FlippedNSView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    bool isFlipped() const override { return true; }
};

// A view that fills itself with the content view of its own nib (named by
// nibName(); the view is the nib's File's Owner and its outlet "contentView"
// must be connected). The nib is loaded once in the view's life.
//
// Two ways in:
//  - in code: construct the subclass, then call initWithSuperview() (or use
//    create<T>()), because the hooks are virtual and cannot be reached from
//    the constructor;
//  - as a custom view of another nib: the outer nib sends awakeFromNib,
//    which loads the view's own nib and sizes the content to the view.
//
// Ownership: the view owns the nib's top-level objects (released when it is
// destroyed). A view that loaded its nib is added to the superview, which
// owns it; a view whose nib failed is not added and belongs to the caller.
class NibLoadingView : public Platform::View {
    Q_OBJECT
public:
    // A view not yet filled (what a nib makes; awakeFromNib fills it).
    explicit NibLoadingView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~NibLoadingView() override;

    // Designated initializer: frame (0, 0, superview's size), autoresizing
    // width and height sizable, the nib loaded, and the view added to the
    // superview when the nib loaded. Answers this.
    NibLoadingView* initWithSuperview(Platform::View* superview, bool adjustViewSizeToSuperview);
    NibLoadingView* initWithSuperview(Platform::View* superview) { return initWithSuperview(superview, true); }

    // Makes a T (with the constructor arguments given) and initialises it
    // with the superview.
    template <class T, class... Args>
    static T* create(Platform::View* superview, bool adjustViewSizeToSuperview, Args&&... args)
    {
        T* view = new T(std::forward<Args>(args)...);
        view->initWithSuperview(superview, adjustViewSizeToSuperview);
        return view;
    }

    // Sent by a nib that holds this view (and, ignored, by its own nib).
    Q_INVOKABLE void awakeFromNib();

    // Takes the content view out (telling the hook first) and then the view
    // itself. Hides View::removeFromSuperview: call it on a NibLoadingView.
    void removeFromSuperview();

    // --- hooks (the base does nothing or answers a null name)
    virtual QString nibName() const { return QString(); }
    virtual void nibDidLoad() {}
    virtual void contentViewDidAddToSuperView() {}
    virtual void contentViewWillBeRemovedFromSuperView() {}

    // --- state
    Platform::View* contentView() const { return contentView_.data(); }
    // Outlet of the nib.
    Q_INVOKABLE void setContentView(Platform::View* view) { contentView_ = view; }
    bool nibHasBeenLoaded() const { return nibHasBeenLoaded_; }
    bool adjustSizeToSuperview() const { return adjustSizeToSuperview_; }
    const QList<Platform::QObjectPointer>& topLevelObjectsFromNib() const { return topLevelObjectsFromNib_; }

protected:
    // Loads and installs the nib once; answers whether it is loaded.
    bool loadNib();

private:
    QPointer<Platform::View> contentView_;
    QList<Platform::QObjectPointer> topLevelObjectsFromNib_;
    QList<Platform::ObjectRef> topLevelValuesFromNib_;
    bool nibHasBeenLoaded_ = false;
    bool adjustSizeToSuperview_ = true;
};
