/*
 * Drives a save dialog with Save, Discard and Cancel, as a sheet on a window and as a modal dialog
 * of its own. Each test makes a controller from a proposed name, sends key events or clicks, and
 * reads the controller's flags and name afterwards. Two delegate classes record which callback
 * they receive, with or without the controller as argument. The tests also follow the controller's
 * lifetime, as it holds on to itself while its dialog is up. Every test needs the dialog's nib
 * registered, which the fixture does.
 */
#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/Foundation/NibCache.h"
#include "Platform/UI/Images.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Platform;

namespace CustomSaveSheetTestDetail {

// Answers both forms of every callback: the one with the controller wins.
class FullDelegate : public QObject {
    Q_OBJECT
public:
    // Q_INVOKABLE makes both overloads callable by name at run time, without a common base class.
    // The colon in the recorded name marks the form that takes the controller.
    Q_INVOKABLE void saveChanges(QObject* sender) { note("saveChanges:", sender); }
    Q_INVOKABLE void discardChanges(QObject* sender) { note("discardChanges:", sender); }
    Q_INVOKABLE void cancelChanges(QObject* sender) { note("cancelChanges:", sender); }
    Q_INVOKABLE void saveChanges() { note("saveChanges", nullptr); }
    Q_INVOKABLE void discardChanges() { note("discardChanges", nullptr); }
    Q_INVOKABLE void cancelChanges() { note("cancelChanges", nullptr); }
    QStringList calls;
    QObject* lastSender = nullptr;
    QString nameSeen;
    // Becomes true if one of the three button flags was already set when the callback ran.
    bool flagSeen = false;

private:
    // Reads the controller during the callback, because the point is what a delegate can see at
    // that moment. The forms without argument pass null; the cast then fails and the name and flag
    // keep their earlier values.
    void note(const char* call, QObject* sender)
    {
        calls << QString::fromLatin1(call);
        lastSender = sender;
        if (auto* controller = qobject_cast<CustomSaveSheetController*>(sender)) {
            nameSeen = controller->saveName();
            flagSeen = controller->saveButtonPressed() || controller->discardButtonPressed() ||
                       controller->cancelButtonPressed();
        }
    }
};

// Answers only the forms without argument, as the chart and report panes do.
class PlainDelegate : public QObject {
    Q_OBJECT
public:
    // There is no overload with a sender here, so the controller has to fall back to the plain
    // form.
    Q_INVOKABLE void saveChanges() { calls << QStringLiteral("saveChanges"); }
    Q_INVOKABLE void discardChanges() { calls << QStringLiteral("discardChanges"); }
    Q_INVOKABLE void cancelChanges() { calls << QStringLiteral("cancelChanges"); }
    QStringList calls;
};

// Sends a press and a release straight to the widget, so neither focus nor a running event loop is
// needed and the effect is visible on return. Keys such as Backspace carry no text. Key events a
// widget ignores are passed on to its parents, so Return and Escape can act beyond the field.
void type(QWidget* field, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

struct CustomSaveSheetFixture : ::testing::Test {
    // Runs before each test. One test unregisters the nib and empties the cache, so both are set
    // up anew here; otherwise the result would depend on the order of the tests.
    void SetUp() override
    {
        NibCache::removeAllNibs();
        CustomSaveSheetController::registerNib();
    }
};

enum class Button { Save, Discard, Cancel };

QPushButton* buttonOf(CustomSaveSheetController& controller, Button button)
{
    // The switch has no default, so a compiler can warn when a new button is not handled. The null
    // after it only serves values outside the enumeration.
    switch (button) {
    case Button::Save: return controller.saveButton();
    case Button::Discard: return controller.discardButton();
    case Button::Cancel: return controller.cancelButton();
    }
    return nullptr;
}

} // namespace CustomSaveSheetTestDetail

using namespace CustomSaveSheetTestDetail;

TEST_F(CustomSaveSheetFixture, ProposedNameFillsTheFieldAndEnablesSave)
{
    struct Case {
        const char* what;
        QString name;
        QString shown;
        bool saveEnabled;
    };
    // Null and empty names behave alike: the field is empty and Save is off. QString compares null
    // and empty as equal, so the check on the name accepts either.
    const Case cases[] = {
        {"nil", QString(), QString(), false},
        {"empty", QStringLiteral(""), QString(), false},
        {"a name", QStringLiteral("Miller Family"), QStringLiteral("Miller Family"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto controller = CustomSaveSheetController::initWithSaveName(c.name);
        // An ASSERT, because the buttons and the field below come from the loaded dialog and are
        // dereferenced.
        ASSERT_NE(controller->saveSheet(), nullptr);
        EXPECT_EQ(controller->saveName(), c.shown);
        EXPECT_EQ(controller->saveButton()->isEnabled(), c.saveEnabled);
        // The controller is the delegate of its own name field, while nobody is yet set as the
        // delegate of the controller.
        EXPECT_EQ(controller->saveNameField()->delegate(), controller.get());
        EXPECT_EQ(controller->delegate(), nullptr);
        EXPECT_FALSE(controller->saveButtonPressed() || controller->discardButtonPressed() ||
                     controller->cancelButtonPressed());
    }
}

TEST_F(CustomSaveSheetFixture, TypingTheNameEmptyDisablesSave)
{
    auto controller = CustomSaveSheetController::initWithSaveName(QStringLiteral("A"));
    TextField* field = controller->saveNameField();
    ASSERT_TRUE(controller->saveButton()->isEnabled());
    // The cursor goes behind the "A", so that Backspace has a character to delete.
    field->setCursorPosition(1);
    type(field, Qt::Key_Backspace);
    EXPECT_EQ(controller->saveName(), QString());
    EXPECT_FALSE(controller->saveButton()->isEnabled());
    // Save has to follow the text in both directions, so a new letter must enable it again.
    type(field, Qt::Key_B, QStringLiteral("B"));
    EXPECT_EQ(controller->saveName(), QStringLiteral("B"));
    EXPECT_TRUE(controller->saveButton()->isEnabled());
}

TEST_F(CustomSaveSheetFixture, EachButtonEndsTheSheetAndReachesTheDelegate)
{
    struct Case {
        const char* what;
        Button button;
        QString fullCall;   // what a delegate with both forms gets
        QString plainCall;  // what a delegate with the plain form only gets
    };
    const Case cases[] = {
        {"save", Button::Save, QStringLiteral("saveChanges:"), QStringLiteral("saveChanges")},
        {"discard", Button::Discard, QStringLiteral("discardChanges:"), QStringLiteral("discardChanges")},
        {"cancel", Button::Cancel, QStringLiteral("cancelChanges:"), QStringLiteral("cancelChanges")},
    };
    // All nine runs, three buttons with three kinds of delegate, share this window. Each run must
    // therefore leave it without an attached sheet.
    Window parent(QSizeF(700, 500));
    parent.makeKeyAndOrderFront();
    for (const Case& c : cases) {
        // Kind 0 has both forms, kind 1 only the plain one, and kind 2 sets no delegate, so the
        // button must work without one.
        for (int delegateKind = 0; delegateKind < 3; ++delegateKind) {
            SCOPED_TRACE(std::string(c.what) + " delegate " + std::to_string(delegateKind));
            FullDelegate full;
            PlainDelegate plain;
            auto controller = CustomSaveSheetController::initWithSaveName(QStringLiteral("Miller Family"));
            // A QPointer does not keep its object alive and turns null when the object is
            // destroyed, so it shows the lifetime without changing it.
            QPointer<CustomSaveSheetController> guard(controller.get());
            if (delegateKind == 0) controller->setDelegate(&full);
            if (delegateKind == 1) controller->setDelegate(&plain);
            controller->setUserData(QStringLiteral("card 7"));
            controller->openSheetForWindow(&parent);
            // A sheet on a window does not count as running modal; only the other way of opening
            // does.
            EXPECT_FALSE(controller->isRunningModal());
            EXPECT_EQ(parent.attachedSheet(), controller->saveSheet());
            controller.reset();  // the sheet keeps itself alive while shown
            ASSERT_TRUE(guard);

            // The click runs its handlers before it returns, so flags, sheet and delegate can be
            // checked at once.
            buttonOf(*guard, c.button)->click();
            EXPECT_EQ(guard->saveButtonPressed(), c.button == Button::Save);
            EXPECT_EQ(guard->discardButtonPressed(), c.button == Button::Discard);
            EXPECT_EQ(guard->cancelButtonPressed(), c.button == Button::Cancel);
            EXPECT_EQ(parent.attachedSheet(), nullptr);
            EXPECT_FALSE(guard->saveSheet()->isVisible());
            if (delegateKind == 0) {
                // Comparing the whole list shows that exactly one call arrived: the plain form is
                // not called as well.
                EXPECT_EQ(full.calls, QStringList{c.fullCall});
                EXPECT_EQ(full.lastSender, guard.data());
                EXPECT_TRUE(full.flagSeen);  // the flag is set before the delegate hears
                EXPECT_EQ(full.nameSeen, QStringLiteral("Miller Family"));
            }
            if (delegateKind == 1) {
                EXPECT_EQ(plain.calls, QStringList{c.plainCall});
            }
            EXPECT_EQ(guard->userData().toString(), QStringLiteral("card 7"));
            // Lets pending events run. The controller must outlive the click itself, as the checks
            // above still use it, and goes away only here.
            Testing::advance(0);
            EXPECT_FALSE(guard);  // released at the end of the event
        }
    }
}

TEST_F(CustomSaveSheetFixture, RunModalReturnsOnceAButtonEndedIt)
{
    struct Case {
        const char* what;
        Button button;
    };
    const Case cases[] = {{"save", Button::Save}, {"discard", Button::Discard}, {"cancel", Button::Cancel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlainDelegate plain;
        auto controller = CustomSaveSheetController::initWithSaveName(QStringLiteral("Old name"));
        controller->setDelegate(&plain);
        controller->setModalWindowTitle(QStringLiteral("Name the new tree"));
        bool modalInside = false;
        bool runningModalInside = false;
        // The timer is set before runModal because that call blocks. It fires inside the modal
        // loop, where the state can be observed and a button clicked to end it. The captured
        // locals stay valid, since this scope waits until then.
        QTimer::singleShot(0, [&] {
            modalInside = ModalSession::modalWindow() == controller->saveSheet();
            runningModalInside = controller->isRunningModal();
            controller->saveNameField()->setText(QStringLiteral("New name"));
            buttonOf(*controller, c.button)->click();
        });
        // Returns only after the click made by the timer above.
        controller->runModal();
        EXPECT_TRUE(modalInside);
        EXPECT_TRUE(runningModalInside);
        EXPECT_EQ(controller->saveButtonPressed(), c.button == Button::Save);
        EXPECT_EQ(controller->discardButtonPressed(), c.button == Button::Discard);
        EXPECT_EQ(controller->cancelButtonPressed(), c.button == Button::Cancel);
        // The edited name stays readable whichever button ended the dialog, even Discard and
        // Cancel, so the caller has to look at the flags before using it.
        EXPECT_EQ(controller->saveName(), QStringLiteral("New name"));
        EXPECT_EQ(controller->saveSheet()->title(), QStringLiteral("Name the new tree"));
        EXPECT_FALSE(controller->saveSheet()->isVisible());
        EXPECT_FALSE(ModalSession::isRunning());
        EXPECT_EQ(plain.calls.size(), 1);
        // Pending events may still hold the controller's reference to itself, so they run before
        // the count is taken.
        Testing::advance(0);
        EXPECT_EQ(controller.use_count(), 1);  // only the caller's reference is left
    }
}

TEST_F(CustomSaveSheetFixture, ReturnSavesOnlyWithANameAndEscapeCancels)
{
    Window parent(QSizeF(700, 500));
    auto controller = CustomSaveSheetController::initWithSaveName(QString());
    controller->openSheetForWindow(&parent);
    TextField* field = controller->saveNameField();
    type(field, Qt::Key_Return);
    EXPECT_FALSE(controller->saveButtonPressed());  // Save is disabled with no name
    // The ignored Return must also leave the sheet open, not just the flag unset.
    EXPECT_EQ(parent.attachedSheet(), controller->saveSheet());
    type(field, Qt::Key_T, QStringLiteral("T"));
    type(field, Qt::Key_Return);
    EXPECT_TRUE(controller->saveButtonPressed());
    EXPECT_EQ(controller->saveName(), QStringLiteral("T"));
    EXPECT_EQ(parent.attachedSheet(), nullptr);

    // The same controller can be opened again. Were the Save flag kept from the first round, the
    // later Cancel would leave two flags set.
    controller->openSheetForWindow(&parent);  // the flags start afresh
    EXPECT_FALSE(controller->saveButtonPressed());
    type(field, Qt::Key_Escape);
    EXPECT_TRUE(controller->cancelButtonPressed());
    EXPECT_EQ(parent.attachedSheet(), nullptr);
}

TEST_F(CustomSaveSheetFixture, SettersReachTheDialogAndAMissingNibChangesNothing)
{
    auto controller = CustomSaveSheetController::initWithSaveName(QString());
    controller->setMessageText(QStringLiteral("Save the chart?"));
    controller->setInformativeText(QStringLiteral("Your changes are lost otherwise."));
    controller->setSaveButtonTitle(QStringLiteral("Keep"));
    controller->setDiscardButtonHidden(true);
    // The icon goes in at 128 by 128, but the view holds it at 64 by 64.
    controller->setIcon(Images::fallbackImage(QSizeF(128, 128)));
    EXPECT_EQ(controller->saveMessageText()->text(), QStringLiteral("Save the chart?"));
    EXPECT_EQ(controller->saveInformativeText()->text(), QStringLiteral("Your changes are lost otherwise."));
    EXPECT_EQ(controller->saveButton()->text(), QStringLiteral("Keep"));
    // The dialog is not on screen, so isVisible would be false in any case. isHidden tells whether
    // the button itself was hidden.
    EXPECT_TRUE(controller->discardButton()->isHidden());
    EXPECT_EQ(controller->iconView()->pixmap().size(), QSize(64, 64));
    controller->setDiscardButtonHidden(false);
    EXPECT_FALSE(controller->discardButton()->isHidden());

    // Both steps are needed: a nib left in the cache could still supply the dialog after its
    // registration is gone.
    Nib::unregisterNib(QString::fromLatin1(CustomSaveSheetController::kNibName));
    NibCache::removeAllNibs();
    // The log is emptied here so that the last check sees only messages caused by the controller
    // without a dialog.
    Testing::clearCapturedLog();
    Window parent(QSizeF(700, 500));
    auto orphan = CustomSaveSheetController::initWithSaveName(QStringLiteral("Name"));
    EXPECT_EQ(orphan->saveSheet(), nullptr);
    // The proposed "Name" is not reported back when there is no dialog to show it.
    EXPECT_EQ(orphan->saveName(), QString());
    orphan->openSheetForWindow(&parent);
    orphan->runModal();  // returns at once: there is nothing to run
    EXPECT_EQ(parent.attachedSheet(), nullptr);
    // Neither way of opening may leave the controller holding itself, as no button could ever
    // release it.
    EXPECT_EQ(orphan.use_count(), 1);
    EXPECT_TRUE(Testing::capturedLog().isEmpty());
}

TEST_F(CustomSaveSheetFixture, RendersAsAFinishedDialog)
{
    auto controller = CustomSaveSheetController::initWithSaveName(QStringLiteral("Miller Family"));
    controller->setMessageText(QStringLiteral("Name the new family tree"));
    controller->setInformativeText(QStringLiteral("The GEDCOM file is imported into a new tree with this name."));
    controller->setIcon(Images::imageNamed(QStringLiteral("PreferencePaneDatabase"), QSizeF(64, 64)));
    // The dialog is shown before it is grabbed and hidden again before the controller goes away.
    controller->saveSheet()->show();
    const QImage image = controller->saveSheet()->grab().toImage();
    // The grabbed image is measured in device pixels, so this size assumes a scale factor of 1.
    EXPECT_EQ(image.size(), QSize(440, 176));
    // The picture is written only when this variable names a directory; otherwise just the size is
    // checked.
    const QString out = qEnvironmentVariable("ORVANTA_RENDER_DIR");
    if (!out.isEmpty()) image.save(out + QStringLiteral("/save-sheet.png"));
    controller->saveSheet()->hide();
}

#include "CustomSaveSheetTest.moc"
