/*
 * Checks the light-bordered text field, combo box, pop-up button and key-view redirect view by
 * rendering them and reading single pixels, and by sending them mouse and key events. Cell drawing
 * goes through drawn(), which paints into a transparent image, while whole controls are grabbed as
 * images; both are then judged by isBorderGrey, isWhite and inkPixels. Geometry is compared as
 * exact rectangles worked out from a sample frame. Tests that build a combo box first call
 * StandardUserDefaults::setStandardUserDefaults(). Two small helper classes count opened lists and
 * record who asked for the focus to move.
 */
#include "Classes/Foundation/LightBorderedControls.h"

#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/View.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

using namespace Platform;

namespace LightBorderedControlsTestFile {

constexpr int BorderGrey = 230; // calibrated white 0.9

bool isBorderGrey(QRgb p)
{
    // White 0.9 is 229.5 on the 0 to 255 scale, so rounding may give 229 or 230; the tolerance
    // accepts 228 to 232. The three channels must be equal and the pixel opaque, which rules out a
    // tinted or half-covered edge.
    return qAbs(qRed(p) - BorderGrey) <= 2 && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qAlpha(p) == 255;
}

// Alpha is not compared, but a fully transparent pixel reads as 0, 0, 0 and so does not pass for
// white.
bool isWhite(QRgb p) { return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255; }

// Pixels darker than the border: text and arrows.
int inkPixels(const QImage& image, const QRect& area)
{
    // The limit of 160 lies well below the border's 230, so the border never counts as ink. A
    // fully transparent pixel has grey 0 and would count, so use this on grabbed controls and not
    // on images from drawn().
    int count = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive loops. An empty rectangle gives 0.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160) ++count;
    return count;
}

// Runs draw with a GraphicsContext on a transparent image, so that the alpha of each pixel tells
// whether anything was painted there. The flipped argument and the height go to the context, which
// lets a test compare both directions of the y axis.
QImage drawn(const QSize& size, bool flipped, const std::function<void()>& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    {
        // The context holds a pointer to the painter, so the block ends its life before
        // painter.end() is called.
        GraphicsContext context(&painter, flipped, size.height());
        draw();
    }
    painter.end();
    return image;
}

TEST(LightBorderedControlsTest, BorderIsLightGreyRoundedAndFocusAddsRing)
{
    const QSize size(60, 22);
    for (const bool flipped : {true, false}) {
        for (const bool focused : {false, true}) {
            // The same pixels are checked in all four combinations, so the border must look alike
            // in flipped and unflipped contexts.
            const QImage image = drawn(size, flipped, [&] {
                LightBorderedTextFieldCell::drawLightBorderInRect(QRectF(QPointF(), QSizeF(size)), focused);
            });
            SCOPED_TRACE(::testing::Message() << "flipped " << flipped << " focused " << focused);
            // One pixel on every edge, in white 0.9.
            EXPECT_TRUE(isBorderGrey(image.pixel(0, 11)));
            EXPECT_TRUE(isBorderGrey(image.pixel(59, 11)));
            EXPECT_TRUE(isBorderGrey(image.pixel(30, 0)));
            EXPECT_TRUE(isBorderGrey(image.pixel(30, 21)));
            // Rounded: the corner pixel is not fully covered.
            EXPECT_LT(qAlpha(image.pixel(0, 0)), 200);
            // Inside the border nothing is drawn, except the focus ring.
            EXPECT_EQ(qAlpha(image.pixel(30, 11)), 0);
            // Column 2 lies just inside the one-pixel border at column 0. With focus it must be
            // clearly covered and bluish, with blue more than 40 above red; without focus it must
            // stay fully transparent.
            const QRgb ring = image.pixel(2, 11);
            if (focused) {
                EXPECT_GT(qAlpha(ring), 100);
                EXPECT_GT(qBlue(ring), qRed(ring) + 40);
            } else {
                EXPECT_EQ(qAlpha(ring), 0);
            }
        }
    }
}

