#pragma once

#include "OrvantaCore/Services/BaseOptionsController.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/View.h"

#include <QList>
#include <QPointer>
#include <QString>

// Shows an options controller's options: loads the options nib (from the
// nib cache, the presenter as File's Owner) on the first ask for its view and
// binds the nib's controls to the options controller through the nib's
// object controller (outlet "UIBindingsController"), whose content is the
// options controller while the presenter lives. Controls bind to
// "selection.<option key>" of that object controller. The nib's view is the
// outlet "optionsView".
//
// Ownership: the options controller owns its presenter (setOptionsPresenter);
// the presenter keeps the options controller weakly and holds the nib's
// top-level objects until it is destroyed (a view another widget took as a
// subview belongs to that widget from then on). Main thread only.
class OptionsPresenter : public BaseOptionsPresenter {
    Q_OBJECT
    Q_PROPERTY(Platform::View* optionsView READ loadedOptionsView WRITE setOptionsView)
    Q_PROPERTY(Platform::ObjectController* UIBindingsController READ UIBindingsController WRITE setUIBindingsController)
public:
    // initWithOptionsController:andNibName: loads nothing yet.
    OptionsPresenter(BaseOptionsController* optionsController, const QString& nibName, QObject* parent = nullptr);
    ~OptionsPresenter() override;

    // Instantiates the nib named nibName with the presenter as owner, keeps
    // its top-level objects and calls nibDidLoad. False, silently, when the
    // nib cache has no such nib (or it fails to build).
    virtual bool loadNib();
    // Makes the options controller the content of UIBindingsController.
    virtual void enableUIBindings();
    // Sets the content of UIBindingsController to nil.
    virtual void disableUIBindings();
    // The outlet, loading the nib first while it is unset and the nib has
    // not loaded yet.
    Platform::View* optionsView();
    // Appends view below the options view's content: view gets
    // (0, 0, options width, view height) and the options view grows by the
    // view's height at the same origin.
    virtual void addViewToOptionsView(Platform::View* view);
    // enableUIBindings; subclasses extend it.
    virtual void nibDidLoad();

    Platform::ObjectController* UIBindingsController() const { return UIBindingsController_.data(); }
    void setUIBindingsController(Platform::ObjectController* controller) { UIBindingsController_ = controller; }
    Platform::View* loadedOptionsView() const { return optionsView_.data(); }
    void setOptionsView(Platform::View* view) { optionsView_ = view; }
    const QString& nibName() const { return nibName_; }
    bool nibHasBeenLoaded() const { return nibLoaded_; }
    const QList<Platform::QObjectPointer>& topLevelObjectsFromNib() const { return topLevelObjects_; }

private:
    QPointer<Platform::View> optionsView_;
    QPointer<Platform::ObjectController> UIBindingsController_;
    QString nibName_;
    QList<Platform::QObjectPointer> topLevelObjects_;
    bool nibLoaded_ = false;
};

// The class object of OptionsPresenter and its subclasses: how an options
// pane makes the presenter its optionsPresenterClass names.
class OptionsPresenterClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual OptionsPresenter* createWithOptionsController(BaseOptionsController* optionsController,
                                                          const QString& nibName) const
    {
        return new OptionsPresenter(optionsController, nibName);
    }
};

// Registers presenter class T (constructible from (options controller, nib
// name, parent), as OptionsPresenter is).
template <class T, class Base = OptionsPresenterClass>
class OptionsPresenterClassOf : public Base {
public:
    using Base::Base;
    OptionsPresenter* createWithOptionsController(BaseOptionsController* optionsController,
                                                  const QString& nibName) const override
    {
        return new T(optionsController, nibName);
    }
    QObject* createQObject(QObject* parent = nullptr) const override { return new T(nullptr, QString(), parent); }
};
