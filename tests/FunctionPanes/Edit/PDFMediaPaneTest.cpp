/*
 * Drives the pane of a PDF medium from opening to saving, with a small document painted on the
 * spot. The fixture opens Anna's tree, attaches the PDF to her and keeps it alive; each test then
 * opens the pane and works through its viewer, comparing page view, bar, alerts and written files.
 * Save panels, alerts and desktop openings are answered by the test support, so expected alerts
 * have to be queued before the command that raises them. The last test spoils the medium's file
 * before opening the pane, to see the reason shown and nothing written.
 */
#include "FunctionPanes/Edit/MediaPaneTestSupport.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane_InformationContentView.h"
#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane_PDFSubView.h"
#include "Classes/FunctionPanes/Edit/EditPDFMediaSheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Workspace.h"
#include "Platform/Media/PdfDocument.h"
#include "Platform/Media/PdfView.h"
#include "Platform/UI/Panels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <optional>

namespace PDFMediaPaneTestFile {

using Platform::ManagedObjectRef;

// Page 1 A4 portrait with a red square, page 2 A5 landscape with a blue one.
QString twoPagePdf(const QString& folder)
{
    // The name is fixed, so a second call with the same folder writes over the first document.
    const QString path = QDir(folder).filePath(QStringLiteral("Letters.pdf"));
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the square is 200 points wide. At the
    // writer's much finer default it would shrink to a speck.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRectF(100, 100, 200, 200), Qt::red);
    // Size and orientation are set before newPage() because they apply to the page begun next. A5
    // landscape is about 595 by 420 points, so the square, which reaches to 300, still fits.
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.newPage();
    painter.fillRect(QRectF(100, 100, 200, 200), Qt::blue);
    // Ending the painter finishes the document; before that the file at the returned path would be
    // incomplete.
    painter.end();
    return path;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, so a comparison with a real document
    // fails rather than passing by accident.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content of the file. It returns void because a fatal assertion needs that;
// such a failure leaves only this helper, and the caller runs on unless it checks.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Adds a PDF medium to the support's tree with Anna. The desktop and the log are caught for every
// test, so opening a viewer only leaves a trace in the fixture.
class PDFMediaPaneTest : public MediaPaneTestSupport::AnnasTreeFixture {
protected:
    using Pane = EditPDFMediaSheetPane;
    using Viewer = EditPDFMediaSheetPane_PDFSubView;
    // Looks a key up in the pane's own strings table, so that expectations follow the localized
    // texts instead of repeating them.
    static QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), Pane::StringsTable); }

    void SetUp() override
    {
        // The base fixture is set up first, as the two hooks after it belong to it.
        AnnasTreeFixture::SetUp();
        catchDesktopOpens();
        catchLog();
    }

    // A tree with Anna, her pane open, and a two-page PDF of hers.
    MyDocument* openTreeWithPdf(const QString& name)
    {
        // Null is returned when the tree or the medium could not be made, with pdf left unset.
        // Tests therefore assert the document before they touch pdf.
        MyDocument* document = openAnnasTree(name);
        if (!document) return nullptr;
        QString reason;
        const Platform::Ref<MediaPDF> made = MediaContainer::createNewMediaPDFWithPath(anna, twoPagePdf(Testing::testRoot()), &reason);
        EXPECT_TRUE(made) << reason.toStdString();
        if (!made) return nullptr;
        // The local reference ends with this method while pdf is a bare pointer; the entry in held
        // keeps the medium alive for the test.
        held.append(ManagedObjectRef(made.get()));
        made->setTitle(QStringLiteral("Letters"));
        // Creation and title are processed now, so that the pane does not open on changes still
        // pending.
        made->managedObjectContext()->processPendingChanges();
        pdf = made.get();
        return document;
    }

    Pane* openPdfPane(MyDocument* document, MediaPDF* medium) { return openPane<Pane>(document, medium); }

    // Does not own the medium, and is null until openTreeWithPdf() has succeeded.
    MediaPDF* pdf = nullptr;
};

} // namespace PDFMediaPaneTestFile