TEST(LightBorderedControlsTest, TextFieldDrawsWhiteGroundBorderAndItsString)
{
    LightBorderedTextField field(QRectF(0, 0, 140, 22));
    EXPECT_FALSE(field.hasFrame());
    EXPECT_FALSE(field.isReadOnly());
    EXPECT_TRUE(field.stringValue().isEmpty());
    field.setPlaceholderText(QStringLiteral("Placeholder"));

    // Empty: only the white ground and the border (no placeholder).
    QImage empty = field.grab().toImage();
    EXPECT_TRUE(isBorderGrey(empty.pixel(0, 11)));
    EXPECT_TRUE(isBorderGrey(empty.pixel(139, 11)));
    for (int y = 1; y < 21; ++y)
        for (int x = 1; x < 139; ++x) {
            // Leaves out just the four pixels where x is 1 or 138 and y is 1 or 20 at the same
            // time. For example (1, 1) fails both halves and is skipped, while (1, 10) passes the
            // second half and must be white.
            if ((x > 1 && x < 138) || (y > 1 && y < 20)) { // the corners are round
                ASSERT_TRUE(isWhite(empty.pixel(x, y))) << x << "," << y;
            }
        }

    // With a string: drawn inside (x + 5, y + 3, w − 22, h − 6) only.
    field.setStringValue(QStringLiteral("Millbrook Millbrook Millbrook"));
    const QImage text = field.grab().toImage();
    // For a field of 140 by 22 the text rectangle is 140 − 22 = 118 wide and 22 − 6 = 16 high, so
    // it covers columns 5 to 122. The two checks below look at the strips left and right of it;
    // the right one starts at column 124 and ends at 138, before the border.
    EXPECT_GT(inkPixels(text, QRect(5, 3, 118, 16)), 20);
    EXPECT_EQ(inkPixels(text, QRect(1, 1, 4, 20)), 0);
    EXPECT_EQ(inkPixels(text, QRect(124, 1, 15, 20)), 0);
    EXPECT_TRUE(isBorderGrey(text.pixel(0, 11)));
}

TEST(LightBorderedControlsTest, CellGeometry)
{
    // The origin is neither zero nor square, so an offset that was forgotten, or x and y swapped,
    // shows up in the results.
    const QRectF frame(10, 20, 100, 30);
    // Editing and selecting use the frame inset by 3 on each side: 10 + 3, 20 + 3, 100 − 6, 30 −
    // 6. The drawn text starts 2 further in, at 10 + 5, and is 100 − 22 = 78 wide.
    EXPECT_EQ(LightBorderedTextFieldCell::editWithFrame(frame), QRectF(13, 23, 94, 24));
    EXPECT_EQ(LightBorderedTextFieldCell::selectWithFrame(frame), QRectF(13, 23, 94, 24));
    EXPECT_EQ(LightBorderedTextFieldCell::textRectForBounds(frame), QRectF(15, 23, 78, 24));
    EXPECT_EQ(LightBorderedAutoCompletitionComboBoxCell::editWithFrame(frame), QRectF(13, 23, 94, 24));
    // The image rectangle keeps its size and moves 6 left and 1 up. The title starts 14 further
    // right and 1 up, and is 4 narrower and 1 higher than the frame.
    EXPECT_EQ(LightBorderedPopUpButtonCell::imageRectForBounds(frame), QRectF(4, 19, 100, 30));
    EXPECT_EQ(LightBorderedPopUpButtonCell::titleRectForBounds(frame), QRectF(24, 19, 96, 31));
    // The foundation's registration provides the visual-effect view class.
    const bool effectViews = ClassRegistry::shared().classNamed(QStringLiteral("NSVisualEffectView")) != nullptr;
    // The returned rectangle depends on whether that class is registered: with it the frame moves
    // up by 1.5 and loses 1 in width, without it the frame comes back unchanged.
    EXPECT_EQ(LightBorderedPopUpButtonCell::drawBorderAndBackgroundWithFrame(frame), effectViews ? QRectF(10, 18.5, 99, 30) : frame);
}

TEST(LightBorderedControlsTest, FramesAreInTheParentsSpace)
{
    // Comes before the combo box is constructed; keep this order in new tests that create one.
    StandardUserDefaults::setStandardUserDefaults();
    View unflipped(QRectF(0, 0, 200, 100));
    LightBorderedTextField field(QRectF(10, 10, 120, 22), &unflipped);
    LightBorderedAutoCompletitionComboBox box(QRectF(10, 60, 120, 22), &unflipped);
    // An unflipped View counts y from its bottom edge, whereas geometry() counts from the top: 100
    // − 10 − 22 = 68 for the field and 100 − 60 − 22 = 18 for the box.
    EXPECT_EQ(field.geometry(), QRect(10, 68, 120, 22));   // 10 up from the bottom
    EXPECT_EQ(box.geometry(), QRect(10, 18, 120, 22));
    QWidget plain;
    LightBorderedTextField inPlain(QRectF(10, 10, 120, 22), &plain);
    // A plain QWidget has no such space of its own, so y stays 10.
    EXPECT_EQ(inPlain.geometry(), QRect(10, 10, 120, 22));
}

