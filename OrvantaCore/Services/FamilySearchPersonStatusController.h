#pragma once

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/Ref.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

class FamilySearchCoordinator;
class Person;

// One candidate of a match query: a FamilySearch person entry (whatever the
// client hands over; the tree view's cached entries, for instance) and how
// well it matches the tree's person.
class FamilySearchMatchPersonJobResult {
public:
    FamilySearchMatchPersonJobResult() = default;
    FamilySearchMatchPersonJobResult(QVariant personEntry, double score)
        : personEntry_(std::move(personEntry)), score_(score)
    {
    }

    const QVariant& personEntry() const { return personEntry_; }
    double score() const { return score_; }
    bool operator==(const FamilySearchMatchPersonJobResult& other) const
    {
        return personEntry_ == other.personEntry_ && score_ == other.score_;
    }

private:
    QVariant personEntry_;
    double score_ = 0;
};
Q_DECLARE_METATYPE(FamilySearchMatchPersonJobResult)

// Where one person of the tree stands on FamilySearch, observed through the
// key "state" (main thread only):
//   0 idle: not started, stopped, or the coordinator is logged out
//   1 processing, 2 not found, 3 pinned, 4 pinned with changes on FamilySearch,
//   5 pinned (changes checked), 6 candidate matches in matchQueryResults().
//
// This stand-in has no FamilySearch client (it comes with the FamilySearch
// subsystem): while logged out it stays idle whatever is asked, and a
// logged-in start reports only what it was given, the additional match
// results (state 6), and otherwise stays idle rather than claim a result it
// never looked up. Logging out sends every running controller back to idle.
class FamilySearchPersonStatusController : public QObject, public Platform::KeyValueCoding {
    Q_OBJECT
public:
    enum State : int {
        StateIdle = 0,
        StateProcessing = 1,
        StateNotFound = 2,
        StatePinned = 3,
        StatePinnedAndUpdated = 4,
        StatePinnedChecked = 5,
        StateMatchQueryResults = 6,
    };

    inline static const QString StateKey = QStringLiteral("state");

    FamilySearchPersonStatusController(Person* person, FamilySearchCoordinator* coordinator, QObject* parent = nullptr);
    ~FamilySearchPersonStatusController() override;

    Person* person() const;
    FamilySearchCoordinator* coordinator() const;
    int state() const { return state_; }
    bool isRunning() const { return running_; }

    void start();
    void stop();

    // Delegates (not retained) may answer the optional Q_INVOKABLEs
    // familySearchPersonStatusControllerDidFindMatchesInMatchQueryForPerson(QObject*, QVariant person) and
    // familySearchPersonStatusControllerDidNotFindMatchesInMatchQueryForPerson(QObject*, QVariant person).
    void addDelegate(QObject* delegate);
    void removeDelegate(QObject* delegate);

    // Candidates known before any query (the interactive tree's possible
    // matches); they join the query's results. Setting them while running
    // reports them at once.
    void setAdditionalMatchQueryResults(const QList<FamilySearchMatchPersonJobResult>& results);
    const QList<FamilySearchMatchPersonJobResult>& additionalMatchQueryResults() const { return additional_; }
    // The candidates of the last query, best first (the additional ones included).
    QList<FamilySearchMatchPersonJobResult> matchQueryResults() const;

    // Where error sheets of the controller go (a window; not retained). Kept
    // as a QObject so that the framework's services need no widgets.
    void setWindowForFamilySearchErrorSheets(QObject* window);
    QObject* windowForFamilySearchErrorSheets() const { return windowForErrorSheets_; }
    // The last failure, if any; clearError forgets it.
    QVariant error() const { return error_; }
    void clearError() { error_ = QVariant(); }

    QVariant valueForKey(const QString& key) const override;

private:
    void setState(int state, bool reportAgain = false);
    void evaluate(bool reportAgain = false);
    void tellDelegates(bool found);

    Platform::Ref<Platform::Object> person_;
    QPointer<FamilySearchCoordinator> coordinator_;
    QList<QPointer<QObject>> delegates_;
    QList<FamilySearchMatchPersonJobResult> additional_;
    QPointer<QObject> windowForErrorSheets_;
    QVariant error_;
    int state_ = StateIdle;
    bool running_ = false;
};
