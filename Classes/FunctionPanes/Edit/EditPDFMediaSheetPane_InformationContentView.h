#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"

// The information form of a PDF document's sheet: the title row alone.
class EditPDFMediaSheetPane_InformationContentView : public BaseEditMediaSheetPane_InformationContentView {
    Q_OBJECT
public:
    MediaPDF* mediaPDF() const { return dynamic_cast<MediaPDF*>(baseMedia()); }
    QString titleKey() const override { return QStringLiteral("_EditPDFMediaSheetPane_InformationContentView_Title"); }
};
