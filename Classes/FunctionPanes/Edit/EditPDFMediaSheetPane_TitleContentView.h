#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"

// The large title of a PDF document's sheet ("_UnnamedPDF" while untitled).
class EditPDFMediaSheetPane_TitleContentView : public BaseEditMediaSheetPane_TitleContentView {
    Q_OBJECT
public:
    MediaPDF* mediaPDF() const { return dynamic_cast<MediaPDF*>(baseMedia()); }
    QString unnamedTextKey() const override { return QStringLiteral("_UnnamedPDF"); }
};
