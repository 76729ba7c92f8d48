/*
 * Derives one observable state from three inputs: whether the controller runs, whether its
 * coordinator is logged in and which candidates it was given. start(), the coordinator's log-in
 * notifications and, while running, new candidates lead to evaluate(), which sets the state and
 * then tells the delegates about matches. stop() goes straight to idle.
 */
#include "OrvantaCore/Services/FamilySearchPersonStatusController.h"

#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"

#include "Platform/Base/NotificationCenter.h"

#include <QMetaMethod>

#include <algorithm>

FamilySearchPersonStatusController::FamilySearchPersonStatusController(Person* person,
                                                                       FamilySearchCoordinator* coordinator,
                                                                       QObject* parent)
    : QObject(parent), person_(person), coordinator_(coordinator)
{
    // A running controller follows the log-in state: out sends it back to
    // idle, in lets it report what it knows.
    auto& center = Platform::NotificationCenter::defaultCenter();
    // Wrapped as a QObject pointer like the object in the coordinator's own posts; a variant of
    // the derived pointer type would hold another type.
    const QVariant sender = QVariant::fromValue<QObject*>(coordinator);
    center.addObserver(this, FamilySearchDidLogOutNotificationName, sender,
                       [this](const Platform::Notification&) { evaluate(); });
    center.addObserver(this, FamilySearchDidLogInNotificationName, sender,
                       [this](const Platform::Notification&) { evaluate(); });
}

FamilySearchPersonStatusController::~FamilySearchPersonStatusController()
{
    // The handlers capture this, so they must be gone before the object is.
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
}

Person* FamilySearchPersonStatusController::person() const
{
    return dynamic_cast<Person*>(person_.get());
}

FamilySearchCoordinator* FamilySearchPersonStatusController::coordinator() const
{
    return coordinator_.data();
}

void FamilySearchPersonStatusController::start()
{
    running_ = true;
    evaluate();
}

void FamilySearchPersonStatusController::stop()
{
    running_ = false;
    setState(StateIdle);
}

void FamilySearchPersonStatusController::addDelegate(QObject* delegate)
{
    if (!delegate) return;
    // A QPointer whose object was destroyed equals nullptr, so this drops dead delegates before
    // the duplicate check.
    delegates_.removeAll(nullptr);
    for (const QPointer<QObject>& known : std::as_const(delegates_))
        if (known == delegate) return;
    delegates_.append(delegate);
}

void FamilySearchPersonStatusController::removeDelegate(QObject* delegate)
{
    delegates_.removeAll(delegate);
    delegates_.removeAll(nullptr);
}

void FamilySearchPersonStatusController::setAdditionalMatchQueryResults(
    const QList<FamilySearchMatchPersonJobResult>& results)
{
    additional_ = results;
    // Asks for a repeat, since the state may already be 6 while the candidates differ. An empty
    // list sends it from 6 to idle.
    if (running_) evaluate(true);
}

QList<FamilySearchMatchPersonJobResult> FamilySearchPersonStatusController::matchQueryResults() const
{
    QList<FamilySearchMatchPersonJobResult> results = additional_;
    // Stable, so equal scores keep the order given: 0.5, 0.9, 0.5 becomes 0.9 and then the two 0.5
    // entries in their old order.
    std::stable_sort(results.begin(), results.end(),
                     [](const auto& a, const auto& b) { return a.score() > b.score(); });
    return results;
}

void FamilySearchPersonStatusController::setWindowForFamilySearchErrorSheets(QObject* window)
{
    windowForErrorSheets_ = window;
}

QVariant FamilySearchPersonStatusController::valueForKey(const QString& key) const
{
    if (key == StateKey) return state_;
    if (key == QLatin1String("person")) return QVariant::fromValue(person_);
    if (key == QLatin1String("isRunning")) return running_;
    return KeyValueCoding::valueForKey(key);
}

void FamilySearchPersonStatusController::setState(int state, bool reportAgain)
{
    // Observers refresh their view when the same state is reported again
    // (new candidates), so a repeat is announced only when asked for.
    if (state == state_ && !reportAgain) return;
    changeValueForKey(StateKey, [&] { state_ = state; });
}

void FamilySearchPersonStatusController::evaluate(bool reportAgain)
{
    const bool loggedIn = coordinator_ && coordinator_->isLoggedIn();
    if (!running_ || !loggedIn || !person()) {
        setState(StateIdle);
        return;
    }
    const bool found = !additional_.isEmpty();
    setState(found ? StateMatchQueryResults : StateIdle, reportAgain && found);
    // Comes after the state change, so a delegate reading state() gets 6. It also runs when the
    // state was 6 already: a second start() announces no change but tells the delegates again.
    if (found) tellDelegates(true);
}

void FamilySearchPersonStatusController::tellDelegates(bool found)
{
    const QByteArray signature =
        found ? QByteArrayLiteral("familySearchPersonStatusControllerDidFindMatchesInMatchQueryForPerson(QObject*,QVariant)")
              : QByteArrayLiteral("familySearchPersonStatusControllerDidNotFindMatchesInMatchQueryForPerson(QObject*,QVariant)");
    // A copy, so that a delegate may add or remove delegates during its call. One destroyed
    // meanwhile reads as null here and is skipped.
    const QList<QPointer<QObject>> delegates = delegates_;
    for (const QPointer<QObject>& delegate : delegates) {
        if (!delegate) continue;
        // The lookup needs the normalized signature, without spaces or parameter names. A delegate
        // lacking the method gives -1, which is what makes the methods optional.
        const int index = delegate->metaObject()->indexOfMethod(signature.constData());
        if (index < 0) continue;
        delegate->metaObject()->method(index).invoke(delegate, Qt::DirectConnection,
                                                     Q_ARG(QObject*, this), Q_ARG(QVariant, QVariant::fromValue(person_)));
    }
}

#include "moc_FamilySearchPersonStatusController.cpp"
