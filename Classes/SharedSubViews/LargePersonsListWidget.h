#pragma once

#include "Classes/SharedSubViews/BaseLargeObjectsListWidget.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/TableModels.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace Platform {
class Button;
class TextField;
class View;
} // namespace Platform
class AquaSelectionContextualTableView;
class Person;
class PreferenceSavingArrayController;
class LargePersonsListWidget;

// Adopted by the pane that opens the large person list (a QObject). The
// required callbacks are these virtuals; the optional one is a public
// Q_INVOKABLE of the delegate found by name and argument count:
//   void largePersonsListWidget(QObject* widget, QVariant person1, QVariant person2)
// (the merge button with exactly two persons selected; without it merging
// does nothing). Persons travel as Ref<Object> in the QVariant.
class LargePersonsListWidgetDelegateProtocol {
public:
    virtual ~LargePersonsListWidgetDelegateProtocol() = default;
    // The chosen or newly created person (null when nothing was selected);
    // the widget closes right after.
    virtual void largePersonsListWidget(LargePersonsListWidget* widget, Person* person) = 0;
    // False hides add, delete and merge and allows one selected person only.
    virtual bool largePersonsListWidgetShouldDisplayEditControls(LargePersonsListWidget* widget) = 0;
};

// A popover listing every person of a tree in a searchable, sortable table,
// to pick one and (with edit controls) to add, delete or merge persons.
//
// Callers make it with the tree's context and the person to select first, set
// the delegate, show it attached to their button and release it; it lives
// while it is shown.
//
// Optional columns come and go with the settings "LargePersonsListWidget_Show…"
// (see the keys below); a removed column is kept by the widget and added back
// when its setting turns on, so a column is in the table at most once. The
// visible name columns always stand right after the gender column. The
// table's columns (order, widths) are stored under
// "LargePersonsListWidgetTableView"; a stored order naming columns the table
// no longer has is applied to the ones it has. The sort is stored under
// "LargePersonsListWidget" (default: "cached_fullNameForSorting" ascending).
//
// The search words are compared as values: quotes, '%' or predicate words in
// the search field are matched as text, never read as filter syntax.
//
// Deleting removes all selected persons at once without a question, as one
// undo step that brings every one of them back with its relations.
//
// The delegates merge in the merge sheet, whose class comes with a later
// library: the merge button is there only while a class named
// PersonMergeSheetClassName is registered (looked up at each opening).
class LargePersonsListWidget : public BaseLargeObjectsListWidget {
    Q_OBJECT
public:
    static inline const QString ShowSeperateNameColumnsKey = QStringLiteral("LargePersonsListWidget_ShowSeperateNameColumns");
    static inline const QString ShowBirthDateColumnKey = QStringLiteral("LargePersonsListWidget_ShowBirthDateColumn");
    static inline const QString ShowBirthPlaceColumnKey = QStringLiteral("LargePersonsListWidget_ShowBirthPlaceColumn");
    static inline const QString ShowDeathDateColumnKey = QStringLiteral("LargePersonsListWidget_ShowDeathDateColumn");
    static inline const QString ShowDeathPlaceColumnKey = QStringLiteral("LargePersonsListWidget_ShowDeathPlaceColumn");
    static inline const QString ShowKekuleColumnKey = QStringLiteral("LargePersonsListWidget_ShowKekuleColumn");
    static inline const QString ShowFamiliesColumnKey = QStringLiteral("LargePersonsListWidget_ShowFamiliesColumn");
    static inline const QString ShowAgeColumnKey = QStringLiteral("LargePersonsListWidget_ShowAgeColumn");
    static inline const QString TableAutosaveName = QStringLiteral("LargePersonsListWidgetTableView");
    static inline const QString KeyForPreferences = QStringLiteral("LargePersonsListWidget");
    static inline const QString StringsTable = QStringLiteral("LargeListWidgets");
    static inline const QString PersonMergeSheetClassName = QStringLiteral("PersonMergeSheet");

    // The context must outlive the widget.
    LargePersonsListWidget(Platform::ManagedObjectContext* context, Person* personToSelectFirst, QObject* parent = nullptr);
    ~LargePersonsListWidget() override;

    // --- columns
    // Shows the column when the stored boolean under key differs from
    // inverted: adds it at the end when missing, removes it when it should
    // not show; sizes the table to fit after a change.
    void showOrHideTableColumn(const QString& identifier, const QString& key, bool inverted = false);
    // Stores YES under the keys shown by default where nothing is stored.
    static void setStandardVisibiltyValuesIfNecessary();
    void updateColumnVisibilty();

    // --- actions (sender: the control)
    Q_INVOKABLE void addPerson(QObject* sender = nullptr);
    Q_INVOKABLE void removePerson(QObject* sender = nullptr);
    Q_INVOKABLE void mergePersons(QObject* sender = nullptr);
    Q_INVOKABLE void selectPerson(QObject* sender = nullptr);
    Q_INVOKABLE void showOptionsWidget(QObject* sender = nullptr);
    Q_INVOKABLE void columnOptionsChanged(QObject* sender = nullptr);

    // The filter for a search text: none for an empty text, everyone for
    // spaces only, else every word in one of the searched fields.
    static Platform::Predicate searchPredicateForString(const QString& text);

    QString nibName() const override;
    void nibDidLoad() override;

    QObject* largePersonsListWidgetDelegate() const { return delegate_.data(); }
    // Not owned; it adopts LargePersonsListWidgetDelegateProtocol.
    void setLargePersonsListWidgetDelegate(QObject* delegate) { delegate_ = delegate; }

    // --- parts, for the panes' tests (null before the first show)
    PreferenceSavingArrayController* personArrayController() const { return arrayController_.data(); }
    AquaSelectionContextualTableView* personListTableView() const { return table_.data(); }
    Platform::Button* selectPersonButton() const { return selectButton_.data(); }
    Platform::Button* addPersonButton() const { return addButton_.data(); }
    Platform::Button* deletePersonButton() const { return deleteButton_.data(); }
    Platform::Button* mergePersonsButton() const { return mergeButton_.data(); }
    Platform::View* optionsView() const { return optionsView_.data(); }
    // The identifiers of the table's columns, in order.
    QStringList columnIdentifiers() const;

    static void registerNib();

protected:
    Platform::Predicate searchPredicate(const QString& text) const override { return searchPredicateForString(text); }
    // Merging applies to exactly two persons.
    void selectionDidChange() override;

private:
    LargePersonsListWidgetDelegateProtocol* protocolDelegate() const;
    void hand(Person* person);
    Platform::View* makeOptionsView();

    QPointer<Platform::Button> mergeButton_, optionsButton_;
    QPointer<Platform::View> optionsView_;
    // The optional columns, kept while they are out of the table.
    QHash<QString, Platform::TableColumn> optionalColumns_;
};
