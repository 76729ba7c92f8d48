/*
 * Checks a rich text view from several sides: text set in code, typed keys, clipboard, the shared
 * font and colour panels, and actions sent by name. Results are read back as attributed strings,
 * as the formats held by the inner QTextDocument, and as recorded delegate calls and
 * notifications. Tests that need focus build an `EditorWindow` and make its view first responder
 * before typing or using a panel. Positions and lengths count UTF-16 units, and many expectations
 * rest on the run boundaries of `threeRuns()`.
 */
#include "Platform/UI/TextView.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/ColorPanel.h"
#include "Platform/UI/FontPanel.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/ResponderChain.h"
#include "Platform/UI/RichText.h"
#include "Platform/UI/Window.h"
#include "UI/RichTextSamples.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace Platform;

namespace TextViewTestFile {

using Testing::pressKey;
using Testing::typeText;

// Records the edit callbacks in order. `seen` is overwritten on each change, so it holds the text
// as it stood during the latest "change" callback, which shows that the view's string is already
// up to date when the delegate is called.
class TextDelegate : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    Q_INVOKABLE void textDidBeginEditing(QObject*) { calls << QStringLiteral("begin"); }
    Q_INVOKABLE void textDidChange(QObject* view)
    {
        calls << QStringLiteral("change");
        // What the editors read at this moment: the text as changed.
        seen = qobject_cast<TextView*>(view)->string();
    }
    Q_INVOKABLE void textDidEndEditing(QObject*) { calls << QStringLiteral("end"); }
    QString seen;
};

// Names of the text notifications posted for one view, in order.
class NotificationLog {
public:
    // The observers capture `this`, so the log must stay at one address while they are registered.
    // The destructor removes them by token, since the notification centre is shared and outlives
    // the test.
    explicit NotificationLog(QObject* view)
    {
        for (const QString& name : {TextDidBeginEditingNotification, TextDidChangeNotification, TextDidEndEditingNotification})
            tokens_ << NotificationCenter::defaultCenter().addObserver(nullptr, name, QVariant::fromValue(view),
                                                                       [this](const Notification& n) { names << n.name; });
    }
    ~NotificationLog()
    {
        for (quint64 token : tokens_) NotificationCenter::defaultCenter().removeObserver(token);
    }
    QStringList names;

private:
    QList<quint64> tokens_;
};

// A key window whose content holds a text view and a line edit to take the focus away.
struct EditorWindow {
    // `view` and `other` are plain pointers for the tests to use. The line edit is created as a
    // child of the content view, so Qt deletes it along with that parent.
    Window window{QSizeF(400, 300)};
    TextView* view = nullptr;
    QLineEdit* other = nullptr;

    EditorWindow()
    {
        window.setContentView(new View);
        view = new TextView(QRectF(0, 50, 400, 250));
        window.contentView()->addSubview(view);
        other = new QLineEdit(window.contentView());
        other->setGeometry(0, 0, 100, 20);
        window.makeKeyAndOrderFront();
        // Focus changes reach the widgets of the active window only.
        window.activateWindow();
        // `activateWindow()` is a request to the window system that may be answered late or not at
        // all. This call makes Qt itself treat the window as active at once, so focus changes take
        // effect without waiting.
        QApplication::setActiveWindow(&window);
    }
};

// Reads the font from a fresh copy of the view's text. If the attribute is absent or holds another
// type, `value<QFont>()` gives a default QFont, so a missing font shows up as a failed comparison
// and not as an error here.
QFont fontAt(const TextView& view, qint64 index)
{
    return view.attributedString().attribute(AttributeName::Font, index).value<QFont>();
}

QFont font(const QString& family, qreal size, bool italic = false)
{
    return Fonts::fontWithFamily(family, size, QFont::Normal, italic);
}

const QString serif = QStringLiteral("Liberation Serif");
const QString mono = QStringLiteral("Liberation Mono");

