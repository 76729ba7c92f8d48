#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"

#include <QPointer>

class OSMOpenGLView;

// The globe side of the globe pane: its nib makes the globe view filling the
// content. The view reads the pane's settings and the camera stored in the
// pane's description through this controller; when the sub-view goes, the
// view stops and the camera ("rotationX", "rotationY", "scale") is stored in
// the description, so returning to the pane through the path shows the same
// place. 20 × 20 to 10000 × 10000 points, no header.
class VirtualGlobePane_MainView : public BaseFunctionPaneContainerSubViewController,
                                  public VirtualGlobeMainViewInterface {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("VirtualGlobePane_MainView");
    static inline const QString NibName = QStringLiteral("VirtualGlobePane_MainView.nib");

    explicit VirtualGlobePane_MainView(QObject* parent = nullptr);
    ~VirtualGlobePane_MainView() override;

    static QVariant classDefaultValueForKey(const QString& key);
    static QString subViewDisplayNameForClass();
    QString nibName() const override { return NibName; }
    bool showHeaderTab() const override { return false; }
    void subViewDidAddToContainerView() override;
    void subViewWillBeRemoved() override;

    OSMOpenGLView* openGLView() const;
    Q_INVOKABLE void setOpenGLView(QObject* view);

    // VirtualGlobeMainViewInterface
    VirtualGlobeFunctionPaneInterface* functionPane() const override;
    QVariantMap localFunctionPaneAttributes() const override;
    FunctionPaneContainerView* functionPaneContainerView() const override
    {
        return BaseFunctionPaneContainerSubViewController::functionPaneContainerView();
    }

    static void registerNib();

private:
    QPointer<QObject> openGLView_;
};
