#pragma once

#include "Classes/FunctionPanes/PreferenceSavingPaneController.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/NibLoadingView.h"
#include "Platform/UI/Nib.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

namespace Platform {
class ManagedObjectContext;
class View;
}

class BaseFunctionPaneController;
class BaseFunctionPaneContainerSubViewController;
class ButtonBar;
class FunctionPaneContainerView;
class FunctionPaneDescription;
class FunctionPaneLayoutGridLeafNode;
class FunctionPaneSubViewContainerView;
class PathPaneContainerController;
class PathPaneContainerProgressIndicator;

// Sizes as settings text: "{w, h}", numbers in the shortest general form.
namespace SubViewFrameSizes {
QString stringFromSize(const QSizeF& size);
// The text's size; an unreadable text gives (0, 0) and *ok false.
QSizeF sizeFromString(const QString& text, bool* ok = nullptr);
}

// One sub-view of a multi-view pane. It loads its content nib, wraps the
// content in a FunctionPaneSubViewContainerView (header tab, count badge) with
// an optional 20-point bottom bar, and keeps its settings under
// "<pane settings name>_<sub-view class>_<key>", falling back to the pane
// class's default for "<sub-view class>_<key>".
//
// Two-phase creation, as the framework makes sub-views by class name: the
// constructor sets fields only; initWithFunctionPaneContainerView loads the
// nib and builds the wrapper (it calls the virtual hooks). The class object
// (BaseFunctionPaneContainerSubViewControllerClass) does both.
//
// Main thread only.
class BaseFunctionPaneContainerSubViewController : public PreferenceSavingPaneController {
    Q_OBJECT
    Q_PROPERTY(Platform::View* contentView READ contentView WRITE setContentView)
    Q_PROPERTY(QWidget* firstKeyView READ firstKeyView WRITE setFirstKeyView)
    Q_PROPERTY(QWidget* lastKeyView READ lastKeyView WRITE setLastKeyView)
    // The count beside the display name; a property (not a setting), so
    // that a list can bind it to its controller's count.
    Q_PROPERTY(int numberOfItemsForDisplayName READ numberOfItemsForDisplayName WRITE setNumberOfItemsForDisplayName)
    Q_CLASSINFO("exposedBindings", "numberOfItemsForDisplayName")
public:
    explicit BaseFunctionPaneContainerSubViewController(QObject* parent = nullptr);
    ~BaseFunctionPaneContainerSubViewController() override;

    // The designated initialiser's work: remembers the container view (not
    // owned), loads the content nib and builds the wrapper and the bar.
    virtual void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView);

    // --- class operations (static forms the class object forwards to)
    static QString subViewDisplayNameForClass() { return QStringLiteral("No Display Name set!"); }
    // "minFrameSize" → "{100, 100}", "maxFrameSize" → "{3.40282e+38, 3.40282e+38}", else nil.
    static QVariant classDefaultValueForKey(const QString& key);

    // --- hooks
    virtual QString nibName() const { return QString(); }
    virtual QString subViewDisplayName() const; // the class object's
    virtual void populateBottomButtonBar() {}
    virtual void pathPaneContainerControllerDidFinishAddingPane() {}
    virtual void subViewDidAddToContainerView() {}
    virtual void subViewWillBeRemoved() {}
    virtual qint64 backgroundMode() const { return 10; }
    virtual bool showHeaderTab() const { return true; }
    virtual qint64 marginsForContent() const;
    virtual void customDrawingForFunctionPaneSubViewContainerViewInRect(const QRectF& rect) { Q_UNUSED(rect); }

    // "%@_%@_%@": pane settings name, this class name, key.
    QString globalKeyForKey(const QString& key) const override;
    QVariant valueForUndefinedKey(const QString& key) const override;
    // The pane class's defaultValueForKey with "<this class name>_<key>".
    QVariant defaultValueForKeyFromFunctionPane(const QString& key) const;

    QRectF contentRect() const;
    void buildContainerViewsAndAddContentView();
    void loadContentViewNib();
    void hideContentView(bool hide, bool orderFront, bool makeFirstResponder);

    // --- fields and reached objects
    Platform::View* containerView() const { return contentView(); }
    Platform::View* contentView() const { return contentView_.data(); }
    void setContentView(Platform::View* view) { contentView_ = view; }
    // Out of line: both classes are only declared here.
    FunctionPaneSubViewContainerView* view() const;
    FunctionPaneContainerView* functionPaneContainerView() const;
    BaseFunctionPaneController* functionPane() const;
    FunctionPaneDescription* functionPaneDescription() const;
    Platform::ManagedObjectContext* managedObjectContext() const;
    PathPaneContainerController* pathPaneContainerController() const;
    ButtonBar* bottomButtonBar() const { return bottomButtonBar_.data(); }
    QWidget* firstKeyView() const { return firstKeyView_.data(); }
    void setFirstKeyView(QWidget* view) { firstKeyView_ = view; }
    QWidget* lastKeyView() const { return lastKeyView_.data(); }
    void setLastKeyView(QWidget* view) { lastKeyView_ = view; }

    Q_INVOKABLE void closeButton(QObject* sender);
    void setContainerFrame(const QRectF& frame);
    QRectF containerFrame() const;
    // <0 this first, 0 equal, >0 other first (key-view loop order).
    int compareViewOrdering(const BaseFunctionPaneContainerSubViewController* other) const;

    // -1 (the start) shows no count. Observers of the key hear each change;
    // the header tab is redrawn.
    void setNumberOfItemsForDisplayName(int number);
    int numberOfItemsForDisplayName() const { return numberOfItemsForDisplayName_; }
    void setLayoutGridLeafNode(FunctionPaneLayoutGridLeafNode* leaf) { leafNode_ = leaf; }
    FunctionPaneLayoutGridLeafNode* layoutGridLeafNode() const { return leafNode_; }
    // Stores the leaf's path for this controller as the setting "layoutGridPath".
    void saveLayoutGridPath();

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    void storeNumberOfItemsForDisplayName(int number);

    QPointer<FunctionPaneSubViewContainerView> subView_;
    QPointer<ButtonBar> bottomButtonBar_;
    QPointer<Platform::View> contentView_;
    QPointer<QWidget> firstKeyView_;
    QPointer<QWidget> lastKeyView_;
    QPointer<FunctionPaneContainerView> functionPaneContainerView_;
    FunctionPaneLayoutGridLeafNode* leafNode_ = nullptr; // not owned
    int numberOfItemsForDisplayName_ = -1;
    QList<Platform::QObjectPointer> contentTopLevelObjects_;
};

