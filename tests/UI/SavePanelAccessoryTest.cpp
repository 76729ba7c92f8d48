/*
 * Checks how a save panel treats a hidden file extension and a caller's accessory widget. One test
 * reads the displayed name directly, one inspects the dialog the panel builds, and one runs a
 * sheet whose answer is scripted beforehand. The accessory has to outlive the dialog, because
 * callers read its fields once the choice is made.
 */
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace SavePanelAccessoryTestFile {

// The resolution field a PNG export adds below the file chooser.
QWidget* resolutionAccessory()
{
    // Created without a parent; the field inside belongs to it and is found again by its object
    // name.
    auto* accessory = new QWidget;
    accessory->resize(200, 50);
    auto* field = new QLineEdit(QStringLiteral("72"), accessory);
    field->setObjectName(QStringLiteral("resolution"));
    field->setGeometry(140, 14, 50, 22);
    return accessory;
}

} // namespace SavePanelAccessoryTestFile

using namespace SavePanelAccessoryTestFile;

TEST(SavePanelAccessory, TheNameFieldHidesOnlyAnAllowedExtensionWhenAsked)
{
    struct Case {
        const char* name;
        bool hidden;
        QString expected;
    };
    // The match ignores case, and a name that consists of the extension alone stays whole.
    const Case cases[] = {
        {"Chart.png", true, "Chart"},
        {"Chart.PNG", true, "Chart"},
        {"Chart.png", false, "Chart.png"},
        {"Chart.jpg", true, "Chart.jpg"}, // not an allowed type: nothing to hide
        {".png", true, ".png"},           // nothing would be left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::SavePanel panel;
        panel.setAllowedFileTypes({QStringLiteral("png")});
        panel.setExtensionHidden(c.hidden);
        panel.setNameFieldStringValue(c.name);
        EXPECT_EQ(panel.displayedNameFieldStringValue(), c.expected);
    }
}

TEST(SavePanelAccessory, TheDialogShowsTheAccessoryAndGivesItBackWhenItEnds)
{
    Platform::SavePanel panel;
    panel.setAllowedFileTypes({QStringLiteral("png")});
    panel.setExtensionHidden(true);
    panel.setNameFieldStringValue(QStringLiteral("Chart.png"));
    panel.setAccessoryView(resolutionAccessory());
    // A QPointer turns null when its widget is destroyed, which makes the check after the dialog's
    // deletion possible.
    QPointer<QWidget> accessory = panel.accessoryView();

    QDialog* dialog = panel.buildDialog();
    EXPECT_TRUE(dialog->isAncestorOf(accessory));
    auto* files = dialog->findChild<QFileDialog*>();
    ASSERT_NE(files, nullptr);
    // This is the object name Qt gives the name field of its own, non-native file dialog.
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Chart"));

    files->reject();
    // Qt deletes a widget's children with it, so the accessory must have been taken out of the
    // dialog by now.
    delete dialog;
    ASSERT_FALSE(accessory.isNull());
    EXPECT_EQ(accessory->parent(), nullptr);
    EXPECT_EQ(accessory->findChild<QLineEdit*>(QStringLiteral("resolution"))->text(), QStringLiteral("72"));
}

TEST(SavePanelAccessory, AChoiceWithoutTheHiddenExtensionGetsItAndTheAccessoryIsReadInTheCompletion)
{
    Platform::Window window;
    auto* panel = Platform::SavePanel::savePanel();
    panel->setAllowedFileTypes({QStringLiteral("png")});
    panel->setExtensionHidden(true);
    panel->setNameFieldStringValue(QStringLiteral("Chart.png"));
    panel->setAccessoryView(resolutionAccessory());
    panel->accessoryView()->findChild<QLineEdit*>(QStringLiteral("resolution"))->setText(QStringLiteral("300"));

    const QString chosen = Testing::testRoot() + QStringLiteral("/Chart");
    // The answer has to be in place before the sheet begins. It lacks the extension on purpose:
    // "/Chart" must come back as "/Chart.png".
    Testing::answerer().expectSavePanel(chosen);
    QString url, resolution;
    // The completion writes to locals by reference, so it has to run before the test returns. If
    // it never ran, both strings would stay empty and the checks below would fail.
    panel->beginSheetModalForWindow(&window, [&](int response) {
        ASSERT_EQ(response, Platform::ModalResponseOK);
        url = panel->URL();
        resolution = panel->accessoryView()->findChild<QLineEdit*>(QStringLiteral("resolution"))->text();
    });
    Platform::RunLoop::main().advance(0);
    EXPECT_EQ(url, chosen + QStringLiteral(".png"));
    EXPECT_EQ(resolution, QStringLiteral("300"));
}