using PDFMediaPaneTestFile::PDFMediaPaneTest;

// The PDF's pane: its own title and form in the sheet, the pane name in the
// path, the bar's commands aimed at the page view in the order open, save |
// zoom in, zoom out | previous, next, and the settings.
TEST_F(PDFMediaPaneTest, SheetTitleBarAndSettings)
{
    MyDocument* document = openTreeWithPdf(QStringLiteral("PdfSheet"));
    ASSERT_TRUE(document);
    Pane* pane = openPdfPane(document, pdf);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->mediaPDF(), pdf);
    ASSERT_TRUE(pane->editSheetView());
    // The order of the names counts for the first two, the PDF's own title and form. For the rest
    // it is enough that a view of that class was really built.
    const QStringList sections = pane->contentSubViewClassNamesForEditSheetView(pane->editSheetView());
    ASSERT_EQ(sections.size(), 8);
    EXPECT_EQ(sections.at(0), QStringLiteral("EditPDFMediaSheetPane_TitleContentView"));
    EXPECT_EQ(sections.at(1), QStringLiteral("EditPDFMediaSheetPane_InformationContentView"));
    for (const QString& name : sections)
        EXPECT_TRUE(pane->editSheetView()->currentContentView()->subViewWithClass(name)) << name.toStdString() << " is built";
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), text("_MediaPDFSheetPaneName") + QStringLiteral(" Letters"));

    auto* title = section<EditPDFMediaSheetPane_TitleContentView>(pane, "EditPDFMediaSheetPane_TitleContentView");
    auto* form = section<EditPDFMediaSheetPane_InformationContentView>(pane, "EditPDFMediaSheetPane_InformationContentView");
    ASSERT_TRUE(title && form);
    EXPECT_EQ(title->title(), QStringLiteral("Letters"));
    EXPECT_EQ(title->objectToBookmark().get(), pdf);
    EXPECT_EQ(form->title(), text("_EditPDFMediaSheetPane_InformationContentView_Title"));
    ASSERT_EQ(form->numberOfRows(), 1);
    ASSERT_TRUE(form->textFieldAtRow(0));
    EXPECT_EQ(form->textFieldAtRow(0)->stringValue(), QStringLiteral("Letters"));
    // The title is emptied while the pane is open, so the title view has to follow the medium and
    // fall back to the text for an unnamed PDF without being reopened.
    pdf->setTitle(QString());
    EXPECT_EQ(title->title(), text("_UnnamedPDF"));
    // If the lookup merely returned the key, both sides of the check above would still agree; this
    // one rules that out.
    EXPECT_NE(text("_UnnamedPDF"), QStringLiteral("_UnnamedPDF")) << "the text exists";

    // The bar, read from left to right by the buttons' places.
    Viewer* viewer = pane->pdfSubView();
    ASSERT_TRUE(viewer);
    ButtonBar* bar = document->pathPaneContainerController()->bottomButtonBar();
    ASSERT_TRUE(bar);
    // The buttons are read by their x positions, so the bar has to lay them out first.
    bar->alignViews();
    // Takes the list by value, so sorting does not disturb the bar. Views that are no buttons, or
    // whose target is not the page view, are left out, which means other buttons may share the bar
    // without breaking the test.
    auto actions = [viewer](QList<Platform::View*> views) {
        std::sort(views.begin(), views.end(), [](Platform::View* a, Platform::View* b) { return a->frame().x() < b->frame().x(); });
        QStringList found;
        for (Platform::View* view : views)
            if (auto* button = qobject_cast<ButtonBarButton*>(view); button && button->target() == viewer) found << button->action();
        return found;
    };
    EXPECT_EQ(actions(bar->leftViews()), (QStringList{QStringLiteral("openInPreview:"), QStringLiteral("saveAsFile:")}));
    EXPECT_EQ(actions(bar->centerViews()), (QStringList{QStringLiteral("magnifyPlus:"), QStringLiteral("magnifyMinus:")}));
    EXPECT_EQ(actions(bar->rightViews()), (QStringList{QStringLiteral("previousPage:"), QStringLiteral("nextPage:")}));
    // The text keys begin with an underscore, so a label that does so too is a key without a text.
    for (ButtonBarButton* button : {pane->magnifyPlusButton(), pane->magnifyMinusButton(), pane->saveAsFileButton(),
                                    pane->previousPageButton(), pane->nextPageButton(), pane->openInPreviewButton()}) {
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->label().startsWith(QLatin1Char('_'))) << button->label().toStdString() << " has a text";
    }

    EXPECT_EQ(Pane::classDefaultValueForKey(QStringLiteral("openFunctionPaneNames")).toStringList(),
              (QStringList{QStringLiteral("SharedSubView_EditSheetView"), Pane::PDFSubViewName}));
    EXPECT_EQ(Pane::classDefaultValueForKey(QStringLiteral("SharedSubView_EditSheetView_layoutGridPath")).toString(),
              QStringLiteral("L;0.5;V"));
    // The key is put together from the subview's name and a suffix; renaming the subview changes
    // the key under which its layout is found.
    EXPECT_EQ(Pane::classDefaultValueForKey(Pane::PDFSubViewName + QStringLiteral("_layoutGridPath")).toString(), QStringLiteral("R"));
    EXPECT_EQ(Viewer::classDefaultValueForKey(QStringLiteral("minFrameSize")).toString(), QStringLiteral("{250, 300}"));
    EXPECT_EQ(viewer->backgroundMode(), 11);
    EXPECT_FALSE(viewer->showHeaderTab());
}

