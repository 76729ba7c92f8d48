/*
 * Drives a text field with simulated key presses and checks the exact order in which its delegate,
 * its notification observers and its action target hear about them. One object plays both delegate
 * and target, so delegate calls and the action land in one list and their relative order can be
 * compared. Setting the string in code must leave that list empty, while a typed key opens an edit
 * that Return or Escape closes.
 */
#include "Platform/UI/TextField.h"
#include "support/TestSupport.h"

#include "Platform/Base/NotificationCenter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace Platform;

namespace TextFieldTestFile {

using Testing::pressKey;
using Testing::typeText;

// Answers false to a command selector unless a test has put it in `handles`, so by default the
// field goes on with its own behaviour for the key.
class FieldDelegate : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    QStringList handles; // selectors answered as handled
    Q_INVOKABLE void controlTextDidBeginEditing(QObject*) { calls << QStringLiteral("begin"); }
    Q_INVOKABLE void controlTextDidChange(QObject*) { calls << QStringLiteral("change"); }
    Q_INVOKABLE void controlTextDidEndEditing(QObject*) { calls << QStringLiteral("end"); }
    Q_INVOKABLE bool doCommandBySelector(QObject*, QString selector)
    {
        // Recorded before the answer is worked out, so refused and handled commands both show up
        // in `calls`.
        calls << selector;
        return handles.contains(selector);
    }
    Q_INVOKABLE void commit(QObject*) { calls << QStringLiteral("action"); }
};

} // namespace TextFieldTestFile

using namespace TextFieldTestFile;

TEST(TextField, EditingBeginsWithTheFirstKeystrokeAndEndsOnReturn)
{
    TextField field;
    FieldDelegate delegate;
    field.setDelegate(&delegate);
    field.setTarget(&delegate);
    field.setAction(QStringLiteral("commit:"));
    int movement = -1;
    // The lambda holds a reference to the local `movement`, so the observer has to be removed
    // before the test returns.
    const quint64 token = NotificationCenter::defaultCenter().addObserver(
        nullptr, ControlTextDidEndEditingNotification, QVariant(),
        [&](const Notification& n) { movement = n.userInfo.value(TextMovementKey).toInt(); });
    field.setStringValue(QStringLiteral("set in code"));
    EXPECT_TRUE(delegate.calls.isEmpty()); // code does not begin an edit
    EXPECT_EQ(field.currentEditor(), nullptr);
    typeText(&field, QStringLiteral("ab"));
    EXPECT_EQ(field.currentEditor(), &field);
    pressKey(&field, Qt::Key_Return);
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("change"), QStringLiteral("change"),
                                           QStringLiteral("insertNewline:"), QStringLiteral("end"), QStringLiteral("action")}));
    EXPECT_EQ(movement, int(TextMovementReturn));
    EXPECT_FALSE(field.isEditing());
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(TextField, TheDelegateFiltersCommandKeys)
{
    TextField field;
    FieldDelegate delegate;
    delegate.handles << QStringLiteral("insertNewline:") << QStringLiteral("moveDown:");
    field.setDelegate(&delegate);
    field.setTarget(&delegate);
    field.setAction(QStringLiteral("commit:"));
    typeText(&field, QStringLiteral("x"));
    pressKey(&field, Qt::Key_Return); // handled: editing goes on, no action
    pressKey(&field, Qt::Key_Down);
    EXPECT_TRUE(field.isEditing());
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("change"), QStringLiteral("insertNewline:"),
                                           QStringLiteral("moveDown:")}));
    // Escape is not handled: it ends the edit as a cancel, without the action.
    pressKey(&field, Qt::Key_Escape);
    EXPECT_FALSE(field.isEditing());
    // The first four entries were compared above, so `mid(4)` leaves just what Escape added, and
    // no "action" among it.
    EXPECT_EQ(delegate.calls.mid(4), (QStringList{QStringLiteral("cancelOperation:"), QStringLiteral("end")}));
}

#include "TextFieldTest.moc"
