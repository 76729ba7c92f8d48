#include "Platform/UI/MultiLineTextField.h"
#include "UI/ControllerTestObjects.h"
#include "support/TestSupport.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cmath>

using namespace Platform;

namespace MultiLineTextFieldTestFile {

using Testing::pressKey;
using Testing::typeText;

class MultiLineFieldDelegate : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    bool insertsNewlines = false; // answers insertNewline: as the callers do
    Q_INVOKABLE void controlTextDidBeginEditing(QObject*) { calls << QStringLiteral("begin"); }
    Q_INVOKABLE void controlTextDidChange(QObject*) { calls << QStringLiteral("change"); }
    Q_INVOKABLE void controlTextDidEndEditing(QObject*) { calls << QStringLiteral("end"); }
    Q_INVOKABLE bool doCommandBySelector(QObject* control, QString selector)
    {
        calls << selector;
        if (insertsNewlines && selector == QLatin1String("insertNewline:")) {
            qobject_cast<MultiLineTextField*>(control)->insertNewlineIgnoringFieldEditor();
            return true;
        }
        return false;
    }
    Q_INVOKABLE void commit(QObject*) { calls << QStringLiteral("action"); }
};

// Makes delegate the field's delegate and the target of its action "commit:".
void attachDelegate(MultiLineTextField& field, MultiLineFieldDelegate& delegate)
{
    field.setDelegate(&delegate);
    field.setTarget(&delegate);
    field.setAction(QStringLiteral("commit:"));
}

// Records the three editing notifications of one field, with the end's movement.
class EditingNotificationLog {
public:
    explicit EditingNotificationLog(QObject* field)
    {
        const QVariant object = QVariant::fromValue(field);
        auto add = [&](const QString& name, const QString& label) {
            tokens_ << NotificationCenter::defaultCenter().addObserver(nullptr, name, object, [this, label](const Notification& n) {
                if (n.userInfo.contains(TextMovementKey))
                    lines << label + QLatin1Char(' ') + QString::number(n.userInfo.value(TextMovementKey).toInt());
                else
                    lines << label;
            });
        };
        add(ControlTextDidBeginEditingNotification, QStringLiteral("begin"));
        add(ControlTextDidChangeNotification, QStringLiteral("change"));
        add(ControlTextDidEndEditingNotification, QStringLiteral("end"));
    }
    ~EditingNotificationLog()
    {
        for (quint64 token : tokens_) NotificationCenter::defaultCenter().removeObserver(token);
    }
    QStringList lines;

private:
    QList<quint64> tokens_;
};

void pressKeyWithModifiers(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

void placeTextCursor(MultiLineTextField& field, int position, int anchor = -1)
{
    QTextCursor cursor = field.textView()->textCursor();
    cursor.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0) cursor.setPosition(position, QTextCursor::KeepAnchor);
    field.textView()->setTextCursor(cursor);
}

// The lines the field's own editor laid its text out in.
int shownLineCount(const MultiLineTextField& field)
{
    int lines = 0;
    for (QTextBlock block = field.textView()->document()->begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

using ControllerTestObjects::ValuesObject;

// The reason of the last focus an editor (a QTextEdit) got.
class EditorFocusSpy : public QObject {
public:
    Qt::FocusReason reason = Qt::NoFocusReason;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && qobject_cast<QTextEdit*>(watched))
            reason = static_cast<QFocusEvent*>(event)->reason();
        return false;
    }
};

} // namespace MultiLineTextFieldTestFile

using namespace MultiLineTextFieldTestFile;

