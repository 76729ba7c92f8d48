#include "Classes/FunctionPanes/Charts/DiagramEditViewInspector.h"

#include "Classes/FunctionPanes/Charts/DiagramEditView.h"

DiagramEditViewInspector::DiagramEditViewInspector(const QRectF& frame, QWidget* parent)
    : Platform::View(frame, parent)
{
}

DiagramEditViewInspector::~DiagramEditViewInspector() = default;

void DiagramEditViewInspector::awakeFromNib()
{
}

#include "moc_DiagramEditViewInspector.cpp"
