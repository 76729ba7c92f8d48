#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane_InformationContentView.h"

#include "moc_EditVideoMediaSheetPane_InformationContentView.cpp"
