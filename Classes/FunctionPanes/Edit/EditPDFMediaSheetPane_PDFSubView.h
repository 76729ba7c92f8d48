#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/Base/Error.h"

#include <QPointer>
#include <QString>

class QLabel;

namespace Platform {
class PdfDocument;
class PdfView;
}

// The page view of a PDF medium's pane: the document fitted to the view at
// first, zoomed and paged by the pane's bar, saved as a PDF file and opened
// in the desktop's viewer through a temporary copy.
//
// The medium's bytes are checked before anything is shown: a medium whose
// file is missing or holds no readable PDF document shows an empty page view
// with a sentence saying so, the bar's page commands do nothing, and saving
// or opening it in the viewer is refused with an alert instead of writing
// something that is no PDF.
//
// Saving writes the medium's bytes unchanged, atomically (a failed write
// leaves any earlier file as it was); a failed save or a failed temporary
// copy is reported with its reason. Cancelling the panel does nothing.
//
// Main thread only.
class EditPDFMediaSheetPane_PDFSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    explicit EditPDFMediaSheetPane_PDFSubView(QObject* parent = nullptr);
    ~EditPDFMediaSheetPane_PDFSubView() override;

    static void registerNib();

    // --- class operations
    // "minFrameSize" {250, 300}; other keys from the base.
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseFunctionPaneContainerSubViewController
    // Loads the nib, then shows the pane's medium fitted to the view.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;
    QString nibName() const override { return QStringLiteral("EditPDFMediaSheetPane_PDFSubView.nib"); }
    qint64 backgroundMode() const override { return 11; }
    bool showHeaderTab() const override { return false; }

    // The nib's outlets: the page view and the line shown instead of a document.
    Platform::PdfView* pdfView() const;
    Q_INVOKABLE void setPdfView(Platform::PdfView* view);
    QLabel* messageLabel() const;
    Q_INVOKABLE void setMessageLabel(QLabel* label);
    // The medium of the pane's description.
    MediaPDF* mediaPDF() const;
    // Why nothing is shown (empty while a document is shown).
    QString problem() const { return problem_; }

    // --- commands (the sender is the clicked button, when there is one)
    Q_INVOKABLE void magnifyPlus(QObject* sender = nullptr);
    Q_INVOKABLE void magnifyMinus(QObject* sender = nullptr);
    Q_INVOKABLE void nextPage(QObject* sender = nullptr);
    Q_INVOKABLE void previousPage(QObject* sender = nullptr);
    // A save panel for PDF files on the window; OK writes the medium's bytes there.
    Q_INVOKABLE void saveAsFile(QObject* sender = nullptr);
    // A new temporary PDF copy opened with the desktop's viewer.
    Q_INVOKABLE void openInPreview(QObject* sender = nullptr);

    // The medium's bytes when they are a PDF document; empty, with the reason
    // in error, otherwise.
    QByteArray checkedPdfData(Platform::Error* error) const;
    // Writes the medium's bytes to path, replacing the file only once all of
    // them are written; false with the reason in error otherwise.
    bool writePdfToPath(const QString& path, Platform::Error* error) const;
    // The temporary copy openInPreview made last; empty before.
    QString lastTemporaryFilePath() const { return lastTemporaryFilePath_; }

    // Whether bytes begin a PDF document (its header within the first kilobyte).
    static bool looksLikePdf(const QByteArray& bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showProblem(const QString& problem);
    void placeMessage();
    void presentError(const QString& messageKey, const Platform::Error& error) const;

    QPointer<Platform::PdfView> pdfView_;
    QPointer<QLabel> messageLabel_;
    QString problem_;
    QString lastTemporaryFilePath_;
};
