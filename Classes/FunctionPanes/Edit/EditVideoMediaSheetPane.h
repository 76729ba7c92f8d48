#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"

class EditVideoMediaSheetPane_VideoSubView;

// The pane of one video medium: the shared media sheet beside the film
// viewer (EditVideoMediaSheetPane_VideoSubView). The pane adds no bar
// buttons: its bottom bar holds only the add-to-to-do button.
//
// Main thread only.
class EditVideoMediaSheetPane : public BaseEditMediaSheetPane {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditVideoMediaSheetPane");
    static inline const QString VideoSubViewName = QStringLiteral("EditVideoMediaSheetPane_VideoSubView");

    explicit EditVideoMediaSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditVideoMediaSheetPane() override;

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    // The sheet on the left half, the viewer on the right.
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseEditMediaSheetPane
    QString viewerSubViewName() const override { return VideoSubViewName; }
    QString titleSectionClassName() const override { return QStringLiteral("EditVideoMediaSheetPane_TitleContentView"); }
    QString informationSectionClassName() const override
    {
        return QStringLiteral("EditVideoMediaSheetPane_InformationContentView");
    }

    MediaVideo* mediaVideo() const { return dynamic_cast<MediaVideo*>(baseMedia()); }
    EditVideoMediaSheetPane_VideoSubView* videoSubView() const;
};
