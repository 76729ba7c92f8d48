/*
 * Runs the globe half of the pane: it ties an OSMOpenGLView to this controller, hands it settings
 * and the stored camera, and saves the camera when the half goes away. The link runs both ways,
 * since setOpenGLView stores the view and gives it this controller, and the destructor undoes
 * that. Once the half is in its container, the view is woken and a person list already present
 * there is handed the globe. On removal the view is stopped first, and then its rotation and scale
 * go into the pane's description.
 */
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_MainView.h"

#include "Classes/FunctionPanes/FunctionPaneContainerView.h"

#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_PersonSelection.h"

#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

VirtualGlobePane_MainView::VirtualGlobePane_MainView(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

VirtualGlobePane_MainView::~VirtualGlobePane_MainView()
{
    // The view may outlive this controller for a moment.
    if (OSMOpenGLView* view = openGLView(); view && view->mainView() == this) view->setMainView(nullptr);
}

QVariant VirtualGlobePane_MainView::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(20, 20));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(10000, 10000));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

QString VirtualGlobePane_MainView::subViewDisplayNameForClass()
{
    return Platform::localizedString(QStringLiteral("_VirtualGlobePane_MainView_Name"));
}

OSMOpenGLView* VirtualGlobePane_MainView::openGLView() const
{
    return qobject_cast<OSMOpenGLView*>(openGLView_.data());
}

// An object of another type casts to null, which clears the pointer. The back link is set on the
// new view only, and the destructor takes it away again if it still names this controller.
void VirtualGlobePane_MainView::setOpenGLView(QObject* view)
{
    openGLView_ = qobject_cast<OSMOpenGLView*>(view);
    if (OSMOpenGLView* globe = openGLView()) globe->setMainView(this);
}

// The base class returns a general pane, so the cast gives null when there is none or it is not a
// VirtualGlobePane. Callers must test the result.
VirtualGlobeFunctionPaneInterface* VirtualGlobePane_MainView::functionPane() const
{
    return dynamic_cast<VirtualGlobePane*>(BaseFunctionPaneContainerSubViewController::functionPane());
}

QVariantMap VirtualGlobePane_MainView::localFunctionPaneAttributes() const
{
    FunctionPaneDescription* description = functionPaneDescription();
    return description ? description->localFunctionPaneAttributes() : QVariantMap();
}

// The base call must stay first, as the lookups below rely on the container and description.
void VirtualGlobePane_MainView::subViewDidAddToContainerView()
{
    BaseFunctionPaneContainerSubViewController::subViewDidAddToContainerView();
    // The description is known now: the view takes the stored camera.
    if (OSMOpenGLView* view = openGLView()) view->awakeFromNib();
    // Added after the list (reopened, or stored in that order): the list
    // gives its choice to this globe.
    if (FunctionPaneContainerView* container = functionPaneContainerView())
        if (auto* list = qobject_cast<VirtualGlobePane_PersonSelection*>(
                container->functionPaneSubViewControllerWithName(VirtualGlobePane_PersonSelection::SubViewName)))
            list->setOpenGLView(openGLView());
}

void VirtualGlobePane_MainView::subViewWillBeRemoved()
{
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
    OSMOpenGLView* view = openGLView();
    if (!view) return;
    view->prepareForClose();
    // Without a description the camera is dropped. The keys must match those that the view looks
    // up in localFunctionPaneAttributes().
    if (FunctionPaneDescription* description = functionPaneDescription()) {
        description->setLocalFunctionPaneAttribute(QStringLiteral("rotationX"), double(view->xRot()));
        description->setLocalFunctionPaneAttribute(QStringLiteral("rotationY"), double(view->yRot()));
        description->setLocalFunctionPaneAttribute(QStringLiteral("scale"), double(view->scale()));
    }
}

// A second call returns at once, so registering is repeatable. The lambda builds a fresh content
// view and globe for the owner it is given, and must not capture anything tied to one pane.
void VirtualGlobePane_MainView::registerNib()
{
    if (Platform::Nib::hasNib(NibName)) return;
    Platform::Nib::registerNib(NibName, [](Platform::NibContext& nib) {
        auto* content = nib.make<Platform::View>(QRectF(0, 0, 400, 400));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->setAutoresizesSubviews(true);
        nib.addTopLevelObject(content);
        auto* view = nib.make<OSMOpenGLView>(content->bounds());
        view->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->addSubview(view);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("openGLView"), static_cast<QObject*>(view));
    });
}
