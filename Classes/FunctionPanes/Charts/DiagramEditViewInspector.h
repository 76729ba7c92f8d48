#pragma once

#include "Classes/Foundation/NibLoadingView.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/Ref.h"
#include "Platform/UI/View.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class BaseDiagramObject;
class DiagramEditView;
class QTableWidget;
class QTableWidgetItem;

namespace Platform {
class ObjectController;
}

// Stands for the whole selection in the inspector: reading a key answers
// the first object's value (the controls show the first object), writing a
// key writes it to the first object and then to every other one, in
// selection order. Observers of a key hear the first object's changes of it
// once the key has been read through the proxy.
class DiagramEditViewInspectorProxy : public Platform::Object {
public:
    // The first entry becomes object(), the rest otherObjects(); an empty
    // list represents nothing. Entries are chart objects or the objects
    // container (anything with key-value coding).
    explicit DiagramEditViewInspectorProxy(const QList<Platform::ObjectRef>& objects = {});
    ~DiagramEditViewInspectorProxy() override;

    QString className() const override { return QStringLiteral("DiagramEditViewInspectorProxy"); }
    Platform::Object* object() const { return object_.get(); }
    const QList<Platform::ObjectRef>& otherObjects() const { return otherObjects_; }
    int otherObjectsRepresentedCount() const { return int(otherObjects_.size()); }
    // objectPropertiesDidChange to the first object and then every other one.
    void callPropertiesDidChangeToAllObjects();

    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    void forwardChangesOfKey(const QString& key) const;

    Platform::ObjectRef object_;
    QList<Platform::ObjectRef> otherObjects_;
    // Owns the observations of the first object made for forwarded keys.
    std::unique_ptr<QObject> observationOwner_;
    mutable QStringList forwardedKeys_;
};

// Base of the inspector's views: a nib-loading view whose controls bind to
// "content.<key>" of proxyObjectController, whose content is the proxy.
class BaseDiagramEditViewInspectorView : public NibLoadingView {
    Q_OBJECT

public:
    explicit BaseDiagramEditViewInspectorView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~BaseDiagramEditViewInspectorView() override;

    Platform::ObjectController* proxyObjectController() const { return proxyObjectController_.data(); }
    // Outlet of the nib.
    Q_INVOKABLE void setProxyObjectController(QObject* controller);
    DiagramEditViewInspectorProxy* proxy() const;

    // The font the font panel starts from when the view is shown; none for
    // views that edit no font.
    virtual std::optional<QFont> initialFont() const { return std::nullopt; }
    // The font panel changed the font: a view without a font beeps.
    virtual void fontDidChange();

    // Brings the shared font panel to the front.
    Q_INVOKABLE void openFontPanel(QObject* sender = nullptr);

    // The nibs of the seven views, built in code; registered on first use.
    static void registerNibs();

protected:
    void nibDidLoad() override;
    // Views whose colours carry opacity switch the colour panel to alpha.
    virtual bool showsAlphaInColorPanel() const { return false; }

private:
    QPointer<Platform::ObjectController> proxyObjectController_;
};

// No selection: the chart itself.
class DiagramEditViewInspectorObjectsContainerView : public BaseDiagramEditViewInspectorView {
    Q_OBJECT
public:
    using BaseDiagramEditViewInspectorView::BaseDiagramEditViewInspectorView;
    QString nibName() const override { return QStringLiteral("DiagramEditViewInspectorObjectsContainerView"); }
};

// Person boxes: colours, border, fonts, shadow, gradient and the notes and
// events the box shows (two tables, only for a single box).
class DiagramEditViewInspectorPersonObjectView : public BaseDiagramEditViewInspectorView {
    Q_OBJECT
public:
    using BaseDiagramEditViewInspectorView::BaseDiagramEditViewInspectorView;
    ~DiagramEditViewInspectorPersonObjectView() override;
    QString nibName() const override { return QStringLiteral("DiagramEditViewInspectorPersonObjectView"); }
    std::optional<QFont> initialFont() const override;
    void fontDidChange() override;

