#pragma once

// What the tests of the panes that edit one record beside a list of them
// (places, sources, to-dos) share: the delete question walk, the Handoff
// table and a step back in the path's history. The rows stay in each test.

#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "support/TestSupport.h"

#include <QList>
#include <QVariantMap>

#include <functional>

#include <gtest/gtest.h>

namespace RecordListSheetPaneTestSupport {

// One delete through the pane's question.
struct DeleteQuestionCase {
    const char* what;
    bool unsuppressedBefore; // else the suppression the last case left
    int answer; // 0: no alert expected
    bool tickBox;
    bool deleted;
    bool suppressedAfter;
    const char* record; // the name or title of the record it deletes
};

// The delete walk each pane takes over a tree of the records Alpha, Bravo,
// Charlie and Delta: a record the question kept is asked about again, a tick
// with Cancel keeps the record and silences the next question, and Delta is
// left so that the tree never runs out of records.
inline constexpr DeleteQuestionCase deleteQuestionCases[] = {
    {"cancelled", true, Platform::AlertSecondButtonReturn, false, false, false, "Alpha"},
    {"confirmed", false, Platform::AlertFirstButtonReturn, false, true, false, "Alpha"},
    {"cancelled with the box", false, Platform::AlertSecondButtonReturn, true, false, true, "Bravo"},
    {"no question after the cancelled tick", false, 0, false, true, true, "Bravo"},
    {"confirmed with the box", true, Platform::AlertFirstButtonReturn, true, true, true, "Charlie"},
};

// Runs one case: the suppression switched off when the case says so, the
// question (naming named) answered as the case says, remove called; then
// checks the question was asked exactly when expected, one record fewer
// exactly when deleted, and what the suppression key holds afterwards.
inline void runDeleteQuestionCase(const DeleteQuestionCase& c, const QString& suppressKey, const QString& named,
                                  const std::function<qint64()>& count, const std::function<void()>& remove)
{
    if (c.unsuppressedBefore) Platform::UserDefaults::standardUserDefaults()->setBool(false, suppressKey);
    const qint64 before = count();
    if (c.answer) Testing::answerer().expectAlert(c.answer, named, c.tickBox);
    remove();
    Testing::advance(0.5);
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    EXPECT_EQ(count(), c.deleted ? before - 1 : before);
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults()->boolForKey(suppressKey), c.suppressedAfter);
}

// One ID offered through Handoff.
struct HandoffCase {
    const char* what;
    QVariant id;
    bool taken;
};

// The IDs each such pane is offered: its own record's (taken); another
// tree's record's, malformed text, its record's ID with trailing text, empty,
// no string and a person's (all refused).
inline QList<HandoffCase> recordHandoffCases(const QString& ownID, const QString& foreignID, const QString& personID)
{
    return {
        {"a record of this tree", ownID, true},
        {"a record of another tree", foreignID, false},
        {"malformed text", QStringLiteral("x-orvanta://not-an-id"), false},
        {"an ID with trailing text", ownID + QStringLiteral("/extra"), false},
        {"empty", QString(), false},
        {"no string", QVariant(qint64(1)), false},
        {"a person", personID, false},
    };
}

// Checks that Pane takes the information holding each case's ID under
// idKey only when the case says so, and logs each refusal. alsoCheck (when
// given) runs with each case's information afterwards.
template <class Pane>
void expectHandoffCases(const QList<HandoffCase>& cases, const QString& idKey, QObject* document,
                        const std::function<void(const HandoffCase&, const QVariantMap&)>& alsoCheck = {})
{
    for (const HandoffCase& c : cases) {
        SCOPED_TRACE(c.what);
        Testing::clearCapturedLog();
        const QVariantMap info = {{idKey, c.id}};
        EXPECT_EQ(Pane::canUpdateWithHandoffUserInformation(info, document), c.taken);
        EXPECT_EQ(Testing::logContains(QStringLiteral("Ignoring Handoff")), !c.taken);
        if (alsoCheck) alsoCheck(c, info);
    }
}

// The pane the document's path shows now, when it is a Pane.
template <class Pane>
Pane* currentPaneOf(MyDocument* document)
{
    return qobject_cast<Pane*>(document->pathPaneContainerController()->currentPaneController());
}

// Opens the pane as the user does, through the main window's functions
// list entry functionIdentifier; null when there is no such entry.
template <class Pane>
Pane* openPaneFromFunctionsList(MyDocument* document, const QString& functionIdentifier)
{
    MainWindowFunctionsList* functions = document->mainWindowFunctionsList();
    for (MainWindowFunctionsListCategory* category : functions->categories())
        if (MainWindowFunctionsListItem* item = category->itemForFunctionIdentifier(functionIdentifier)) {
            functions->setSelectedItem(item, category);
            Testing::advance(0.5);
            return currentPaneOf<Pane>(document);
        }
    return nullptr;
}

// The first live T of the document's entity that matches.
template <class T>
T* firstRecord(MyDocument* document, const QString& entity, const std::function<bool(T*)>& matches)
{
    for (const Platform::ManagedObjectRef& object : document->managedObjectContext()->executeFetchRequest(Platform::FetchRequest(entity)))
        if (auto* record = dynamic_cast<T*>(object.get()); record && !record->isDeleted() && matches(record)) return record;
    return nullptr;
}

// The first live T of the document's entity with the title.
template <class T>
T* recordTitled(MyDocument* document, const QString& entity, const QString& title)
{
    return firstRecord<T>(document, entity, [&](T* record) { return record->title() == title; });
}

// The titles of the T among the objects (a list's arranged objects), sorted.
template <class T>
QStringList sortedTitles(const QVariantList& objects)
{
    QStringList titles;
    for (const QVariant& object : objects)
        if (auto* record = Platform::objectFromVariant<T>(object)) titles.append(record->title());
    titles.sort();
    return titles;
}

// The T the sheet shows (null: none, or no sheet).
template <class T>
T* sheetRootOf(EditSheetView* sheet)
{
    return sheet ? Platform::objectFromVariant<T>(sheet->currentRootObject()) : nullptr;
}

inline FunctionPaneDescriptionsContainer* pathOf(MyDocument* document)
{
    return document->pathPaneContainerController()->functionPaneDescriptionContainer();
}

// One step back in the document's path; the pane shown must still be pane,
// updated in place. False when there was no step to take.
inline bool goBackInPlace(MyDocument* document, BaseFunctionPaneController* pane)
{
    if (!pathOf(document)->canGoBackInHistory()) return false;
    pathOf(document)->goBackInHistory();
    Testing::advance(0.5);
    EXPECT_EQ(document->pathPaneContainerController()->currentPaneController(), pane);
    return true;
}

} // namespace RecordListSheetPaneTestSupport
