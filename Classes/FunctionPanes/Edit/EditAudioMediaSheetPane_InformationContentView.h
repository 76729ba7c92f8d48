#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"

// The information form of a audio medium's sheet: the title row alone.
class EditAudioMediaSheetPane_InformationContentView : public BaseEditMediaSheetPane_InformationContentView {
    Q_OBJECT
public:
    MediaAudio* mediaAudio() const { return dynamic_cast<MediaAudio*>(baseMedia()); }
    QString titleKey() const override { return QStringLiteral("_EditAudioMediaSheetPane_InformationContentView_Title"); }
};
