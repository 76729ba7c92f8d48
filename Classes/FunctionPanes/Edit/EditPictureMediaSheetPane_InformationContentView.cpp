#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_InformationContentView.h"

#include "moc_EditPictureMediaSheetPane_InformationContentView.cpp"
