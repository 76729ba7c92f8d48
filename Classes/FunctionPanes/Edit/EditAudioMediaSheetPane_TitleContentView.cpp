#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane_TitleContentView.h"

#include "moc_EditAudioMediaSheetPane_TitleContentView.cpp"