TEST(MultiLineTextField, CellSizeGrowsByLinesAndAFieldOfThatSizeShowsThemAll)
{
    MultiLineTextField field(QRectF(0, 0, 100, 20));
    field.setFont(Fonts::systemFontOfSize(13));
    auto sizeFor = [&](const QString& text, qreal width) {
        field.setStringValue(text);
        return field.cellSizeForBounds(QRectF(0, 0, width, 10000));
    };
    // One line's height, the step per further line, and the width at which
    // "alpha beta" just fits on one line, all as the field measures them.
    const qreal oneLine = sizeFor(QStringLiteral("Anna"), 400).height();
    const qreal perLine = sizeFor(QStringLiteral("a\nb"), 400).height() - oneLine;
    const qreal fitsTwoWords = sizeFor(QStringLiteral("alpha beta"), 400).width();
    ASSERT_GT(perLine, 10);
    ASSERT_LT(fitsTwoWords, 200);

    struct Case {
        const char* label;
        QString text;
        qreal width;
        int lines;
    };
    const Case cases[] = {
        {"one line", QStringLiteral("Anna"), 400, 1},
        {"empty", QString(), 400, 1},
        {"empty and narrow", QString(), 30, 1},
        {"two words that just fit", QStringLiteral("alpha beta"), fitsTwoWords, 1},
        {"two words one point too wide", QStringLiteral("alpha beta"), fitsTwoWords - 1, 2},
        {"wrapped words", QStringLiteral("alpha beta alpha beta alpha beta"), fitsTwoWords, 3},
        {"explicit newlines", QStringLiteral("one\ntwo\nthree"), 400, 3},
        {"an empty last line", QStringLiteral("one\n"), 400, 2},
        {"newlines and wrapping", QStringLiteral("alpha beta alpha\nbeta"), fitsTwoWords, 3},
        {"a long word breaks", QStringLiteral("Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"), 120, 0},
    };
    field.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QSizeF size = sizeFor(c.text, c.width);
        EXPECT_EQ(size.height(), std::ceil(size.height())); // whole points
        EXPECT_LE(size.width(), c.width);
        if (c.lines > 0) EXPECT_NEAR(size.height(), oneLine + (c.lines - 1) * perLine, 1.0);
        else EXPECT_GE(size.height(), oneLine + perLine - 1); // more than one line

        // Sized to it, the field lays the text out in the same lines and needs no scrolling.
        field.setFrameSize(QSizeF(c.width, size.height()));
        QCoreApplication::processEvents();
        QTextEdit* editor = field.textView();
        if (c.lines > 0) {
            EXPECT_EQ(shownLineCount(field), c.lines);
        }
        EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0);
        EXPECT_LE(editor->document()->size().height(), editor->viewport()->height());
    }
}

TEST(MultiLineTextField, ReturnEndsEditingByDefaultAndNotificationsComeInOrder)
{
    MultiLineTextField field(QRectF(0, 0, 200, 60));
    MultiLineFieldDelegate delegate;
    attachDelegate(field, delegate);
    EditingNotificationLog log(&field);

    field.setStringValue(QStringLiteral("set in code"));
    EXPECT_TRUE(delegate.calls.isEmpty()); // code does not begin an edit
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(field.currentEditor(), nullptr);

    placeTextCursor(field, 11);
    typeText(field.textView(), QStringLiteral("ab"));
    EXPECT_TRUE(field.isEditing());
    EXPECT_EQ(field.currentEditor(), field.textView());
    pressKey(field.textView(), Qt::Key_Return);

    EXPECT_EQ(field.stringValue(), "set in codeab"); // no line break
    EXPECT_FALSE(field.isEditing());
    EXPECT_EQ(delegate.calls, (QStringList{"begin", "change", "change", "insertNewline:", "end", "action"}));
    EXPECT_EQ(log.lines, (QStringList{"begin", "change", "change", QStringLiteral("end %1").arg(TextMovementReturn)}));
}

TEST(MultiLineTextField, ADelegateAnsweringInsertNewlineMakesReturnInsertALineBreak)
{
    MultiLineTextField field(QRectF(0, 0, 200, 60));
    MultiLineFieldDelegate delegate;
    delegate.insertsNewlines = true;
    attachDelegate(field, delegate);
    EditingNotificationLog log(&field);
    field.setStringValue(QStringLiteral("abcd"));

    // At the cursor, before anything else was typed: the break itself begins the edit.
    placeTextCursor(field, 2);
    pressKey(field.textView(), Qt::Key_Return);
    EXPECT_EQ(field.stringValue(), "ab\ncd");
    EXPECT_EQ(field.textView()->textCursor().position(), 3);
    EXPECT_TRUE(field.isEditing());
    EXPECT_EQ(delegate.calls, (QStringList{"insertNewline:", "begin", "change"}));
    EXPECT_EQ(log.lines, (QStringList{"begin", "change"}));

    // Over a selection: the selection is replaced, and one undo takes the break back.
    placeTextCursor(field, 5, 3); // "cd"
    pressKey(field.textView(), Qt::Key_Return);
    EXPECT_EQ(field.stringValue(), "ab\n\n");
    EXPECT_EQ(field.textView()->textCursor().position(), 4);
    field.textView()->undo();
    EXPECT_EQ(field.stringValue(), "ab\ncd");

    EXPECT_TRUE(field.isEditing());
    EXPECT_FALSE(delegate.calls.contains("end"));
    EXPECT_FALSE(delegate.calls.contains("action"));
}

