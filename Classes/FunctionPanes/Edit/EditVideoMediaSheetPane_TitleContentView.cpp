#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane_TitleContentView.h"

#include "moc_EditVideoMediaSheetPane_TitleContentView.cpp"
