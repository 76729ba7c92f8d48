#include "Platform/UI/ImageView.h"

#include "Platform/Base/Pasteboard.h"
#include "Platform/UI/DragAndDrop.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Menu.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using namespace Platform;

namespace ImageViewTestFile {

class ImageViewContainer : public View {
public:
    ImageViewContainer(const QRectF& frame, bool flipped) : View(frame), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }

private:
    bool flipped_;
};

class FlippableImageView : public ImageView {
public:
    FlippableImageView(const QRectF& frame, bool flipped, View* parent) : ImageView(frame, parent), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }

private:
    bool flipped_;
};

QImage redTestImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

// The smallest rectangle (Qt pixels, top row first) holding the red pixels.
QRect redPixelArea(const QImage& picture)
{
    QRect area;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.alpha() > 200 && c.red() > 200 && c.green() < 60) area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// Receives an image view's action.
class ImageTarget : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void imageChanged(QObject* sender) { senders << sender; }
    QList<QObject*> senders;
};

QImage solidImage(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(Testing::testRoot()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
    return path;
}

// An editable (or not) image view in a shown container, starting with a
// small grey image, its action going to a target.
struct ImageViewFixture {
    explicit ImageViewFixture(bool editable) : container(QRectF(0, 0, 200, 150), false)
    {
        view = new ImageView(QRectF(20, 20, 120, 100), &container);
        view->setImage(solidImage(4, 4, Qt::gray));
        view->setEditable(editable);
        view->setTarget(&target);
        view->setAction(QStringLiteral("imageChanged:"));
        container.show();
    }
    QRgb shownPixel() const { return view->image().isNull() ? 0 : view->image().pixel(0, 0); }

    ImageViewContainer container;
    ImageView* view = nullptr;
    ImageTarget target;
};

// The ways an image reaches a view, each with image bytes that may not decode.
enum class Delivery { DroppedData, DroppedFile, Pasted };

// Answers whether the delivery was taken (a drop's operation, or for a paste
// whether the view took it).
bool deliver(Delivery how, ImageView* view, const QByteArray& bytes)
{
    switch (how) {
    case Delivery::DroppedData: {
        QMimeData data;
        data.setData(QStringLiteral("image/png"), bytes);
        return DragTesting::drop(view, data, QPointF(30, 30)) != DragOperationNone;
    }
    case Delivery::DroppedFile: {
        const QString path = writeFile(QStringLiteral("dropped.png"), bytes);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        return DragTesting::drop(view, data, QPointF(30, 30)) != DragOperationNone;
    }
    case Delivery::Pasted: {
        Pasteboard& pasteboard = Pasteboard::generalPasteboard();
        pasteboard.clearContents();
        pasteboard.setData(bytes, Pasteboard::PNGType);
        const QImage before = view->image();
        view->paste(nullptr);
        return view->image() != before;
    }
    }
    return false;
}

} // namespace ImageViewTestFile

using namespace ImageViewTestFile;

