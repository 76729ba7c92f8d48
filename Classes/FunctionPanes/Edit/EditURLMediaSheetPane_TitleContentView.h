#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"

// The large title of a web address's sheet ("_UnnamedURL" while untitled).
class EditURLMediaSheetPane_TitleContentView : public BaseEditMediaSheetPane_TitleContentView {
    Q_OBJECT
public:
    MediaURL* mediaURL() const { return dynamic_cast<MediaURL*>(baseMedia()); }
    QString unnamedTextKey() const override { return QStringLiteral("_UnnamedURL"); }
};
