/*
 * Tests alerts and open and save panels in two ways. Under the first fixture a ScriptedAnswerer
 * stands in for the user: a test queues an expectation, runs the alert or panel, then compares the
 * returned code with the record of what was shown. The derived fixture removes the answerer, so
 * real Qt dialogs are built and clicked from code. Under the answerer a sheet's completion waits
 * for RunLoop::main().advance(), and objects that release themselves go away only once deferred
 * deletes are flushed, so the order of those two steps matters throughout. Reports and
 * expectations left over at the end of a test fail it.
 */
#include "Platform/Base/Error.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/ScriptedAnswerer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

using namespace Platform;

namespace AlertPanelTestHelpers {

// Delivers the deleteLater() requests of all objects at once. Qt normally handles them when
// control returns to an event loop, which these test bodies don't do, so a QPointer check for
// self-deletion has to call this first.
void deletePendingObjects()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The dialog's push buttons, left to right as laid out.
QStringList buttonTextsInOrder(QWidget* dialog)
{
    QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    // x() alone is relative to each button's own parent, so positions are mapped into the dialog
    // before comparing. mapTo() needs the dialog to be an ancestor, which findChildren()
    // guarantees. The order means something only once the dialog has been laid out.
    std::sort(buttons.begin(), buttons.end(), [dialog](QPushButton* a, QPushButton* b) {
        return a->mapTo(dialog, QPoint()).x() < b->mapTo(dialog, QPoint()).x();
    });
    QStringList texts;
    for (QPushButton* button : buttons) texts.append(button->text());
    return texts;
}

// Matches the whole text exactly and returns the first hit, or nullptr when no button carries that
// text.
QPushButton* buttonWithText(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

} // namespace AlertPanelTestHelpers

using namespace AlertPanelTestHelpers;

class AlertPanelTest : public ::testing::Test {
protected:
    // Runs before each test body. The outgoing answerer is remembered before the new one replaces
    // it, because TearDown() has to put it back.
    void SetUp() override
    {
        previous_ = ScriptedAnswerer::current();
        ScriptedAnswerer::install(&answerer_);
        // Reports are collected rather than failed on the spot, so a test can provoke one on
        // purpose and claim it with takeUnexpected(). The lambda holds this, so the handler is
        // tied to the fixture's lifetime.
        answerer_.setUnexpectedHandler([this](const QString& what) { unexpected_.append(what); });
        // With the virtual clock the tests decide when a pass happens by calling advance().
        // Cancelling everything afterwards keeps work queued by an earlier test from firing in
        // this one.
        RunLoop::main().setVirtualClock(true);
        RunLoop::main().cancelAll();
    }

    void TearDown() override
    {
        // A report that the test did not take is a failure, and its text is printed.
        EXPECT_TRUE(unexpected_.isEmpty()) << unexpected_.join(QLatin1Char('\n')).toStdString();
        // The opposite mistake: an expectation still queued means an alert or panel the test
        // counted on never appeared.
        EXPECT_EQ(answerer_.pendingExpectations(), 0)
            << answerer_.pendingExpectationDescriptions().join(QLatin1Char('\n')).toStdString();
        ScriptedAnswerer::install(previous_);
        // Scheduled calls are dropped before the deferred deletes run, so no completion left by
        // the test is delivered later, and self-releasing objects are freed before the next test
        // starts.
        RunLoop::main().cancelAll();
        deletePendingObjects();
    }

    // The unexpected reports so far, cleared: for tests that provoke them.
    QStringList takeUnexpected() { return std::exchange(unexpected_, {}); }

