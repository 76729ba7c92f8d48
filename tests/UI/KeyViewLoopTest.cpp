/*
 * Checks the order in which Tab, Backtab and the window's select calls move the focus between
 * views. Each test builds a form of named text fields, links them by hand with setNextKeyView or
 * lets the window work out the loop, then presses keys and reads back the name of the focused
 * widget. Links are also read directly in both directions, because setting a next view must keep
 * the previous view in step.
 */
#include "Platform/UI/KeyViewLoop.h"

#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace Platform;

namespace KeyViewLoopTestFile {

// A view that takes the focus by Tab only when it says so.
class KeyStopView : public View {
public:
    KeyStopView(const QRectF& frame, QWidget* parent, bool willing) : View(frame, parent), willing_(willing)
    {
        // Qt would accept the focus by Tab and click for both kinds of view, so willing_ is all
        // that tells them apart.
        setFocusPolicy(Qt::StrongFocus);
    }
    bool canBecomeKeyView() const override { return willing_; }

private:
    bool willing_;
};

// A window of 300 by 200 points whose content holds text fields placed in
// AppKit's coordinates (y up).
class KeyViewForm {
public:
    KeyViewForm() : window(QSizeF(300, 200)) { window.setContentView(new View(QRectF(0, 0, 300, 200))); }
    // Turns the y-up origin of the lower left corner into Qt's y-down top left one: for y 150 the
    // widget's top is 200 - 150 - 20 = 30. The object name is what focused() and the expectations
    // compare.
    TextField* field(const char* name, const QPointF& origin)
    {
        auto* field = new TextField(window.contentView());
        field->setObjectName(QString::fromLatin1(name));
        field->setGeometry(QRect(QPoint(int(origin.x()), int(200 - origin.y() - 20)), QSize(80, 20)));
        return field;
    }
    void activate()
    {
        window.makeKeyAndOrderFront();
        QApplication::setActiveWindow(&window);
    }
    // Asks the window for its own focus child rather than the application's focus widget; an empty
    // string means that no child has the focus.
    QString focused() const
    {
        QWidget* focus = window.focusWidget();
        return focus ? focus->objectName() : QString();
    }
    // Keys go to the focused widget, as real typing would, or to the window itself while nothing
    // has the focus.
    void press(int key) { Testing::pressKey(window.focusWidget() ? window.focusWidget() : &window, key); }

    Window window;
};

QString keyViewName(const QWidget* widget)
{
    return widget ? widget->objectName() : QStringLiteral("(none)");
}

} // namespace KeyViewLoopTestFile

using namespace KeyViewLoopTestFile;

TEST(KeyViewLoop, TabAndBacktabFollowASetLoopPastViewsThatCannotTakeTheFocus)
{
    KeyViewForm form;
    TextField* a = form.field("a", {10, 150});
    TextField* b = form.field("b", {10, 100});
    TextField* c = form.field("c", {10, 50});
    TextField* d = form.field("d", {10, 10});
    // Against the geometric order (and Qt's child order).
    setNextKeyView(a, c);
    setNextKeyView(c, b);
    setNextKeyView(b, d);
    setNextKeyView(d, a);
    // Only next links were set; the backward link comes from setNextKeyView(c, b).
    EXPECT_EQ(previousKeyView(b), c);
    form.activate();
    ASSERT_TRUE(form.window.makeFirstResponder(a));

    form.press(Qt::Key_Tab);
    EXPECT_EQ(form.focused(), "c");
    form.press(Qt::Key_Tab);
    EXPECT_EQ(form.focused(), "b");
    form.press(Qt::Key_Backtab);
    EXPECT_EQ(form.focused(), "c");

    // The link from c to b stays, but a disabled b is passed over: forward from c the next valid
    // view is d, and backward from d it is c.
    b->setEnabled(false);
    EXPECT_EQ(keyViewName(nextValidKeyView(c)), "d");
    form.press(Qt::Key_Tab);
    EXPECT_EQ(form.focused(), "d");
    form.window.selectPreviousKeyView(nullptr);
    EXPECT_EQ(form.focused(), "c");
    form.window.selectNextKeyView(nullptr);
    EXPECT_EQ(form.focused(), "d");
}

