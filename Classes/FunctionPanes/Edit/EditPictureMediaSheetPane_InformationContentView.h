#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"

// The information form of a picture's sheet: the title row alone.
class EditPictureMediaSheetPane_InformationContentView : public BaseEditMediaSheetPane_InformationContentView {
    Q_OBJECT
public:
    MediaPicture* mediaPicture() const { return dynamic_cast<MediaPicture*>(baseMedia()); }
    QString titleKey() const override { return QStringLiteral("_EditPictureMediaSheetPane_InformationContentView_Title"); }
};
