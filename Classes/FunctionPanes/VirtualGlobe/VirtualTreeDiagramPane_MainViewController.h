#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane_MainOpenGLView.h"
#include "Platform/Base/Ref.h"

#include <QPointer>

class ErrorBadgeLayer;

// The tree side of the three-dimensional tree pane: its nib makes the OpenGL
// view filling the content. A tree without persons shows the
// "_NoPersonsFoundMessage" badge over the empty view; the view's render loop
// stops when the sub-view is removed. At least 300 × 300 points, no header.
class VirtualTreeDiagramPane_MainViewController : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("VirtualTreeDiagramPane_MainViewController");
    static inline const QString NibName = QStringLiteral("VirtualTreeDiagramPane_MainView.nib");

    explicit VirtualTreeDiagramPane_MainViewController(QObject* parent = nullptr);
    ~VirtualTreeDiagramPane_MainViewController() override;

    static QVariant classDefaultValueForKey(const QString& key);
    static QString subViewDisplayNameForClass() { return QString(); }
    QString nibName() const override { return NibName; }
    bool showHeaderTab() const override { return false; }
    void subViewDidAddToContainerView() override;
    void subViewWillBeRemoved() override;

    VirtualTreeDiagramPane_MainOpenGLView* mainOpenGLView() const { return mainOpenGLView_.data(); }
    Q_INVOKABLE void setMainOpenGLView(QObject* view);
    // The badge shown, null for none.
    ErrorBadgeLayer* errorBadgeLayer() const;

    static void registerNib();

private:
    QPointer<VirtualTreeDiagramPane_MainOpenGLView> mainOpenGLView_;
    Platform::Ref<Platform::Layer> errorBadgeLayer_;
};
