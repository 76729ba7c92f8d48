/*
 * Checks which observers a notification centre calls, in what order, and when observations end.
 * Most tests register labelled observers through the fixture, post a notification and compare the
 * joined labels with an expected string, so one comparison covers both the choice of observers and
 * their order. Tests that post more than once clear the labels in between when the next check
 * should see the new calls alone. The later tests change the set of observers, or post again, from
 * inside a callback.
 */
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Object.h"

#include <gtest/gtest.h>
#include <QObject>
#include <QStringList>

using namespace Platform;

// A reference-counted sender, put into a variant with toVariant and read back with
// objectFromVariant.
class NotificationTestSender : public Object {};

// A sender of the QObject kind, which a variant can hold as a QObject pointer or under its own
// pointer type.
class NotificationTestWindow : public QObject {};

// A fresh centre per test, so that observers of other tests never interfere,
// and a log of who was called.
class NotificationCenterTest : public ::testing::Test {
protected:
    NotificationCenter center;
    QStringList calls;

    // What was called, readable in failure messages.
    std::string called() const { return calls.join(" | ").toStdString(); }

    // Registers an observer that appends its label when called, and returns the token for removing
    // it. An empty name matches every name and an invalid sender matches every sender. The label
    // is captured by value because the callback outlives this call.
    quint64 observe(QObject* owner, const QString& label, const QString& name, const QVariant& sender = QVariant())
    {
        return center.addObserver(owner, name, sender, [this, label](const Notification&) { calls << label; });
    }
};

TEST_F(NotificationCenterTest, FiltersByNameAndSenderIdentity)
{
    QObject owner;
    Ref<NotificationTestSender> person = make<NotificationTestSender>();
    Ref<NotificationTestSender> otherPerson = make<NotificationTestSender>();
    NotificationTestWindow window;
    NotificationTestWindow otherWindow;

    observe(&owner, "every", QString());
    observe(&owner, "A", "A");
    observe(&owner, "A person", "A", toVariant(person));
    observe(&owner, "A window", "A", QVariant::fromValue<QObject*>(&window));
    observe(&owner, "B", "B");
    const QVariantMap dictionary{{"key", 1}};
    observe(&owner, "A dictionary", "A", dictionary);

    struct Case {
        const char* name;
        QVariant object;
        const char* expected;
    };
    // Expected labels follow the order of registration. Posting A with person reaches "every",
    // which has no name filter, "A", which has no sender filter, and "A person"; the window and
    // dictionary observers ask for other senders and stay silent.
    const Case cases[] = {
        {"A", QVariant(), "every | A"},
        // A fresh QVariant holding the same object still names it.
        {"A", toVariant(person), "every | A | A person"},
        {"A", toVariant(otherPerson), "every | A"},
        // Stored under its own pointer type, the window is the same object.
        {"A", QVariant::fromValue(&window), "every | A | A window"},
        {"A", QVariant::fromValue<QObject*>(&otherWindow), "every | A"},
        // Values other than objects are compared by equality.
        {"A", QVariantMap{{"key", 1}}, "every | A | A dictionary"},
        {"A", QVariantMap{{"key", 2}}, "every | A"},
        {"B", toVariant(person), "every | B"},
        {"C", QVariant(), "every"},
    };
    for (const Case& c : cases) {
        calls.clear();
        center.postNotificationName(c.name, c.object);
        EXPECT_EQ(called(), c.expected) << "posting " << c.name << " with " << (c.object.isValid() ? c.object.typeName() : "nothing");
    }
}

TEST_F(NotificationCenterTest, DeliversNameObjectAndUserInfo)
{
    Notification received;
    Ref<NotificationTestSender> person = make<NotificationTestSender>();
    // The callback copies the notification, so its parts can be checked after the post has
    // returned.
    center.addObserver(nullptr, "Changed", QVariant(), [&](const Notification& n) { received = n; });
    center.postNotificationName("Changed", toVariant(person), {{"count", 3}});
    EXPECT_EQ(received.name, "Changed");
    EXPECT_EQ(objectFromVariant(received.object), person.get());
    EXPECT_EQ(received.userInfo.value("count").toInt(), 3);
}

TEST_F(NotificationCenterTest, ObservingASenderDoesNotKeepItAlive)
{
    Ref<NotificationTestSender> person = make<NotificationTestSender>();
    QObject owner;
    observe(&owner, "A person", "A", toVariant(person));
    // The local Ref is the single owner. A strong reference held by the centre would make the
    // count 2.
    EXPECT_EQ(person->retainCount(), 1);
}