// The view is 60 by 40 points at (10, 10) of an 80 by 60 container, so it
// shows at the same pixels whether the container is flipped or not. Each case
// gives where the image shows, as seen on the screen (x right, y down from
// the view's visual top-left).
TEST(ImageView, ScalingAndAlignmentPlaceTheImageVisually)
{
    struct Case {
        const char* label;
        QSize image;
        ImageScaling scaling;
        ImageAlignment alignment;
        QRect visual;
    };
    using S = ImageScaling;
    using A = ImageAlignment;
    const Case cases[] = {
        {"small, centre", {20, 10}, S::ProportionallyDown, A::Center, {20, 15, 20, 10}},
        {"small, top", {20, 10}, S::ProportionallyDown, A::Top, {20, 0, 20, 10}},
        {"small, top left", {20, 10}, S::ProportionallyDown, A::TopLeft, {0, 0, 20, 10}},
        {"small, top right", {20, 10}, S::ProportionallyDown, A::TopRight, {40, 0, 20, 10}},
        {"small, left", {20, 10}, S::ProportionallyDown, A::Left, {0, 15, 20, 10}},
        {"small, bottom", {20, 10}, S::ProportionallyDown, A::Bottom, {20, 30, 20, 10}},
        {"small, bottom left", {20, 10}, S::ProportionallyDown, A::BottomLeft, {0, 30, 20, 10}},
        {"small, bottom right", {20, 10}, S::ProportionallyDown, A::BottomRight, {40, 30, 20, 10}},
        {"small, right", {20, 10}, S::ProportionallyDown, A::Right, {40, 15, 20, 10}},
        {"small, unscaled, bottom right", {20, 10}, S::None, A::BottomRight, {40, 30, 20, 10}},
        {"small, enlarged, top", {20, 10}, S::ProportionallyUpOrDown, A::Top, {0, 0, 60, 30}},
        {"small, enlarged, bottom", {20, 10}, S::ProportionallyUpOrDown, A::Bottom, {0, 10, 60, 30}},
        {"small, stretched", {20, 10}, S::AxesIndependently, A::TopLeft, {0, 0, 60, 40}},
        {"wide, shrunk, top", {120, 20}, S::ProportionallyDown, A::Top, {0, 0, 60, 10}},
        {"wide, shrunk, bottom left", {120, 20}, S::ProportionallyDown, A::BottomLeft, {0, 30, 60, 10}},
        {"tall, shrunk, right", {10, 80}, S::ProportionallyDown, A::Right, {55, 0, 5, 40}},
        {"tall, shrunk by up or down, left", {10, 80}, S::ProportionallyUpOrDown, A::Left, {0, 0, 5, 40}},
        {"wide, unscaled, cut off, top", {120, 20}, S::None, A::Top, {0, 0, 60, 20}},
    };
    for (const Case& c : cases) {
        for (const bool containerFlipped : {false, true}) {
            for (const bool viewFlipped : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.label << (containerFlipped ? ", flipped container" : "")
                                                << (viewFlipped ? ", flipped view" : ""));
                ImageViewContainer container(QRectF(0, 0, 80, 60), containerFlipped);
                auto* view = new FlippableImageView(QRectF(10, 10, 60, 40), viewFlipped, &container);
                view->setImage(redTestImage(c.image.width(), c.image.height()));
                view->setImageScaling(c.scaling);
                view->setImageAlignment(c.alignment);

                EXPECT_EQ(redPixelArea(container.imageWithSubviews()), c.visual.translated(10, 10));
                // The computed rectangle, in the view's own space, says the same.
                QRectF expected = QRectF(c.visual);
                if (c.scaling == S::None && c.image.width() > 60) expected = QRectF(-30, 0, 120, 20); // cut off both sides
                if (!viewFlipped) expected.moveTop(40 - expected.bottom());
                EXPECT_EQ(view->imageRect(), expected);
            }
        }
    }
}

TEST(ImageView, WithoutImageOrWithAFrame)
{
    ImageViewContainer container(QRectF(0, 0, 80, 60), false);
    auto* view = new ImageView(QRectF(10, 10, 60, 40), &container);
    EXPECT_TRUE(view->imageRect().isEmpty());
    EXPECT_TRUE(redPixelArea(container.imageWithSubviews()).isEmpty());

    // A framed view keeps the image inside its frame.
    view->setImage(redTestImage(100, 100));
    view->setImageScaling(ImageScaling::AxesIndependently);
    view->setImageFrameStyle(ImageFrameStyle::GrayBezel);
    EXPECT_EQ(view->imageRect(), QRectF(3, 3, 54, 34));
    EXPECT_EQ(redPixelArea(container.imageWithSubviews()), QRect(13, 13, 54, 34));

    // A new image shows at once; a null one clears the view.
    view->setImage(QImage());
    EXPECT_TRUE(redPixelArea(container.imageWithSubviews()).isEmpty());
}

