#pragma once

#include "Platform/Base/Guarded.h"
#include "Platform/Store/ManagedObject.h"

#include <QList>
#include <QStringList>

#include <atomic>

namespace Platform { class ManagedObjectContext; }
class ProgressWindowProtocol;
class PersonDuplicateSearch;

// Told how far a running search is: checked of total persons to match.
class PersonDuplicateSearchDelegateProtocol {
public:
    virtual ~PersonDuplicateSearchDelegateProtocol() = default;
    virtual void personDuplicateSearch(PersonDuplicateSearch* search, qint64 checkedNumberOfPersonsForDuplicates,
                                       qint64 ofTotalPersons) = 0;
};

// One possible duplicate: two different persons, a score 0-100 (higher is more
// alike) and the reasons for it, as localised texts (table
// "CoreDuplicateSearch" of the framework bundle; the English text is the key).
struct PersonDuplicatePair {
    Platform::ManagedObjectRef personA; // the person that was matched
    Platform::ManagedObjectRef personB; // its candidate
    qint64 score = 0;
    QStringList reasons;
};

// A candidate of a result.
struct PersonDuplicateCandidate {
    Platform::ManagedObjectRef matchedPerson;
    qint64 score = 0;
    QStringList reasons;
};

// A matched person with its candidates, best first.
struct PersonDuplicateSearchResult {
    Platform::ManagedObjectRef matchedPerson;
    QList<PersonDuplicateCandidate> candidates;
    qint64 bestScore() const { return candidates.isEmpty() ? 0 : candidates.first().score; }
};

// Finds persons of a tree that may be the same person entered twice (after
// adding a GEDCOM file to a tree, say).
//
// Which pairs: a person of personsToMatch (all persons when that list is
// empty) against any other person of the tree that is not in
// personsToExcludeFromMatches; each unordered pair once, never a person with
// itself. Merging a file sets both lists to the persons the tree had before,
// so that only old-against-new pairs come up. Persons without a first and a
// last name take part only with includeEmptyMatches.
//
// How: never all pairs. Every person gets a few blocking keys (a phonetic code
// of each of its last names - own, married, additional - with the initial of
// each given name); only persons sharing a key are compared. A key shared by
// more than maximumBlockSize persons is ordered by birth year and each person
// compared with its maximumBlockSize nearest neighbours in that order only.
//
// Scoring: last names (folded; also against married and additional names)
// and given names (initials, diminutives by prefix, spelling variants by
// phonetic code, middle names in another order) give up to 60; birth and death
// dates up to 30 (years apart lower it); birth place and parents' names add or
// take off a little. Different sex, birth years more than 10 apart, death
// years more than 10 apart, or one dying before the other was born, exclude a
// pair. Pairs below minimumScore are dropped.
class PersonDuplicateSearch {
public:
    explicit PersonDuplicateSearch(Platform::ManagedObjectContext& context);
    ~PersonDuplicateSearch();

    Platform::ManagedObjectContext& context() const { return *context_; }

    bool includeEmptyMatches() const { return includeEmptyMatches_; }
    void setIncludeEmptyMatches(bool flag) { includeEmptyMatches_ = flag; }
    // Empty: every person of the tree. Objects that are not persons of this
    // context are ignored.
    QList<Platform::ManagedObjectRef> personsToMatch() const { return personsToMatch_; }
    void setPersonsToMatch(const QList<Platform::ManagedObjectRef>& persons) { personsToMatch_ = persons; }
    QList<Platform::ManagedObjectRef> personsToExcludeFromMatches() const { return personsToExclude_; }
    void setPersonsToExcludeFromMatches(const QList<Platform::ManagedObjectRef>& persons) { personsToExclude_ = persons; }
    // 40 unless set; clamped to 0...100.
    qint64 minimumScore() const { return minimumScore_; }
    void setMinimumScore(qint64 score);
    // 100 unless set; at least 2.
    qint64 maximumBlockSize() const { return maximumBlockSize_; }
    void setMaximumBlockSize(qint64 size);

    // Not owned; may be null.
    void setDelegate(PersonDuplicateSearchDelegateProtocol* delegate) { delegate_ = delegate; }
    PersonDuplicateSearchDelegateProtocol* delegate() const { return delegate_; }

    // True when the search should show a progress window (a large tree).
    bool takesLongerThanFewSeconds() const;

    // Runs the search synchronously and answers the pairs, best first (ties in
    // the order of the persons). Empty when cancelled.
    QList<PersonDuplicatePair> search();
    // The same, grouped by matched person: results ordered by their best
    // candidate, candidates best first.
    QList<PersonDuplicateSearchResult> generateResults();
    // generateResults reporting to a progress window (opened, progress c/t x
    // 100, closed); its cancel button cancels the search.
    QList<PersonDuplicateSearchResult> generateResults(ProgressWindowProtocol* window);

    // The results of the last run.
    QList<PersonDuplicatePair> pairs() const { return pairs_; }
    // Pairs scored by the last run (the cost of the search).
    qint64 numberOfComparisons() const { return comparisons_; }

    // May be called from any thread (or from the delegate) while a search runs.
    void cancel() { cancelled_ = true; }
    bool wasCancelled() const { return cancelled_; }

    static QList<PersonDuplicateSearchResult> resultsFromPairs(const QList<PersonDuplicatePair>& pairs);
    // The phonetic code the blocking uses: the first sound as a letter, then up
    // to four digits for the consonant sounds; spellings of several languages
    // that sound alike ("Meyer", "Maier", "Mayer"; "Schmidt", "Smith") share
    // it. Empty for text without letters.
    static QString phoneticCode(const QString& name);
    // 0...1: how alike two given names are (exact, initial, diminutive by
    // prefix, spelling variant).
    static double givenNameSimilarity(const QString& a, const QString& b);

private:
    struct Impl;

    Platform::ManagedObjectContext* context_;
    bool includeEmptyMatches_ = false;
    QList<Platform::ManagedObjectRef> personsToMatch_;
    QList<Platform::ManagedObjectRef> personsToExclude_;
    qint64 minimumScore_ = 40;
    qint64 maximumBlockSize_ = 100;
    Platform::Guarded<PersonDuplicateSearchDelegateProtocol> delegate_;
    std::atomic<bool> cancelled_{false};
    QList<PersonDuplicatePair> pairs_;
    qint64 comparisons_ = 0;
};