// "Alpha " serif 14, "Beta" serif 20 italic, " Gamma" the system font 12.
AttributedString threeRuns()
{
    // The runs cover 0 to 5, 6 to 9 and 10 to 15, sixteen units in all. The tests below use these
    // numbers directly, so changing a word here shifts their ranges and expected indexes.
    MutableAttributedString text;
    text.append(QStringLiteral("Alpha "), {{AttributeName::Font, font(serif, 14)}});
    text.append(QStringLiteral("Beta"), {{AttributeName::Font, font(serif, 20, true)}});
    text.append(QStringLiteral(" Gamma"), {{AttributeName::Font, Fonts::systemFontOfSize(12)}});
    return text;
}

} // namespace TextViewTestFile

using namespace TextViewTestFile;

// Round trips must be exact even for values Qt has no format for, so the samples include
// attributes of unexpected types, an empty string and a text ending in a line feed. The second
// half then looks past the attributed string at the formats in the document itself.
TEST(TextView, AttributedTextComesBackExactlyAndShowsAsQtText)
{
    TextView view(QRectF(0, 0, 300, 200));
    const AttributedString samples[] = {
        RichTextSamples::richSample(),
        RichTextSamples::tableSample(),
        // Values of other types under the attributes' names are kept as they are.
        AttributedString(QStringLiteral("odd"), {{AttributeName::Font, QStringLiteral("Helvetica")},
                                                 {AttributeName::ForegroundColor, QStringLiteral("#ff0000")},
                                                 {AttributeName::Underline, QStringLiteral("yes")}}),
        AttributedString(),
        AttributedString(QStringLiteral("two\nlines\n"), {{AttributeName::Font, font(serif, 9)}}),
    };
    // One view takes all the samples in turn, so each pass also shows that nothing of the sample
    // before it is left behind, the empty string included.
    for (const AttributedString& sample : samples) {
        SCOPED_TRACE(sample.string().toStdString());
        view.setAttributedString(sample);
        EXPECT_EQ(view.attributedString(), sample);
        EXPECT_EQ(view.string(), sample.string());
    }

    // What Qt shows is Qt's own formats, not only the recorded attributes.
    view.setAttributedString(RichTextSamples::richSample());
    const QTextDocument* document = view.textEdit()->document();
    EXPECT_EQ(document->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(document->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // The horizontal mask keeps `AlignAbsolute` as well. Right alignment is expected with that
    // flag because without it Qt would swap left and right in right-to-left paragraphs.
    EXPECT_EQ(document->findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
    const QString text = view.string();
    const auto formatOf = [&](const QString& part) {
        QTextCursor cursor(const_cast<QTextDocument*>(document));
        // `QTextCursor::charFormat()` describes the character before the cursor, so the position
        // is one past the start of the part. For a part found at 10 the cursor goes to 11 and the
        // format is that of character 10. A part that isn't in the text would give -1 and so
        // position 0, which reads a format unrelated to it.
        cursor.setPosition(int(text.indexOf(part)) + 1);
        return cursor.charFormat();
    };
    const QTextCharFormat year = formatOf(QStringLiteral("1820"));
    EXPECT_TRUE(year.fontItalic());
    EXPECT_EQ(year.fontFamilies().toStringList().value(0), serif);
    EXPECT_EQ(year.foreground().color(), QColor::fromRgbF(0.5f, 0.25f, 0.125f, 0.75f));
    EXPECT_EQ(year.underlineStyle(), QTextCharFormat::SingleUnderline);
    const QTextCharFormat struck = formatOf(QStringLiteral("struck"));
    EXPECT_TRUE(struck.fontStrikeOut());
    EXPECT_EQ(struck.fontWeight(), QFont::Bold);
    EXPECT_EQ(struck.fontLetterSpacing(), 1.5);
    EXPECT_EQ(formatOf(QStringLiteral(" in Bath")).anchorHref(), QStringLiteral("https://example.org/bath?x=1"));
    EXPECT_TRUE(formatOf(QString(QChar(kAttachmentCharacter))).isImageFormat());
}

// Works on bare documents without a view. It changes formats through Qt's cursor, behind the back
// of the recorded attributes, and expects the reading to merge both: Qt's values where Qt can show
// them, the recorded ones elsewhere.
TEST(TextView, WhatQtsOwnEditingChangesIsReadAsQtShowsIt)
{
    QTextDocument document;
    RichText::setAttributedString(&document, RichTextSamples::richSample());
    const QString text = RichText::attributedString(&document).string();
    const qint64 born = text.indexOf(QStringLiteral("Born"));
    const qint64 signedAt = text.indexOf(QStringLiteral("Signed"));

    // Qt recolours and embolds "Born" and centres the last paragraph by itself.
    QTextCursor cursor(&document);
    cursor.setPosition(int(born));
    // `KeepAnchor` leaves the anchor at the start of the word, so the four characters of "Born"
    // become the selection.
    cursor.setPosition(int(born + 4), QTextCursor::KeepAnchor);
    QTextCharFormat red;
    red.setForeground(QColor(Qt::red));
    red.setFontWeight(QFont::Bold);
    // Merging sets just the colour and weight and leaves the other properties alone, which is why
    // the family and the size of 14 are still expected below.
    cursor.mergeCharFormat(red);
    cursor.setPosition(int(signedAt));
    // `setBlockFormat` replaces the whole format, so the change starts from a copy of the present
    // one to keep the paragraph's other properties.
    QTextBlockFormat centred = cursor.blockFormat();
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);

    AttributedString read = RichText::attributedString(&document);
    const QVariantMap bornAttributes = read.attributesAtIndex(born);
    EXPECT_EQ(bornAttributes.value(AttributeName::ForegroundColor).value<QColor>(), QColor(Qt::red));
    const QFont bold = bornAttributes.value(AttributeName::Font).value<QFont>();
    EXPECT_EQ(bold.family(), serif);
    EXPECT_EQ(Fonts::pointSize(bold), 14);
    EXPECT_EQ(bold.weight(), QFont::Bold);
    // What Qt cannot show stays as recorded: the shadow, and the rest of the paragraph style.
    const QVariantMap signedAttributes = read.attributesAtIndex(signedAt);
    EXPECT_TRUE(signedAttributes.contains(AttributeName::Shadow));
    const ParagraphStyle style = signedAttributes.value(AttributeName::ParagraphStyle).value<ParagraphStyle>();
    EXPECT_EQ(style.alignment, TextAlignment::Center);
    EXPECT_EQ(style.lineBreakMode, LineBreakMode::TruncatingTail);
    EXPECT_EQ(style.minimumLineHeight, 18);
    // Every character of the paragraph reads centred, before and after one of them changes.
    const qint64 last = read.length() - 1;
    EXPECT_EQ(read.attribute(AttributeName::ParagraphStyle, last).value<ParagraphStyle>().alignment, TextAlignment::Center);
    // One character gets a new paragraph spacing, so the recorded styles within the paragraph now
    // differ. The next check reads at the start of "Signed", outside the changed range, to show
    // that the centring set through Qt still holds there.
    RichText::changeAttributes(&document, last, 1, [](QVariantMap attributes) {
        ParagraphStyle changed = attributes.value(AttributeName::ParagraphStyle).value<ParagraphStyle>();
        changed.paragraphSpacing = 4;
        attributes.insert(AttributeName::ParagraphStyle, QVariant::fromValue(changed));
        return attributes;
    });
    read = RichText::attributedString(&document);
    EXPECT_EQ(read.attribute(AttributeName::ParagraphStyle, signedAt).value<ParagraphStyle>().alignment,
              TextAlignment::Center);

    // Pasted HTML brings Qt's formats only.
    QTextDocument pasted;
    QTextCursor(&pasted).insertHtml(
        QStringLiteral("<p align=\"right\">a <b>bold</b> <a href=\"https://example.org\">link</a></p>"));
    read = RichText::attributedString(&pasted);
    EXPECT_EQ(read.string(), QStringLiteral("a bold link"));
    // In "a bold link" index 3 is the "o" of "bold" and index 8 the "i" of "link", both inside
    // their words and away from the format boundaries.
    EXPECT_EQ(read.attribute(AttributeName::Font, 3).value<QFont>().weight(), QFont::Bold);
    EXPECT_EQ(read.attribute(AttributeName::Link, 8), QVariant(QUrl(QStringLiteral("https://example.org"))));
    EXPECT_EQ(read.attribute(AttributeName::ParagraphStyle, 0).value<ParagraphStyle>().alignment, TextAlignment::Right);
}

// Walks one edit from start to end and compares the delegate's calls with the posted
// notifications. The setters come first, while delegate and log are already attached, so an
// announcement by any of them would be caught.
TEST(TextView, TypedKeysAreAnnouncedAndTextSetInCodeIsNot)
{
    EditorWindow editor;
    TextDelegate delegate;
    editor.view->setDelegate(&delegate);
    NotificationLog log(editor.view);

    editor.view->setAttributedString(threeRuns());
    editor.view->setFont(font(serif, 16), TextRange{0, 2});
    editor.view->setTextColor(QColor(Qt::blue));
    editor.view->setAlignment(TextAlignment::Center, TextRange{0, 0});
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_FALSE(editor.view->isEditing());

    ASSERT_TRUE(editor.window.makeFirstResponder(editor.view));
    // Position 6 is the border between "Alpha " and "Beta". The typed character becomes index 6
    // and could take its font from either side, so expecting upright serif 14, and not italic 20,
    // settles which neighbour counts.
    editor.view->setSelectedRange(TextRange{6, 0});
    typeText(editor.view->textEdit(), QStringLiteral("x"));
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("change")}));
    EXPECT_EQ(delegate.seen, QStringLiteral("Alpha xBeta Gamma"));
    EXPECT_TRUE(editor.view->isEditing());
    // Typed text takes the attributes of the character before it.
    EXPECT_EQ(fontAt(*editor.view, 6), font(serif, 14));
    EXPECT_EQ(editor.view->attributedString().attribute(AttributeName::ForegroundColor, 6), QVariant(QColor(Qt::blue)));

    // Removing the "x" adds a second "change" but no second "begin", as the edit opened by the
    // first key is still running.
    pressKey(editor.view->textEdit(), Qt::Key_Backspace);
    EXPECT_EQ(editor.view->string(), QStringLiteral("Alpha Beta Gamma"));
    // Text set in code while the user edits is not announced either.
    editor.view->setString(QStringLiteral("Alpha Beta Gamma"));
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("change"), QStringLiteral("change")}));
    // Moving the focus to the line edit is what ends the edit. Until then the delegate has had no
    // "end", even though the text is back to what it was.
    editor.window.makeFirstResponder(editor.other);
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("change"), QStringLiteral("change"),
                                           QStringLiteral("end")}));
    EXPECT_EQ(log.names, (QStringList{TextDidBeginEditingNotification, TextDidChangeNotification,
                                      TextDidChangeNotification, TextDidEndEditingNotification}));
    EXPECT_FALSE(editor.view->isEditing());
}

