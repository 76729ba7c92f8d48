#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"

#include <QPointer>

class ButtonBarButton;
class EditPDFMediaSheetPane_PDFSubView;

// The pane of one PDF medium: the shared media sheet beside the page view
// (EditPDFMediaSheetPane_PDFSubView). Its bottom bar reads, from the left:
// open in the desktop's viewer, save as file | zoom in, zoom out, add to-do |
// previous page, next page; every command goes to the page view.
//
// Main thread only.
class EditPDFMediaSheetPane : public BaseEditMediaSheetPane {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditPDFMediaSheetPane");
    static inline const QString PDFSubViewName = QStringLiteral("EditPDFMediaSheetPane_PDFSubView");

    explicit EditPDFMediaSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditPDFMediaSheetPane() override;

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseEditMediaSheetPane
    QString viewerSubViewName() const override { return PDFSubViewName; }
    QString titleSectionClassName() const override { return QStringLiteral("EditPDFMediaSheetPane_TitleContentView"); }
    QString informationSectionClassName() const override { return QStringLiteral("EditPDFMediaSheetPane_InformationContentView"); }

    MediaPDF* mediaPDF() const { return dynamic_cast<MediaPDF*>(baseMedia()); }
    EditPDFMediaSheetPane_PDFSubView* pdfSubView() const;

    void populateBottomButtonBar(ButtonBar* bar) override;

    // --- bar buttons (null before the bar is filled)
    ButtonBarButton* magnifyPlusButton() const { return magnifyPlusButton_.data(); }
    ButtonBarButton* magnifyMinusButton() const { return magnifyMinusButton_.data(); }
    ButtonBarButton* saveAsFileButton() const { return saveAsFileButton_.data(); }
    ButtonBarButton* previousPageButton() const { return previousPageButton_.data(); }
    ButtonBarButton* nextPageButton() const { return nextPageButton_.data(); }
    ButtonBarButton* openInPreviewButton() const { return openInPreviewButton_.data(); }

private:
    QPointer<ButtonBarButton> magnifyPlusButton_;
    QPointer<ButtonBarButton> magnifyMinusButton_;
    QPointer<ButtonBarButton> saveAsFileButton_;
    QPointer<ButtonBarButton> previousPageButton_;
    QPointer<ButtonBarButton> nextPageButton_;
    QPointer<ButtonBarButton> openInPreviewButton_;
};