TEST_F(NotificationCenterTest, RemovesByTokenAndByOwner)
{
    QObject first;
    QObject second;
    NotificationTestWindow window;
    const QVariant windowSender = QVariant::fromValue<QObject*>(&window);
    const quint64 token = observe(&first, "first A", "A");
    observe(&first, "first B", "B");
    observe(&first, "first B window", "B", windowSender);
    observe(&second, "second A", "A");
    EXPECT_NE(token, 0u);

    center.removeObserver(token);
    center.postNotificationName("A");
    EXPECT_EQ(called(), "second A");

    // Naming a sender removes only the observation made for that sender.
    calls.clear();
    // The post below carries the window, so "first B window" would be called if it were still
    // registered.
    center.removeObserver(&first, "B", windowSender);
    center.postNotificationName("B", windowSender);
    EXPECT_EQ(called(), "first B");

    calls.clear();
    observe(&first, "first A again", "A");
    // Without a sender, the removal takes the owner's observations of B whatever their sender, but
    // leaves its observations of A.
    center.removeObserver(&first, "B");
    center.postNotificationName("A");
    center.postNotificationName("B");
    // Both labels come from the post of A; the post of B finds nobody.
    EXPECT_EQ(called(), "second A | first A again");

    calls.clear();
    center.removeObserver(&first);
    center.postNotificationName("A");
    EXPECT_EQ(called(), "second A");
    EXPECT_EQ(center.observerCount(), 1);
}

TEST_F(NotificationCenterTest, OwnerDestructionEndsItsObservations)
{
    // On the heap, so that it can be destroyed while the centre and the other observer live on.
    auto* owner = new QObject;
    QObject survivor;
    observe(owner, "owned A", "A");
    observe(owner, "owned every", QString());
    observe(&survivor, "survivor", "A");
    delete owner;
    center.postNotificationName("A");
    EXPECT_EQ(called(), "survivor");
    EXPECT_EQ(center.observerCount(), 1);
}

TEST_F(NotificationCenterTest, OwnerDestroyedDuringAPostIsNotCalledAfterwards)
{
    // Registered after the killer, so it is still waiting its turn when its owner is deleted.
    // Delivery therefore has to check each observer again just before calling it.
    auto* doomed = new QObject;
    center.addObserver(nullptr, "A", QVariant(), [&](const Notification&) {
        calls << "killer";
        delete doomed;
    });
    observe(doomed, "doomed", "A");
    center.postNotificationName("A");
    EXPECT_EQ(called(), "killer");
}

TEST_F(NotificationCenterTest, RemovalAndAdditionDuringAPost)
{
    QObject owner;
    // Declared first and captured by reference, because a token is known only once addObserver has
    // returned, and the callbacks read it later.
    quint64 selfToken = 0;
    quint64 laterToken = 0;
    selfToken = center.addObserver(&owner, "A", QVariant(), [&](const Notification&) {
        calls << "self-removing";
        center.removeObserver(selfToken);
    });
    center.addObserver(&owner, "A", QVariant(), [&](const Notification&) {
        calls << "remover";
        center.removeObserver(laterToken);
        observe(&owner, "added", "A");
    });
    laterToken = observe(&owner, "removed", "A");
    observe(&owner, "last", "A");

    center.postNotificationName("A");
    // "removed" was registered when the post began but is skipped, and "added" has to wait for the
    // next post.
    EXPECT_EQ(called(), "self-removing | remover | last");

    calls.clear();
    center.postNotificationName("A");
    // The observer added during the first post is called now. The remover adds another one during
    // this post, which again is not called yet, so "added" appears once.
    EXPECT_EQ(called(), "remover | last | added");
}

TEST_F(NotificationCenterTest, ReentrantPostsDeliverInOrder)
{
    QObject owner;
    center.addObserver(&owner, "Outer", QVariant(), [&](const Notification&) {
        calls << "outer 1";
        center.postNotificationName("Inner");
    });
    observe(&owner, "outer 2", "Outer");
    center.addObserver(&owner, "Inner", QVariant(), [&](const Notification&) {
        calls << "inner";
        center.postNotificationName("Innermost");
    });
    observe(&owner, "innermost", "Innermost");

    center.postNotificationName("Outer");
    // A post made inside a callback is delivered completely before the outer one goes on, so
    // "outer 2" comes last.
    EXPECT_EQ(called(), "outer 1 | inner | innermost | outer 2");
}
