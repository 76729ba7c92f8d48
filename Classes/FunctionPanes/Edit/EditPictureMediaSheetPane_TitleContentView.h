#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"

// The large title of a picture's sheet ("_UnnamedPicture" while untitled).
class EditPictureMediaSheetPane_TitleContentView : public BaseEditMediaSheetPane_TitleContentView {
    Q_OBJECT
public:
    MediaPicture* mediaPicture() const { return dynamic_cast<MediaPicture*>(baseMedia()); }
    QString unnamedTextKey() const override { return QStringLiteral("_UnnamedPicture"); }
};
