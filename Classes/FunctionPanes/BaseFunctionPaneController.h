#pragma once

#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/NibLoadingPaneController.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/UI/PrintInfo.h"
#include "Platform/UI/TextField.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class ButtonBar;
class FunctionPaneDescriptionsContainer;
class PathPaneContainerController;

// What a pane answers to the print commands of its window and document.
class ViewForPrintingProtocol {
public:
    virtual ~ViewForPrintingProtocol() = default;
    virtual bool handlesPrintingWithoutDocument() const = 0;
    virtual bool printNowWithoutDocument() = 0;
    virtual QObject* objectForPrinting() const = 0;
    virtual Platform::PrintingPaginationMode horizontalPagination() const = 0;
    virtual Platform::PrintingPaginationMode verticalPagination() const = 0;
};

// The search field panes put into their bottom bar: a one-line field with a
// clear button whose edits cannot be undone.
class BaseFunctionPaneSearchField : public Platform::TextField {
    Q_OBJECT
public:
    explicit BaseFunctionPaneSearchField(QWidget* parent = nullptr);
    bool allowsUndo() const { return false; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The base of every pane a pane container shows. It keeps the description
// the pane was made from (owned) and its container controller (not owned),
// fills the container's bottom bar, and defines the operations through which
// the framework asks a pane about itself; subclasses override them.
//
// Class operations are static functions a subclass redeclares (hiding the
// base's, as class methods are inherited) and registers with
// BaseFunctionPaneControllerClassOf<T>; callers reach them through the
// registered class object, a BaseFunctionPaneControllerClass.
//
// Main thread only.
class BaseFunctionPaneController : public NibLoadingPaneController, public ViewForPrintingProtocol {
    Q_OBJECT
    Q_PROPERTY(qint64 pathPaneBackgroundMode READ pathPaneBackgroundMode)
public:
    // initWithFunctionPaneDescription: no nib is loaded here.
    explicit BaseFunctionPaneController(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BaseFunctionPaneController() override;

    // --- class operations (forwarded to by the class object)
    static bool supportsHandoff() { return false; }
    static QString handoffFunctionPaneIdentifier() { return QString(); }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document)
    {
        Q_UNUSED(userInfo);
        Q_UNUSED(document);
        return false;
    }
    // A new field of the given width, 22 high, at (0, 0); the caller owns it.
    static Platform::TextField* standardSearchFieldForBarWithWidth(qint64 width);
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QImage displayIconWithDescription(FunctionPaneDescription* description)
    {
        Q_UNUSED(description);
        return QImage();
    }
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
    {
        Q_UNUSED(description);
        return true;
    }
    static void modifyFunctionPaneDescriptionContainerPriorToRebuilding(FunctionPaneDescriptionsContainer* container)
    {
        Q_UNUSED(container);
    }
    static bool canBeDeferedFromMainWindow() { return true; }
    static bool supportsBackForwardPathNavigation() { return true; }
    static bool supportsLayerBackedView() { return true; }
    static bool displayLoadingScreenPriorToOpen() { return false; }

    // --- Handoff
    virtual QVariantMap handoffUserInformation() const { return QVariantMap(); }
    virtual void updateWithHandoffUserInformation(const QVariantMap& userInfo) { Q_UNUSED(userInfo); }

    // --- in-place update
    virtual bool canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const
    {
        Q_UNUSED(description);
        return false;
    }
    // Keeps the new description in place of the old one; subclasses call
    // this, then show the new description's object.
    virtual void updateWithFunctionPaneDescription(FunctionPaneDescription* description);

    // --- title observation: each key path on the object changes the title.
    // The object is any observable one: a QObject that mixes in key-value
    // coding, or a model object (Ref<Object>); an invalid value for none.
    // A pane whose object changes removes and adds its observation again
    // (PathPaneContainerController::removeObserverForDisplayNameForPane and
    // addObserverForDisplayNameForPane).
    virtual QVariant objectToObserveForDisplayNameChange() const { return QVariant(); }
    virtual QStringList keysForObjectToObserveForDisplayNameChange() const { return QStringList(); }

    // --- life in the container
    virtual void didAssignPathPaneContainerController() {}
    // Forwards to the content view when it answers
    // Q_INVOKABLE pathPaneContainerControllerDidFinishAddingPane().
    virtual void pathPaneContainerControllerDidFinishAddingPane();
    virtual void paneWillBeRemoved() {}
    virtual void populateBottomButtonBar(ButtonBar* bar) { Q_UNUSED(bar); }
    void nibDidLoad() override { NibLoadingPaneController::nibDidLoad(); }
    virtual void didRebuildFunctionPanes() {}
    // Makes firstResponderAfterNibDidLoad (when there is one) the first
    // responder of the content view's window.
    void contentViewDidAddToSuperView() override;
    virtual bool outerScrollViewForPane() const { return false; }
    virtual bool automaticallyHideScrollBarsOnOuterScrollViewForPane() const { return true; }
    // Announced under "pathPaneBackgroundMode"; 0 is the edit-sheet background.
    virtual qint64 pathPaneBackgroundMode() const { return 0; }
    // Other than 0 gives the sub-views of multi-view panes 6-point margins.
    virtual qint64 functionPaneContainerViewStyle() const { return 0; }
    virtual QWidget* firstResponderAfterNibDidLoad() const { return nullptr; }

    // --- printing
    QObject* objectForPrinting() const override { return nullptr; }
    Platform::PrintingPaginationMode horizontalPagination() const override { return Platform::PrintingPaginationMode::Fit; }
    Platform::PrintingPaginationMode verticalPagination() const override { return Platform::PrintingPaginationMode::Fit; }
    bool handlesPrintingWithoutDocument() const override { return false; }
    bool printNowWithoutDocument() override { return false; }

    // --- the add-to-do button
    // Adds toDoButtonForBottomBar at the bar's left, adjusting its height.
    virtual void addToDoButtonToBottomBar(ButtonBar* bar);
    // Made once and kept for the pane's life.
    virtual ButtonBarButton* toDoButtonForBottomBar();
    // Closes the topmost floating widget and shows a new "AddToDoWidget" for
    // objectsToAddToToDo attached to the button; nothing when that class is
    // not registered.
    Q_INVOKABLE virtual void addToDoForObject(QObject* sender);
    virtual QList<Platform::ManagedObjectRef> objectsToAddToToDo() const { return {}; }
    virtual bool shouldShowAddToDoButtonInBottomBar() const { return false; }
    // Whether "AddToDoWidget" is registered as a subclass of
    // "BaseFloatingWidget"; without it no pane shows the add-to-do button.
    static bool addToDoWidgetIsAvailable();
    ButtonBarButton* addToDoButtonBarButton() const { return addToDoButtonBarButton_.data(); }

    // --- the bottom bar
    // Fills the container controller's bottom bar (see bottomButtonBarLookup).
    void startBottomButtonBarPopulate();
    // Fills the given bar: the content view's buttons (when it answers
    // Q_INVOKABLE populateBottomButtonBar(ButtonBar*)), the pane's own, then
    // the add-to-do button when wanted and available, inside the bar's populating bracket.
    void startBottomButtonBarPopulate(ButtonBar* bar);
    // How a pane finds its container controller's bottom bar; installed by
    // the container controller. Until then no pane has a bar.
    using BottomButtonBarLookup = std::function<ButtonBar*(PathPaneContainerController*)>;
    static void setBottomButtonBarLookup(BottomButtonBarLookup lookup);

    // --- fields
    FunctionPaneDescription* functionPaneDescription() const { return description_.get(); }
    PathPaneContainerController* pathPaneContainerController() const { return pathPaneContainerController_; }
    // Not owned; a non-null controller is followed by didAssignPathPaneContainerController.
    void setPathPaneContainerController(PathPaneContainerController* controller);
    Platform::ManagedObjectContext* managedObjectContext() const;

private:
    FunctionPaneDescriptionRef description_;
    PathPaneContainerController* pathPaneContainerController_ = nullptr;
    QPointer<ButtonBarButton> addToDoButtonBarButton_;
};

// The class object of BaseFunctionPaneController and its subclasses: the
// class operations a container, path bar or document asks before a pane
// exists, and those a description needs (FunctionPaneClassOperations).
class BaseFunctionPaneControllerClass : public PreferenceSavingPaneControllerClass, public FunctionPaneClassOperations {
public:
    using PreferenceSavingPaneControllerClass::PreferenceSavingPaneControllerClass;

    virtual bool supportsHandoff() const { return BaseFunctionPaneController::supportsHandoff(); }
    virtual QString handoffFunctionPaneIdentifier() const { return BaseFunctionPaneController::handoffFunctionPaneIdentifier(); }
    virtual bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document) const
    {
        return BaseFunctionPaneController::canUpdateWithHandoffUserInformation(userInfo, document);
    }
    virtual Platform::TextField* standardSearchFieldForBarWithWidth(qint64 width) const
    {
        return BaseFunctionPaneController::standardSearchFieldForBarWithWidth(width);
    }
    QString displayNameWithDescription(FunctionPaneDescription* description) const override
    {
        return BaseFunctionPaneController::displayNameWithDescription(description);
    }
    QImage displayIconWithDescription(FunctionPaneDescription* description) const override
    {
        return BaseFunctionPaneController::displayIconWithDescription(description);
    }
    virtual bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description) const
    {
        return BaseFunctionPaneController::isPaneValidForFunctionPaneDescription(description);
    }
    virtual void modifyFunctionPaneDescriptionContainerPriorToRebuilding(FunctionPaneDescriptionsContainer* container) const
    {
        BaseFunctionPaneController::modifyFunctionPaneDescriptionContainerPriorToRebuilding(container);
    }
    virtual bool canBeDeferedFromMainWindow() const { return BaseFunctionPaneController::canBeDeferedFromMainWindow(); }
    virtual bool supportsBackForwardPathNavigation() const { return BaseFunctionPaneController::supportsBackForwardPathNavigation(); }
    virtual bool supportsLayerBackedView() const { return BaseFunctionPaneController::supportsLayerBackedView(); }
    virtual bool displayLoadingScreenPriorToOpen() const { return BaseFunctionPaneController::displayLoadingScreenPriorToOpen(); }
    QObject* createFunctionPane(FunctionPaneDescription* description) const override
    {
        Q_UNUSED(description);
        return nullptr;
    }
};

