/*
 * Checks that CoreDataCountObserver keeps object counts per entity in step with a managed object
 * context and hands them to registered items. The fixture registers one recorder for Person and
 * one for BaseMedia, so a test can tell which entity was reported. Tests change the context, call
 * pass() to flush the changes and run the event loop, then read the recorded calls.
 */
#include "OrvantaCore/Services/CoreDataCountObserver.h"
#include "Platform/Base/UndoManager.h"
#include "../TreeFixture.h"

#include <QObject>

namespace {

class CountRecorder : public QObject, public CoreDataCountObserverItemProtocol {
public:
    // Appends instead of overwriting, so a test can check how often a count was reported as well
    // as its last value.
    void objectCountForEntityName(const QString& entityName, qint64 count) override { calls.append({entityName, count}); }
    QList<QPair<QString, qint64>> calls;
};

class CountObserverTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        undo = std::make_unique<Platform::UndoManager>();
        context->setUndoManager(undo.get());
        observer = std::make_unique<CoreDataCountObserver>(context.get());
        observer->addItemToNotifyForChanges(&persons, QStringLiteral("Person"));
        observer->addItemToNotifyForChanges(&media, QStringLiteral("BaseMedia"));
    }
    void TearDown() override
    {
        // The observer goes first, while its context is still intact; the context then lets go of
        // the undo manager before the fixture's members are destroyed.
        observer.reset();
        context->setUndoManager(nullptr);
    }
    void pass()
    {
        context->processPendingChanges();
        Testing::runUntilIdle();
    }

    std::unique_ptr<Platform::UndoManager> undo;
    std::unique_ptr<CoreDataCountObserver> observer;
    CountRecorder persons, media;
};

TEST_F(CountObserverTest, InitialCountsIncludeSubentitiesAndReachEveryItem)
{
    context->insertNewObject(QStringLiteral("Person"));
    context->insertNewObject(QStringLiteral("MediaPicture"));
    context->insertNewObject(QStringLiteral("MediaPDF"));
    ASSERT_TRUE(context->save());
    pass();
    // The inserts above were already reported through pass(); clearing leaves just what
    // initialQueryCounts() sends.
    persons.calls.clear();
    media.calls.clear();

    observer->initialQueryCounts();
    ASSERT_EQ(persons.calls.size(), 1);
    EXPECT_EQ(persons.calls[0], qMakePair(QStringLiteral("Person"), qint64(1)));
    ASSERT_EQ(media.calls.size(), 1);
    // The picture and the PDF are both counted under their parent entity, hence 2.
    EXPECT_EQ(media.calls[0], qMakePair(QStringLiteral("BaseMedia"), qint64(2)));
    EXPECT_EQ(observer->countForEntityName(QStringLiteral("BaseMedia")), 2);
    // -1 marks an unknown entity, while 0 means a known entity without objects.
    EXPECT_EQ(observer->countForEntityName(QStringLiteral("NoSuchEntity")), -1);
}

TEST_F(CountObserverTest, FollowsInsertsDeletesAndUndo)
{
    observer->initialQueryCounts();
    persons.calls.clear();
    media.calls.clear();

    Platform::ManagedObjectRef video = context->insertNewObject(QStringLiteral("MediaVideo"));
    pass();
    ASSERT_EQ(media.calls.size(), 1);
    EXPECT_EQ(media.calls.last().second, 1);
    EXPECT_TRUE(persons.calls.isEmpty()) << "a media insert must not report persons";

    Platform::ManagedObjectRef a = context->insertNewObject(QStringLiteral("Person"));
    context->insertNewObject(QStringLiteral("Person"));
    pass();
    ASSERT_EQ(persons.calls.size(), 1) << "one pass reports once";
    EXPECT_EQ(persons.calls.last().second, 2);
    ASSERT_TRUE(context->save());

    // Changing a value changes no count and reports nothing.
    a->setValueForKey(QStringLiteral("Ada"), QStringLiteral("firstName"));
    pass();
    EXPECT_EQ(persons.calls.size(), 1);

    // Empties the undo stack so that the undo() below reverts the deletion and not the earlier
    // inserts or the name change.
    undo->removeAllActions();
    ASSERT_TRUE(context->deleteObject(a.get()));
    pass();
    EXPECT_EQ(persons.calls.last().second, 1);
    undo->undo();
    pass();
    EXPECT_EQ(persons.calls.last().second, 2);
    EXPECT_EQ(observer->countForEntityName(QStringLiteral("Person")), 2);

    ASSERT_TRUE(context->deleteObject(video.get()));
    pass();
    EXPECT_EQ(media.calls.last().second, 0);
}

TEST_F(CountObserverTest, InsertAndDeleteInOnePassReportNothing)
{
    observer->initialQueryCounts();
    persons.calls.clear();
    Platform::ManagedObjectRef p = context->insertNewObject(QStringLiteral("Person"));
    ASSERT_TRUE(context->deleteObject(p.get()));
    pass();
    // The count goes from 0 to 1 and back to 0 before the flush, so there is no difference to
    // report.
    EXPECT_TRUE(persons.calls.isEmpty());
    EXPECT_EQ(observer->countForEntityName(QStringLiteral("Person")), 0);
}

TEST_F(CountObserverTest, DestroyedItemIsSkipped)
{
    auto* gone = new CountRecorder;
    observer->addItemToNotifyForChanges(gone, QStringLiteral("Person"));
    // The item is destroyed while still registered; the next report must pass over it and still
    // reach persons, registered for the same entity.
    delete gone;
    context->insertNewObject(QStringLiteral("Person"));
    pass();
    EXPECT_EQ(persons.calls.last().second, 1);
}

} // namespace
