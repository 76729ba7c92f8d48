#pragma once

#include "Classes/FunctionPanes/Reports/BaseReportFunctionPaneController.h"

#include <QPointer>

// A report about the whole tree filling the pane: the content view is a
// report view container, which scrolls by itself (no outer scroll view).
// The report is generated once the pane has been added and afterwards only
// when a setting changes. Handoff carries nothing and is always taken
// (there is nothing to choose).
class BaseFullsizeReportFunctionPaneController : public BaseReportFunctionPaneController {
    Q_OBJECT
public:
    explicit BaseFullsizeReportFunctionPaneController(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BaseFullsizeReportFunctionPaneController() override;

    static bool supportsHandoff() { return true; }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap&, QObject*) { return true; }

    void createContentView() override;
    bool outerScrollViewForPane() const override { return false; }
    void pathPaneContainerControllerDidFinishAddingPane() override;
    ReportView* reportView() const override;
    ReportViewContainerView* reportViewContainerView() const { return reportViewContainerView_.data(); }
    QVariantMap handoffUserInformation() const override { return QVariantMap(); }
    void updateWithHandoffUserInformation(const QVariantMap&) override {}

private:
    QPointer<ReportViewContainerView> reportViewContainerView_;
};