// The class object of sub-view controllers: class operations and creation
// with a container view.
class BaseFunctionPaneContainerSubViewControllerClass : public PreferenceSavingPaneControllerClass {
public:
    using PreferenceSavingPaneControllerClass::PreferenceSavingPaneControllerClass;
    virtual QString subViewDisplayName() const { return QStringLiteral("No Display Name set!"); }
    // A new controller, initialised with the container view; null for a
    // class that cannot make one. The caller owns it.
    virtual BaseFunctionPaneContainerSubViewController* createWithFunctionPaneContainerView(
        FunctionPaneContainerView* containerView) const
    {
        Q_UNUSED(containerView);
        return nullptr;
    }
};

// Registers T (a subclass with the static class operations above).
template <class T>
class BaseFunctionPaneContainerSubViewControllerClassOf
    : public PreferenceSavingPaneControllerClassOf<T, BaseFunctionPaneContainerSubViewControllerClass> {
public:
    using PreferenceSavingPaneControllerClassOf<T, BaseFunctionPaneContainerSubViewControllerClass>::PreferenceSavingPaneControllerClassOf;
    QString subViewDisplayName() const override { return T::subViewDisplayNameForClass(); }
    BaseFunctionPaneContainerSubViewController* createWithFunctionPaneContainerView(
        FunctionPaneContainerView* containerView) const override
    {
        auto* controller = new T();
        controller->initWithFunctionPaneContainerView(containerView);
        return controller;
    }
};

// A sub-view whose content is one of several views chosen by class name.
class BaseSwitchableContentView;
class BaseFunctionPaneContainerSubViewSwitchableContentController : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    using BaseFunctionPaneContainerSubViewController::BaseFunctionPaneContainerSubViewController;
    ~BaseFunctionPaneContainerSubViewSwitchableContentController() override;
    QString nibName() const override
    {
        return QStringLiteral("FunctionPaneContainerSubViewSwitchableContentController.nib");
    }
    // Registers the nib named by nibName (a plain content view).
    static void registerNib();
    void removeCurrentView();
    BaseSwitchableContentView* currentContentView() const;
    bool isCurrentContentViewKindOfClassString(const QString& className) const;
    // Class names are looked up in the class registry (Platform::QObjectClass
    // of a BaseSwitchableContentView subclass).
    void instantiateContentViewWithClassName(const QString& className, const QVariant& userInfo);
    void displayLoadingIndicator();
    void removeLoadingIndicator();
    PathPaneContainerProgressIndicator* loadingIndicator() const;

private:
    QPointer<BaseSwitchableContentView> currentView_;
    QPointer<PathPaneContainerProgressIndicator> loadingIndicator_;
};

// A content view of a switchable sub-view.
class BaseSwitchableContentView : public NibLoadingView {
    Q_OBJECT
public:
    explicit BaseSwitchableContentView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    BaseSwitchableContentView* initWithSuperview(Platform::View* superview, const QVariant& userInfo,
                                                 BaseFunctionPaneContainerSubViewSwitchableContentController* host);
    virtual void updateUserInfo(const QVariant& userInfo) { userInfo_ = userInfo; }
    const QVariant& userInfo() const { return userInfo_; }
    BaseFunctionPaneContainerSubViewSwitchableContentController* hostSubViewController() const { return host_.data(); }

private:
    QVariant userInfo_;
    QPointer<BaseFunctionPaneContainerSubViewSwitchableContentController> host_;
};
