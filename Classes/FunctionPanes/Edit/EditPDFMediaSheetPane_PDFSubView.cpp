/*
 * Shows a PDF medium in a page view and passes its bytes on to a saved file or to the desktop's
 * viewer. Initialisation checks the bytes, loads the document, and either gives it to the page
 * view or keeps the reason in problem_ and shows it in the label. Saving and opening both go
 * through checkedPdfData(), which also looks at problem_, so a document that failed to load is
 * refused there as well. The page view and the label arrive through the nib's outlets, so the nib
 * has to be registered before initialisation.
 */
#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane_PDFSubView.h"

#include "Classes/Application/MyDocumentController.h"
#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Workspace.h"
#include "Platform/Media/PdfDocument.h"
#include "Platform/Media/PdfView.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QEvent>
#include <QLabel>
#include <QSaveFile>

namespace EditPDFMediaSheetPane_PDFSubViewDetail {

const QString nibBaseName = QStringLiteral("EditPDFMediaSheetPane_PDFSubView");

Platform::Window* windowOf(const Platform::View* view)
{
    // Gives null for a view that is not inside a Platform::Window; callers then run their alert or
    // panel modally instead of as a sheet.
    return view ? qobject_cast<Platform::Window*>(view->window()) : nullptr;
}

Platform::Error makeError(qint64 code, const QString& reason, const QString& path = QString())
{
    // The reason is passed both to the constructor and under the failure reason key, and the path
    // is added only when there is one.
    QVariantMap info{{Platform::LocalizedFailureReasonErrorKey, reason}};
    if (!path.isEmpty()) info.insert(Platform::FilePathErrorKey, path);
    return Platform::Error(Platform::CocoaErrorDomain, code, reason, QString(), info);
}

} // namespace EditPDFMediaSheetPane_PDFSubViewDetail

EditPDFMediaSheetPane_PDFSubView::EditPDFMediaSheetPane_PDFSubView(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

// The nib's content view owns the page view and the label.
EditPDFMediaSheetPane_PDFSubView::~EditPDFMediaSheetPane_PDFSubView() = default;

void EditPDFMediaSheetPane_PDFSubView::registerNib()
{
    using EditPDFMediaSheetPane_PDFSubViewDetail::nibBaseName;
    // Makes repeated calls harmless: once the name is known, the first builder is kept.
    if (Platform::Nib::hasNib(nibBaseName)) return;
    Platform::Nib::registerNib(nibBaseName, [](Platform::NibContext& nib) {
        auto* content = nib.make<Platform::View>(QRectF(0, 0, 400, 400));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->setAutoresizesSubviews(true);
        auto* pages = new Platform::PdfView(content->bounds(), content);
        pages->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        // Shown over the empty page view when the medium holds no document.
        auto* message = new QLabel(content);
        // Leaves a margin of 20 on each side of the 400 by 400 content, as 400 - 2 * 20 = 360.
        // placeMessage() keeps the same margin after a resize, so change both together.
        message->setGeometry(QRect(20, 20, 360, 360));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->hide();
        nib.addTopLevelObject(content);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        // The outlet names pair with the owner's setPdfView() and setMessageLabel(); rename them
        // together.
        nib.connectOutlet(nib.owner(), QStringLiteral("pdfView"), pages);
        nib.connectOutlet(nib.owner(), QStringLiteral("messageLabel"), message);
    });
}

QVariant EditPDFMediaSheetPane_PDFSubView::classDefaultValueForKey(const QString& key)
{
    // The size is handed out as a string made by SubViewFrameSizes, not as a QSizeF.
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(250, 300));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

Platform::PdfView* EditPDFMediaSheetPane_PDFSubView::pdfView() const
{
    return pdfView_.data();
}

void EditPDFMediaSheetPane_PDFSubView::setPdfView(Platform::PdfView* view)
{
    // Kept as a QPointer because the content view owns the page view: the field turns null when
    // that view is deleted, and the commands check for it.
    pdfView_ = view;
}

QLabel* EditPDFMediaSheetPane_PDFSubView::messageLabel() const
{
    return messageLabel_.data();
}

void EditPDFMediaSheetPane_PDFSubView::setMessageLabel(QLabel* label)
{
    messageLabel_ = label;
}

MediaPDF* EditPDFMediaSheetPane_PDFSubView::mediaPDF() const
{
    // Resolved from the pane's description on each call. A medium of another kind gives null,
    // which callers have to handle.
    return dynamic_cast<MediaPDF*>(BaseEditMediaSheetPane::mediaOf(functionPaneDescription()));
}

// Looks for the marker only, not for a sound document. A header starting at offset 1019 is still
// found, as its five characters end at 1019 + 5 = 1024; one starting at 1020 is not.
bool EditPDFMediaSheetPane_PDFSubView::looksLikePdf(const QByteArray& bytes)
{
    // Readers accept the header anywhere in the first kilobyte.
    return bytes.left(1024).contains("%PDF-");
}

void EditPDFMediaSheetPane_PDFSubView::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    // Has to come first, because loading the nib is what sets pdfView_. Without a page view the
    // method stops below and records no problem.
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
    if (!pdfView_) return;
    pdfView_->setDrawsBackground(false);
    pdfView_->setAutoScales(true);
    MediaPDF* medium = mediaPDF();
    Platform::Error error;
    // On the first initialisation problem_ is still empty, so this call judges the bytes alone.
    // With no medium the check is skipped and error stays as constructed; showProblem() replaces a
    // blank description with its general sentence.
    if (!medium || checkedPdfData(&error).isEmpty()) {
        showProblem(error.localizedDescription());
        return;
    }
    // The page view keeps the document as its child.
    auto* document = new Platform::PdfDocument;
    // A matching header does not prove that the document can be read, so the load result is
    // checked separately. It reads from the medium's file path, while the check above used its
    // bytes.
    if (!document->load(medium->pdfFilePath())) {
        // The text is copied before the document is deleted. The document was created without a
        // parent and has not reached the page view, so it must be deleted here.
        const QString reason = document->errorString();
        delete document;
        showProblem(BaseEditMediaSheetPane::text(QStringLiteral("_PDFUnreadable")) + QLatin1Char(' ') + reason);
        return;
    }
    pdfView_->setDocument(document);
}