TEST(LightBorderedControlsTest, PopUpButtonIsFlatWithBorderAndTitle)
{
    // The second constructor argument chooses the kind of menu: false gives a pop-up, true a
    // pull-down, as the last lines confirm.
    LightBorderedPopUpButton button(QRectF(0, 0, 140, 22), false);
    EXPECT_FALSE(button.isBordered());
    EXPECT_FALSE(button.pullsDown());
    button.addItemsWithTitles({QStringLiteral("Birth"), QStringLiteral("Death")});
    const QImage image = button.grab().toImage();
    EXPECT_TRUE(isBorderGrey(image.pixel(0, 11)));
    EXPECT_TRUE(isBorderGrey(image.pixel(70, 0)));
    EXPECT_TRUE(isWhite(image.pixel(3, 3)));
    // Ink is counted in columns 1 to 100 only, so whatever is drawn at the right-hand end cannot
    // pass for the title.
    EXPECT_GT(inkPixels(image, QRect(1, 1, 100, 20)), 10);
    LightBorderedPopUpButton pullDown(QRectF(0, 0, 100, 22), true);
    EXPECT_TRUE(pullDown.pullsDown());
}

// Counts requests to open the list instead of opening it, so that the test needs no pop-up window.
class PopUpCountingBox : public LightBorderedAutoCompletitionComboBox {
public:
    using LightBorderedAutoCompletitionComboBox::LightBorderedAutoCompletitionComboBox;
    int popUps = 0;
    void showPopup() override { ++popUps; }
};

