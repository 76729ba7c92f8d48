#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"

#include <QPointer>

class EditSheetView;

// The sub-view through which a multi-view edit pane shows an edit sheet in
// its layout grid. It makes the sheet over its content view (following its
// size), makes the owning pane the sheet's delegate when it is added (the
// pane must derive from EditSheetViewDelegate; otherwise it logs "Function
// Pane does not implement EditSheetViewDelegate Protocol" and the sheet
// stays without a delegate), and tears the sheet down when it is removed.
// The pane drives the sheet through editSheetView(). Its nib
// "SharedSubView_EditSheetView" is an empty content view. Main thread only.
class SharedSubView_EditSheetView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    explicit SharedSubView_EditSheetView(QObject* parent = nullptr);
    ~SharedSubView_EditSheetView() override;

    // After the base (which loads the nib), the sheet over the content view's
    // bounds, width and height sizable.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;

    static QString subViewDisplayNameForClass() { return QStringLiteral("EditSheetView"); }
    // "minFrameSize" {500, 250}, "maxFrameSize" the largest float both ways;
    // other keys the base's.
    static QVariant classDefaultValueForKey(const QString& key);

    void subViewDidAddToContainerView() override;
    void subViewWillBeRemoved() override;
    QString nibName() const override { return QStringLiteral("SharedSubView_EditSheetView.nib"); }
    bool showHeaderTab() const override { return false; }
    qint64 backgroundMode() const override { return 0; }

    EditSheetView* editSheetView() const { return editSheetView_.data(); }

    // Registers the nib (an empty content view).
    static void registerNib();

private:
    QPointer<EditSheetView> editSheetView_;
};
