/*
 * Hosts an edit sheet inside a function pane's layout grid and ties the sheet's delegate to the
 * time the sub-view spends there. Initialization creates the sheet, being added connects the
 * owning pane, and removal tears the content down and disconnects the pane again. The sheet is
 * held through a weak pointer because the view tree owns it, so the later steps check it before
 * use.
 */
#include "Classes/EditSheet/SharedSubView_EditSheetView.h"

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Nib.h"

#include <cfloat>

using namespace Platform;

SharedSubView_EditSheetView::SharedSubView_EditSheetView(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

SharedSubView_EditSheetView::~SharedSubView_EditSheetView()
{
    // The sheet goes with the content view it lies in.
    if (EditSheetView* sheet = editSheetView_.data()) sheet->setEditSheetViewDelegate(nullptr);
}

void SharedSubView_EditSheetView::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    // The base must run first: it loads the nib whose outlet supplies contentView(). Without a
    // content view no sheet is made and editSheetView() stays null.
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
    View* content = contentView();
    if (!content) return;
    auto* sheet = new EditSheetView(content->bounds());
    content->addSubview(sheet);
    sheet->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    editSheetView_ = sheet;
}

QVariant SharedSubView_EditSheetView::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(500, 250));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

void SharedSubView_EditSheetView::subViewDidAddToContainerView()
{
    BaseFunctionPaneContainerSubViewController::subViewDidAddToContainerView();
    EditSheetView* sheet = editSheetView_.data();
    BaseFunctionPaneController* pane = functionPane();
    // The delegate interface is not part of the pane's static type, so a cast at run time decides
    // whether this pane can drive the sheet.
    if (pane && dynamic_cast<EditSheetViewDelegate*>(pane)) {
        if (sheet) sheet->setEditSheetViewDelegate(pane);
    } else {
        Platform::log(QStringLiteral("Function Pane does not implement EditSheetViewDelegate Protocol"));
    }
}

void SharedSubView_EditSheetView::subViewWillBeRemoved()
{
    if (EditSheetView* sheet = editSheetView_.data()) {
        // The content is torn down while the delegate is still set; then the pane is disconnected,
        // and the base's removal comes last.
        sheet->tearDownCurrentContent();
        sheet->setEditSheetViewDelegate(nullptr);
    }
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
}

void SharedSubView_EditSheetView::registerNib()
{
    Nib::registerNib(QStringLiteral("SharedSubView_EditSheetView"), [](NibContext& context) {
        auto* content = context.make<View>(QRectF(0, 0, 500, 400));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        context.addTopLevelObject(content);
        // This outlet gives the sub-view the content view that initialization puts the sheet in.
        context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
    });
}

#include "moc_SharedSubView_EditSheetView.cpp"
