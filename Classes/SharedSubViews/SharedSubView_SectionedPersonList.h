#pragma once

#include "Classes/SharedSubViews/SharedSubView_SectionedObjectList.h"
#include "Platform/Store/Predicate.h"

namespace Platform {
class Menu;
}
class Person;
class SharedSubView_SectionedPersonList;

// Adopted by a pane that hosts the person list. The one required callback is
// this virtual; the optional ones are public Q_INVOKABLE methods of the pane,
// looked up by name and argument count and called only when the pane has
// them (see Platform/Base/InformalProtocol.h):
//   void personListDidClickEditButtonForPerson(QVariant person)
//   bool shouldShowFamilySearchColumn()
//   bool showPersonListSubViewHeader()
//   void deletePersonFromPersonList(QVariant person)
//   bool personListAllowsDeletition()
//   QVariant personToSelectInitiallyForSectionedPersonList(QObject* list)
//   bool personListShouldUseDelayedFetching()
//   bool shouldShowSearchFieldInSectionedPersonList(QObject* list)
// A missing callback means no (no edit item, no deleting, no extra column,
// no own search field). Persons travel as Ref<Object> in the QVariant.
class SharedSubView_SectionedPersonListProtocol {
public:
    virtual ~SharedSubView_SectionedPersonListProtocol() = default;
    // After every change of the selected person; person may be null.
    virtual void sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList* list, Person* person) = 0;
};

// The list of all persons of a tree that panes embed as a sub-view: a
// sectioned, sortable, searchable contextual outline driven by a
// SectionedFetchController ("Person"), made once the pane has finished adding
// the sub-view (see SharedSubView_SectionedObjectList for what all sectioned
// lists share). Sorted by name the persons are grouped by last name, by birth
// date by decade, by any other column not at all; the section rows show their
// names through the name column wherever it stands. The setting
// "SharedSubView_SectionedPersonList_UsesSections" (followed live) turns the
// grouping off. The sort column and direction are stored under
// "SharedSubView_SectionedPersonList" when the sub-view is removed.
//
// The first selection is the pane's answer, else the document's global person
// to select first (the document answers "globalPersonToSelectFirst" by
// key-value coding), else the tree's start person. Every selection change is
// stored back as the document's global person to select first and reported
// to a pane that adopts the protocol.
//
// The list never deletes: Delete (always consumed) and the menu's delete item
// hand the person to the pane. The count beside the display name is the
// number of listed persons (under a search, the persons found).
//
// Main thread only.
class SharedSubView_SectionedPersonList : public SharedSubView_SectionedObjectList {
    Q_OBJECT
public:
    static inline const QString UsesSectionsKey = QStringLiteral("SharedSubView_SectionedPersonList_UsesSections");
    static inline const QString KeyForPreferences = QStringLiteral("SharedSubView_SectionedPersonList");
    static inline const QString StringsTable = QStringLiteral("SharedSubViews");

    explicit SharedSubView_SectionedPersonList(QObject* parent = nullptr);
    ~SharedSubView_SectionedPersonList() override;

    static QString subViewDisplayNameForClass();
    // "minFrameSize" {250, 120}, "maxFrameSize" the largest float both ways.
    static QVariant classDefaultValueForKey(const QString& key);
    QString nibName() const override { return QStringLiteral("SharedSubView_SectionedPersonList.nib"); }
    // The pane's showPersonListSubViewHeader, else no.
    bool showHeaderTab() const override;
    // With the pane's yes to shouldShowSearchFieldInSectionedPersonList: a
    // mini search field at the bar's left, which becomes the search field.
    void populateBottomButtonBar() override;
    // After the base's set-up (and first fetch, unless the pane asked for a
    // delayed one): the count beside the display name.
    void pathPaneContainerControllerDidFinishAddingPane() override;

    // The fetch controller's selected object as a person; setting goes
    // through its setSelectedObject (a non-person or the selected person
    // changes nothing). Null before set-up.
    Person* selectedPerson() const;
    void setSelectedPerson(Person* person);

    // Words split at single spaces (empty words skipped), combined with AND;
    // each word: the cached full name or any additional first or last name
    // contains it (case and diacritics ignored), the ancestral file number,
    // reference number or FamilySearch ID begin with it (case ignored), or the
    // GEDCOM ID begins with it (diacritics ignored, case not). Words are bound
    // as values. Empty text: null; only spaces: a predicate that matches all.
    // The typed text of the search field goes through this; a search the
    // fetch controller drops (nothing selectable is left) clears the field,
    // so that it never shows a filter not in force.
    static Platform::Predicate searchPredicateForString(const QString& text);

    // Actions; the person is the item's represented object.
    Q_INVOKABLE void deletePerson(QObject* sender);
    Q_INVOKABLE void editLabels(QObject* sender);
    Q_INVOKABLE void setStartPerson(QObject* sender);
    Q_INVOKABLE void togglePersonBookmarked(QObject* sender);
    Q_INVOKABLE void togglePersonPrivate(QObject* sender);
    Q_INVOKABLE void editButtonClicked(QObject* sender);
    // The outline's double action: a person row edits it, a section row
    // or no row does nothing.
    Q_INVOKABLE void rowDoubleClicked(QObject* sender);

    // The nib: a content view with one contextual outline filling it, with
    // the list's columns. Registered by the library's registration.
    static void registerNib();

protected:
    QString entityName() const override { return QStringLiteral("Person"); }
    QString listKey() const override { return KeyForPreferences; }
    QList<SectionedFetchController::ColumnInformation> makeColumnInformation() const override;
    // The name column: default sort column and section titles.
    int defaultColumnIndex() const override { return 1; }
    // Header images; the FamilySearch column only when the pane asks for it.
    void configureColumns() override;
    void configureFetchController(SectionedFetchController& controller) override;
    void applySearchText(SectionedFetchController& controller, const QString& text) override;
    // The pane's personListShouldUseDelayedFetching, else no.
    bool usesDelayedInitialFetch() const override;
    Platform::ManagedObjectRef objectToSelectInitiallyFromPane() override;
    void selectedObjectDidChange(Platform::ManagedObject* object) override;
    void performDelete() override { deletePerson(nullptr); }
    Platform::Menu* buildMenuForSelectedObjects(const QList<Platform::ManagedObjectRef>& objects) override;

private:
    QObject* document() const;
    void searchPredicateDidChange();
    void updateNumberOfItems();
    void addMenuItem(Platform::Menu* menu, const QString& key, const char* action, Person* person);

    quint64 searchPredicateObserverToken_ = 0;
};
