#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"

// The large title of a audio medium's sheet ("_UnnamedAudio" while untitled).
class EditAudioMediaSheetPane_TitleContentView : public BaseEditMediaSheetPane_TitleContentView {
    Q_OBJECT
public:
    MediaAudio* mediaAudio() const { return dynamic_cast<MediaAudio*>(baseMedia()); }
    QString unnamedTextKey() const override { return QStringLiteral("_UnnamedAudio"); }
};
