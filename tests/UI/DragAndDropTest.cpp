#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/DragAndDrop.h"
#include "Platform/UI/View.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace DragAndDropTestDetail {

using namespace Platform;

// A destination that writes each call into a shared log as "name:call" and
// keeps what the drop carried.
class DropView : public View {
public:
    DropView(const QString& name, const QRectF& frame, QStringList* log, bool flipped = false)
        : View(frame), name_(name), log_(log), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }

    DragOperation draggingEntered(DraggingInfo& info) override { return note("entered", info); }
    DragOperation draggingUpdated(DraggingInfo& info) override { return note("updated", info); }
    void draggingExited(DraggingInfo& info) override { note("exited", info); }
    bool prepareForDragOperation(DraggingInfo& info) override
    {
        note("prepare", info);
        return prepareAnswer;
    }
    bool performDragOperation(DraggingInfo& info) override
    {
        note("perform", info);
        fileNames = info.draggingPasteboard().propertyListForType(Pasteboard::FilenamesPboardType);
        tiff = info.draggingPasteboard().dataForType(Pasteboard::TIFFPboardType);
        baseLocation = info.draggingLocation();
        return performAnswer;
    }
    void concludeDragOperation(DraggingInfo& info) override { note("conclude", info); }

    DragOperation answer = DragOperationCopy;
    bool prepareAnswer = true;
    bool performAnswer = true;
    QPointF location;          // where the last call saw the pointer, in this view's space
    QPointF baseLocation;      // at the drop, in the window's base space
    QVariant fileNames;
    QByteArray tiff;
    QList<qint64> sequenceNumbers;
    DragOperation mask = DragOperationNone;

private:
    DragOperation note(const char* call, DraggingInfo& info)
    {
        log_->append(name_ + QLatin1Char(':') + QLatin1String(call));
        location = info.draggingLocationInView(this);
        sequenceNumbers.append(info.draggingSequenceNumber());
        mask = info.draggingSourceOperationMask();
        return answer;
    }

    QString name_;
    QStringList* log_;
    bool flipped_;
};

// A window of 400 by 300 points whose content is unflipped.
struct Window {
    Window() : root(QRectF(0, 0, 400, 300))
    {
        root.show();
    }
    // Adds the destination "v", 200 by 200 points at the origin, logging to log.
    DropView* addDropView(QStringList* log)
    {
        auto* view = new DropView("v", QRectF(0, 0, 200, 200), log);
        root.addSubview(view);
        return view;
    }
    View root;
};