void EditPDFMediaSheetPane_PDFSubView::showProblem(const QString& problem)
{
    // A blank reason is replaced by a general sentence, because checkedPdfData() takes an empty
    // problem_ to mean that nothing went wrong.
    problem_ = problem.trimmed().isEmpty() ? BaseEditMediaSheetPane::text(QStringLiteral("_PDFUnreadable")) : problem;
    Platform::log(QStringLiteral("The PDF medium cannot be shown: ") + problem_);
    if (pdfView_) pdfView_->setDocument(nullptr);
    if (messageLabel_) {
        messageLabel_->setText(problem_);
        if (QWidget* content = messageLabel_->parentWidget()) {
            // The sentence stays centred in the view as it resizes.
            content->installEventFilter(this);
            // Placed straight away as well, since the event filter reacts only to later resizes.
            placeMessage();
        }
        messageLabel_->show();
        // The label and the page view are siblings that overlap, so the label has to be on top to
        // be seen.
        messageLabel_->raise();
    }
}

void EditPDFMediaSheetPane_PDFSubView::placeMessage()
{
    QWidget* content = messageLabel_ ? messageLabel_->parentWidget() : nullptr;
    // For a content view of 500 by 300 the label starts at (20, 20) and measures 460 by 260.
    if (content) messageLabel_->setGeometry(content->rect().adjusted(20, 20, -20, -20));
}

bool EditPDFMediaSheetPane_PDFSubView::eventFilter(QObject* watched, QEvent* event)
{
    // A widget already has its new size when its resize event arrives, so placeMessage() can read
    // the content's rectangle. The event is not consumed here; the base decides the result.
    if (event->type() == QEvent::Resize && messageLabel_ && watched == messageLabel_->parentWidget()) placeMessage();
    return BaseFunctionPaneContainerSubViewController::eventFilter(watched, event);
}

// ---------------------------------------------------------------- zoom and pages

void EditPDFMediaSheetPane_PDFSubView::magnifyPlus(QObject*)
{
    // None of the zoom and page commands uses its sender, so they can also be called without a
    // button.
    if (pdfView_) pdfView_->zoomIn();
}

void EditPDFMediaSheetPane_PDFSubView::magnifyMinus(QObject*)
{
    if (pdfView_) pdfView_->zoomOut();
}

void EditPDFMediaSheetPane_PDFSubView::nextPage(QObject*)
{
    if (pdfView_) pdfView_->goToNextPage();
}

void EditPDFMediaSheetPane_PDFSubView::previousPage(QObject*)
{
    if (pdfView_) pdfView_->goToPreviousPage();
}

// ---------------------------------------------------------------- files

QByteArray EditPDFMediaSheetPane_PDFSubView::checkedPdfData(Platform::Error* error) const
{
    using EditPDFMediaSheetPane_PDFSubViewDetail::makeError;
    // The tests run in order: no bytes, no PDF header, then a problem kept from loading. The first
    // that fails sets the error, if the caller passed one. An empty result is the only sign of
    // failure, which works because empty bytes are refused too.
    MediaPDF* medium = mediaPDF();
    const QByteArray bytes = medium ? medium->pdfData() : QByteArray();
    if (bytes.isEmpty()) {
        if (error) *error = makeError(Platform::FileReadNoSuchFileError, BaseEditMediaSheetPane::text(QStringLiteral("_PDFMissing")));
        return QByteArray();
    }
    if (!looksLikePdf(bytes)) {
        if (error) *error = makeError(Platform::FileReadCorruptFileError, BaseEditMediaSheetPane::text(QStringLiteral("_PDFNotAPDF")));
        return QByteArray();
    }
    // A header alone is no document: what the page view could not read is not handed on either.
    if (!problem_.isEmpty()) {
        if (error) *error = makeError(Platform::FileReadCorruptFileError, problem_);
        return QByteArray();
    }
    return bytes;
}

