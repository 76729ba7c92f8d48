#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane_InformationContentView.h"

#include "moc_EditAudioMediaSheetPane_InformationContentView.cpp"
