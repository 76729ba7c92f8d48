#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"

// The information form of a video medium's sheet: the title row alone.
class EditVideoMediaSheetPane_InformationContentView : public BaseEditMediaSheetPane_InformationContentView {
    Q_OBJECT
public:
    MediaVideo* mediaVideo() const { return dynamic_cast<MediaVideo*>(baseMedia()); }
    QString titleKey() const override { return QStringLiteral("_EditVideoMediaSheetPane_InformationContentView_Title"); }
};