    // Belongs to the fixture, so each test begins with an empty queue and an empty record of shown
    // alerts and panels.
    ScriptedAnswerer answerer_;
    ScriptedAnswerer* previous_ = nullptr;
    // Filled by the handler set in SetUp(), emptied by takeUnexpected(), and required to be empty
    // in TearDown().
    QStringList unexpected_;
};

// ---- Alerts under the answerer

TEST_F(AlertPanelTest, RunModalReturnsTheScriptedButtonForOneTwoAndThreeButtons)
{
    const QStringList titles{ "Save", "Cancel", "Don't Save" };
    for (int count = 1; count <= 3; ++count) {
        // Covers every button of every alert size: 1 + 2 + 3 = 6 runs, each with a fresh Alert so
        // no state carries over.
        for (int index = 0; index < count; ++index) {
            Alert alert;
            alert.setMessageText(QStringLiteral("Question %1").arg(count));
            for (int i = 0; i < count; ++i) alert.addButtonWithTitle(titles.at(i));
            // Codes count up from the first button in the order added. With three buttons, index 2
            // scripts 1000 + 2 = 1002, the code for "Don't Save".
            answerer_.expectAlert(AlertFirstButtonReturn + index);
            EXPECT_EQ(alert.runModal(), AlertFirstButtonReturn + index) << count << " buttons, index " << index;
            EXPECT_EQ(answerer_.shownAlerts().constLast().buttons, titles.mid(0, count));
        }
    }
    // Pins the numbers themselves, since the loop above relies on the codes being consecutive.
    EXPECT_EQ(AlertSecondButtonReturn, 1001);
    EXPECT_EQ(AlertThirdButtonReturn, 1002);
}

TEST_F(AlertPanelTest, LegacyAlertsAnswerDefaultAlternateAndOther)
{
    // scripted is both the answer queued and the code runModal() must return; shownButtons lists
    // the titles that survive after blank ones are left out.
    struct Case {
        QString defaultButton, alternateButton, otherButton;
        int scripted;
        QStringList shownButtons;
    };
    // The legacy code follows the button's role, not its position. In the "Replace" / "Keep Both"
    // row the second visible button still answers AlertOtherReturn, because the missing alternate
    // leaves no gap on screen but keeps its code. With no titles at all a single "OK" appears.
    const Case cases[] = {
        { "Save", "Cancel", "Don't Save", AlertDefaultReturn, { "Save", "Cancel", "Don't Save" } },
        { "Save", "Cancel", "Don't Save", AlertAlternateReturn, { "Save", "Cancel", "Don't Save" } },
        { "Save", "Cancel", "Don't Save", AlertOtherReturn, { "Save", "Cancel", "Don't Save" } },
        { "Replace", "", "Keep Both", AlertOtherReturn, { "Replace", "Keep Both" } },
        { "", "", "", AlertDefaultReturn, { "OK" } },
    };
    for (const Case& c : cases) {
        // A factory alert schedules its own deletion after runModal(). Owning it here as well does
        // not free it twice, because destroying a QObject discards its pending deferred delete.
        std::unique_ptr<Alert> alert(
            Alert::alertWithMessageText("Legacy", c.defaultButton, c.alternateButton, c.otherButton, QString()));
        EXPECT_EQ(alert->buttonTitles(), c.shownButtons);
        answerer_.expectAlert(c.scripted, "Legacy");
        EXPECT_EQ(alert->runModal(), c.scripted) << c.shownButtons.join(',').toStdString();
    }
}

TEST_F(AlertPanelTest, ScriptedResponseNoButtonGivesIsReportedAndAnsweredAsCancel)
{
    Alert alert;
    alert.setMessageText("Delete the person?");
    alert.addButtonWithTitle("Delete");
    alert.addButtonWithTitle("Cancel");
    // The text filter matches, but the code 1002 belongs to a third button and this alert has two.
    // The expectation is used up, the mismatch is reported with the number, and the caller gets
    // 1001, the code of "Cancel".
    answerer_.expectAlert(AlertThirdButtonReturn, "Delete");
    EXPECT_EQ(alert.runModal(), AlertSecondButtonReturn);
    const QStringList reports = takeUnexpected();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains("1002")) << reports.first().toStdString();

    // A legacy alert answers 1 / 0 / -1, never 1000.
    std::unique_ptr<Alert> legacy(Alert::alertWithMessageText("Legacy", "OK", "Cancel", "", ""));
    // 1000 is a valid code for an alert with added buttons but not for a legacy one, so the answer
    // falls back to the alternate button, here "Cancel".
    answerer_.expectAlert(AlertFirstButtonReturn);
    EXPECT_EQ(legacy->runModal(), AlertAlternateReturn);
    EXPECT_EQ(takeUnexpected().size(), 1);
}

