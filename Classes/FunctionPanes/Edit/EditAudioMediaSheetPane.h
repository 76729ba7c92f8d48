#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"

class EditAudioMediaSheetPane_AudioSubView;

// The pane of one audio medium: the shared media sheet with the player strip
// (EditAudioMediaSheetPane_AudioSubView) split off below it at a fixed
// height, instead of beside it. The pane adds no bar buttons: its bottom bar
// holds only the add-to-to-do button.
//
// Main thread only.
class EditAudioMediaSheetPane : public BaseEditMediaSheetPane {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditAudioMediaSheetPane");
    static inline const QString AudioSubViewName = QStringLiteral("EditAudioMediaSheetPane_AudioSubView");

    explicit EditAudioMediaSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditAudioMediaSheetPane() override;

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    // The sheet above ("R;0.9;H"), the strip below ("L").
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseEditMediaSheetPane
    QString viewerSubViewName() const override { return AudioSubViewName; }
    QString titleSectionClassName() const override { return QStringLiteral("EditAudioMediaSheetPane_TitleContentView"); }
    QString informationSectionClassName() const override
    {
        return QStringLiteral("EditAudioMediaSheetPane_InformationContentView");
    }

    MediaAudio* mediaAudio() const { return dynamic_cast<MediaAudio*>(baseMedia()); }
    EditAudioMediaSheetPane_AudioSubView* audioSubView() const;
};
