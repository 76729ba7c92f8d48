#include "Platform/UI/ResponderChain.h"

#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <functional>
#include <gtest/gtest.h>

using namespace Platform;

namespace ResponderChainTestFile {

// Records the actions it answers, under its name.
class Handler : public QObject {
    Q_OBJECT
public:
    explicit Handler(QString name, QStringList* log, QObject* parent = nullptr) : QObject(parent), name_(std::move(name)), log_(log) {}
    Q_INVOKABLE void copy(QObject*) { *log_ << name_ + QStringLiteral(":copy"); }
    Q_INVOKABLE void saveDocument(QObject*) { *log_ << name_ + QStringLiteral(":saveDocument"); }
    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item) { return item->tag() != 13; }

private:
    QString name_;
    QStringList* log_;
};

// A text field that answers copy: itself.
class Field : public QLineEdit {
    Q_OBJECT
public:
    explicit Field(QStringList* log, QWidget* parent) : QLineEdit(parent), log_(log) {}
    Q_INVOKABLE void copy(QObject*) { *log_ << QStringLiteral("field:copy"); }

private:
    QStringList* log_;
};

class Delegate : public QObject {
    Q_OBJECT
public:
    explicit Delegate(QStringList* log) : log_(log) {}
    Q_INVOKABLE void newDocument(QObject*) { *log_ << QStringLiteral("delegate:newDocument"); }

private:
    QStringList* log_;
};

} // namespace ResponderChainTestFile

using namespace ResponderChainTestFile;

TEST(ResponderChain, ActionsWithoutTargetReachTheFirstObjectThatAnswers)
{
    QStringList log;
    Window window;
    Field* field = new Field(&log, &window);
    Handler controller(QStringLiteral("controller"), &log);
    Handler document(QStringLiteral("document"), &log);
    Delegate delegate(&log);
    window.setWindowController(&controller);
    window.setDocument(&document);
    ResponderChain::setApplicationDelegate(&delegate);
    window.makeKeyAndOrderFront();

    // Without a focused field the window's controller answers first.
    EXPECT_TRUE(ResponderChain::sendAction(QStringLiteral("copy:"), nullptr, nullptr));
    ASSERT_TRUE(window.makeFirstResponder(field));
    EXPECT_EQ(window.firstResponder(), field);
    EXPECT_TRUE(ResponderChain::sendAction(QStringLiteral("copy:"), nullptr, nullptr));
    // Past the field and the window to the controller, then on to the delegate.
    EXPECT_TRUE(ResponderChain::sendAction(QStringLiteral("saveDocument:"), nullptr, nullptr));
    EXPECT_TRUE(ResponderChain::sendAction(QStringLiteral("newDocument:"), nullptr, nullptr));
    // An explicit target that does not answer gets nothing; nobody answering: false.
    EXPECT_FALSE(ResponderChain::sendAction(QStringLiteral("newDocument:"), &controller, nullptr));
    EXPECT_FALSE(ResponderChain::sendAction(QStringLiteral("performZoom:"), nullptr, nullptr));
    EXPECT_EQ(log, (QStringList{QStringLiteral("controller:copy"), QStringLiteral("field:copy"), QStringLiteral("controller:saveDocument"),
                                QStringLiteral("delegate:newDocument")}));
    // The chain in order.
    const QList<QObject*> chain = ResponderChain::chain();
    ASSERT_GE(chain.size(), 4);
    EXPECT_EQ(chain.first(), field);
    EXPECT_TRUE(chain.indexOf(&window) < chain.indexOf(&controller));
    EXPECT_TRUE(chain.indexOf(&controller) < chain.indexOf(&document));
    EXPECT_EQ(chain.last(), &delegate);
    ResponderChain::setApplicationDelegate(nullptr);
}

TEST(ResponderChain, MenuItemsAreValidatedAndSentAlongTheChain)
{
    QStringList log;
    ResponderChain::install();
    Window window;
    Handler controller(QStringLiteral("controller"), &log);
    window.setWindowController(&controller);
    window.makeKeyAndOrderFront();
    Menu menu(QStringLiteral("Edit"));
    MenuItem* copy = menu.addItemWithTitle(QStringLiteral("Copy"), QStringLiteral("copy:"));
    MenuItem* refused = menu.addItemWithTitle(QStringLiteral("Refused"), QStringLiteral("copy:"));
    refused->setTag(13);
    MenuItem* nobody = menu.addItemWithTitle(QStringLiteral("Paste"), QStringLiteral("paste:"));
    menu.update();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(refused->isEnabled()); // validateMenuItem said no
    EXPECT_FALSE(nobody->isEnabled());  // no one answers paste:
    EXPECT_TRUE(Menu::performActionForItem(copy));
    EXPECT_EQ(log, QStringList{QStringLiteral("controller:copy")});
    Menu::setValidationHook({});
    Menu::setNilTargetActionHook({});
}