TEST_F(AlertPanelTest, UnexpectedAlertsCallTheHandlerAndAnswerLikeCancel)
{
    // make builds a fresh heap alert, which the loop takes ownership of; expected is the code
    // returned when nothing was scripted.
    struct Case {
        std::function<Alert*()> make;
        int expected;
    };
    // Shows which button stands for cancelling. Where one is titled "Cancel" its code is returned;
    // "A", "B", "C" give the last one, 1002, and a legacy alert without an alternate gives
    // AlertOtherReturn. An alert with a single button, or none added, answers 1000.
    const Case cases[] = {
        { [] { auto* a = new Alert; a->setMessageText("Three"); a->addButtonWithTitle("A"); a->addButtonWithTitle("B"); a->addButtonWithTitle("C"); return a; },
          AlertThirdButtonReturn },
        { [] { auto* a = new Alert; a->setMessageText("OK only"); a->addButtonWithTitle("OK"); return a; }, AlertFirstButtonReturn },
        { [] { auto* a = new Alert; a->setMessageText("No buttons"); return a; }, AlertFirstButtonReturn },
        { [] { return Alert::alertWithMessageText("Legacy", "Save", "Cancel", "Don't Save", ""); }, AlertAlternateReturn },
        { [] { return Alert::alertWithMessageText("Legacy", "Replace", "", "Keep", ""); }, AlertOtherReturn },
    };
    for (const Case& c : cases) {
        std::unique_ptr<Alert> alert(c.make());
        EXPECT_EQ(alert->runModal(), c.expected) << alert->messageText().toStdString();
        const QStringList reports = takeUnexpected();
        // Each unscripted run makes exactly one report. Taking it inside the loop keeps the count
        // per case and leaves nothing for TearDown() to fail on.
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports.first().contains(alert->messageText())) << reports.first().toStdString();
    }

    // An expectation that does not match stays queued for the alert it was meant for.
    answerer_.expectAlert(AlertFirstButtonReturn, "Delete");
    Alert other;
    other.setMessageText("Save changes?");
    other.addButtonWithTitle("Save");
    other.addButtonWithTitle("Cancel");
    // "Save changes?" does not contain "Delete", so the queued answer is passed over and this
    // alert is answered as cancelled.
    EXPECT_EQ(other.runModal(), AlertSecondButtonReturn);
    const QStringList reports = takeUnexpected();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains("Delete")) << "names the expectation: " << reports.first().toStdString();
    EXPECT_EQ(answerer_.pendingExpectations(), 1);

    Alert meant;
    meant.setMessageText("Delete 3 people?");
    meant.addButtonWithTitle("Delete");
    EXPECT_EQ(meant.runModal(), AlertFirstButtonReturn);
    // Unscripted alerts are recorded too: five from the table plus these two make seven.
    EXPECT_EQ(answerer_.shownAlerts().size(), 7);
}

TEST_F(AlertPanelTest, ModalDepthIsRaisedOnlyWhileRunModalAnswers)
{
    // Depths are compared with this starting value, so the checks hold whatever the depth was on
    // entry.
    const int before = RunLoop::main().modalDepth();
    Alert alert;
    alert.setMessageText("Modal");
    answerer_.expectAlert(AlertFirstButtonReturn);
    alert.runModal();
    // The record keeps the depth at the moment the alert was answered. Reading modalDepth() after
    // runModal() returns would show only the restored value, which the next check covers.
    EXPECT_EQ(answerer_.shownAlerts().constLast().modalDepth, before + 1);
    EXPECT_EQ(RunLoop::main().modalDepth(), before);

    auto* sheet = new Alert;
    sheet->setMessageText("Sheet");
    answerer_.expectAlert(AlertFirstButtonReturn);
    sheet->beginSheetModalForWindow(nullptr, [](int) {});
    EXPECT_EQ(answerer_.shownAlerts().constLast().modalDepth, before) << "a sheet blocks only its window";
    // Delivers the sheet's completion. The parentless sheet releases itself after that, and
    // TearDown() flushes the delete.
    RunLoop::main().advance(0);

    std::unique_ptr<OpenPanel> panel(new OpenPanel);
    // An empty list scripts a cancelled panel; the depth must rise and fall in that case as well.
    answerer_.expectOpenPanel({});
    panel->runModal();
    EXPECT_EQ(answerer_.shownPanels().constLast().modalDepth, before + 1);
    EXPECT_EQ(RunLoop::main().modalDepth(), before);
}

TEST_F(AlertPanelTest, RunModalRunsTheEndOfPassCallsFirst)
{
    bool ran = false;
    // Nothing here calls advance(), so the flag can only be set by runModal() itself. Work due at
    // the end of the current pass would otherwise wait for as long as the modal alert stayed up.
    RunLoop::main().callAtEndOfPass(nullptr, QString(), [&ran] { ran = true; });
    Alert alert;
    answerer_.expectAlert(AlertFirstButtonReturn);
    alert.runModal();
    EXPECT_TRUE(ran);
}