// An editable view takes an image dropped on it as data or as a file, or
// pasted, shows it and sends its action; a view that is not editable takes
// none of them, and bytes that decode to no image change nothing anywhere.
TEST(ImageView, EditableViewTakesDroppedAndPastedImagesAndRefusesUndecodableData)
{
    const QImage blue = solidImage(8, 6, Qt::blue);
    const QByteArray goodBytes = pngBytes(blue);
    const QByteArray badBytes = QByteArrayLiteral("\x89PNG\r\n\x1a\n but then not an image at all");
    struct Case {
        const char* label;
        Delivery how;
        bool editable;
        bool decodable;
    };
    const Case cases[] = {
        {"dropped data, editable", Delivery::DroppedData, true, true},
        {"dropped file, editable", Delivery::DroppedFile, true, true},
        {"pasted, editable", Delivery::Pasted, true, true},
        {"dropped data, not editable", Delivery::DroppedData, false, true},
        {"dropped file, not editable", Delivery::DroppedFile, false, true},
        {"pasted, not editable", Delivery::Pasted, false, true},
        {"undecodable data dropped", Delivery::DroppedData, true, false},
        {"undecodable file dropped", Delivery::DroppedFile, true, false},
        {"undecodable data pasted", Delivery::Pasted, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImageViewFixture f(c.editable);
        const QRgb before = f.shownPixel();
        const bool taken = deliver(c.how, f.view, c.decodable ? goodBytes : badBytes);
        const bool expected = c.editable && c.decodable;
        EXPECT_EQ(taken, expected);
        if (expected) {
            EXPECT_EQ(f.view->image().size(), blue.size());
            EXPECT_EQ(f.shownPixel(), blue.pixel(0, 0));
            EXPECT_EQ(f.target.senders, QList<QObject*>{f.view});
            // What it shows is the new image.
            EXPECT_EQ(f.container.imageWithSubviews().pixelColor(80, 80), QColor(Qt::blue));
        } else {
            EXPECT_EQ(f.shownPixel(), before);
            EXPECT_TRUE(f.target.senders.isEmpty());
        }
    }
}

// Delete (the command and both delete keys) and cut clear an editable view's
// image and send the action; cut and copy leave the image on the pasteboard.
// A view that is not editable keeps its image, and an empty one sends nothing.
TEST(ImageView, DeleteAndCutClearAnEditableViewAndCopyKeepsIt)
{
    auto key = [](int qtKey) {
        return [qtKey](ImageView* v) {
            QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
            QApplication::sendEvent(v, &press);
        };
    };
    struct Case {
        const char* label;
        std::function<void(ImageView*)> act;
        bool clears;       // in an editable view
        bool copies;
    };
    const Case cases[] = {
        {"delete command", [](ImageView* v) { v->delete_(nullptr); }, true, false},
        {"backspace key", key(Qt::Key_Backspace), true, false},
        {"forward delete key", key(Qt::Key_Delete), true, false},
        {"cut", [](ImageView* v) { v->cut(nullptr); }, true, true},
        {"copy", [](ImageView* v) { v->copy(nullptr); }, false, true},
    };
    for (const Case& c : cases) {
        for (const bool editable : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.label << (editable ? ", editable" : ", not editable"));
            ImageViewFixture f(editable);
            Pasteboard& pasteboard = Pasteboard::generalPasteboard();
            pasteboard.clearContents();
            pasteboard.setString(QStringLiteral("before"), Pasteboard::StringType);

            c.act(f.view);
            const bool clears = c.clears && editable;
            EXPECT_EQ(f.view->image().isNull(), clears);
            EXPECT_EQ(f.target.senders, clears ? QList<QObject*>{f.view} : QList<QObject*>{});
            const bool copies = c.copies && (editable || !c.clears);
            const QImage copied = QImage::fromData(pasteboard.dataForType(Pasteboard::PNGType));
            EXPECT_EQ(copied.isNull(), !copies);
            if (copies) {
                EXPECT_EQ(copied.pixel(0, 0), QColor(Qt::gray).rgb());
            }

            // Nothing left to clear: no second action.
            if (clears) {
                c.act(f.view);
                EXPECT_EQ(f.target.senders, QList<QObject*>{f.view});
            }
        }
    }
}

// The Edit menu's items are enabled as the view can answer them.
TEST(ImageView, ValidatesTheEditCommandsByImageEditabilityAndPasteboard)
{
    struct Case {
        const char* label;
        bool editable;
        bool hasImage;
        bool imageOnPasteboard;
        bool copy, cut, paste, del;
    };
    const Case cases[] = {
        {"editable with image", true, true, true, true, true, true, true},
        {"editable, empty, text on pasteboard", true, false, false, false, false, false, false},
        {"editable, empty, image on pasteboard", true, false, true, false, false, true, false},
        {"not editable with image", false, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImageViewFixture f(c.editable);
        if (!c.hasImage) f.view->setImage(QImage());
        Pasteboard& pasteboard = Pasteboard::generalPasteboard();
        pasteboard.clearContents();
        if (c.imageOnPasteboard)
            pasteboard.setData(pngBytes(solidImage(2, 2, Qt::red)), Pasteboard::PNGType);
        else
            pasteboard.setString(QStringLiteral("text"), Pasteboard::StringType);
        auto enabled = [&](const char* action) {
            MenuItem item(QStringLiteral("x"), QString::fromLatin1(action));
            return f.view->validateMenuItem(&item);
        };
        EXPECT_EQ(enabled("copy:"), c.copy);
        EXPECT_EQ(enabled("cut:"), c.cut);
        EXPECT_EQ(enabled("paste:"), c.paste);
        EXPECT_EQ(enabled("delete_:"), c.del);
    }
}

#include "ImageViewTest.moc"
