/*
 * Tests a table cell with a clickable icon strip, a cell that fits an image into its frame, and a
 * slider that reports the begin and end of a drag. Cells are drawn into an ImageFocus, whose
 * pixels are then searched by colour, or are handed events directly. The slider and a real table
 * view get synthetic mouse events through sendMouse. A shared Recorder is the target of the
 * actions and keeps their names and senders in order, so a test can check which actions were sent,
 * by whom, and in what sequence. The slider tests start from SliderFixture, which wires all three
 * of its actions to one recorder.
 */
#include "Classes/Foundation/MyImageCell.h"
#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/Foundation/TextAndButtonCell.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/View.h"

#include "UI/ControllerTestObjects.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QHeaderView>
#include <QLineEdit>

#include <memory>

using namespace Platform;

namespace CellsAndRangeSliderTestDetail {

// Records the actions it receives, with the sender.
class Recorder : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    // Kept for comparing addresses. A sender may be a short-lived cell copy, so these pointers are
    // not to be dereferenced later.
    QList<QObject*> senders;
    Q_INVOKABLE void rowButtonClicked(TextAndButtonCell* sender)
    {
        record("button", sender);
        // The text and the clicked row are read during the action, because the delegate's
        // clickedIndex() is no longer valid once the click has been handled.
        texts << sender->stringValue();
        if (delegate)
            rows << delegate->clickedIndex().row();
    }
    QStringList texts;
    QList<int> rows;
    // Stays null for tests that use a cell without a table, and then no rows are recorded.
    TextAndButtonCellDelegate* delegate = nullptr;
    Q_INVOKABLE void sliderBegan(QObject* sender) { record("begin", sender); }
    Q_INVOKABLE void sliderChanged(QObject* sender)
    {
        // The cast is unchecked, so this slot may only be connected to a QSlider. The value is
        // stored at the moment of the action, which shows the steps of a drag.
        record(QStringLiteral("action %1").arg(static_cast<QSlider*>(sender)->value()), sender);
    }
    Q_INVOKABLE void sliderEnded(QObject* sender) { record("end", sender); }

private:
    void record(const QString& call, QObject* sender)
    {
        calls << call;
        senders << sender;
    }
};

using ControllerTestObjects::ValuesObject;