namespace ResponderChainTestFile {

// The Edit menu's text commands, validated as the menu opens.
struct EditMenu {
    Menu menu{QStringLiteral("Edit")};
    QStringList actions{QStringLiteral("cut:"), QStringLiteral("copy:"), QStringLiteral("paste:"), QStringLiteral("delete_:"),
                        QStringLiteral("selectAll:")};
    EditMenu()
    {
        for (const QString& action : actions) menu.addItemWithTitle(action, action);
    }
    MenuItem* item(const QString& action) { return menu.itemAtIndex(actions.indexOf(action)); }
    // The enabled actions, as one line.
    std::string enabled()
    {
        menu.update();
        QStringList list;
        for (const QString& action : actions)
            if (item(action)->isEnabled()) list << action;
        return list.join(u' ').toStdString();
    }
    bool perform(const char* action) { return Menu::performActionForItem(item(QString::fromLatin1(action))); }
};

} // namespace ResponderChainTestFile

// A field being edited answers Cut, Copy, Paste, Delete and Select All before
// anything further up the chain, also when it is a combo box or spin box
// that edits through a line edit of its own; each item is enabled when it
// applies to that field.
TEST(ResponderChain, TheEditMenusTextCommandsActOnTheFieldBeingEdited)
{
    QStringList log;
    ResponderChain::install();
    Window window;
    Handler controller(QStringLiteral("controller"), &log);
    window.setWindowController(&controller);
    auto* line = new QLineEdit(QStringLiteral("Lund"), &window);
    auto* combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("Hans"));
    auto* spin = new QSpinBox(&window);
    spin->setValue(42);
    auto* text = new QTextEdit(&window);
    text->setPlainText(QStringLiteral("Notes"));
    auto* choice = new QComboBox(&window);
    choice->addItem(QStringLiteral("Male"));
    window.makeKeyAndOrderFront();
    EditMenu edit;
    const QStringList all = edit.actions;
    const QStringList none{QStringLiteral("paste:"), QStringLiteral("selectAll:")};

    struct Case {
        const char* name;
        QWidget* focus;
        std::function<void()> setUp;
        QStringList enabled;
    };
    const QList<Case> cases = {
        {"nothing selected", line, [&] { line->deselect(); }, none},
        {"all selected", line, [&] { line->selectAll(); }, all},
        {"read-only", line, [&] { line->setReadOnly(true); line->selectAll(); }, {QStringLiteral("copy:"), QStringLiteral("selectAll:")}},
        {"password", line, [&] { line->setReadOnly(false); line->setEchoMode(QLineEdit::Password); line->selectAll(); },
         {QStringLiteral("paste:"), QStringLiteral("delete_:"), QStringLiteral("selectAll:")}},
        {"editable combo box", combo, [&] { combo->lineEdit()->selectAll(); }, all},
        {"spin box", spin, [&] { spin->selectAll(); }, all},
        {"text view", text, [&] { text->selectAll(); }, all},
        // No text here: the chain goes on to the controller, which answers copy: alone.
        {"pop-up combo box", choice, [] {}, {QStringLiteral("copy:")}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(window.makeFirstResponder(c.focus)) << c.name;
        c.setUp();
        EXPECT_EQ(edit.enabled(), c.enabled.join(u' ').toStdString()) << c.name;
    }
    line->setEchoMode(QLineEdit::Normal);

    // The commands act on the combo box's text, as typing would.
    QStringList edited;
    QObject::connect(combo, &QComboBox::editTextChanged, [&](const QString& value) { edited << value; });
    ASSERT_TRUE(window.makeFirstResponder(combo));
    EXPECT_TRUE(edit.perform("selectAll:"));
    EXPECT_EQ(combo->lineEdit()->selectedText(), QStringLiteral("Hans"));
    EXPECT_TRUE(edit.perform("cut:"));
    EXPECT_EQ(combo->currentText(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hans"));
    EXPECT_TRUE(edit.perform("paste:"));
    EXPECT_TRUE(edit.perform("paste:"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("HansHans"));
    EXPECT_EQ(edited.last(), QStringLiteral("HansHans"));

    // Delete removes the selection only; copy leaves the text.
    ASSERT_TRUE(window.makeFirstResponder(text));
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    EXPECT_TRUE(edit.perform("copy:"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Not"));
    EXPECT_TRUE(edit.perform("delete_:"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("es"));

    // Without a field the controller still gets its copy:.
    EXPECT_TRUE(log.isEmpty());
    ASSERT_TRUE(window.makeFirstResponder(choice));
    EXPECT_TRUE(edit.perform("copy:"));
    EXPECT_EQ(log, QStringList{QStringLiteral("controller:copy")});
    Menu::setValidationHook({});
    Menu::setNilTargetActionHook({});
}

#include "ResponderChainTest.moc"

TEST(ResponderChain, AWidgetThatHandsItsFocusToAnEditorBecomesFirstResponderThroughIt)
{
    Window window;
    auto* outer = new QWidget(&window);
    auto* editor = new QLineEdit(outer);
    outer->setFocusProxy(editor);
    window.makeKeyAndOrderFront();

    // The outer widget takes no focus itself; its editor does.
    ASSERT_EQ(outer->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(window.makeFirstResponder(outer));
    EXPECT_EQ(window.focusWidget(), editor);
    EXPECT_EQ(window.firstResponder(), editor);

    // An editor that cannot take the focus makes the outer widget refuse as well.
    EXPECT_TRUE(window.makeFirstResponder(nullptr));
    editor->setEnabled(false);
    EXPECT_FALSE(window.makeFirstResponder(outer));
    editor->setEnabled(true);
    editor->setFocusPolicy(Qt::NoFocus);
    EXPECT_FALSE(window.makeFirstResponder(outer));
}
