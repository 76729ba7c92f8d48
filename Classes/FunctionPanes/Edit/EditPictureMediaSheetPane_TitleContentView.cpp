#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_TitleContentView.h"

#include "moc_EditPictureMediaSheetPane_TitleContentView.cpp"