TEST(TextView, SelectAllAndSelectedRangesInUtf16Units)
{
    TextView view(QRectF(0, 0, 300, 100));
    view.setAttributedString(AttributedString(QStringLiteral("tree \U0001F333 ok")));
    const qint64 length = view.string().size();
    // "tree " takes 5 units, the emoji 2 as a surrogate pair and " ok" 3, which makes 10. The
    // cases below rely on this length, so the test stops here if it differs.
    ASSERT_EQ(length, 10);
    view.selectAll(nullptr);
    EXPECT_EQ(view.selectedRange(), (TextRange{0, length}));

    struct Case {
        TextRange asked;
        TextRange expected;
    };
    // A range is cut down to its overlap with the text. Asking for 100 units from 3 gives the 7
    // that remain. The range from -4 of length 2 ends before the text starts and collapses to its
    // beginning, and one starting at 50 collapses to the end, at 10.
    const Case cases[] = {
        {{5, 2}, {5, 2}},            // the surrogate pair, in UTF-16 units
        {{3, 100}, {3, length - 3}}, // clipped at the end
        {{-4, 2}, {0, 0}},            // what lies inside the text
        {{50, 1}, {length, 0}},
    };
    for (const Case& c : cases) {
        view.setSelectedRange(c.asked);
        EXPECT_EQ(view.selectedRange(), c.expected) << c.asked.location << "+" << c.asked.length;
    }
    view.setSelectedRange(TextRange{5, 2});
    EXPECT_EQ(view.textEdit()->textCursor().selectedText(), QStringLiteral("\U0001F333"));
}