TEST_F(AlertPanelTest, SheetCompletionArrivesOnTheNextPassAndTheAlertThenDeletesItself)
{
    auto* alert = new Alert;
    QPointer<Alert> guard(alert);
    alert->setMessageText("Revert to the saved version?");
    alert->addButtonWithTitle("Revert");
    alert->addButtonWithTitle("Cancel");
    answerer_.expectAlert(AlertSecondButtonReturn, "Revert");
    QList<int> responses;
    // The answer is picked and recorded during this call, but the completion is held back until
    // the run loop advances, so callers never see it run inside beginSheetModalForWindow().
    alert->beginSheetModalForWindow(nullptr, [&responses](int response) { responses.append(response); });
    EXPECT_TRUE(responses.isEmpty()) << "not before the pass";
    EXPECT_TRUE(answerer_.shownAlerts().constLast().sheet);
    // The answerer replaces the dialog, so no window exists even though the sheet is pending.
    EXPECT_EQ(alert->window(), nullptr);

    RunLoop::main().advance(0);
    EXPECT_EQ(responses, QList<int>{ AlertSecondButtonReturn });
    // A second pass shows that the completion is delivered once and not repeated.
    RunLoop::main().advance(1);
    EXPECT_EQ(responses.size(), 1);
    ASSERT_FALSE(guard.isNull()) << "deleted later, not inside its completion";
    deletePendingObjects();
    EXPECT_TRUE(guard.isNull());

    // With a parent, the parent keeps it.
    QObject owner;
    // Alert and owner differ from the case above only in the parent link. The completion still
    // runs on the next pass, but no deletion is scheduled; the alert goes when owner leaves scope.
    auto* owned = new Alert(&owner);
    QPointer<Alert> ownedGuard(owned);
    answerer_.expectAlert(AlertFirstButtonReturn);
    owned->beginSheetModalForWindow(nullptr, [](int) {});
    RunLoop::main().advance(0);
    deletePendingObjects();
    EXPECT_FALSE(ownedGuard.isNull());
}

TEST_F(AlertPanelTest, AlertDeletedWhileItsSheetIsPendingNeverCallsItsCompletion)
{
    auto* alert = new Alert;
    answerer_.expectAlert(AlertFirstButtonReturn);
    bool called = false;
    alert->beginSheetModalForWindow(nullptr, [&called](int) { called = true; });
    // Deleted between the scripted answer and its delivery. The expectation was already used when
    // the sheet began, so TearDown() finds none pending, and the advance below must skip the
    // callback of the dead alert.
    delete alert;
    RunLoop::main().advance(0);
    EXPECT_FALSE(called);
}

TEST_F(AlertPanelTest, FactoryAlertsReleaseThemselvesAfterRunModal)
{
    const Error error(CocoaErrorDomain, FileReadNoSuchFileError, "The file “tree.ged” couldn’t be opened.",
                      "Check the file’s name and try again.");
    // Held as a raw pointer because the alert frees itself after runModal(). It stays readable
    // until deferred deletes are processed, so callers can still query its state in between.
    Alert* alert = Alert::alertWithError(error);
    QPointer<Alert> guard(alert);
    EXPECT_EQ(alert->messageText(), error.localizedDescription());
    EXPECT_EQ(alert->informativeText(), error.localizedRecoverySuggestion());
    EXPECT_EQ(alert->buttonTitles(), QStringList{ "OK" });
    answerer_.expectAlert(AlertFirstButtonReturn, "tree.ged");
    EXPECT_EQ(alert->runModal(), AlertFirstButtonReturn);
    ASSERT_FALSE(guard.isNull()) << "readable until control returns to the event loop";
    deletePendingObjects();
    EXPECT_TRUE(guard.isNull());

    // A stack alert run modally stays its creator's: releasing it here would free a stack object.
    Alert own;
    QPointer<Alert> ownGuard(&own);
    answerer_.expectAlert(AlertFirstButtonReturn);
    own.runModal();
    deletePendingObjects();
    EXPECT_FALSE(ownGuard.isNull());
}

