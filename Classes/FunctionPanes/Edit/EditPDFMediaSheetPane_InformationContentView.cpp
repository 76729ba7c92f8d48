#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane_InformationContentView.h"

#include "moc_EditPDFMediaSheetPane_InformationContentView.cpp"