TEST(LightBorderedControlsTest, ComboBoxDrawsStringTriangleAndBorder)
{
    StandardUserDefaults::setStandardUserDefaults();
    PopUpCountingBox box(QRectF(0, 0, 140, 22));
    // True straight after construction: the test itself never calls awakeFromNib.
    EXPECT_TRUE(box.awakeFromNibCalled());
    EXPECT_TRUE(box.isEditable());
    const QImage empty = box.grab().toImage();
    EXPECT_TRUE(isBorderGrey(empty.pixel(0, 11)));
    // The triangle: x0 = w − 9, y0 = h / 2 − 2, 6 wide and 5 high, pointing down.
    EXPECT_LT(qGray(empty.pixel(134, 9)), 160);
    // With w = 140 and h = 22 the triangle starts at x0 = 131, y0 = 9, so column 134 runs through
    // its middle. Row 12 is near the tip, where the shape is narrow and partly covered, hence the
    // looser limit of 200; row 15 is already below the tip.
    EXPECT_LT(qGray(empty.pixel(134, 12)), 200);
    EXPECT_TRUE(isWhite(empty.pixel(134, 15)));
    // Columns 1 to 125 end before the triangle begins at 131, so any ink here would come from an
    // unwanted string.
    EXPECT_EQ(inkPixels(empty, QRect(1, 1, 125, 20)), 0);

    box.setStringValue(QStringLiteral("Millbrook"));
    const QImage text = box.grab().toImage();
    EXPECT_GT(inkPixels(text, QRect(5, 3, 118, 16)), 20);
    EXPECT_EQ(box.focusRingMaskBounds(), QRectF(0, 0, 140, 22));

    // The field editor sits 3 inside; a click on the triangle opens the list.
    box.show();
    // The line edit spans columns 3 to 136 and therefore lies over the triangle as well. That is
    // why the presses below go to the line edit in its own coordinates: (134, 11) in the box
    // becomes (131, 8) there.
    EXPECT_EQ(box.lineEdit()->geometry(), QRect(3, 3, 134, 16));
    const QPointF onTriangle = box.lineEdit()->mapFromParent(QPoint(134, 11));
    QMouseEvent press(QEvent::MouseButtonPress, onTriangle, box.lineEdit()->mapToGlobal(onTriangle), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(box.lineEdit(), &press);
    EXPECT_EQ(box.popUps, 1);
    const QPointF onText = box.lineEdit()->mapFromParent(QPoint(40, 11));
    QMouseEvent pressText(QEvent::MouseButtonPress, onText, box.lineEdit()->mapToGlobal(onText), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(box.lineEdit(), &pressText);
    // The press at column 40 falls on the text, so the count stays at 1 from the first press.
    EXPECT_EQ(box.popUps, 1);
}

TEST(LightBorderedControlsTest, FocusRingMaskShapes)
{
    // Each expected rectangle is the area covered by the mask in a box of 100 by 30. Regular
    // covers rows 2 to 26; Small and Mini start one row higher and end at the same row.
    struct MaskCase {
        AutoCompletitionComboBox::ControlSize size;
        QRect expected;
    };
    const MaskCase cases[] = {
        {AutoCompletitionComboBox::ControlSize::Regular, QRect(0, 2, 97, 25)},
        {AutoCompletitionComboBox::ControlSize::Small, QRect(0, 1, 97, 26)},
        {AutoCompletitionComboBox::ControlSize::Mini, QRect(0, 1, 97, 26)},
    };
    StandardUserDefaults::setStandardUserDefaults();
    for (const MaskCase& c : cases) {
        AutoCompletitionComboBox box(QRectF(0, 0, 100, 30));
        box.setControlSize(c.size);
        const QImage image = drawn(QSize(100, 30), true, [&] {
            // The mask is painted in the current fill colour, so an opaque one is set first; the
            // image's alpha then shows the shape.
            Colors::setFill(Qt::black);
            box.drawFocusRingMask();
        });
        // Starts as a null rectangle and grows to the bounds of all pixels more than half covered.
        // Uniting with a null rectangle gives the other one, so the first pixel found sets the
        // start.
        QRect filled;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 100; ++x)
                if (qAlpha(image.pixel(x, y)) > 128) filled |= QRect(x, y, 1, 1);
        EXPECT_EQ(filled, c.expected) << int(c.size);
    }
    LightBorderedAutoCompletitionComboBox light(QRectF(0, 0, 100, 30));
    const QImage image = drawn(QSize(100, 30), true, [&] {
        Colors::setFill(Qt::black);
        light.drawFocusRingMask();
    });
    // Two opposite corners are covered, so the light box masks its full bounds, unlike the three
    // cases above.
    EXPECT_GT(qAlpha(image.pixel(0, 0)), 128);
    EXPECT_GT(qAlpha(image.pixel(99, 29)), 128);
}

// Stands in for the object that is told when the redirect view is reached; it notes the sender and
// puts the focus on a widget of its choice.
class FocusMover : public QObject {
    Q_OBJECT
public:
    // A QPointer turns null when its widget is deleted, which the check before setFocus relies on.
    QPointer<QWidget> next;
    QList<QObject*> senders;
    // Q_INVOKABLE puts the method into the meta-object, so that it can be called by name; the
    // redirect view is given only the string "closeWidgetAndMoveOn:".
    Q_INVOKABLE void closeWidgetAndMoveOn(QObject* sender)
    {
        senders << sender;
        if (next) next->setFocus(Qt::TabFocusReason);
    }
};

TEST(LightBorderedControlsTest, KeyViewRedirectViewHandsTheFocusOn)
{
    QWidget window;
    window.resize(300, 100);
    auto* first = new LightBorderedTextField(QRectF(0, 0, 100, 22), &window);
    auto* redirect = new KeyViewRedirectView(QRectF(0, 0, 1, 1), &window);
    auto* skipped = new LightBorderedTextField(QRectF(0, 30, 100, 22), &window);
    auto* target = new LightBorderedTextField(QRectF(0, 60, 100, 22), &window);
    // The tab chain is first, redirect, skipped, target. The mover names target, not the next in
    // the chain, so focus arriving there shows that the action moved it and not ordinary tabbing.
    QWidget::setTabOrder(first, redirect);
    QWidget::setTabOrder(redirect, skipped);
    QWidget::setTabOrder(skipped, target);
    FocusMover mover;
    mover.next = target;
    redirect->setRedirectTarget(&mover);
    redirect->setRedirectAction(QStringLiteral("closeWidgetAndMoveOn:"));
    EXPECT_TRUE(redirect->canBecomeKeyView());
    EXPECT_TRUE(redirect->acceptsFirstResponder());

    window.show();
    window.activateWindow();
    // A widget only has the focus while its window is active, so the hasFocus() checks below
    // depend on this.
    QApplication::setActiveWindow(&window);
    first->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(first->hasFocus());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(first, &tab);
    EXPECT_TRUE(target->hasFocus());
    EXPECT_FALSE(redirect->hasFocus());
    // One entry proves that the action ran once, with the redirect view itself as the sender.
    EXPECT_EQ(mover.senders, QList<QObject*>{redirect});

    // Without a target it refuses the focus all the same.
    redirect->setRedirectTarget(nullptr);
    EXPECT_FALSE(redirect->becomeFirstResponder());
    redirect->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(redirect->hasFocus());
    // Still the one call from the Tab key: neither attempt without a target reached the mover.
    EXPECT_EQ(mover.senders.size(), 1);
}

} // namespace LightBorderedControlsTestFile

#include "LightBorderedControlsTest.moc"
