#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"

#include <QPointer>

class ButtonBarButton;
class EditPictureMediaSheetPane_PictureSubView;

// The pane of one picture medium: the shared media sheet beside the picture
// viewer (EditPictureMediaSheetPane_PictureSubView). Its bottom bar reads,
// from the left: open in the desktop's viewer, save as file | zoom in, zoom
// out, fit, add to-do | edit picture; every picture command goes to the
// viewer. The map command is not offered: the map widget is not available on
// this system.
//
// Main thread only.
class EditPictureMediaSheetPane : public BaseEditMediaSheetPane {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditPictureMediaSheetPane");
    static inline const QString PictureSubViewName = QStringLiteral("EditPictureMediaSheetPane_PictureSubView");

    explicit EditPictureMediaSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditPictureMediaSheetPane() override;

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseEditMediaSheetPane
    QString viewerSubViewName() const override { return PictureSubViewName; }
    QString titleSectionClassName() const override { return QStringLiteral("EditPictureMediaSheetPane_TitleContentView"); }
    QString informationSectionClassName() const override
    {
        return QStringLiteral("EditPictureMediaSheetPane_InformationContentView");
    }

    MediaPicture* mediaPicture() const { return dynamic_cast<MediaPicture*>(baseMedia()); }
    EditPictureMediaSheetPane_PictureSubView* pictureSubView() const;

    void populateBottomButtonBar(ButtonBar* bar) override;

    // --- bar buttons (null before the bar is filled)
    ButtonBarButton* magnifyPlusButton() const { return magnifyPlusButton_.data(); }
    ButtonBarButton* magnifyMinusButton() const { return magnifyMinusButton_.data(); }
    ButtonBarButton* sizeToFitButton() const { return sizeToFitButton_.data(); }
    ButtonBarButton* editPictureButton() const { return editPictureButton_.data(); }
    ButtonBarButton* openInPreviewButton() const { return openInPreviewButton_.data(); }
    ButtonBarButton* saveAsFileButton() const { return saveAsFileButton_.data(); }

private:
    QPointer<ButtonBarButton> magnifyPlusButton_;
    QPointer<ButtonBarButton> magnifyMinusButton_;
    QPointer<ButtonBarButton> sizeToFitButton_;
    QPointer<ButtonBarButton> editPictureButton_;
    QPointer<ButtonBarButton> openInPreviewButton_;
    QPointer<ButtonBarButton> saveAsFileButton_;
};