TEST(TextView, TheTextContainerInsetMovesTheTextsOrigin)
{
    EditorWindow editor;
    TextView& view = *editor.view;
    view.setAttributedString(AttributedString(QStringLiteral("Origin"), {{AttributeName::Font, font(serif, 14)}}));
    // Finds where the first character is drawn, in the view's own coordinates. `cursorRect`
    // answers in viewport coordinates, so the point is mapped up to the view, and the result holds
    // wherever in between the inset is applied. `textCursor()` returns a copy, so moving it leaves
    // the user's cursor alone.
    const auto firstCharacter = [&] {
        QTextCursor cursor = view.textEdit()->textCursor();
        cursor.setPosition(0);
        const QRect rect = view.textEdit()->cursorRect(cursor);
        return QPointF(view.textEdit()->viewport()->mapTo(&view, rect.topLeft()));
    };
    const QPointF flush = firstCharacter();
    // Without an inset the line starts one line-fragment padding in, at the top.
    EXPECT_NEAR(flush.x(), TextView::lineFragmentPadding, 1.0);
    EXPECT_NEAR(flush.y(), 0, 1.0);
    // Both insets are measured against the position without one, so the second must replace the
    // first: x is expected 20 from `flush`, not 28.
    for (const QSizeF inset : {QSizeF(8, 8), QSizeF(20, 3)}) {
        view.setTextContainerInset(inset);
        EXPECT_EQ(view.textContainerInset(), inset);
        EXPECT_EQ(view.textContainerOrigin(), QPointF(inset.width(), inset.height()));
        const QPointF moved = firstCharacter();
        EXPECT_NEAR(moved.x() - flush.x(), inset.width(), 0.5);
        EXPECT_NEAR(moved.y() - flush.y(), inset.height(), 0.5);
    }
    // Setting the inset is no edit the user could undo.
    EXPECT_FALSE(view.textEdit()->document()->isUndoAvailable());
}

