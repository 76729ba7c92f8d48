#pragma once

#include "Platform/UI/View.h"

#include <QPointer>

class DiagramEditView;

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

private:
    QPointer<DiagramEditView> editView_;
};
