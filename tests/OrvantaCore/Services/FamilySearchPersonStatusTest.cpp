/*
 * Checks when a person's match status changes and who hears of it, then, separately, that the
 * diagram generator's standard events exist in the event catalogues. The two status tests pair a
 * coordinator, which carries the log-in state, with a controller for one new person. A recorder
 * listens to that controller along two routes, as observer of its state and as its delegate, so
 * the state changes and the reported matches can be compared. It has to be attached before the
 * action under test, because it only notes what arrives afterwards.
 */
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "OrvantaCore/Services/FamilySearchPersonStatusController.h"
#include "tests/OrvantaCore/TreeFixture.h"

#include <QStringList>

namespace FamilySearchPersonStatusTestFile {

// Records the reported states and the delegate's calls, in order.
class StatusRecorder : public QObject {
    Q_OBJECT
public:
    explicit StatusRecorder(FamilySearchPersonStatusController* controller) : controller_(controller)
    {
        // Only new values are asked for, not the one at registration, so the list starts empty and
        // the logged-out test can expect it to stay so.
        controller->addObserver(this, FamilySearchPersonStatusController::StateKey, Platform::KeyValueObservingOptionNew,
                                [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange& change) {
                                    // A prior notice comes ahead of the change itself. Without
                                    // this check one change could add two entries and upset the
                                    // exact lists compared below.
                                    if (!change.isPrior) states.append(controller_->state());
                                });
        controller->addDelegate(this);
    }
    // The recorder implements no delegate interface: the method's name and parameters are the
    // contract, and Q_INVOKABLE makes it callable through the meta-object.
    Q_INVOKABLE void familySearchPersonStatusControllerDidFindMatchesInMatchQueryForPerson(QObject*, QVariant person)
    {
        found.append(person);
    }

    QList<int> states;
    QVariantList found;

private:
    // Not owned. The tests declare the recorder after the controller, so it is destroyed first and
    // the pointer stays valid.
    FamilySearchPersonStatusController* controller_;
};

class FamilySearchPersonStatusTest : public TreeFixture {
protected:
    Person* newPerson()
    {
        // The fixture member holds the reference, so the raw pointer returned outlives the
        // controllers in the test body. A second call would replace that reference.
        person = ContextAdditions::createNewPerson(*context);
        return dynamic_cast<Person*>(person.get());
    }
    BaseObjectRef person;
};

} // namespace FamilySearchPersonStatusTestFile

using namespace FamilySearchPersonStatusTestFile;

TEST_F(FamilySearchPersonStatusTest, StaysIdleWhileLoggedOutAndFollowsTheLogInState)
{
    FamilySearchCoordinator coordinator(context.get());
    FamilySearchPersonStatusController controller(newPerson(), &coordinator);
    StatusRecorder recorder(&controller);
    const FamilySearchMatchPersonJobResult candidate(QStringLiteral("KWQ7-ABC"), 10.0);
    // Given before the start and while logged out, the candidate has to be kept: the log-in below
    // reports it without it being set again.
    controller.setAdditionalMatchQueryResults({candidate});

    // Logged out: nothing is looked up and nothing reported, whatever was given.
    controller.start();
    EXPECT_EQ(controller.state(), FamilySearchPersonStatusController::StateIdle);
    EXPECT_TRUE(recorder.states.isEmpty());

    // Logging in lets the running controller report what it was given.
    coordinator.simulateLoginForTesting();
    EXPECT_EQ(controller.state(), FamilySearchPersonStatusController::StateMatchQueryResults);
    EXPECT_EQ(controller.matchQueryResults(), QList<FamilySearchMatchPersonJobResult>{candidate});
    ASSERT_EQ(recorder.found.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant(recorder.found.first()), person.get());

    // Logging out sends it back to idle; stopping keeps it there after a new log-in.
    coordinator.logout();
    EXPECT_EQ(controller.state(), FamilySearchPersonStatusController::StateIdle);
    controller.stop();
    coordinator.simulateLoginForTesting();
    EXPECT_EQ(controller.state(), FamilySearchPersonStatusController::StateIdle);
    // The log-in gave 6 (match results) and the log-out 0 (idle). Stopping and the second log-in
    // add no entry.
    EXPECT_EQ(recorder.states, (QList<int>{6, 0}));
}

TEST_F(FamilySearchPersonStatusTest, NewCandidatesAreReportedAgainBestFirst)
{
    FamilySearchCoordinator coordinator(context.get());
    // Here the log-in precedes the controller, which therefore has to find the state already set
    // rather than wait for a change.
    coordinator.simulateLoginForTesting();
    FamilySearchPersonStatusController controller(newPerson(), &coordinator);
    StatusRecorder recorder(&controller);

    // Logged in with nothing to report: idle rather than a made-up "not found".
    controller.start();
    EXPECT_EQ(controller.state(), FamilySearchPersonStatusController::StateIdle);

    controller.setAdditionalMatchQueryResults({{QStringLiteral("A"), 3.0}});
    controller.setAdditionalMatchQueryResults({{QStringLiteral("A"), 3.0}, {QStringLiteral("B"), 10.0}});
    // The same state twice: observers refresh for the new candidates.
    EXPECT_EQ(recorder.states, (QList<int>{6, 6}));
    const QList<FamilySearchMatchPersonJobResult> results = controller.matchQueryResults();
    ASSERT_EQ(results.size(), 2);
    // A was given first with 3.0 and B second with 10.0, so B leading shows that the larger number
    // decides, not the order given.
    EXPECT_EQ(results.first().personEntry().toString(), QStringLiteral("B"));

    // Removed delegates hear nothing more.
    controller.removeDelegate(&recorder);
    controller.setAdditionalMatchQueryResults({{QStringLiteral("C"), 1.0}});
    // One call for each of the two sets given before the removal, and none for C.
    EXPECT_EQ(recorder.found.size(), 2);
}

TEST(BaseDiagramGeneratorTest, StandardEventsAreEventsOfTheCatalogues)
{
    const QStringList events = BaseDiagramGenerator::standardEvents();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first(), QStringLiteral("_PersonEvent_Birth"));
    for (const QString& key : events) {
        // The prefix picks the catalogue: a "_FamilyEvent_" key is looked up among family events,
        // and one with another prefix, such as "_PersonEvent_Birth", among person events.
        const EventKind kind = key.startsWith(QLatin1String("_FamilyEvent_")) ? EventKind::Family : EventKind::Person;
        EXPECT_TRUE(EventCatalogue::eventTypeDictionary(kind).contains(key)) << key.toStdString();
    }
}

#include "FamilySearchPersonStatusTest.moc"
