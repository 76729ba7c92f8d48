#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"

#include <QPointer>

class ReportView;
class ReportViewContainerView;

// The report sub-view of the person-select and family-select report panes:
// its content view is a report view container (which scrolls the report
// view) following the sub-view's size. It has no nib, cannot be closed and
// shows no header tab.
class PersonSelectReportFunctionPaneControllerDiagram : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("PersonSelectReportFunctionPaneControllerDiagram");

    explicit PersonSelectReportFunctionPaneControllerDiagram(QObject* parent = nullptr);
    ~PersonSelectReportFunctionPaneControllerDiagram() override;

    // Makes the container (the bounds of a content view already set, else
    // an empty frame), then builds the sub-view around it.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;

    // "minFrameSize" {200, 200}; the rest as every sub-view.
    static QVariant classDefaultValueForKey(const QString& key);
    static QString subViewDisplayNameForClass() { return QString(); }
    static bool canBeClosed() { return false; }
    qint64 backgroundMode() const override { return 0; }
    bool showHeaderTab() const override { return false; }

    ReportViewContainerView* reportViewContainerView() const { return reportViewContainerView_.data(); }
    ReportView* reportView() const;

private:
    QPointer<ReportViewContainerView> reportViewContainerView_;
};