TEST(KeyViewLoop, RecalculatedLoopRunsTopToBottomThenLeftToRight)
{
    KeyViewForm form;
    form.field("lowRight", {200, 10});
    form.field("topRight", {200, 150});
    form.field("lowLeft", {10, 10});
    form.field("topLeft", {10, 150});
    form.field("hidden", {10, 100})->hide();
    form.field("disabled", {200, 100})->setEnabled(false);
    auto* label = new QLabel(form.window.contentView());
    label->setObjectName(QStringLiteral("label"));
    auto* refusing = new KeyStopView(QRectF(100, 150, 20, 20), form.window.contentView(), false);
    refusing->setObjectName(QStringLiteral("refusing"));
    auto* willing = new KeyStopView(QRectF(100, 100, 20, 20), form.window.contentView(), true);
    willing->setObjectName(QStringLiteral("willing"));

    // Left out of the loop are the hidden and the disabled field, the label and the refusing view,
    // although the last lies between topLeft and topRight.
    form.window.recalculateKeyViewLoop();
    const QList<QWidget*> order = keyViewsInGeometricOrder(form.window.contentView());
    QStringList names;
    for (QWidget* w : order) names << w->objectName();
    EXPECT_EQ(names, (QStringList{"topLeft", "topRight", "willing", "lowLeft", "lowRight"}));
    // The modulo closes the ring: for i = 4 the next index is 5 % 5 = 0, so lowRight leads back to
    // topLeft.
    for (qsizetype i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        EXPECT_EQ(nextKeyView(order.at(i)), order.at((i + 1) % order.size()));
        EXPECT_EQ(previousKeyView(order.at((i + 1) % order.size())), order.at(i));
    }
    EXPECT_EQ(willing->nextKeyView(), order.at(3));
    EXPECT_EQ(nextKeyView(label), nullptr);
}

TEST(KeyViewLoop, ADeletedViewLeavesTheLoopClosedAndTheInitialResponderTakesTheFocus)
{
    KeyViewForm form;
    TextField* a = form.field("a", {10, 150});
    TextField* b = form.field("b", {10, 100});
    TextField* c = form.field("c", {10, 50});
    form.window.setInitialFirstResponder(b);
    form.window.setAutorecalculatesKeyViewLoop(true);
    form.activate();
    EXPECT_EQ(form.focused(), "b");
    // No link was set by hand, so this one comes from the automatic recalculation.
    EXPECT_EQ(nextKeyView(c), a);

    // Deleting the middle view must join its neighbours, giving a, c, a; a link left on b would
    // dangle.
    delete b;
    EXPECT_EQ(nextKeyView(a), c);
    EXPECT_EQ(previousKeyView(c), a);
    ASSERT_TRUE(form.window.makeFirstResponder(c));
    form.press(Qt::Key_Tab);
    EXPECT_EQ(form.focused(), "a");
}

TEST(KeyViewLoop, WidgetsWithoutLinksKeepQtsFocusChain)
{
    KeyViewForm form;
    TextField* a = form.field("a", {10, 150});
    form.field("b", {10, 100});
    TextField* c = form.field("c", {10, 50});
    // From a and b, Tab falls back on Qt's chain, which follows the order of creation.
    setNextKeyView(c, a); // only c is linked
    form.activate();
    ASSERT_TRUE(form.window.makeFirstResponder(a));
    form.press(Qt::Key_Tab);
    EXPECT_EQ(form.focused(), "b");
    form.press(Qt::Key_Tab);
    EXPECT_EQ(form.focused(), "c");
    form.press(Qt::Key_Tab);
    EXPECT_EQ(form.focused(), "a");

    // Clearing the next view must also clear the backward link that a held to c.
    setNextKeyView(c, nullptr);
    EXPECT_EQ(nextKeyView(c), nullptr);
    EXPECT_EQ(previousKeyView(a), nullptr);
}