// Follows one selection through two panel choices, then a bare insertion point. The checks sit on
// both sides of the selection's edges, so a change that spills over, or misses part of a run, is
// noticed.
TEST(TextView, AFontChosenInThePanelChangesTheSelectionOnly)
{
    EditorWindow editor;
    TextDelegate delegate;
    editor.view->setDelegate(&delegate);
    editor.view->setAttributedString(threeRuns());
    ASSERT_TRUE(editor.window.makeFirstResponder(editor.view));
    // "pha Be": across the first two runs.
    editor.view->setSelectedRange(TextRange{2, 6});

    // The panel shows the selection's first font, marked as one of several.
    FontPanel* panel = FontPanel::sharedFontPanel();
    EXPECT_EQ(panel->panelFont(), font(serif, 14));
    EXPECT_TRUE(panel->isMultiple());

    // A new family: each run keeps its size and slant.
    QFont family = panel->panelFont();
    // The chosen font differs from the panel's font in its family alone. The view has to apply
    // that difference and not the font as a whole: index 6 goes from serif 20 italic to mono 20
    // italic, although the panel's font is upright 14.
    family.setFamily(mono);
    EXPECT_TRUE(panel->chooseFont(family));
    EXPECT_EQ(fontAt(*editor.view, 0), font(serif, 14));
    EXPECT_EQ(fontAt(*editor.view, 2), font(mono, 14));
    EXPECT_EQ(fontAt(*editor.view, 6), font(mono, 20, true));
    EXPECT_EQ(fontAt(*editor.view, 8), font(serif, 20, true));
    EXPECT_EQ(fontAt(*editor.view, 10), Fonts::systemFontOfSize(12));
    // Two runs were changed, yet one choice in the panel counts as a single change, and it opens
    // an edit just as a typed key does.
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("change")}));

    // A new size: each run keeps its family and slant.
    EXPECT_EQ(panel->panelFont(), font(mono, 14));
    // `convertFont` gives the panel's font at size 18, so this time the size is the difference.
    // Both selected runs end at 18, and index 6 keeps its italic.
    EXPECT_TRUE(panel->chooseFont(Fonts::convertFont(panel->panelFont(), 18)));
    EXPECT_EQ(fontAt(*editor.view, 2), font(mono, 18));
    EXPECT_EQ(fontAt(*editor.view, 6), font(mono, 18, true));
    EXPECT_EQ(fontAt(*editor.view, 0), font(serif, 14));
    EXPECT_EQ(fontAt(*editor.view, 8), font(serif, 20, true));

    // Without a selection the typing attributes change and the text does not.
    const AttributedString before = editor.view->attributedString();
    // Position 16 is the end of the text, right after the system font run. The expected typing
    // font is therefore the system font at 30, not the mono font chosen before, and "!" typed
    // there shows it at index 16.
    editor.view->setSelectedRange(TextRange{16, 0});
    EXPECT_TRUE(panel->chooseFont(Fonts::convertFont(panel->panelFont(), 30)));
    EXPECT_EQ(editor.view->attributedString(), before);
    const QFont larger = Fonts::convertFont(Fonts::systemFontOfSize(12), 30);
    EXPECT_EQ(editor.view->typingAttributes().value(AttributeName::Font).value<QFont>(), larger);
    typeText(editor.view->textEdit(), QStringLiteral("!"));
    EXPECT_EQ(fontAt(*editor.view, 16), larger);
}