// The two pages: fitted on opening, zoomed in and out by the page view's
// steps, turned forward and back and stopping at either end.
TEST_F(PDFMediaPaneTest, PagesAndZoom)
{
    MyDocument* document = openTreeWithPdf(QStringLiteral("PdfPages"));
    ASSERT_TRUE(document);
    Pane* pane = openPdfPane(document, pdf);
    ASSERT_TRUE(pane && pane->pdfSubView());
    Viewer* viewer = pane->pdfSubView();
    // The viewer wraps the page view: commands go to the viewer, and their effect is read from the
    // page view.
    Platform::PdfView* pages = viewer->pdfView();
    ASSERT_TRUE(pages);
    ASSERT_TRUE(pages->document());
    EXPECT_EQ(pages->document()->path(), pdf->pdfFilePath());
    // The problem text and the label go together: no problem, no visible message. The test with
    // broken files checks the opposite pair.
    EXPECT_TRUE(viewer->problem().isEmpty());
    EXPECT_TRUE(viewer->messageLabel()->isHidden());
    ASSERT_EQ(pages->pageCount(), 2);
    EXPECT_EQ(pages->currentPage(), 0);
    EXPECT_TRUE(pages->autoScales()) << "fitted on opening";
    EXPECT_FALSE(pages->drawsBackground()) << "on the pane's background";

    // The fitted scale depends on the size of the view, so it is remembered and the steps are
    // checked relative to it.
    const qreal fitted = pages->scaleFactor();
    viewer->magnifyPlus();
    // A zoom step has to end the automatic fitting, or the page would be scaled back to the view.
    EXPECT_FALSE(pages->autoScales());
    // One step is a factor of the square root of two. From a fitted scale of 1 that gives about
    // 1.414; the two steps back lead through 1 to about 0.707, which also shows that zooming out
    // goes below the fitted scale.
    EXPECT_NEAR(pages->scaleFactor(), fitted * std::sqrt(2.0), 1e-6);
    viewer->magnifyMinus();
    viewer->magnifyMinus();
    EXPECT_NEAR(pages->scaleFactor(), fitted / std::sqrt(2.0), 1e-6);

    struct Turn {
        const char* action;
        int expected;
    };
    // Pages count from 0 and each turn starts where the last one ended, so the order matters. The
    // first entry tries to go back from page 0 and the third to go on from page 1, and both must
    // stay.
    const Turn turns[] = {{"previousPage:", 0}, {"nextPage:", 1}, {"nextPage:", 1}, {"previousPage:", 0}};
    for (const Turn& t : turns) {
        if (QLatin1String(t.action) == QLatin1String("nextPage:")) viewer->nextPage();
        else viewer->previousPage();
        EXPECT_EQ(pages->currentPage(), t.expected) << t.action;
    }
}

