#include "Platform/UI/ResponderChain.h"

#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <QLineEdit>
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
    EXPECT_FALSE(ResponderChain::sendAction(QStringLiteral("paste:"), nullptr, nullptr));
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
