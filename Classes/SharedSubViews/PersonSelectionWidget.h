#pragma once

#include "Classes/SharedSubViews/SelectionWidgetSupport.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"

#include <QPointer>
#include <QString>
#include <QVariantList>

namespace Platform {
class Button;
class TextField;
} // namespace Platform
class AquaSelectionContextualTableView;
class Person;
class PreferenceSavingArrayController;

// A popover to pick one person of a tree from a searchable list.
//
// The caller makes it with the tree's context (all persons) or with the
// persons to show, sets the persons to leave out, the person to select first
// and the button title, sets the commit target and action, shows it and
// releases it. On commit the action gets the widget and reads
// selectedPerson(), which is null when nothing was selected (possible
// through the Select button only); the widget closes after the action.
//
// Commit paths: the Select button, Return in the list while a person is
// selected (Return is consumed also without a selection, and then does
// nothing), a double click on a row (not on the empty space below the rows).
// Delete does nothing.
//
// Search: the typed text is trimmed, split at single blanks and every word
// must be contained in the person's full name, ignoring case and diacritics.
// Each word is a value, so quotes, '%', '\', '*' or '?' are matched as they
// are. The persons to leave out never show, whatever the search.
//
// The sort order the user picks is stored under
// "PersonSelectionWidgetArrayController"; without one the list sorts by
// "cached_fullNameForSorting", ascending.
class PersonSelectionWidget : public BaseSelectionWidget {
    Q_OBJECT
public:
    static inline const QString KeyForPreferences = QStringLiteral("PersonSelectionWidgetArrayController");

    // The context is not held: it must outlive the widget.
    explicit PersonSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    // Lists exactly these persons (Ref<Object> values) instead of all of a context.
    explicit PersonSelectionWidget(const QVariantList& personsToDisplay, QObject* parent = nullptr);
    // For callers that make the picker by name (the class registry, with the
    // Qt parent only): the context (a ManagedObjectContext), before the
    // first show; anything else is ignored.
    explicit PersonSelectionWidget(QObject* parent);
    ~PersonSelectionWidget() override;

    QString selectButtonTitle() const { return selectButtonTitle_; }
    // Also retitles the button at once (the empty title for a null string).
    Q_INVOKABLE void setSelectButtonTitle(const QString& title);

    const QVariantList& filteredPersons() const { return filteredPersons_; }
    // The persons to leave out (Ref<Object> values); the list follows at once.
    Q_INVOKABLE void setFilteredPersons(const QVariantList& persons);

    QVariant personToSelectFirst() const { return personToSelectFirst_; }
    // Selected and scrolled to when the list is first filled.
    Q_INVOKABLE void setPersonToSelectFirst(const QVariant& person) { personToSelectFirst_ = person; }

    // The list's filter for a search text (see the class comment).
    Platform::Predicate predicateForSearchString(const QString& text) const;

    // The first selected person, null when none is selected.
    Person* selectedPerson() const;
    // The same as a Ref<Object> value (invalid when none), for callers by name.
    Q_INVOKABLE QVariant selectedPersonObject() const;

    Q_INVOKABLE void tableViewDoubleClicked(QObject* sender = nullptr);
    // The list's keyboard delegate: "\r" commits while a person is selected
    // and is always consumed; other keys are not.

    QString nibName() const override;
    void nibDidLoad() override;

    // --- parts (null before the first show)
    const QVariantList& personsToDisplay() const { return personsToDisplay_; }
    PreferenceSavingArrayController* personArrayController() const { return personArrayController_.data(); }
    Platform::Button* selectButton() const { return selectButton_.data(); }

    static void registerNib();

protected:
    Platform::ArrayController* pickerArrayController() const override;
    Platform::Predicate pickerPredicate(const QString& searchText) const override { return predicateForSearchString(searchText); }
    bool hasChosenObject() const override { return selectedPerson() != nullptr; }

private:
    QVariantList personsToDisplay_;
    bool displaysGivenPersons_ = false;
    QVariantList filteredPersons_;
    QVariant personToSelectFirst_;
    QString selectButtonTitle_;
    QPointer<PreferenceSavingArrayController> personArrayController_;
    QPointer<Platform::Button> selectButton_;
};