QMimeData* fileList(const QByteArray& uriList)
{
    auto* data = new QMimeData;
    data->setData("text/uri-list", uriList);
    return data;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

TEST(DragAndDrop, AFileListDroppedOnAFlippedOrUnflippedViewArrivesAtThePointInItsOwnSpace)
{
    struct Case {
        const char* name;
        bool flipped;
        QPointF expectedBase; // the drop point in the window's base space
    };
    // The view's frame is (20, 20, 150, 100) in the unflipped content; the
    // drop is at (30, 25) in the view's own space.
    const QList<Case> cases = {
        {"unflipped", false, QPointF(50, 45)},
        {"flipped", true, QPointF(50, 95)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        QStringList log;
        auto* view = new DropView("v", QRectF(20, 20, 150, 100), &log, c.flipped);
        window.root.addSubview(view);
        view->registerForDraggedTypes({Pasteboard::FilenamesPboardType});

        std::unique_ptr<QMimeData> data(fileList("file:///home/anna/Photo%201.jpg\r\n"
                                                 "https://example.org/remote.jpg\r\n"
                                                 "file:///tmp/scan.tif\r\n"));
        EXPECT_EQ(DragTesting::drop(view, *data, QPointF(30, 25)), DragOperationCopy);

        EXPECT_EQ(log.join(' '), QStringLiteral("v:entered v:updated v:prepare v:perform v:conclude"));
        EXPECT_EQ(view->location, QPointF(30, 25));
        EXPECT_EQ(view->baseLocation, c.expectedBase);
        // The web address is no file name.
        EXPECT_EQ(view->fileNames, QVariant(QVariantList{"/home/anna/Photo 1.jpg", "/tmp/scan.tif"}));
        // One drag, one number; a drag from another program offers copy, move and link.
        ASSERT_FALSE(view->sequenceNumbers.isEmpty());
        EXPECT_EQ(view->sequenceNumbers, QList<qint64>(view->sequenceNumbers.size(), view->sequenceNumbers.first()));
        EXPECT_EQ(view->mask, DragOperationCopy | DragOperationMove | DragOperationGeneric | DragOperationLink);
    }
}

TEST(DragAndDrop, ImageDataDroppedAsPNGReadsBackAsTIFF)
{
    Window window;
    QStringList log;
    auto* view = new DropView("v", QRectF(0, 0, 200, 200), &log, true);
    window.root.addSubview(view);
    view->registerForDraggedTypes({Pasteboard::FilenamesPboardType, Pasteboard::TIFFPboardType});

    QImage image(24, 12, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 230));
    QMimeData data;
    data.setData("image/png", png(image));
    EXPECT_EQ(DragTesting::drop(view, data, QPointF(100, 100)), DragOperationCopy);

    ASSERT_FALSE(view->tiff.isEmpty());
    QImage back;
    ASSERT_TRUE(back.loadFromData(view->tiff, "tiff"));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
    EXPECT_FALSE(view->fileNames.isValid());
}

TEST(DragAndDrop, ADragOfferingNoRegisteredTypeIsRefusedWithoutCallingTheView)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    struct Case {
        const char* name;
        QStringList registered;
        std::function<void(QMimeData&)> fill;
    };
    const QList<Case> cases = {
        {"text for file names", {Pasteboard::FilenamesPboardType}, [](QMimeData& d) { d.setText("Anna"); }},
        {"web addresses for file names",
         {Pasteboard::FilenamesPboardType},
         [](QMimeData& d) { d.setData("text/uri-list", "https://example.org/a.jpg\r\n"); }},
        {"broken image bytes for TIFF",
         {Pasteboard::TIFFPboardType},
         [&](QMimeData& d) { d.setData("image/png", png(image).left(16)); }},
        {"files for promised files",
         {Pasteboard::FilesPromisePboardType},
         [](QMimeData& d) { d.setData("text/uri-list", "file:///tmp/a.jpg\r\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        QStringList log;
        auto* view = window.addDropView(&log);
        view->registerForDraggedTypes(c.registered);
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(DragTesting::drop(view, data, QPointF(50, 50)), DragOperationNone);
        EXPECT_TRUE(log.isEmpty()) << log.join(' ').toStdString();
    }

    // Unregistering stops drags that were taken before.
    Window window;
    QStringList log;
    auto* view = window.addDropView(&log);
    view->registerForDraggedTypes({Pasteboard::StringType});
    view->unregisterDraggedTypes();
    QMimeData text;
    text.setText("Anna");
    EXPECT_EQ(DragTesting::drop(view, text, QPointF(50, 50)), DragOperationNone);
    EXPECT_TRUE(log.isEmpty());
}

TEST(DragAndDrop, TheDeepestViewRegisteredForTheDataReceivesItAndEnteredAndExitedPairUp)
{
    Window window;
    QStringList log;
    // parent covers the window; child is inside it with a plain view in it;
    // a sibling takes only TIFF, which a file list does not offer.
    auto* parent = new DropView("parent", QRectF(0, 0, 400, 300), &log);
    auto* child = new DropView("child", QRectF(20, 20, 160, 120), &log, true);
    auto* plain = new View(QRectF(10, 10, 50, 50));
    auto* sibling = new DropView("sibling", QRectF(220, 20, 160, 120), &log);
    window.root.addSubview(parent);
    parent->addSubview(child);
    child->addSubview(plain);
    parent->addSubview(sibling);
    parent->registerForDraggedTypes({Pasteboard::FilenamesPboardType});
    child->registerForDraggedTypes({Pasteboard::FilenamesPboardType, Pasteboard::TIFFPboardType});
    sibling->registerForDraggedTypes({Pasteboard::TIFFPboardType});

    std::unique_ptr<QMimeData> data(fileList("file:///tmp/a.jpg\r\n"));
    const QList<DragTesting::Point> path = {
        {parent, QPointF(200, 250)},  // the parent alone
        {plain, QPointF(20, 20)},     // over the plain view: its child is the deepest registered
        {sibling, QPointF(40, 40)},   // the sibling does not take files: the parent does
        {parent, QPointF(200, 280)},  // off the sibling: still the parent, no exit
        {child, QPointF(100, 100)},   // back into the child, and dropped there
    };
    EXPECT_EQ(DragTesting::drag(*data, path), DragOperationCopy);
    EXPECT_EQ(log.join(' '), (QStringList{"parent:entered", "parent:updated", "parent:exited",       //
                                "child:entered", "child:updated", "child:exited",          //
                                "parent:entered", "parent:updated", "parent:updated",      //
                                "parent:exited",                                           //
                                "child:entered", "child:updated",                          //
                                "child:prepare", "child:perform", "child:conclude"})
                                 .join(' '));
    EXPECT_EQ(child->location, QPointF(100, 100));

    // Taken out of the window, the drag exits the last destination.
    log.clear();
    EXPECT_EQ(DragTesting::drag(*data, {{child, QPointF(30, 100)}}, DragOperationEvery, DragTesting::End::Leave),
              DragOperationNone);
    EXPECT_EQ(log.join(' '), QStringLiteral("child:entered child:updated child:exited"));
}

TEST(DragAndDrop, ARefusingDestinationEndsTheDragAtTheStepThatRefused)
{
    struct Case {
        const char* name;
        DragOperation answer;
        bool prepare;
        bool perform;
        DragOperation mask;
        QStringList expected;
        DragOperation result;
    };
    const QStringList upToPerform = {"v:entered", "v:updated", "v:prepare", "v:perform"};
    const QList<Case> cases = {
        {"no operation", DragOperationNone, true, true, DragOperationEvery,
         {"v:entered", "v:updated", "v:exited"}, DragOperationNone},
        {"an operation the source does not allow", DragOperationLink, true, true, DragOperationCopy,
         {"v:entered", "v:updated", "v:exited"}, DragOperationNone},
        {"prepare says no", DragOperationCopy, false, true, DragOperationEvery,
         {"v:entered", "v:updated", "v:prepare"}, DragOperationNone},
        {"perform says no", DragOperationCopy, true, false, DragOperationEvery, upToPerform, DragOperationNone},
        {"all yes", DragOperationMove, true, true, DragOperationEvery, upToPerform + QStringList{"v:conclude"},
         DragOperationMove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        QStringList log;
        auto* view = window.addDropView(&log);
        view->registerForDraggedTypes({Pasteboard::StringType});
        view->answer = c.answer;
        view->prepareAnswer = c.prepare;
        view->performAnswer = c.perform;
        QMimeData data;
        data.setText("Anna");
        EXPECT_EQ(DragTesting::drop(view, data, QPointF(10, 10), c.mask), c.result);
        EXPECT_EQ(log.join(' '), c.expected.join(' '));
    }
}

// A controller that a plain view forwards its destination calls to.
class DropController : public QObject, public DraggingDestination {
public:
    DragOperation draggingEntered(DraggingInfo&) override { return DragOperationCopy; }
    bool performDragOperation(DraggingInfo& info) override
    {
        dropped = info.draggingPasteboard().stringForType(Pasteboard::StringType);
        return true;
    }
    QString dropped;
};

TEST(DragAndDrop, APlainViewForwardsItsDestinationCallsToItsDelegate)
{
    Window window;
    auto* view = new View(QRectF(0, 0, 100, 100));
    window.root.addSubview(view);
    DropController controller;
    view->setDraggingDestinationDelegate(&controller);
    view->registerForDraggedTypes({Pasteboard::StringType});
    QMimeData data;
    data.setText("Hedvig");
    EXPECT_EQ(DragTesting::drop(view, data, QPointF(50, 50)), DragOperationCopy);
    EXPECT_EQ(controller.dropped, QStringLiteral("Hedvig"));
}

// A flipped list of rows 20 points high that reorders its items by dragging
// a row onto another: the row's index travels as a type of our own.
class ReorderView : public View, public DraggingSource {
public:
    static inline const QString RowType = QStringLiteral("com.orvanta.test-row");

    explicit ReorderView(const QStringList& items) : View(QRectF(0, 0, 200, 20 * items.size())), items(items)
    {
        registerForDraggedTypes({RowType});
    }
    bool isFlipped() const override { return true; }
    int rowAt(const QPointF& p) const { return p.y() >= 0 && p.y() < 20 * items.size() ? int(p.y() / 20) : -1; }

    void mouseDown(const Event& event) override { pressedRow = rowAt(convertPointFromView(event.locationInWindow(), nullptr)); }
    void mouseDragged(const Event& event) override
    {
        if (pressedRow < 0) return;
        Pasteboard& board = Pasteboard::pasteboardWithName(Pasteboard::DragName);
        board.clearContents();
        board.setString(QString::number(pressedRow), RowType);
        QImage image(200, 20, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        beginDraggingSession(board, image, QRectF(0, 20 * pressedRow, 200, 20), event, DragOperationMove, this);
    }

    DragOperation draggingEntered(DraggingInfo& info) override { return draggingUpdated(info); }
    DragOperation draggingUpdated(DraggingInfo& info) override
    {
        // Rows move only within this view.
        return info.draggingSource() == this ? DragOperationMove : DragOperationNone;
    }
    bool performDragOperation(DraggingInfo& info) override
    {
        modalDepthDuringDrop = RunLoop::main().modalDepth();
        const int from = info.draggingPasteboard().stringForType(RowType).toInt();
        const int to = rowAt(info.draggingLocationInView(this));
        if (from < 0 || from >= items.size() || to < 0) return false;
        items.move(from, to);
        return true;
    }
    void draggingSessionEndedAtPoint(DraggingSession& session, const QPointF& point, DragOperation operation) override
    {
        endedOperation = operation;
        endedPoint = point;
        endedMask = session.operationMask();
    }

    QStringList items;
    int pressedRow = -1;
    int modalDepthDuringDrop = -1;
    std::optional<DragOperation> endedOperation;
    QPointF endedPoint;
    DragOperation endedMask = DragOperationNone;
};

TEST(DragAndDrop, ADragInsideAViewMovesAnItemAndTellsTheSourceHowItEnded)
{
    View root(QRectF(0, 0, 300, 200));
    root.show();
    auto* list = new ReorderView({"Anna", "Bror", "Carl", "Dora"});
    list->setFrameOrigin(QPointF(50, 20)); // rows from y 100 (top) down to 20 in the window's base space
    root.addSubview(list);

    const int depthBefore = RunLoop::main().modalDepth();
    // From the first row to the third.
    EXPECT_EQ(DragTesting::dragWithin(list, QPointF(100, 10), QPointF(100, 50)), DragOperationMove);
    EXPECT_EQ(list->items, (QStringList{"Bror", "Carl", "Anna", "Dora"}));
    ASSERT_TRUE(list->endedOperation.has_value());
    EXPECT_EQ(*list->endedOperation, DragOperationMove);
    EXPECT_EQ(list->endedMask, DragOperationMove);
    EXPECT_EQ(list->endedPoint, QPointF(150, 50)); // (100, 50) of the flipped list, whose top is at y 100
    // Default-mode calls waited while the drag ran, and run again afterwards.
    EXPECT_EQ(list->modalDepthDuringDrop, depthBefore + 1);
    EXPECT_EQ(RunLoop::main().modalDepth(), depthBefore);

    // Dragged out of the list onto empty content: nothing moves and the source hears so.
    list->endedOperation.reset();
    EXPECT_EQ(DragTesting::dragWithin(list, QPointF(100, 30), QPointF(100, -50)), DragOperationNone);
    EXPECT_EQ(list->items, (QStringList{"Bror", "Carl", "Anna", "Dora"}));
    EXPECT_EQ(list->endedOperation, std::optional<DragOperation>(DragOperationNone));

    // A press below the rows starts no drag.
    EXPECT_EQ(DragTesting::dragWithin(list, QPointF(100, 90), QPointF(100, 10)), std::nullopt);

    // The same rows dropped from elsewhere (no source here) are refused.
    QMimeData foreign;
    foreign.setData(Pasteboard::mimeTypeForType(ReorderView::RowType), "0");
    EXPECT_EQ(DragTesting::drop(list, foreign, QPointF(100, 50)), DragOperationNone);
    EXPECT_EQ(list->items, (QStringList{"Bror", "Carl", "Anna", "Dora"}));
}

} // namespace DragAndDropTestDetail
