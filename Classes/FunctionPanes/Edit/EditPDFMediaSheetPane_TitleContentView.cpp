#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane_TitleContentView.h"

#include "moc_EditPDFMediaSheetPane_TitleContentView.cpp"