TEST_F(AlertPanelTest, SuppressionStateIsReadableAfterTheAlertEnds)
{
    // initial is the box before the alert runs and after is the state scripted for it, which must
    // be readable once runModal() has returned.
    struct Case {
        int response;
        bool initial, after;
    };
    const Case cases[] = {
        { AlertFirstButtonReturn, false, true },
        { AlertSecondButtonReturn, false, true },   // Cancel keeps the ticked box too
        { AlertSecondButtonReturn, true, false },
    };
    for (const Case& c : cases) {
        Alert alert;
        alert.setMessageText("Merge the two persons?");
        alert.addButtonWithTitle("Merge");
        alert.addButtonWithTitle("Cancel");
        alert.setShowsSuppressionButton(true);
        alert.setSuppressionButtonState(c.initial);
        // The third argument sets the checkbox as part of the answer. In the last row a box that
        // starts ticked is scripted to false, so a run can clear it as well as set it.
        answerer_.expectAlert(c.response, "Merge", c.after);
        EXPECT_EQ(alert.runModal(), c.response);
        EXPECT_EQ(alert.suppressionButtonState(), c.after);
        EXPECT_TRUE(answerer_.shownAlerts().constLast().showsSuppressionButton);
    }
    Alert defaults;
    EXPECT_EQ(defaults.suppressionButtonTitle(), "Do not show this message again");

    // On a sheet the state is set by the time the completion runs.
    auto* sheet = new Alert;
    sheet->setShowsSuppressionButton(true);
    answerer_.expectAlert(AlertFirstButtonReturn, QString(), true);
    bool stateInCompletion = false;
    // Capturing the raw pointer works because the sheet's own deletion is deferred until after its
    // completion has returned.
    sheet->beginSheetModalForWindow(nullptr, [&stateInCompletion, sheet](int) { stateInCompletion = sheet->suppressionButtonState(); });
    RunLoop::main().advance(0);
    EXPECT_TRUE(stateInCompletion);

    // Ticking a box the alert does not show is a scripting mistake.
    Alert without;
    answerer_.expectAlert(AlertFirstButtonReturn, QString(), true);
    // The button answer is still given; only the tick is refused, leaving the state false and one
    // report behind.
    without.runModal();
    EXPECT_FALSE(without.suppressionButtonState());
    EXPECT_EQ(takeUnexpected().size(), 1);
}

TEST_F(AlertPanelTest, InformativeTextIsVerbatim)
{
    // Mixes printf-style, %@ and QString::arg() placeholders with an HTML tag. Any formatting step
    // or rich-text rendering on the way to the screen would alter it.
    const QString text = QStringLiteral("100% of %@ done, %d left, %% <b>bold</b> %1");
    std::unique_ptr<Alert> alert(Alert::alertWithMessageText("Progress %@", "OK", "", "", text));
    EXPECT_EQ(alert->informativeText(), text);
    EXPECT_EQ(alert->messageText(), "Progress %@");
    answerer_.expectAlert(AlertDefaultReturn, "Progress %@");
    alert->runModal();
    EXPECT_EQ(answerer_.shownAlerts().constLast().informativeText, text);

    // The alert has been run and awaits its deferred delete, but nothing has flushed that yet, so
    // a dialog can still be built from it. The caller owns the returned box.
    std::unique_ptr<QMessageBox> box(alert->buildDialog());
    // This is the object name QMessageBox itself gives the label for its informative text.
    auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), text);
    // QLabel guesses the format by default and would render <b>bold</b> as markup, so plain text
    // has to be set explicitly.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

// ---- Panels under the answerer

TEST_F(AlertPanelTest, OpenPanelAnswersChosenPathsOrCancel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither file is created; the scripted panel accepts these paths without their existing on
    // disk.
    const QString a = dir.filePath("a.ged"), b = dir.filePath("b.ged");

    std::unique_ptr<OpenPanel> panel(new OpenPanel);
    panel->setAllowsMultipleSelection(true);
    panel->setAllowedFileTypes({ "ged" });
    panel->setMessage("Choose the files to import");
    answerer_.expectOpenPanel({ a, b });
    EXPECT_EQ(panel->runModal(), ModalResponseOK);
    // The extra parentheses keep the preprocessor from reading the comma inside the braces as a
    // macro argument separator.
    EXPECT_EQ(panel->URLs(), (QStringList{ a, b }));
    // With several files chosen, URL() gives the first of them.
    EXPECT_EQ(panel->URL(), a);
    const auto record = answerer_.shownPanels().constLast();
    EXPECT_EQ(record.kind, "open");
    EXPECT_EQ(record.message, "Choose the files to import");
    EXPECT_EQ(record.allowedFileTypes, QStringList{ "ged" });

    answerer_.expectOpenPanel({});
    EXPECT_EQ(panel->runModal(), ModalResponseCancel);
    EXPECT_TRUE(panel->URLs().isEmpty()) << "a new run forgets the last choice";
    EXPECT_TRUE(panel->URL().isEmpty());
}