TEST(MultiLineTextField, AltReturnInsertsALineBreakWithoutAskingTheDelegate)
{
    MultiLineTextField field(QRectF(0, 0, 200, 60));
    MultiLineFieldDelegate delegate;
    field.setDelegate(&delegate);
    typeText(field.textView(), QStringLiteral("a"));
    pressKeyWithModifiers(field.textView(), Qt::Key_Return, Qt::AltModifier, QStringLiteral("\r"));
    typeText(field.textView(), QStringLiteral("b"));
    EXPECT_EQ(field.stringValue(), "a\nb");
    EXPECT_TRUE(field.isEditing());
    EXPECT_EQ(delegate.calls, (QStringList{"begin", "change", "change", "change"}));
}

TEST(MultiLineTextField, CommandKeysEndEditingWithTheirMovement)
{
    struct Case {
        const char* label;
        int key;
        int movement;
        bool sendsAction;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, TextMovementReturn, true},
        {"Enter", Qt::Key_Enter, TextMovementReturn, true},
        {"Tab", Qt::Key_Tab, TextMovementTab, false},
        {"Backtab", Qt::Key_Backtab, TextMovementBacktab, false},
        {"Escape", Qt::Key_Escape, TextMovementCancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MultiLineTextField field(QRectF(0, 0, 200, 60));
        MultiLineFieldDelegate delegate;
        attachDelegate(field, delegate);
        EditingNotificationLog log(&field);
        typeText(field.textView(), QStringLiteral("x"));
        pressKey(field.textView(), c.key);
        EXPECT_EQ(field.stringValue(), "x"); // nothing inserted
        EXPECT_FALSE(field.isEditing());
        EXPECT_EQ(log.lines.value(2), QStringLiteral("end %1").arg(c.movement));
        EXPECT_EQ(delegate.calls.contains("action"), c.sendsAction);
    }

    // Up and Down are offered to the delegate, then move the cursor without ending the edit.
    MultiLineTextField field(QRectF(0, 0, 200, 60));
    MultiLineFieldDelegate delegate;
    field.setDelegate(&delegate);
    typeText(field.textView(), QStringLiteral("x"));
    pressKeyWithModifiers(field.textView(), Qt::Key_Return, Qt::AltModifier);
    typeText(field.textView(), QStringLiteral("y"));
    pressKey(field.textView(), Qt::Key_Up);
    EXPECT_TRUE(field.isEditing());
    EXPECT_EQ(field.textView()->textCursor().blockNumber(), 0);
    EXPECT_EQ(delegate.calls.last(), "moveUp:");
}

TEST(MultiLineTextField, SendsActionOnEndEditingAndEndsWhenTheFocusLeaves)
{
    QWidget window;
    auto* field = new MultiLineTextField(QRectF(0, 0, 200, 60), &window);
    auto* other = new QTextEdit(&window);
    other->move(0, 80);
    MultiLineFieldDelegate delegate;
    field->setTarget(&delegate);
    field->setAction(QStringLiteral("commit:"));
    field->setSendsActionOnEndEditing(true);
    EditingNotificationLog log(field);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    field->textView()->setFocus();
    typeText(field->textView(), QStringLiteral("x"));
    other->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(other->hasFocus());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(log.lines.last(), QStringLiteral("end %1").arg(TextMovementOther));
    EXPECT_EQ(delegate.calls, QStringList{"action"});

    // Ending without an edit sends nothing (Return aside).
    field->endEditing(TextMovementTab);
    EXPECT_EQ(delegate.calls, QStringList{"action"});
}

TEST(MultiLineTextField, ValueBindingCommitsAtTheEndOfEditingOrContinuously)
{
    for (const bool continuous : {false, true}) {
        SCOPED_TRACE(continuous ? "continuous" : "on end");
        Ref<ValuesObject> model = make<ValuesObject>(QVariantMap{{"note", "first"}});
        MultiLineTextField field(QRectF(0, 0, 200, 60));
        BindingOptions options;
        if (continuous) options.insert(ContinuouslyUpdatesValueBindingOption, true);
        ASSERT_TRUE(bind(&field, ValueBinding, toVariant(model), QStringLiteral("note"), options));
        EXPECT_EQ(field.stringValue(), "first");

        placeTextCursor(field, 5);
        pressKeyWithModifiers(field.textView(), Qt::Key_Return, Qt::AltModifier);
        typeText(field.textView(), QStringLiteral("x"));
        EXPECT_EQ(model->get("note").toString(), continuous ? "first\nx" : "first");
        // While the edit is pending the model does not overwrite it.
        if (!continuous) {
            model->setValueForKey(QStringLiteral("elsewhere"), QStringLiteral("note"));
            EXPECT_EQ(field.stringValue(), "first\nx");
        }
        pressKey(field.textView(), Qt::Key_Tab);
        EXPECT_EQ(model->get("note").toString(), "first\nx");

        model->setValueForKey(QStringLiteral("from\nthe model"), QStringLiteral("note"));
        EXPECT_EQ(field.stringValue(), "from\nthe model");
        EXPECT_FALSE(field.isEditing()); // a model value begins no edit
    }
}