// Registers pane class T (constructible from (description, parent)) with its
// class operations forwarded to T's static functions.
template <class T, class Base = BaseFunctionPaneControllerClass>
class BaseFunctionPaneControllerClassOf : public Base {
public:
    using Base::Base;

    QString nameForSavingPreferences() const override
    {
        const QString name = T::nameForSavingPreferences();
        return name.isNull() ? this->className() : name;
    }
    QVariant defaultValueForKey(const QString& key) const override { return T::classDefaultValueForKey(key); }
    QObject* createQObject(QObject* parent = nullptr) const override { return new T(nullptr, parent); }
    QObject* createFunctionPane(FunctionPaneDescription* description) const override { return new T(description); }

    bool supportsHandoff() const override { return T::supportsHandoff(); }
    QString handoffFunctionPaneIdentifier() const override { return T::handoffFunctionPaneIdentifier(); }
    bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document) const override
    {
        return T::canUpdateWithHandoffUserInformation(userInfo, document);
    }
    Platform::TextField* standardSearchFieldForBarWithWidth(qint64 width) const override
    {
        return T::standardSearchFieldForBarWithWidth(width);
    }
    QString displayNameWithDescription(FunctionPaneDescription* description) const override
    {
        return T::displayNameWithDescription(description);
    }
    QImage displayIconWithDescription(FunctionPaneDescription* description) const override
    {
        return T::displayIconWithDescription(description);
    }
    bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description) const override
    {
        return T::isPaneValidForFunctionPaneDescription(description);
    }
    void modifyFunctionPaneDescriptionContainerPriorToRebuilding(FunctionPaneDescriptionsContainer* container) const override
    {
        T::modifyFunctionPaneDescriptionContainerPriorToRebuilding(container);
    }
    bool canBeDeferedFromMainWindow() const override { return T::canBeDeferedFromMainWindow(); }
    bool supportsBackForwardPathNavigation() const override { return T::supportsBackForwardPathNavigation(); }
    bool supportsLayerBackedView() const override { return T::supportsLayerBackedView(); }
    bool displayLoadingScreenPriorToOpen() const override { return T::displayLoadingScreenPriorToOpen(); }
};

// The registered pane class of that name; null when the name names none.
const BaseFunctionPaneControllerClass* functionPaneControllerClassNamed(const QString& name);

// Makes the path bar ask the registered pane classes whether they support
// back and forward navigation (a name naming no pane class: no).
void installPathBarBackForwardLookup();

// Registers BaseFunctionPaneController with its class object (and makes sure
// "BaseFloatingWidget" names a class, for the add-to-do widget's lookup).
void registerBaseFunctionPaneControllerClass(Platform::ClassRegistry& registry);