TEST_F(AlertPanelTest, OpenPanelRejectsAnswersItCouldNotGive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The package and the plain folder really exist, so the panel can tell that both paths are
    // directories.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Family.qvzpkg/media"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("Folder"));
    const QString package = dir.filePath("Family.qvzpkg");
    const QString folder = dir.filePath("Folder");

    // configure changes the settings of a default panel; accepted says whether the scripted choice
    // must come back or be refused.
    struct Case {
        const char* name;
        std::function<void(OpenPanel&)> configure;
        QStringList chosen;
        bool accepted;
    };
    // Rows come mostly in pairs where one setting flips the result. A package counts as a file
    // until packages are browsed as directories; then it is refused like any folder while
    // directories are off, and the files inside it become choosable.
    const Case cases[] = {
        { "two files, single selection", [](OpenPanel&) {}, { dir.filePath("a.ged"), dir.filePath("b.ged") }, false },
        { "type not allowed", [](OpenPanel& p) { p.setAllowedFileTypes({ "ged" }); }, { dir.filePath("a.txt") }, false },
        { "type allowed, any case", [](OpenPanel& p) { p.setAllowedFileTypes({ "ged" }); }, { dir.filePath("a.GED") }, true },
        { "folder without canChooseDirectories", [](OpenPanel&) {}, { folder }, false },
        { "folder with canChooseDirectories", [](OpenPanel& p) { p.setCanChooseDirectories(true); }, { folder }, true },
        { "file with files off", [](OpenPanel& p) { p.setCanChooseFiles(false); p.setCanChooseDirectories(true); }, { dir.filePath("a.ged") }, false },
        { "package chosen as a file", [](OpenPanel& p) { p.setAllowedFileTypes({ "qvzpkg" }); }, { package }, true },
        { "package as folder when browsed", [](OpenPanel& p) { p.setTreatsFilePackagesAsDirectories(true); }, { package }, false },
        { "inside a package", [](OpenPanel&) {}, { package + "/media/photo.jpg" }, false },
        { "inside a browsed package", [](OpenPanel& p) { p.setTreatsFilePackagesAsDirectories(true); }, { package + "/media/photo.jpg" }, true },
    };
    for (const Case& c : cases) {
        // A new panel for each row, so the settings of one case cannot leak into the next.
        OpenPanel panel;
        c.configure(panel);
        answerer_.expectOpenPanel(c.chosen);
        EXPECT_EQ(panel.runModal(), c.accepted ? ModalResponseOK : ModalResponseCancel) << c.name;
        // A refused choice must leave no path behind, besides returning the cancel code and making
        // one report.
        EXPECT_EQ(panel.URLs(), c.accepted ? c.chosen : QStringList{}) << c.name;
        EXPECT_EQ(takeUnexpected().size(), c.accepted ? 0 : 1) << c.name;
    }
}

TEST_F(AlertPanelTest, SavePanelAddsTheAllowedExtension)
{
    struct Case {
        QStringList allowed;
        QString chosen, expected;
    };
    // A name keeps its extension if that is on the list, in any case: "tree.GED" is unchanged.
    // Otherwise the first allowed type is appended, never substituted, so "tree.bak" becomes
    // "tree.bak.ged". Only the last suffix counts, which turns "tree.ged.bak" into
    // "tree.ged.bak.ged". A leading dot in the type is not doubled, and an empty list adds
    // nothing.
    const Case cases[] = {
        { { "ged" }, "/t/tree", "/t/tree.ged" },
        { { "ged" }, "/t/tree.GED", "/t/tree.GED" },
        { { "ged", "txt" }, "/t/notes.txt", "/t/notes.txt" },
        { { "ged", "txt" }, "/t/tree.bak", "/t/tree.bak.ged" },
        { { "ged" }, "/t/tree.ged.bak", "/t/tree.ged.bak.ged" },
        { { ".ged" }, "/t/tree", "/t/tree.ged" },
        { {}, "/t/tree", "/t/tree" },
    };
    for (const Case& c : cases) {
        SavePanel panel;
        panel.setAllowedFileTypes(c.allowed);
        answerer_.expectSavePanel(c.chosen);
        EXPECT_EQ(panel.runModal(), ModalResponseOK) << c.chosen.toStdString();
        EXPECT_EQ(panel.URL(), c.expected);
    }
}