    QTableWidget* notesTableView() const { return notesTableView_.data(); }
    QTableWidget* eventsTableView() const { return eventsTableView_.data(); }
    Q_INVOKABLE void setNotesTableView(QObject* table);
    Q_INVOKABLE void setEventsTableView(QObject* table);
    // Fills both tables from the content (no rows for several objects).
    void reloadTables();

protected:
    void nibDidLoad() override;
    bool showsAlphaInColorPanel() const override { return true; }

private:
    void tableItemChanged(QTableWidget* table, const QString& key, QTableWidgetItem* item);

    QPointer<QTableWidget> notesTableView_;
    QPointer<QTableWidget> eventsTableView_;
    bool reloading_ = false;
};

// Persons of a fan chart.
class DiagramEditViewInspectorFanPersonObjectView : public BaseDiagramEditViewInspectorView {
    Q_OBJECT
public:
    using BaseDiagramEditViewInspectorView::BaseDiagramEditViewInspectorView;
    QString nibName() const override { return QStringLiteral("DiagramEditViewInspectorFanPersonObjectView"); }

protected:
    bool showsAlphaInColorPanel() const override { return true; }
};

// Persons of a timeline.
class DiagramEditViewInspectorTimelinePersonObject : public BaseDiagramEditViewInspectorView {
    Q_OBJECT
public:
    using BaseDiagramEditViewInspectorView::BaseDiagramEditViewInspectorView;
    QString nibName() const override { return QStringLiteral("DiagramEditViewInspectorTimelinePersonObject"); }

protected:
    bool showsAlphaInColorPanel() const override { return true; }
};

// The time grid of a timeline.
class DiagramEditViewInspectorGridObjectView : public BaseDiagramEditViewInspectorView {
    Q_OBJECT
public:
    using BaseDiagramEditViewInspectorView::BaseDiagramEditViewInspectorView;
    QString nibName() const override { return QStringLiteral("DiagramEditViewInspectorGridObjectView"); }

protected:
    bool showsAlphaInColorPanel() const override { return true; }
};

// Lines: colour and width.
class DiagramEditViewInspectorLineObjectView : public BaseDiagramEditViewInspectorView {
    Q_OBJECT
public:
    using BaseDiagramEditViewInspectorView::BaseDiagramEditViewInspectorView;
    QString nibName() const override { return QStringLiteral("DiagramEditViewInspectorLineObjectView"); }
};

// Text boxes: text, alignment, colour and font.
class DiagramEditViewInspectorTextObjectView : public BaseDiagramEditViewInspectorView {
    Q_OBJECT
public:
    using BaseDiagramEditViewInspectorView::BaseDiagramEditViewInspectorView;
    QString nibName() const override { return QStringLiteral("DiagramEditViewInspectorTextObjectView"); }
    std::optional<QFont> initialFont() const override;
    void fontDidChange() override;
};

// The panel at the side of the chart editor that inspects the edit view's
// selection: it shows the inspector view the selected objects ask for
// (classForInspectorView) and binds it through one proxy to all of them.
class DiagramEditViewInspector : public Platform::View {
    Q_OBJECT

public:
    explicit DiagramEditViewInspector(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~DiagramEditViewInspector() override;

    DiagramEditView* editView() const { return editView_; }
    // Outlet: set once the edit view exists, then awakeFromNib starts
    // observing it.
    Q_INVOKABLE void setEditView(DiagramEditView* view) { editView_ = view; }
    Q_INVOKABLE void awakeFromNib();

    BaseDiagramEditViewInspectorView* currentView() const { return currentView_.data(); }

    // The view class for objects: their common classForInspectorView, empty
    // when they answer different classes (or none).
    static QString inspectorViewClassForObjects(const QList<BaseDiagramObject*>& objects);
    // Makes a view of a class named by classForInspectorView; null for
    // names that are not inspector views.
    static BaseDiagramEditViewInspectorView* newInspectorViewOfClass(const QString& className);

    // Shows the view for the edit view's current selection.
    void selectedObjectsChanged();
    // Replaces the current view by one of className for objects (none when
    // className is empty or unknown).
    void instantiateViewForClass(const QString& className, const QList<Platform::ObjectRef>& objects);
    // The font panel changed a font: the current view applies it.
    void fontDidChange();

    void drawRect(const QRectF& dirtyRect) override;

private:
    void stopObserving();

    QPointer<DiagramEditView> editView_;
    QPointer<BaseDiagramEditViewInspectorView> currentView_;
    std::unique_ptr<QObject> observationOwner_;
};