TEST(TextView, AColourChosenInThePanelColoursTheSelection)
{
    EditorWindow editor;
    editor.view->setAttributedString(threeRuns());
    ASSERT_TRUE(editor.window.makeFirstResponder(editor.view));
    ColorPanel* panel = ColorPanel::sharedColorPanel();
    // The panel is shared by the whole process, so the test goes no further if a colour well is
    // still active in it.
    ASSERT_EQ(panel->activeWell(), nullptr);
    // The range is exactly "Beta", indexes 6 to 9. Its neighbours at 5 and 10 must have no colour
    // attribute at all, which is stricter than having the default colour.
    editor.view->setSelectedRange(TextRange{6, 4});
    panel->chooseColor(QColor(200, 10, 10));
    const AttributedString text = editor.view->attributedString();
    EXPECT_EQ(text.attribute(AttributeName::ForegroundColor, 6), QVariant(QColor(200, 10, 10)));
    EXPECT_EQ(text.attribute(AttributeName::ForegroundColor, 9), QVariant(QColor(200, 10, 10)));
    EXPECT_FALSE(text.attribute(AttributeName::ForegroundColor, 5).isValid());
    EXPECT_FALSE(text.attribute(AttributeName::ForegroundColor, 10).isValid());
    // Fonts stay as they were.
    EXPECT_EQ(fontAt(*editor.view, 6), font(serif, 20, true));

    // With an empty selection the colour goes to the typing attributes, and the text must compare
    // equal to the copy taken above.
    editor.view->setSelectedRange(TextRange{0, 0});
    panel->chooseColor(QColor(0, 128, 0));
    EXPECT_EQ(editor.view->attributedString(), text);
    EXPECT_EQ(editor.view->typingAttributes().value(AttributeName::ForegroundColor), QVariant(QColor(0, 128, 0)));

    // Text the user may only read keeps its colours.
    editor.view->setEditable(false);
    // Selecting everything gives the panel a range it could colour, so the unchanged text is due
    // to the view being read-only and not to an empty selection.
    editor.view->selectAll(nullptr);
    panel->chooseColor(QColor(1, 2, 3));
    EXPECT_EQ(editor.view->attributedString(), text);
}

// Once rich text is off, the text must stay a single run whatever is changed, so the number of
// runs is checked again after the colour and after the alignment.
TEST(TextView, PlainTextTakesOneLookForAllOfIt)
{
    EditorWindow editor;
    editor.view->setAttributedString(threeRuns());
    editor.view->setRichText(false);
    ASSERT_EQ(editor.view->attributedString().runs().size(), 1);
    // Index 8 lies in "Beta", which was serif 20 italic. It now reads serif 14, the font of the
    // first run, which is the look the whole text has taken on.
    EXPECT_EQ(fontAt(*editor.view, 8), font(serif, 14));

    ASSERT_TRUE(editor.window.makeFirstResponder(editor.view));
    // One character is selected on purpose: colouring it alone would split the text into three
    // runs, so a count of one shows that the colour went to all of it.
    editor.view->setSelectedRange(TextRange{1, 1});
    ColorPanel::sharedColorPanel()->chooseColor(QColor(10, 20, 30));
    EXPECT_EQ(editor.view->attributedString().runs().size(), 1);
    EXPECT_EQ(editor.view->textColor(), QColor(10, 20, 30));
    // No receiver is passed with the action. It reaches the view because the view was made first
    // responder above, and the result `true` says that something handled it.
    EXPECT_TRUE(ResponderChain::sendAction(QStringLiteral("alignCenter:"), nullptr, nullptr));
    EXPECT_EQ(editor.view->alignment(), TextAlignment::Center);
    EXPECT_EQ(editor.view->attributedString().runs().size(), 1);
}