TEST_F(AlertPanelTest, SavePanelCancelSheetAndMismatch)
{
    std::unique_ptr<SavePanel> panel(new SavePanel);
    panel->setNameFieldStringValue("Family Tree");
    panel->setAllowedFileTypes({ "ged" });
    // A null string scripts a cancel for a save panel, as an empty list does for an open panel.
    answerer_.expectSavePanel(QString());
    EXPECT_EQ(panel->runModal(), ModalResponseCancel);
    EXPECT_TRUE(panel->URL().isEmpty());
    EXPECT_EQ(answerer_.shownPanels().constLast().kind, "save");
    EXPECT_EQ(answerer_.shownPanels().constLast().nameFieldStringValue, "Family Tree");

    auto* sheet = SavePanel::savePanel();
    QPointer<SavePanel> guard(sheet);
    sheet->setAllowedFileTypes({ "ged" });
    answerer_.expectSavePanel("/t/export");
    QString urlInCompletion;
    // Starts at -1 to mark that the completion has not run; the check before advance() relies on
    // it.
    int response = -1;
    sheet->beginSheetModalForWindow(nullptr, [&, sheet](int r) {
        response = r;
        // Read inside the completion because the parentless panel is released afterwards. The
        // extension has already been added by then.
        urlInCompletion = sheet->URL();
    });
    EXPECT_EQ(response, -1);
    RunLoop::main().advance(0);
    EXPECT_EQ(response, ModalResponseOK);
    EXPECT_EQ(urlInCompletion, "/t/export.ged");
    deletePendingObjects();
    EXPECT_TRUE(guard.isNull());

    // A save expectation does not answer an open panel, and stays queued.
    answerer_.expectSavePanel("/t/x.ged");
    OpenPanel open;
    // Expectations are matched by kind as well, so the open panel is unscripted and cancels with
    // one report.
    EXPECT_EQ(open.runModal(), ModalResponseCancel);
    EXPECT_EQ(takeUnexpected().size(), 1);
    EXPECT_EQ(answerer_.pendingExpectations(), 1);
    // The same panel object can be run again after its earlier cancel. This run uses the
    // expectation left over, which TearDown() would otherwise report.
    EXPECT_EQ(panel->runModal(), ModalResponseOK);
    EXPECT_EQ(panel->URL(), "/t/x.ged");
}

// ---- The real dialogs, headless

class AlertPanelDialogTest : public AlertPanelTest {
protected:
    // The base SetUp() has to run first, since it installs the answerer that is then removed.
    // Without an answerer the alerts and panels show their real dialogs. The base TearDown() still
    // restores the previous answerer.
    void SetUp() override
    {
        AlertPanelTest::SetUp();
        ScriptedAnswerer::install(nullptr);
    }
};

TEST_F(AlertPanelDialogTest, BuiltDialogShowsButtonsInOrderAndRenders)
{
    Alert alert;
    alert.setMessageText("Do you want to save the changes?");
    alert.setInformativeText("Your changes will be lost if you don't save them.");
    alert.setAlertStyle(AlertStyleCritical);
    alert.addButtonWithTitle("Save");
    alert.addButtonWithTitle("Cancel");
    alert.addButtonWithTitle("Don't Save");
    alert.setShowsSuppressionButton(true);
    alert.setSuppressionButtonTitle("Always save");

    std::unique_ptr<QMessageBox> box(alert.buildDialog());
    // Rendering also lays the dialog out without showing it, which gives the buttons the positions
    // compared below.
    const QImage image = box->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 100);
    // Qt's button boxes may arrange buttons by role to suit the platform, so this compares the
    // positions on screen with the order in which they were added.
    EXPECT_EQ(buttonTextsInOrder(box.get()), (QStringList{ "Save", "Cancel", "Don't Save" }));
    EXPECT_EQ(box->text(), alert.messageText());
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    // Return and Escape go to different buttons: the first one added is the default, while the one
    // titled "Cancel" takes Escape although it sits in the middle.
    EXPECT_EQ(box->defaultButton()->text(), "Save");
    ASSERT_NE(box->escapeButton(), nullptr);
    EXPECT_EQ(box->escapeButton()->text(), "Cancel");
    ASSERT_NE(box->checkBox(), nullptr);
    EXPECT_EQ(box->checkBox()->text(), "Always save");
    EXPECT_EQ(alert.window(), nullptr) << "built, not shown";
}