TEST(MultiLineTextField, RendersWrappedText)
{
    MultiLineTextField field(QRectF(0, 0, 180, 10));
    field.setStringValue(QStringLiteral("A note that is long enough to wrap over a few lines.\nAnd a second paragraph."));
    field.setPlaceholderString(QStringLiteral("Note"));
    field.setFrameSize(field.cellSizeForBounds(QRectF(0, 0, 180, 10000)));
    field.show();
    QCoreApplication::processEvents();
    const QImage image = field.grab().toImage();
    ASSERT_FALSE(image.isNull());
    image.save(QDir(Testing::testRoot()).filePath(QStringLiteral("multi-line-field.png")));
    // Text is drawn on every line: dark pixels in the top and bottom quarters.
    auto hasInk = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 4; x < image.width() - 4; ++x)
                if (qGray(image.pixel(x, y)) < 100) return true;
        return false;
    };
    EXPECT_TRUE(hasInk(3, image.height() / 4));
    EXPECT_TRUE(hasInk(image.height() * 3 / 4, image.height() - 3));
}

TEST(MultiLineTextField, WithoutAnEditorItLooksAndMeasuresAsItsEditorShowsIt)
{
    const QString wrapping = QStringLiteral("A note that is long enough to wrap over a few lines.\nAnd a second paragraph.");
    struct Case {
        const char* label;
        QString text;
        QString placeholder;
        TextAlignment alignment;
        bool drawsBackground;
        QColor background;
        QColor textColor;
        int pointSize;
    };
    const Case cases[] = {
        {"wrapped paragraphs", wrapping, QString(), TextAlignment::Natural, true, Qt::white, Qt::black, 0},
        {"placeholder of an empty field", QString(), QStringLiteral("Add a note"), TextAlignment::Natural, true, Qt::white,
         Qt::black, 0},
        {"right-aligned in colours", QStringLiteral("Stone\nBerg"), QString(), TextAlignment::Right, true,
         QColor(230, 240, 255), QColor(120, 0, 0), 15},
        {"centred without background", wrapping, QString(), TextAlignment::Center, false, Qt::white, Qt::black, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // On a coloured parent, so a background drawn or left out shows.
        QWidget parent;
        parent.setAutoFillBackground(true);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, QColor(200, 220, 200));
        parent.setPalette(palette);
        parent.resize(220, 200);
        // The window's first focus goes to the parent: a focused field would make its editor.
        parent.setFocusPolicy(Qt::StrongFocus);
        parent.setFocus();
        auto* field = new MultiLineTextField(QRectF(10, 10, 180, 20), &parent);
        field->setBordered(false);
        field->setStringValue(c.text);
        field->setPlaceholderString(c.placeholder);
        field->setAlignment(c.alignment);
        field->setDrawsBackground(c.drawsBackground);
        field->setBackgroundColor(c.background);
        field->setTextColor(c.textColor);
        if (c.pointSize > 0) field->setFont(Fonts::systemFontOfSize(c.pointSize));
        const QSizeF measured = field->cellSizeForBounds(QRectF(0, 0, 180, 10000));
        field->setFrameSize(QSizeF(180, measured.height()));
        parent.show();
        QCoreApplication::processEvents();
        const QImage drawn = parent.grab().toImage();
        ASSERT_FALSE(field->hasTextView()) << "showing and measuring need no editor";

        QTextEdit* editor = field->textView();
        ASSERT_NE(editor, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(field->cellSizeForBounds(QRectF(0, 0, 180, 10000)), measured);
        EXPECT_EQ(editor->toPlainText(), c.text);
        EXPECT_EQ(editor->placeholderText(), c.placeholder);
        EXPECT_EQ(editor->font(), field->font());
        const QImage shown = parent.grab().toImage();
        EXPECT_EQ(drawn, shown) << "the picture must not change when the editor appears";
        if (drawn != shown) {
            drawn.save(QDir(Testing::testRoot()).filePath(QStringLiteral("lazy-field-drawn.png")));
            shown.save(QDir(Testing::testRoot()).filePath(QStringLiteral("lazy-field-editor.png")));
        }
    }
}

TEST(MultiLineTextField, MakesItsEditorWhenItIsNeededAndHandsItTheFocus)
{
    enum class Trigger { MakeFirstResponder, TabFocus, Click, InsertNewline };
    struct Case {
        const char* label;
        Trigger trigger;
        bool editable;
        bool selectable;
        bool makesEditor;
        Qt::FocusReason reason;
    };
    const Case cases[] = {
        {"made first responder", Trigger::MakeFirstResponder, true, true, true, Qt::OtherFocusReason},
        {"tabbed into", Trigger::TabFocus, true, true, true, Qt::TabFocusReason},
        {"clicked", Trigger::Click, true, true, true, Qt::MouseFocusReason},
        {"clicked when only selectable", Trigger::Click, false, true, true, Qt::MouseFocusReason},
        {"clicked when neither editable nor selectable", Trigger::Click, false, false, false, Qt::NoFocusReason},
        {"a line break inserted", Trigger::InsertNewline, true, true, true, Qt::NoFocusReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Window window(QSizeF(300, 200));
        window.setContentView(new View(QRectF(0, 0, 300, 200)));
        auto* before = new QTextEdit(window.contentView());
        before->setGeometry(0, 150, 100, 30);
        auto* field = new MultiLineTextField(QRectF(10, 10, 250, 60), window.contentView());
        field->setBordered(false);
        field->setEditable(c.editable);
        field->setSelectable(c.selectable);
        field->setStringValue(QStringLiteral("alpha beta gamma"));
        field->setPlaceholderString(QStringLiteral("Note"));
        field->setFont(Fonts::systemFontOfSize(14));
        field->setAlignment(TextAlignment::Right);
        MultiLineFieldDelegate delegate;
        attachDelegate(*field, delegate);
        QWidget::setTabOrder(before, field);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
        ASSERT_FALSE(field->hasTextView());

        EditorFocusSpy spy;
        qApp->installEventFilter(&spy);
        switch (c.trigger) {
        case Trigger::MakeFirstResponder: EXPECT_TRUE(window.makeFirstResponder(field)); break;
        case Trigger::TabFocus:
            before->setFocus();
            QCoreApplication::processEvents();
            spy.reason = Qt::NoFocusReason;
            pressKey(before, Qt::Key_Tab);
            break;
        case Trigger::Click: {
            const QPointF point(240, 8); // over the last word, right-aligned
            QMouseEvent press(QEvent::MouseButtonPress, point, field->mapToGlobal(point), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, point, field->mapToGlobal(point), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(field->hasTextView() ? field->textView()->viewport() : static_cast<QWidget*>(field),
                                    &release);
            break;
        }
        case Trigger::InsertNewline: field->insertNewlineIgnoringFieldEditor(); break;
        }
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&spy);
        EXPECT_EQ(field->hasTextView(), c.makesEditor);
        if (!c.makesEditor) {
            EXPECT_FALSE(field->hasFocus());
            EXPECT_EQ(field->stringValue(), "alpha beta gamma");
            continue;
        }
        QTextEdit* editor = field->textView();
        // Every value set before is the editor's.
        EXPECT_EQ(editor->placeholderText(), "Note");
        EXPECT_EQ(editor->font(), field->font());
        EXPECT_EQ(editor->isReadOnly(), !c.editable);
        EXPECT_EQ(editor->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
                  Qt::AlignRight | Qt::AlignAbsolute);
        if (c.trigger == Trigger::InsertNewline) {
            EXPECT_EQ(field->stringValue(), "\nalpha beta gamma");
            EXPECT_EQ(delegate.calls, (QStringList{"begin", "change"}));
            continue;
        }
        EXPECT_EQ(field->stringValue(), "alpha beta gamma");
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(window.firstResponder(), editor);
        EXPECT_EQ(spy.reason, c.reason);
        EXPECT_FALSE(field->isEditing()) << "focus alone begins no edit";
        if (c.trigger == Trigger::Click) {
            EXPECT_GT(editor->textCursor().position(), 10) << "the click placed the cursor where it was";
        }
        if (c.editable) {
            typeText(editor, QStringLiteral("!"));
            EXPECT_TRUE(field->isEditing());
            EXPECT_EQ(delegate.calls.mid(0, 2), (QStringList{"begin", "change"}));
        }
    }
}

#include "MultiLineTextFieldTest.moc"
