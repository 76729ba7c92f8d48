/*
 * Describes a form of two rows, title then address, and leaves most of the binding to the base
 * class. The address field alone gets extra wiring: Return in it runs loadAddress, which goes
 * through the sheet's delegate, the pane, to the viewer. The address is known by its row index, 1,
 * so the order in rows() must agree with the checks in the other methods.
 */
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane_InformationContentView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane_URLSubView.h"

QList<BaseEditMediaSheetPane_InformationContentView::Row> EditURLMediaSheetPane_InformationContentView::rows() const
{
    return {{QStringLiteral("_TitleTextField"), QStringLiteral("title")}, {QStringLiteral("_URLTextField"), QStringLiteral("url")}};
}

qint64 EditURLMediaSheetPane_InformationContentView::heightOfRow(qint64 row) const
{
    return row == 1 ? 100 : BaseEditMediaSheetPane_InformationContentView::heightOfRow(row);
}

void EditURLMediaSheetPane_InformationContentView::bindControl(QWidget* control, qint64 row, qint64 column)
{
    BaseEditMediaSheetPane_InformationContentView::bindControl(control, row, column);
    auto* field = qobject_cast<LightBorderedTextField*>(control);
    // A control of another class or in another cell keeps just the base's binding.
    if (!field || row != 1 || column != 1) return;
    // Return in the address field sends its action here.
    field->setTarget(this);
    field->setAction(QStringLiteral("loadAddress:"));
}

void EditURLMediaSheetPane_InformationContentView::unbindControl(QWidget* control, qint64 row, qint64 column)
{
    // Undoes bindControl in reverse: the target goes first, then the base's binding.
    if (auto* field = qobject_cast<LightBorderedTextField*>(control); field && row == 1 && column == 1) field->setTarget(nullptr);
    BaseEditMediaSheetPane_InformationContentView::unbindControl(control, row, column);
}

void EditURLMediaSheetPane_InformationContentView::loadAddress(QObject*)
{
    // The pane is asked each time: the sheet may outlive a viewer.
    EditSheetView* sheet = editSheetView();
    auto* pane = sheet ? qobject_cast<EditURLMediaSheetPane*>(sheet->editSheetViewDelegate()) : nullptr;
    // If the sheet, pane or viewer is missing, Return does nothing here. Otherwise showAddressNow
    // also cancels a load still waiting for the typing pause, so that one does not follow half a
    // second later.
    if (EditURLMediaSheetPane_URLSubView* viewer = pane ? pane->urlSubView() : nullptr) viewer->showAddressNow();
}

QRectF EditURLMediaSheetPane_InformationContentView::controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row,
                                                                           qint64 column)
{
    return BaseEditMediaSheetPane_InformationContentView::controlFrameOfControl(control, bounds, row, column);
}

#include "moc_EditURLMediaSheetPane_InformationContentView.cpp"