bool EditPDFMediaSheetPane_PDFSubView::writePdfToPath(const QString& path, Platform::Error* error) const
{
    using EditPDFMediaSheetPane_PDFSubViewDetail::makeError;
    // Reads and checks the medium again, so what is written is what it holds now and not what it
    // held when the save panel opened.
    const QByteArray bytes = checkedPdfData(error);
    if (bytes.isEmpty()) return false;
    // Written beside the target and renamed over it at the end, so a failure
    // never leaves half a file in place of the earlier one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = makeError(Platform::FileWriteNoPermissionError, file.errorString(), path);
        return false;
    }
    // Both -1 and a count below the full size are failures. The reason is copied before
    // cancelWriting(), so that call cannot change it.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        if (error) *error = makeError(Platform::FileWriteOutOfSpaceError, reason, path);
        return false;
    }
    // Only commit() puts the file at path. On the earlier returns QSaveFile drops its temporary
    // file when it is destroyed.
    if (!file.commit()) {
        if (error) *error = makeError(Platform::FileWriteUnknownError, file.errorString(), path);
        return false;
    }
    return true;
}

void EditPDFMediaSheetPane_PDFSubView::presentError(const QString& messageKey, const Platform::Error& error) const
{
    Platform::Alert* alert = Platform::Alert::alertWithMessageText(BaseEditMediaSheetPane::text(messageKey), QString(), QString(),
                                                                   QString(), error.localizedDescription());
    // The handler is empty because the alert only informs and no choice has to be acted on.
    if (Platform::Window* window = EditPDFMediaSheetPane_PDFSubViewDetail::windowOf(contentView()))
        alert->beginSheetModalForWindow(window, [](int) {});
    else
        alert->runModal();
}

void EditPDFMediaSheetPane_PDFSubView::saveAsFile(QObject*)
{
    // Nothing that is no PDF is written under a PDF's name.
    Platform::Error refused;
    // Checked before the panel appears, so nobody is asked to name a file that would then be
    // refused.
    if (checkedPdfData(&refused).isEmpty()) {
        presentError(QStringLiteral("_SavePDFFailedMessage"), refused);
        return;
    }
    Platform::SavePanel* panel = Platform::SavePanel::savePanel();
    panel->setAllowedFileTypes({QStringLiteral("pdf")});
    // A title of "Report" suggests "Report.pdf"; an untitled medium leaves the panel's name field
    // alone.
    if (MediaPDF* medium = mediaPDF(); medium && !medium->title().isEmpty())
        panel->setNameFieldStringValue(medium->title() + QStringLiteral(".pdf"));
    // A sheet can be answered after this controller is gone, so the handler holds a QPointer and
    // tests it instead of capturing this.
    QPointer<EditPDFMediaSheetPane_PDFSubView> self(this);
    auto finish = [self, panel](int response) {
        // Cancel (or a pane gone meanwhile) writes nothing.
        if (!self || response != Platform::ModalResponseOK || panel->URL().isEmpty()) return;
        Platform::Error error;
        if (!self->writePdfToPath(panel->URL(), &error)) {
            Platform::log(QStringLiteral("Saving the PDF document failed: ") + error.description());
            self->presentError(QStringLiteral("_SavePDFFailedMessage"), error);
        }
    };
    // Both ways end in the same handler: the sheet calls it with the response, while the modal run
    // passes its return value straight to it.
    if (Platform::Window* window = EditPDFMediaSheetPane_PDFSubViewDetail::windowOf(contentView()))
        panel->beginSheetModalForWindow(window, finish);
    else
        finish(panel->runModal());
}

void EditPDFMediaSheetPane_PDFSubView::openInPreview(QObject*)
{
    using EditPDFMediaSheetPane_PDFSubViewDetail::makeError;
    const QString failed = QStringLiteral("_OpenPDFInViewerFailedMessage");
    Platform::Error error;
    const QByteArray bytes = checkedPdfData(&error);
    if (bytes.isEmpty()) {
        presentError(failed, error);
        return;
    }
    MyDocumentController* documents = MyDocumentController::shared();
    // A missing document controller and a failed write both give an empty path, so one branch
    // below reports either.
    const QString path = documents ? documents->createTemporaryFileForData(bytes, QStringLiteral("pdf")) : QString();
    if (path.isEmpty()) {
        Platform::log(QStringLiteral("The PDF document could not be written to a temporary file for the viewer."));
        presentError(failed, makeError(Platform::FileWriteUnknownError,
                                       BaseEditMediaSheetPane::text(QStringLiteral("_TemporaryCopyFailed"))));
        return;
    }
    // Kept before the viewer is tried, so the path of the copy is known even when opening it
    // fails. The next successful copy replaces it.
    lastTemporaryFilePath_ = path;
    if (!Platform::Workspace::sharedWorkspace().openFile(path)) {
        Platform::log(QStringLiteral("The desktop's viewer could not open ") + path);
        presentError(failed, makeError(Platform::FileReadUnknownError,
                                       BaseEditMediaSheetPane::text(QStringLiteral("_ViewerCouldNotOpen")), path));
    }
}

#include "moc_EditPDFMediaSheetPane_PDFSubView.cpp"
