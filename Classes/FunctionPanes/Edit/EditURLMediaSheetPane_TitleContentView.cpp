#include "Classes/FunctionPanes/Edit/EditURLMediaSheetPane_TitleContentView.h"

#include "moc_EditURLMediaSheetPane_TitleContentView.cpp"