// Alignment belongs to whole paragraphs, so a selection that touches part of one must align all of
// it. "one" takes 0 to 2, "two" 4 to 6 and "three" 8 to 12, with line feeds at 3 and 7. The
// selection covers 5 to 8, yet 4 to 12 must come out right-aligned.
TEST(TextView, AlignmentActionsActOnTheSelectedParagraphs)
{
    EditorWindow editor;
    TextDelegate delegate;
    editor.view->setDelegate(&delegate);
    editor.view->setAttributedString(AttributedString(QStringLiteral("one\ntwo\nthree")));
    ASSERT_TRUE(editor.window.makeFirstResponder(editor.view));
    editor.view->setSelectedRange(TextRange{5, 4}); // from "two" into "three"
    EXPECT_TRUE(ResponderChain::sendAction(QStringLiteral("alignRight:"), nullptr, nullptr));
    const AttributedString text = editor.view->attributedString();
    const auto alignmentAt = [&](qint64 index) {
        return text.attribute(AttributeName::ParagraphStyle, index).value<ParagraphStyle>().alignment;
    };
    EXPECT_FALSE(text.attribute(AttributeName::ParagraphStyle, 0).isValid());
    EXPECT_FALSE(text.attribute(AttributeName::ParagraphStyle, 3).isValid());
    EXPECT_EQ(alignmentAt(4), TextAlignment::Right);
    EXPECT_EQ(alignmentAt(7), TextAlignment::Right); // the line feed ending "two"
    EXPECT_EQ(alignmentAt(12), TextAlignment::Right);
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("begin"), QStringLiteral("change")}));
    const QTextDocument* document = editor.view->textEdit()->document();
    // An unset alignment reads as left in Qt, so comparing the value could not tell an untouched
    // paragraph from one explicitly set to left. Asking for the property itself does.
    EXPECT_FALSE(document->findBlockByNumber(0).blockFormat().hasProperty(QTextFormat::BlockAlignment));
    EXPECT_EQ(document->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
    EXPECT_EQ(document->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
}

TEST(TextView, CopiedTextPastesWithEveryAttribute)
{
    EditorWindow editor;
    const AttributedString sample = RichTextSamples::richSample();
    editor.view->setAttributedString(sample);
    ASSERT_TRUE(editor.window.makeFirstResponder(editor.view));
    editor.view->selectAll(nullptr);
    editor.view->textEdit()->copy();
    // Emptying the view first means that whatever comes back can only have come from the
    // clipboard.
    editor.view->setAttributedString(AttributedString());
    editor.view->textEdit()->paste();
    EXPECT_EQ(editor.view->attributedString(), sample);
    // Other programs get plain text and HTML.
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    EXPECT_TRUE(copied->text().startsWith(QStringLiteral("Family of John\nBorn")));
    EXPECT_TRUE(copied->hasHtml());

    // Pasted into the middle of a paragraph, the text keeps its attributes too.
    editor.view->setSelectedRange(TextRange{3, 0});
    editor.view->textEdit()->paste();
    const AttributedString twice = editor.view->attributedString();
    EXPECT_EQ(twice.attributedSubstring(3, sample.length()), sample);
    EXPECT_EQ(twice.attributedSubstring(0, 3), sample.attributedSubstring(0, 3));
    EXPECT_EQ(twice.attributedSubstring(3 + sample.length(), sample.length() - 3),
              sample.attributedSubstring(3, sample.length() - 3));
}

#include "TextViewTest.moc"