QImage solidImage(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// The bounding box (Qt pixels) of the pixels accepted by the predicate.
template <typename Pred>
QRect pixelBox(const QImage& image, Pred pred)
{
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. If nothing
    // matches, the result is empty. QRect::right() is the last column inside the box, not the one
    // after it.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pred(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The limits leave some room for smoothing but reject blended edge pixels, so boxes built from
// this and isBlue cover the solid areas.
bool isRed(const QColor& c) { return c.alpha() > 200 && c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool isBlue(const QColor& c) { return c.alpha() > 200 && c.blue() > 200 && c.red() < 60 && c.green() < 60; }
// The lower alpha limit admits the soft edges of text. Pure red and pure blue fail because one
// channel is above 127, so an icon is not taken for text.
bool isDark(const QColor& c) { return c.alpha() > 100 && c.red() < 128 && c.green() < 128 && c.blue() < 128; }

void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The button is the one that changed, and buttons is the state after the event: left and left
    // for a press, none and left for a move, left and none for a release. sendEvent delivers at
    // once, so handlers have run when this returns.
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QPoint handleCenter(QSlider& slider)
{
    // Asks the style where it draws the knob, as its size and travel differ between styles. The
    // answer holds for the slider's current position, so it has to be fetched again after the
    // value changes.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.subControls = QStyle::SC_All;
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
}


// --- TextAndButtonCell ---------------------------------------------------------

TEST(CellsAndRangeSlider, ButtonRectIsTheRightStrip)
{
    // The strip is the last 16 points of the frame at full height: for x = 10 and width 50 it
    // starts at 10 + 50 - 16 = 44. A frame just 16 wide leaves no room for text.
    TextAndButtonCell cell;
    struct Case { QRectF frame; QRectF strip; };
    const Case cases[] = {
        {QRectF(0, 0, 100, 20), QRectF(84, 0, 16, 20)},
        {QRectF(10, 5, 50, 17), QRectF(44, 5, 16, 17)},
        {QRectF(-20, 3, 16, 10), QRectF(-20, 3, 16, 10)},   // all strip
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell.buttonRectForCellFrame(c.frame), c.strip) << c.frame.x() << "," << c.frame.width();
}

TEST(CellsAndRangeSlider, TextAndButtonCellDrawsIconInStripAndTextLeftOfIt)
{
    for (bool flipped : {false, true}) {
        for (bool withIcon : {true, false}) {
            TextAndButtonCell cell(QString(40, QChar('W')));   // far wider than the cell
            // Red top half, blue bottom half: shows whether the icon is upright.
            QImage icon = solidImage(QSize(16, 16), Qt::blue);
            {
                // The inner block ends the painter before the icon is handed to the cell.
                QPainter p(&icon);
                p.fillRect(0, 0, 16, 8, Qt::red);
            }
            if (withIcon)
                cell.setButtonIcon(icon);
            // Captures what the cell draws while it is in scope. Both orientations are tried,
            // because an image drawn without regard to a flipped context would come out upside
            // down.
            ImageFocus focus(QSize(120, 20), flipped);
            cell.drawWithFrame(QRectF(0, 0, 120, 20), nullptr);
            const QImage result = focus.image();
            SCOPED_TRACE(testing::Message() << "flipped " << flipped << " icon " << withIcon);

            const QRect text = pixelBox(result, isDark);
            ASSERT_FALSE(text.isEmpty());
            // The strip covers columns 104 to 119. The 40 wide letters would run far into it if
            // the text were not kept to the area on its left, and this holds without an icon too.
            EXPECT_LT(text.right(), 104);   // never under the strip
            EXPECT_GE(text.left(), 2);
            if (withIcon) {
                // Stretched over the whole 16×20 strip, upright.
                EXPECT_EQ(pixelBox(result, isRed), QRect(104, 0, 16, 10));
                // The 16 rows of the icon are stretched to 20, so each 8-row half becomes 10 rows.
                EXPECT_EQ(pixelBox(result, isBlue), QRect(104, 10, 16, 10));
            } else {
                EXPECT_EQ(pixelBox(result, [](const QColor& c) { return c.alpha() > 0; }).right(), text.right());
                EXPECT_TRUE(pixelBox(result.copy(104, 0, 16, 20), [](const QColor& c) { return c.alpha() > 0; })
                                .isEmpty());
            }
        }
    }
}

TEST(CellsAndRangeSlider, TextAndButtonCellHitTest)
{
    Recorder recorder;
    TextAndButtonCell cell(QStringLiteral("Name"));   // no icon: the strip still acts
    cell.setButtonTarget(&recorder);
    cell.setButtonAction(QStringLiteral("rowButtonClicked:"));
    const QRectF frame(0, 0, 100, 20);

    // In the strip, x 84 up to but not including 100, the answer is CellHitNone for all the event
    // types listed, yet only a left press sends the action. CellHitNone keeps the table from
    // treating the click as one on the row's content. x = 83 is already content, and x = 100 is
    // outside the cell.
    struct Case { EventType type; QPointF point; quint64 result; bool sends; };
    const Case cases[] = {
        {EventType::LeftMouseDown, {90, 10}, CellHitNone, true},
        {EventType::LeftMouseDown, {84, 0}, CellHitNone, true},      // strip's first column
        {EventType::LeftMouseUp, {90, 10}, CellHitNone, false},
        {EventType::LeftMouseDragged, {90, 10}, CellHitNone, false},
        {EventType::RightMouseDown, {90, 10}, CellHitNone, false},
        {EventType::MouseMoved, {99, 19}, CellHitNone, false},
        {EventType::LeftMouseDown, {83, 10}, CellHitContentArea, false},
        {EventType::LeftMouseDown, {10, 10}, CellHitContentArea, false},
        {EventType::LeftMouseDown, {100, 10}, CellHitNone, false},   // outside the cell
    };
    for (const Case& c : cases) {
        // The recorder is shared by the cases, so it is emptied before each one to let the count
        // show that case alone.
        recorder.calls.clear();
        recorder.senders.clear();
        const Event event = Event::mouseEvent(c.type, c.point, 0, 0, nullptr, 1);
        EXPECT_EQ(cell.hitTestForEvent(event, frame, nullptr), c.result) << int(c.type) << " " << c.point.x();
        EXPECT_EQ(recorder.calls.size(), c.sends ? 1 : 0) << int(c.type) << " " << c.point.x();
        if (c.sends) {
            EXPECT_EQ(recorder.senders.value(0), &cell);
        }
    }

    // Editable cells answer the editable area outside the strip.
    cell.setEditable(true);
    EXPECT_EQ(cell.hitTestForEvent(Event::mouseEvent(EventType::LeftMouseDown, {10, 10}, 0, 0, nullptr, 1), frame,
                                   nullptr),
              quint64(CellHitContentArea | CellHitEditableTextArea));

    // Without target or action the strip swallows the click and sends nothing.
    recorder.calls.clear();
    // The action and the target are taken away one at a time, since either one missing is enough
    // to send nothing.
    cell.setButtonAction(QString());
    EXPECT_EQ(cell.hitTestForEvent(Event::mouseEvent(EventType::LeftMouseDown, {90, 10}, 0, 0, nullptr, 1), frame,
                                   nullptr),
              quint64(CellHitNone));
    cell.setButtonAction(QStringLiteral("rowButtonClicked:"));
    cell.setButtonTarget(nullptr);
    EXPECT_EQ(cell.hitTestForEvent(Event::mouseEvent(EventType::LeftMouseDown, {90, 10}, 0, 0, nullptr, 1), frame,
                                   nullptr),
              quint64(CellHitNone));
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST(CellsAndRangeSlider, TextAndButtonCellConvertsTheEventIntoTheView)
{
    Recorder recorder;
    View root(QRectF(0, 0, 300, 200));
    auto* table = new View(QRectF(50, 40, 200, 100));
    root.addSubview(table);
    TextAndButtonCell cell;
    cell.setButtonTarget(&recorder);
    cell.setButtonAction(QStringLiteral("rowButtonClicked:"));
    // The strip of (0, 0, 100, 20) in the subview is x 84...100 there, 134...150 in the window.
    const QRectF frame(0, 0, 100, 20);
    // The subview starts at x = 50, so 90 in the window is 40 in the cell, left of the strip.
    // Unconverted, 90 would have hit it. Below, 140 becomes 90 and does hit it.
    EXPECT_EQ(cell.hitTestForEvent(Event::mouseEvent(EventType::LeftMouseDown, {90, 50}, 0, 0, &root, 1), frame,
                                   table),
              quint64(CellHitContentArea));
    EXPECT_TRUE(recorder.calls.isEmpty());
    EXPECT_EQ(cell.hitTestForEvent(Event::mouseEvent(EventType::LeftMouseDown, {140, 50}, 0, 0, &root, 1), frame,
                                   table),
              quint64(CellHitNone));
    EXPECT_EQ(recorder.calls, QStringList{"button"});
}

TEST(CellsAndRangeSlider, TextAndButtonCellCopiesKeepTheirOwnIcon)
{
    Recorder recorder;
    auto original = std::make_unique<TextAndButtonCell>(QStringLiteral("Row"));
    QImage icon = solidImage(QSize(16, 16), Qt::red);
    original->setButtonIcon(icon);
    icon.fill(Qt::green);   // the cell kept a copy
    EXPECT_EQ(original->buttonIcon().pixelColor(3, 3), QColor(Qt::red));
    original->setButtonTarget(&recorder);
    original->setButtonAction(QStringLiteral("rowButtonClicked:"));

    std::unique_ptr<TextAndButtonCell> copy(original->copy());
    // The original is destroyed before the copy is examined, so the copy's icon and text cannot
    // depend on it.
    original.reset();
    ASSERT_FALSE(copy->buttonIcon().isNull());
    EXPECT_EQ(copy->buttonIcon().pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(copy->stringValue(), "Row");
    // The target is shared, not duplicated: both cells would message the same object.
    EXPECT_EQ(copy->buttonTarget(), &recorder);
    EXPECT_EQ(copy->buttonAction(), "rowButtonClicked:");
    copy->hitTestForEvent(Event::mouseEvent(EventType::LeftMouseDown, {95, 5}, 0, 0, nullptr, 1),
                          QRectF(0, 0, 100, 20), nullptr);
    // The action names the copy as sender, so a receiver can tell which cell was clicked.
    EXPECT_EQ(recorder.senders, QList<QObject*>{copy.get()});
}

TEST(CellsAndRangeSlider, TextAndButtonCellDelegateInATable)
{
    Recorder recorder;
    QStandardItemModel model(3, 1);
    for (int row = 0; row < 3; ++row)
        model.setItem(row, new QStandardItem(QStringLiteral("Person %1").arg(row + 1)));
    QTableView table;
    table.setModel(&model);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.setColumnWidth(0, 160);
    table.verticalHeader()->setDefaultSectionSize(20);
    auto* prototype = new TextAndButtonCell();
    prototype->setButtonIcon(solidImage(QSize(16, 16), Qt::red));
    prototype->setButtonTarget(&recorder);
    prototype->setButtonAction(QStringLiteral("rowButtonClicked:"));
    auto* delegate = new TextAndButtonCellDelegate(prototype, &table);
    table.setItemDelegateForColumn(0, delegate);
    table.resize(200, 100);
    table.show();

    // Lets the recorder ask for the clicked row from inside the action, the only time it is
    // checked to be valid.
    recorder.delegate = delegate;
    const QRect rowRect = table.visualRect(model.index(1, 0));
    // Press and release on the strip: action once, no selection.
    auto pressAt = [&](const QPoint& p) {
        sendMouse(table.viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        sendMouse(table.viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    };
    // Five pixels in from the row's right edge, well within the 16-point strip.
    pressAt(QPoint(rowRect.right() - 5, rowRect.center().y()));
    EXPECT_EQ(recorder.calls, QStringList{"button"});
    EXPECT_EQ(recorder.texts, QStringList{"Person 2"});   // the row's own copy
    EXPECT_EQ(recorder.rows, QList<int>{1});
    // The delegate sends from a cell filled with the row's text, not from the prototype, which
    // holds the settings shared by the rows.
    EXPECT_NE(recorder.senders.value(0), prototype);
    EXPECT_FALSE(delegate->clickedIndex().isValid());
    EXPECT_TRUE(table.selectionModel()->selectedIndexes().isEmpty());
    // A double click on the strip neither edits nor selects.
    sendMouse(table.viewport(), QEvent::MouseButtonDblClick, QPoint(rowRect.right() - 5, rowRect.center().y()),
              Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(table.viewport()->findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(model.item(1)->text(), "Person 2");
    EXPECT_TRUE(table.selectionModel()->selectedIndexes().isEmpty());

    // Outside the strip the row is selected as usual, and nothing is sent.
    pressAt(QPoint(rowRect.left() + 20, rowRect.center().y()));
    // The recorder was not cleared, so the single entry is still that of the strip click.
    EXPECT_EQ(recorder.calls.size(), 1);
    EXPECT_EQ(table.selectionModel()->selectedIndexes(), QModelIndexList{model.index(1, 0)});

    QImage shot = table.grab().toImage();
    shot.save(Testing::testRoot() + "/table.png");
    // Finding red proves that the delegate also draws the prototype's icon in the table, not just
    // that it handles clicks.
    EXPECT_FALSE(pixelBox(shot, isRed).isEmpty());
}

// --- MyImageCell -------------------------------------------------------------------

TEST(CellsAndRangeSlider, MyImageCellFitsTheImageOnWholePoints)
{
    // The image is scaled by the smaller of the two ratios, centred, and then rounded. For 200 by
    // 100 in 50 by 50 the scale is 0.25, giving 50 by 25 at y = 12.5, which becomes 13. For 30 by
    // 10 in 31 by 31, y is (31 - 10.33) / 2 = 10.33 and becomes 10; centring the rounded height
    // would have given 10.5.
    struct Case { QSize image; QRectF frame; QRectF drawn; };
    const Case cases[] = {
        {QSize(200, 100), QRectF(0, 0, 50, 50), QRectF(0, 13, 50, 25)},     // 12.5 rounded, 50 by 25
        {QSize(100, 200), QRectF(0, 0, 50, 50), QRectF(13, 0, 25, 50)},
        {QSize(10, 10), QRectF(5, 5, 40, 20), QRectF(15, 5, 20, 20)},       // enlarged to fit
        {QSize(30, 10), QRectF(0, 0, 31, 31), QRectF(0, 10, 31, 10)},        // 10.33 high → 10
    };
    for (const Case& c : cases) {
        MyImageCell cell(solidImage(c.image, Qt::red));
        EXPECT_EQ(cell.imageRectForCellFrame(c.frame), c.drawn) << c.image.width() << "x" << c.image.height();
    }
    // A cell without an image has no proportions to fit, so it answers an empty rectangle.
    EXPECT_TRUE(MyImageCell().imageRectForCellFrame(QRectF(0, 0, 50, 50)).isEmpty());
}

TEST(CellsAndRangeSlider, MyImageCellDrawsUprightWithoutFrame)
{
    // Red top half, blue bottom half.
    QImage image = solidImage(QSize(200, 100), Qt::blue);
    {
        QPainter p(&image);
        p.fillRect(0, 0, 200, 50, Qt::red);
    }
    for (bool flipped : {false, true}) {
        ImageFocus focus(QSize(50, 50), flipped);
        MyImageCell(image).drawWithFrame(QRectF(0, 0, 50, 50), nullptr);
        const QImage result = focus.image();
        const QRect all = pixelBox(result, [](const QColor& c) { return c.alpha() > 0; });
        // The box of all painted pixels is exactly the fitted image, so neither a border nor a
        // background was drawn around it.
        EXPECT_EQ(all.size(), QSize(50, 25)) << flipped;
        const QRect red = pixelBox(result, isRed);
        const QRect blue = pixelBox(result, isBlue);
        EXPECT_LT(red.top(), blue.top()) << "upright, flipped " << flipped;
        // The image is 25 rows high, so the change from red to blue falls at 12.5, within a row.
        // That mixed row matches neither colour test.
        EXPECT_GE(red.height() + blue.height(), 23);   // one blended row between the halves at most
        if (flipped)
            result.save(Testing::testRoot() + "/imagecell.png");
    }
    // Without an image nothing at all is drawn.
    ImageFocus empty(QSize(50, 50));
    MyImageCell().drawWithFrame(QRectF(0, 0, 50, 50), nullptr);
    EXPECT_TRUE(pixelBox(empty.image(), [](const QColor& c) { return c.alpha() > 0; }).isEmpty());
}

// --- NSBeginEndSlider ----------------------------------------------------------------


struct SliderFixture {
    // Declared before the slider so that it is destroyed after it, and the slider's targets stay
    // valid for the slider's whole life.
    Recorder recorder;
    NSBeginEndSlider slider;
    SliderFixture()
    {
        slider.setRange(0, 100);
        slider.resize(200, 24);
        slider.setTarget(&recorder);
        slider.setAction(QStringLiteral("sliderChanged:"));
        slider.setBeginTarget(&recorder);
        slider.setBeginAction(QStringLiteral("sliderBegan:"));
        slider.setEndTarget(&recorder);
        slider.setEndAction(QStringLiteral("sliderEnded:"));
        // The slider has to be visible, as a widget that is not shown gets no hide event, and one
        // test ends a drag by hiding it.
        slider.show();
    }
};


TEST(CellsAndRangeSlider, SliderClampsValuesSetInCodeWithoutSendingActions)
{
    SliderFixture f;
    struct Case { int set; int expected; };
    const Case cases[] = {{50, 50}, {-10, 0}, {150, 100}, {100, 100}, {0, 0}};
    for (const Case& c : cases) {
        f.slider.setValue(c.set);
        EXPECT_EQ(f.slider.value(), c.expected) << c.set;
    }
    f.slider.setValue(40);
    // The value 40 lies below the new minimum, so it becomes 50. This too is a change made in code
    // and sends no action.
    f.slider.setRange(50, 80);   // a new range pulls the value in
    EXPECT_EQ(f.slider.value(), 50);
    EXPECT_TRUE(f.recorder.calls.isEmpty());
}

TEST(CellsAndRangeSlider, SliderClickWithoutDragSendsBeginActionEnd)
{
    SliderFixture f;
    f.slider.setValue(0);
    // A click well right of the knob: the knob jumps there.
    const QPoint p(150, 12);
    // x = 150 on a 200-wide slider is about 75 of 100. The bounds of 60 and 90 below allow for the
    // knob width of different styles.
    sendMouse(&f.slider, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(f.slider.isTracking());
    sendMouse(&f.slider, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(f.slider.isTracking());
    ASSERT_EQ(f.recorder.calls.size(), 3) << f.recorder.calls.join(", ").toStdString();
    EXPECT_EQ(f.recorder.calls.first(), "begin");
    EXPECT_TRUE(f.recorder.calls.at(1).startsWith("action "));
    EXPECT_EQ(f.recorder.calls.last(), "end");
    EXPECT_GT(f.slider.value(), 60);
    EXPECT_LT(f.slider.value(), 90);
    for (QObject* sender : f.recorder.senders)
        EXPECT_EQ(sender, &f.slider);

    // A click on the knob itself changes nothing but still sends both notices.
    f.recorder.calls.clear();
    const QPoint knob = handleCenter(f.slider);
    sendMouse(&f.slider, QEvent::MouseButtonPress, knob, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&f.slider, QEvent::MouseButtonRelease, knob, Qt::LeftButton, Qt::NoButton);
    // The value does not change, so there is no action between the two notices. Code that pairs
    // begin with end must not expect one.
    EXPECT_EQ(f.recorder.calls, (QStringList{"begin", "end"}));
}

TEST(CellsAndRangeSlider, SliderDragContinuousAndAtEnd)
{
    for (bool continuous : {true, false}) {
        SliderFixture f;
        f.slider.setContinuous(continuous);
        f.slider.setValue(20);
        const QPoint knob = handleCenter(f.slider);
        sendMouse(&f.slider, QEvent::MouseButtonPress, knob, Qt::LeftButton, Qt::LeftButton);
        // The moves go on to 260 although the slider is 200 wide, so the value has to stop at the
        // maximum of 100.
        for (int x = knob.x() + 20; x <= 260; x += 20)   // beyond the end: clamped
            sendMouse(&f.slider, QEvent::MouseMove, QPoint(x, knob.y()), Qt::NoButton, Qt::LeftButton);
        if (!continuous) {
            EXPECT_EQ(f.slider.value(), 20) << "committed on release only";
        }
        // In the mode that is not continuous, the release is what commits the value. The action
        // must come before the end notice, so that a receiver of the end notice already finds the
        // final value.
        sendMouse(&f.slider, QEvent::MouseButtonRelease, QPoint(260, knob.y()), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(f.slider.value(), 100);
        const QStringList& calls = f.recorder.calls;
        SCOPED_TRACE(calls.join(", ").toStdString());
        ASSERT_GE(calls.size(), 3);
        EXPECT_EQ(calls.first(), "begin");
        EXPECT_EQ(calls.last(), "end");
        EXPECT_EQ(calls.at(calls.size() - 2), "action 100");
        if (continuous) {
            // More than 4 calls means at least three actions between begin and end, so values were
            // reported during the drag.
            EXPECT_GT(calls.size(), 4);
        } else {
            EXPECT_EQ(calls.size(), 3);
        }
    }
}

TEST(CellsAndRangeSlider, SliderNoticesAreSkippedWithoutTargetOrAction)
{
    SliderFixture f;
    f.slider.setBeginAction(QString());
    f.slider.setEndTarget(nullptr);
    sendMouse(&f.slider, QEvent::MouseButtonPress, QPoint(150, 12), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&f.slider, QEvent::MouseButtonRelease, QPoint(150, 12), Qt::LeftButton, Qt::NoButton);
    // The begin notice lacks its action and the end notice its target, so each is dropped by
    // itself while the ordinary action still goes out.
    ASSERT_EQ(f.recorder.calls.size(), 1);
    EXPECT_TRUE(f.recorder.calls.first().startsWith("action "));

    // A drag cut short by hiding the slider still gets its end notice.
    SliderFixture g;
    sendMouse(&g.slider, QEvent::MouseButtonPress, handleCenter(g.slider), Qt::LeftButton, Qt::LeftButton);
    // No release will arrive after this, so hiding must close the drag itself. The press was on
    // the knob and changed nothing, hence no action between the notices.
    g.slider.hide();
    EXPECT_EQ(g.recorder.calls, (QStringList{"begin", "end"}));
    EXPECT_FALSE(g.slider.isTracking());
}

TEST(CellsAndRangeSlider, SliderValueBinding)
{
    SliderFixture f;
    Ref<ValuesObject> model = make<ValuesObject>();
    model->set("zoom", 30);
    ASSERT_TRUE(bind(&f.slider, ValueBinding, toVariant(model), QStringLiteral("zoom")));
    EXPECT_EQ(f.slider.value(), 30);
    // The slider shows its maximum for a model value beyond the range. The next change to 70
    // proves that the binding still works after clamping.
    model->set("zoom", 500);   // the slider clamps what it shows
    EXPECT_EQ(f.slider.value(), 100);
    model->set("zoom", 70);
    EXPECT_EQ(f.slider.value(), 70);
    // Values arriving from the model are not user actions, so none of the three actions is sent
    // for them.
    EXPECT_TRUE(f.recorder.calls.isEmpty());

    // A drag by the user writes the model.
    const QPoint knob = handleCenter(f.slider);
    sendMouse(&f.slider, QEvent::MouseButtonPress, knob, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&f.slider, QEvent::MouseMove, QPoint(0, knob.y()), Qt::NoButton, Qt::LeftButton);
    sendMouse(&f.slider, QEvent::MouseButtonRelease, QPoint(0, knob.y()), Qt::LeftButton, Qt::NoButton);
    // Dragging to x = 0 gives the minimum, and the bound key receives it. The begin and end
    // notices are sent as they are without a binding.
    EXPECT_EQ(model->valueForKey("zoom").toLongLong(), 0);
    EXPECT_EQ(f.recorder.calls.first(), "begin");
    EXPECT_EQ(f.recorder.calls.last(), "end");
    f.slider.grab().save(Testing::testRoot() + "/slider.png");
}

} // namespace CellsAndRangeSliderTestDetail

#include "CellsAndRangeSliderTest.moc"
