#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"

// The large title of a video medium's sheet ("_UnnamedVideo" while untitled).
class EditVideoMediaSheetPane_TitleContentView : public BaseEditMediaSheetPane_TitleContentView {
    Q_OBJECT
public:
    MediaVideo* mediaVideo() const { return dynamic_cast<MediaVideo*>(baseMedia()); }
    QString unnamedTextKey() const override { return QStringLiteral("_UnnamedVideo"); }
};
