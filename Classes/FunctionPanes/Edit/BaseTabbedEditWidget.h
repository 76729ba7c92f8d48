#pragma once

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Platform/Base/Object.h"

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>

namespace Platform {
class ManagedObjectContext;
class TabView;
class TabViewItem;
class Window;
} // namespace Platform

// The base of the floating quick-edit widgets with tabs. Its own nib
// ("BaseTabbedEditWidget.nib") brings a tab view; on first show the tabs the
// frame nib came with are removed and the subclass's tabs nib
// (nibNameForTabViews) is loaded with the widget as owner. The subclass adds
// its tabs in nibForTabViewsDidLoad with addViewToTabView, which records each
// view's size at that moment; selecting a tab resizes the widget to that
// recorded size plus tabSizeMargin in each direction. A missing tabs nib is
// logged as "Tab View NIB <name> not found" and leaves the widget without tabs.
//
// The widgets edit their object directly; there is no apply or cancel step.
//
// The delegate (held weakly) may answer, as public Q_INVOKABLEs, each optional:
//   void baseTabbedEditWidgetRequestsEditForObject(BaseTabbedEditWidget*, QVariant object)
//   void baseTabbedEditWidgetDidDeleteObject(BaseTabbedEditWidget*, QVariant object)
//   Platform::Window* baseTabbedEditWidgetRequestsWindowForSheet(BaseTabbedEditWidget*)
// Model objects travel as QVariant (Platform::toVariant).
class BaseTabbedEditWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    static constexpr double tabSizeMargin = 16;
    static const QString NibName;

    explicit BaseTabbedEditWidget(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    ~BaseTabbedEditWidget() override;

    Platform::ManagedObjectContext* context() const { return context_.data(); }

    QObject* baseTabbedEditWidgetDelegate() const;          // weak
    void setBaseTabbedEditWidgetDelegate(QObject* delegate);
    // The delegate's answer, else null.
    Platform::Window* windowForSheet() const;

    // Opens an AddToDoWidget for objectsToAddToToDo, attached to the sender
    // when it is a view.
    Q_INVOKABLE void addToDo(QObject* sender = nullptr);

    // --- Tabs
    Platform::TabView* tabView() const { return tabView_.data(); }
    // The frame nib's outlet.
    Q_INVOKABLE void setTabView(Platform::TabView* tabView);
    // Records the view's frame size, then adds a tab whose identifier and
    // label are displayName. Nothing without a tab view or a view.
    void addViewToTabView(Platform::View* view, const QString& displayName);
    // One size per added tab, in tab order.
    const QList<QSizeF>& tabViewItemOriginalSizes() const { return tabViewItemOriginalSizes_; }
    // Tab view delegate: before a tab shows, the widget takes its recorded size.
    Q_INVOKABLE void tabViewWillSelectTabViewItem(Platform::TabView* tabView, Platform::TabViewItem* item);

    Platform::View* viewToMakeFirstResponder() const { return viewToMakeFirstResponder_.data(); }
    void setViewToMakeFirstResponder(Platform::View* view) { viewToMakeFirstResponder_ = view; }

    // --- Hooks
    // The records a new to-do gets; none by default (then no add-to-do button).
    virtual QList<Platform::ManagedObjectRef> objectsToAddToToDo() const;
    // Before a tab's view is shown.
    virtual void willDisplayView(Platform::View* view) { (void)view; }
    // The nib holding the tabs' views; none by default.
    virtual QString nibNameForTabViews() const;
    virtual void nibForTabViewsDidLoad() {}

    QString nibName() const override;
    void nibDidLoad() override;

    // The builder of the frame nib; the constructor calls it.
    static void registerNib();

protected:
    // Asks the delegate to edit object, when it answers; answers whether it did.
    bool requestEditForObject(const QVariant& object);
    bool delegateAnswers(const char* method) const;
    const QList<Platform::QObjectPointer>& topLevelObjectsForTabViewsNib() const { return topLevelObjectsForTabViewsNib_; }

private:
    QPointer<Platform::ManagedObjectContext> context_;
    QPointer<Platform::TabView> tabView_;
    QList<QSizeF> tabViewItemOriginalSizes_;
    QList<Platform::QObjectPointer> topLevelObjectsForTabViewsNib_;
    QPointer<Platform::View> viewToMakeFirstResponder_;
    QPointer<QObject> baseTabbedEditWidgetDelegate_;
};