TEST_F(AlertPanelDialogTest, SheetOnAWindowAnswersTheClickedButton)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    auto* alert = new Alert;
    QPointer<Alert> guard(alert);
    alert->setMessageText("Delete the event?");
    alert->addButtonWithTitle("Delete");
    alert->addButtonWithTitle("Cancel");
    alert->setShowsSuppressionButton(true);
    QList<int> responses;
    bool suppression = false;
    alert->beginSheetModalForWindow(&window, [&, alert](int response) {
        responses.append(response);
        suppression = alert->suppressionButtonState();
    });
    // While a real sheet is up, window() exposes its dialog; it is null again once the sheet has
    // been answered.
    auto* box = qobject_cast<QMessageBox*>(alert->window());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &window);
    // A window-modal sheet runs no nested loop, so the depth stays at zero while the box is
    // visible.
    EXPECT_EQ(RunLoop::main().modalDepth(), 0);
    EXPECT_TRUE(responses.isEmpty());

    // Ticked before the click, because the click ends the sheet and the completion reads the state
    // at that point.
    box->checkBox()->setChecked(true);
    buttonWithText(box, "Cancel")->click();
    // No advance() is needed here: with a real dialog the completion runs during click(), unlike
    // under the answerer.
    EXPECT_EQ(responses, QList<int>{ AlertSecondButtonReturn });
    EXPECT_TRUE(suppression);
    EXPECT_EQ(alert->window(), nullptr);
    deletePendingObjects();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(AlertPanelDialogTest, RunModalExecsTheDialogInsideTheModalDepth)
{
    std::unique_ptr<Alert> alert(Alert::alertWithMessageText("Replace the file?", "Replace", "Cancel", "Keep Both", ""));
    int depthWhileShown = -1;
    QString clicked;
    // runModal() blocks, so the click must be queued beforehand. The zero timer fires inside the
    // dialog's own event loop, when window() is set and the depth is raised. The locals captured
    // by reference stay alive because runModal() returns only after the click.
    QTimer::singleShot(0, [&] {
        depthWhileShown = RunLoop::main().modalDepth();
        auto* box = qobject_cast<QMessageBox*>(alert->window());
        if (QPushButton* button = box ? buttonWithText(box, "Keep Both") : nullptr) {
            clicked = button->text();
            button->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->done(0);   // never hang the run on a broken path
        }
    });
    // "Keep Both" was passed as the third title, so clicking it gives the legacy code for the
    // other button, not 1002.
    EXPECT_EQ(alert->runModal(), AlertOtherReturn);
    EXPECT_EQ(clicked, "Keep Both");
    EXPECT_EQ(depthWhileShown, 1);
    EXPECT_EQ(RunLoop::main().modalDepth(), 0);
    EXPECT_EQ(alert->window(), nullptr);
}

TEST_F(AlertPanelDialogTest, SavePanelSheetChoosesTheTypedNameWithItsExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget window;
    window.show();
    auto* panel = SavePanel::savePanel();
    panel->setDirectoryURL(dir.path());
    panel->setAllowedFileTypes({ "ged" });
    panel->setMessage("Export the tree as GEDCOM");
    panel->setPrompt("Export");
    int response = -1;
    QString url;
    panel->beginSheetModalForWindow(&window, [&, panel](int r) {
        response = r;
        url = panel->URL();
    });
    // The panel's window is a dialog that holds the message label and the QFileDialog as children,
    // hence the two lookups below.
    QWidget* dialog = panel->window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    auto* message = dialog->findChild<QLabel*>("PanelMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Export the tree as GEDCOM");
    EXPECT_TRUE(message->isVisible());
    auto* files = dialog->findChild<QFileDialog*>();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(files->labelText(QFileDialog::Accept), "Export");
    // Allowed types are given as bare extensions and turned into wildcard filters for the file
    // dialog.
    EXPECT_EQ(files->nameFilters(), QStringList{ "*.ged" });

    files->selectFile("family");
    // QFileDialog declares accept() protected while QDialog has it public. The cast makes the call
    // legal, and virtual dispatch still reaches the file dialog's version.
    static_cast<QDialog*>(files)->accept();   // the OK button
    EXPECT_EQ(response, ModalResponseOK);
    // The name was entered as "family", so the extension comes from the panel. Both sides pass
    // through QFileInfo so that differences in path spelling don't matter.
    EXPECT_EQ(QFileInfo(url).absoluteFilePath(), QFileInfo(dir.filePath("family.ged")).absoluteFilePath());
    EXPECT_EQ(panel->window(), nullptr);
}

TEST_F(AlertPanelDialogTest, OpenPanelChoosesAPackageAsAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // On disk a package is an ordinary directory; what the test checks is that it can be picked
    // like a single file.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Family.qvzpkg"));
    auto* panel = new OpenPanel;   // a parentless sheet panel deletes itself once done
    panel->setDirectoryURL(dir.path());
    panel->setAllowedFileTypes({ "qvzpkg" });
    int response = -1;
    QString url;
    panel->beginSheetModalForWindow(nullptr, [&response, &url, panel](int r) {
        response = r;
        url = panel->URL();
    });
    // Yields null if either the window or the file dialog is absent, so the assertion below stops
    // the test before anything is dereferenced.
    auto* files = panel->window() ? panel->window()->findChild<QFileDialog*>() : nullptr;
    ASSERT_NE(files, nullptr);
    // In this mode a plain QFileDialog enters a directory on accept instead of choosing it, so
    // getting the package back as the answer depends on the panel's own handling.
    EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFile);
    files->selectFile(dir.filePath("Family.qvzpkg"));
    static_cast<QDialog*>(files)->accept();   // the OK button
    EXPECT_EQ(response, ModalResponseOK);
    EXPECT_EQ(QFileInfo(url).fileName(), "Family.qvzpkg");
}