// Saving writes the medium's bytes unchanged as a PDF file; a file that
// cannot be written is reported with its reason and leaves nothing;
// cancelling writes and shows nothing. Each opening in the desktop's viewer
// writes a new temporary copy; a viewer that does not open it is reported.
TEST_F(PDFMediaPaneTest, SaveAndOpenInViewer)
{
    MyDocument* document = openTreeWithPdf(QStringLiteral("PdfSave"));
    ASSERT_TRUE(document);
    Pane* pane = openPdfPane(document, pdf);
    ASSERT_TRUE(pane && pane->pdfSubView());
    Viewer* viewer = pane->pdfSubView();
    const QByteArray original = pdf->pdfData();
    // Makes sure the reference bytes are a PDF; two empty arrays would otherwise compare as equal
    // further down.
    ASSERT_TRUE(original.startsWith("%PDF-"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A path below a plain file cannot be written, also with every permission.
    const QString plainFile = folder.filePath(QStringLiteral("plain"));
    PDFMediaPaneTestFile::writeFile(plainFile, "x");
    // The 500000 bytes put there first are meant to outlast a short PDF: if saving only wrote over
    // the beginning, the rest would remain and the comparison would fail.
    const QString saved = folder.filePath(QStringLiteral("Letters.pdf"));
    // An earlier file of that name is replaced whole.
    PDFMediaPaneTestFile::writeFile(saved, QByteArray(500000, 'z'));

    // Each case gives a name, the path the save panel answers with and whether an alert must
    // follow. The empty path stands for cancelling. The wrapper stops the test if a fatal
    // assertion fails inside the helper.
    ASSERT_NO_FATAL_FAILURE(MediaPaneTestSupport::expectSaveCases({{"saved", saved, false},
                                                                   {"unwritable", plainFile + QStringLiteral("/Letters.pdf"), true},
                                                                   {"cancelled", QString(), false}},
                                                                  QStringLiteral("pdf"), text("_SavePDFFailedMessage"),
                                                                  [viewer] { viewer->saveAsFile(); }));
    EXPECT_EQ(PDFMediaPaneTestFile::contentsOf(saved), original) << "byte for byte the medium's document";
    // The two files are "plain" and "Letters.pdf". The failed and the cancelled save must not have
    // added another.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2) << "no temporary file left behind";

    // Two openings, two copies, each the document.
    Testing::answerer().reset();
    // Filled by the helper with the path of the second copy, whose content is then compared with
    // the medium's.
    QString second;
    ASSERT_NO_FATAL_FAILURE(MediaPaneTestSupport::expectEachOpeningANewCopy(viewer, opened, QStringLiteral(".pdf"), second));
    EXPECT_EQ(PDFMediaPaneTestFile::contentsOf(second), original);
    EXPECT_TRUE(Testing::answerer().shownAlerts().isEmpty());

    // The desktop refuses: said, not swallowed.
    desktopOpens = false;
    // Queued before the command, so that the alert finds its answer when it comes up.
    Testing::answerer().expectAlert(Platform::ModalResponseOK, text("_OpenPDFInViewerFailedMessage"));
    viewer->openInPreview();
    Testing::advance(0.5);
    // Nothing pending means the expected alert came; exactly one shown means that no other came
    // with it.
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    EXPECT_EQ(Testing::answerer().shownAlerts().size(), 1);
}

// A medium whose file holds no PDF document, or whose file is gone, shows an
// empty page view with a sentence saying why; its page commands do nothing,
// and saving or opening it in the viewer is refused with an alert instead of
// writing a file.
TEST_F(PDFMediaPaneTest, AMediumWithoutAPdfIsShownAsSuchAndNotWritten)
{
    MyDocument* document = openTreeWithPdf(QStringLiteral("PdfBroken"));
    ASSERT_TRUE(document);
    // The path is asked for once, while the file is intact; the cases below then overwrite or
    // remove that same file.
    const QString file = pdf->pdfFilePath();
    ASSERT_FALSE(file.isEmpty());

    // What is put in place of the PDF, and the key of the sentence that the viewer must show for
    // it.
    struct Case {
        const char* what;
        std::optional<QByteArray> content; // none: the file is removed
        const char* reasonKey;
    };
    // The length of 8 is given explicitly for the PNG signature. The second case has a proper PDF
    // header, so it passes a look at the first bytes and fails only when the document is read.
    const Case cases[] = {{"a picture under a PDF's name", QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(200, '\0'), "_PDFNotAPDF"},
                          {"a PDF header and nothing readable after it", QByteArray("%PDF-1.4\ngarbage"), "_PDFUnreadable"},
                          {"no file", std::nullopt, "_PDFMissing"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.content) PDFMediaPaneTestFile::writeFile(file, *c.content);
        else ASSERT_TRUE(QFile::remove(file));
        // The pane is opened after the file was changed, so that it meets the broken file on
        // loading.
        Pane* pane = openPdfPane(document, pdf);
        ASSERT_TRUE(pane && pane->pdfSubView());
        Viewer* viewer = pane->pdfSubView();
        ASSERT_TRUE(viewer->pdfView());
        // The page view is still there, only without pages, so the commands below have something
        // to act on.
        EXPECT_EQ(viewer->pdfView()->pageCount(), 0);
        // Only the beginning is compared, which leaves room for details after the sentence.
        EXPECT_TRUE(viewer->problem().startsWith(text(c.reasonKey))) << viewer->problem().toStdString();
        ASSERT_TRUE(viewer->messageLabel());
        EXPECT_FALSE(viewer->messageLabel()->isHidden());
        EXPECT_EQ(viewer->messageLabel()->text(), viewer->problem());
        // With no pages there is nothing to turn to, and the current page must stay 0 instead of
        // moving on.
        viewer->nextPage();
        viewer->magnifyPlus();
        EXPECT_EQ(viewer->pdfView()->currentPage(), 0);

        // What is no readable PDF is never written under a PDF's name.
        Testing::answerer().reset();
        Testing::answerer().expectAlert(Platform::ModalResponseOK, text("_SavePDFFailedMessage"));
        // The two alerts are queued in the order of the commands below, saving first and then
        // opening.
        Testing::answerer().expectAlert(Platform::ModalResponseOK, text("_OpenPDFInViewerFailedMessage"));
        opened.clear();
        viewer->saveAsFile();
        viewer->openInPreview();
        Testing::advance(0.5);
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
        // The refusal has to come before the user is asked for a place, so not even a panel may
        // appear.
        EXPECT_TRUE(Testing::answerer().shownPanels().isEmpty()) << "no save panel";
        EXPECT_TRUE(opened.isEmpty());
        // No temporary copy was made either; the viewer belongs to a newly opened pane, so the
        // path cannot stem from an earlier case.
        EXPECT_TRUE(viewer->lastTemporaryFilePath().isEmpty());
        // Both alerts give the same reason as the label in the pane, so the user reads one
        // explanation everywhere.
        for (const Platform::ScriptedAnswerer::AlertRecord& alert : Testing::answerer().shownAlerts())
            EXPECT_EQ(alert.informativeText, viewer->problem());
        // The pane is taken off the path and given time to go, so that the next case opens its own
        // and reads the file again.
        document->pathPaneContainerController()->removeLastFunctionPane();
        Testing::advance(0.5);
    }
}
