/*
 * Hosts the tree's OpenGL view in a pane: the views are built in code, the badge for an empty tree
 * is decided on arrival in the container, and the render loop is stopped on removal. The view
 * arrives through an outlet setter and is held weakly, so each use checks it for null; the badge
 * is held by reference until the controller goes.
 */
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane_MainViewController.h"

#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

VirtualTreeDiagramPane_MainViewController::VirtualTreeDiagramPane_MainViewController(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

VirtualTreeDiagramPane_MainViewController::~VirtualTreeDiagramPane_MainViewController()
{
    // The badge hangs in the OpenGL view's layer tree, so dropping the reference alone need not
    // take it off the screen.
    if (errorBadgeLayer_) errorBadgeLayer_->removeFromSuperlayer();
}

QVariant VirtualTreeDiagramPane_MainViewController::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(300, 300));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

void VirtualTreeDiagramPane_MainViewController::setMainOpenGLView(QObject* view)
{
    // An object of another class leaves the pointer null, and the methods below then skip the
    // view.
    mainOpenGLView_ = qobject_cast<VirtualTreeDiagramPane_MainOpenGLView*>(view);
}

ErrorBadgeLayer* VirtualTreeDiagramPane_MainViewController::errorBadgeLayer() const
{
    return static_cast<ErrorBadgeLayer*>(errorBadgeLayer_.get());
}

void VirtualTreeDiagramPane_MainViewController::subViewDidAddToContainerView()
{
    BaseFunctionPaneContainerSubViewController::subViewDidAddToContainerView();
    Platform::ManagedObjectContext* context = managedObjectContext();
    VirtualTreeDiagramPane_MainOpenGLView* view = mainOpenGLView_.data();
    // The test for an existing badge keeps a second arrival from laying another one over the
    // first.
    if (!context || !view || errorBadgeLayer_ || ContextAdditions::personCountInContext(*context) != 0) return;
    errorBadgeLayer_ = ErrorBadgeLayer::showErrorBadgeWithString(
        Platform::localizedString(QStringLiteral("_NoPersonsFoundMessage"), VirtualTreeDiagramPane::StringsTable), Qt::white,
        view->rootLayer());
}

void VirtualTreeDiagramPane_MainViewController::subViewWillBeRemoved()
{
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
    // The view may already be gone by now, hence the check.
    if (VirtualTreeDiagramPane_MainOpenGLView* view = mainOpenGLView_.data()) view->stopRendering();
}

void VirtualTreeDiagramPane_MainViewController::registerNib()
{
    // The name is registered once; later calls change nothing.
    if (Platform::Nib::hasNib(NibName)) return;
    Platform::Nib::registerNib(NibName, [](Platform::NibContext& nib) {
        auto* content = nib.make<Platform::View>(QRectF(0, 0, 400, 400));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->setAutoresizesSubviews(true);
        nib.addTopLevelObject(content);
        auto* view = nib.make<VirtualTreeDiagramPane_MainOpenGLView>(content->bounds());
        view->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->addSubview(view);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("mainOpenGLView"), static_cast<QObject*>(view));
        // Connected in both directions: the controller gets the view, and the view its controller.
        nib.connectOutlet(view, QStringLiteral("mainViewController"), nib.owner());
    });
}
