/*
 * Declares a preference pane that is both the controller of its buttons and the data source of two
 * tables. The views reach it through the properties, while the table callbacks work on two string
 * lists held here. The lists are the working copy: update() loads them, the add, remove and drop
 * methods change them, and saveToPreferences() hands them on. All views are held as QPointers, so
 * the pane owns none of them and has to allow for each being null.
 */
#pragma once

#include "Classes/Application/PreferencePaneDateFormats.h"
#include "Classes/Application/VLPreferencePane.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"
#include <QAbstractButton>
#include "OrvantaCore/Model/EventCatalogue.h"

#include <QPointer>
#include <QString>
#include <QStringList>



// Edits the default values of new records: the creation order of person and
// family event types (the types a new event takes, in turn; a type may be
// listed more than once) and the default quality, information and evidence
// of a new source citation (pop-ups bound to the user defaults). Every change
// of a list is handed to the event catalogue at once.
class PreferencePaneDefaultValues : public VLPreferencePane, public PreferencePaneTableDataSource {
    Q_OBJECT
    Q_PROPERTY(Platform::PopUpButton* defaultSourceRelationQualityPopup READ defaultSourceRelationQualityPopup WRITE setDefaultSourceRelationQualityPopup)
    Q_PROPERTY(Platform::PopUpButton* defaultSourceRelationInformationPopup READ defaultSourceRelationInformationPopup WRITE setDefaultSourceRelationInformationPopup)
    Q_PROPERTY(Platform::PopUpButton* defaultSourceRelationEvidencePopup READ defaultSourceRelationEvidencePopup WRITE setDefaultSourceRelationEvidencePopup)
    Q_PROPERTY(AquaSelectionTableView* personEventsTableView READ personEventsTableView WRITE setPersonEventsTableView)
    Q_PROPERTY(QAbstractButton* removePersonEventButton READ removePersonEventButton WRITE setRemovePersonEventButton)
    Q_PROPERTY(Platform::PopUpButton* addPersonEventButton READ addPersonEventButton WRITE setAddPersonEventButton)
    Q_PROPERTY(AquaSelectionTableView* familyEventsTableView READ familyEventsTableView WRITE setFamilyEventsTableView)
    Q_PROPERTY(QAbstractButton* removeFamilyEventButton READ removeFamilyEventButton WRITE setRemoveFamilyEventButton)
    Q_PROPERTY(Platform::PopUpButton* addFamilyEventButton READ addFamilyEventButton WRITE setAddFamilyEventButton)

public:
    // The two strings must differ: the drop check looks only for the type of the table under the
    // drag, which stops a row from moving between the tables.
    static inline const QString PersonEventIndexPasteboardType = QStringLiteral("personEventIndex");
    static inline const QString FamilyEventIndexPasteboardType = QStringLiteral("familyEventIndex");

    // Q_INVOKABLE lets the pane be created by way of its meta-object, without a direct constructor
    // call.
    Q_INVOKABLE explicit PreferencePaneDefaultValues(QObject* parent = nullptr);
    // Unbinds the pop-ups that still exist.
    ~PreferencePaneDefaultValues() override;

    // A menu of a catalogue's items (title, tag, represented object), unowned.
    static Platform::Menu* menuFromCatalogue(const QList<CatalogueMenuItem>& items);

    // The property accessors only store and return pointers. Setting a view fills or binds
    // nothing; loadNib() does that for the pop-ups, and update() for the tables and add buttons.
    Platform::PopUpButton* defaultSourceRelationQualityPopup() const { return defaultSourceRelationQualityPopup_.data(); }
    void setDefaultSourceRelationQualityPopup(Platform::PopUpButton* value) { defaultSourceRelationQualityPopup_ = value; }
    Platform::PopUpButton* defaultSourceRelationInformationPopup() const { return defaultSourceRelationInformationPopup_.data(); }
    void setDefaultSourceRelationInformationPopup(Platform::PopUpButton* value) { defaultSourceRelationInformationPopup_ = value; }
    Platform::PopUpButton* defaultSourceRelationEvidencePopup() const { return defaultSourceRelationEvidencePopup_.data(); }
    void setDefaultSourceRelationEvidencePopup(Platform::PopUpButton* value) { defaultSourceRelationEvidencePopup_ = value; }
    AquaSelectionTableView* personEventsTableView() const { return personEventsTableView_.data(); }
    void setPersonEventsTableView(AquaSelectionTableView* value) { personEventsTableView_ = value; }
    AquaSelectionTableView* familyEventsTableView() const { return familyEventsTableView_.data(); }
    void setFamilyEventsTableView(AquaSelectionTableView* value) { familyEventsTableView_ = value; }
    QAbstractButton* removePersonEventButton() const { return removePersonEventButton_.data(); }
    void setRemovePersonEventButton(QAbstractButton* value) { removePersonEventButton_ = value; }
    QAbstractButton* removeFamilyEventButton() const { return removeFamilyEventButton_.data(); }
    void setRemoveFamilyEventButton(QAbstractButton* value) { removeFamilyEventButton_ = value; }
    Platform::PopUpButton* addPersonEventButton() const { return addPersonEventButton_.data(); }
    void setAddPersonEventButton(Platform::PopUpButton* value) { addPersonEventButton_ = value; }
    Platform::PopUpButton* addFamilyEventButton() const { return addFamilyEventButton_.data(); }
    void setAddFamilyEventButton(Platform::PopUpButton* value) { addFamilyEventButton_ = value; }
    // Read-only views of the working lists, in creation order. The references show later edits and
    // are valid only as long as the pane lives.
    const QStringList& personEventIdentifiers() const { return personEventIdentifiers_; }
    const QStringList& familyEventIdentifiers() const { return familyEventIdentifiers_; }

    // The pop-ups must be set by the time the base class's loadNib() returns, because they get
    // their menus and bindings directly after it.
    void loadNib() override;
    // Discards the working lists and reads them again from the catalogue.
    void update() override;
    // Saves both lists, so both must have been loaded by update() beforehand.
    void saveToPreferences();
    // Saves once more before the base class does its own work.
    void paneWillBeRemoved() override;
    // sender: the add pull-down (its chosen item) or the chosen menu item.
    Q_INVOKABLE void removePersonEvent(QObject* sender);
    // Does nothing if the sender yields no event key, as with the title item of the pull-down.
    Q_INVOKABLE void addPersonEvent(QObject* sender);
    Q_INVOKABLE void removeFamilyEvent(QObject* sender);
    Q_INVOKABLE void addFamilyEvent(QObject* sender);

    // Sets the state of both remove buttons, whichever table is passed.
    void tableViewSelectionDidChange(QTableView* tableView) override;
    // Gives 0 for a table that is not one of the two.
    int numberOfRowsInTableView(QTableView* tableView) const override;
    QVariant tableViewObjectValue(QTableView* tableView, const QString& column, int row) const override;
    // Moves the dragged row within its list, then reloads and saves; false means that nothing was
    // moved.
    bool tableViewAcceptDrop(QTableView* tableView, const Platform::Pasteboard& pasteboard, int row,
                             TableViewDropOperation operation) override;
    // Answers from the drop operation and the pasteboard type alone; the row is not looked at.
    Platform::DragOperation tableViewValidateDrop(QTableView* tableView, const Platform::Pasteboard& pasteboard, int row,
                                   TableViewDropOperation operation) override;
    // Replaces the pasteboard's contents with the index of the first row. An empty row list
    // returns false and leaves the pasteboard as it was.
    bool tableViewWriteRows(QTableView* tableView, const QList<int>& rows, Platform::Pasteboard& pasteboard) override;

private:
    // The list, kind and drag type of one of the two tables; null for another.
    struct Side {
        // Points at a member list of the pane, so it is not owned and changes through it are
        // changes to the pane's data.
        QStringList* list;
        EventKind kind;
        // Used both to write a drag and to recognise it on the drop.
        QString dragType;
    };
    // Must be asked before any use of a Side, because list stays null in a value-initialised Side
    // when this returns false.
    bool sideOf(const QTableView* tableView, Side* side) const;
    // list has to be one of the two members below, not a copy, since it is recognised by its
    // address.
    void addEvent(QObject* sender, QStringList& list);
    void removeEvent(QTableView* table, QStringList& list);
    // Refreshes the table and then the remove buttons; works with a table that has no model of the
    // expected type.
    void reload(QTableView* table);
    void fillAddMenu(Platform::PopUpButton* button, EventKind kind, const char* titleKey, const char* title);

    // QPointers turn null when a view is destroyed, which lets the destructor and the handlers
    // skip views that have gone first.
    QPointer<Platform::PopUpButton> defaultSourceRelationQualityPopup_;
    QPointer<Platform::PopUpButton> defaultSourceRelationInformationPopup_;
    QPointer<Platform::PopUpButton> defaultSourceRelationEvidencePopup_;
    // Row n of the table shows entry n of this list, so every change to it has to be followed by
    // reload().
    QStringList personEventIdentifiers_;
    QPointer<AquaSelectionTableView> personEventsTableView_;
    QPointer<QAbstractButton> removePersonEventButton_;
    QPointer<Platform::PopUpButton> addPersonEventButton_;
    // The same row-for-entry rule holds for the family table.
    QStringList familyEventIdentifiers_;
    QPointer<AquaSelectionTableView> familyEventsTableView_;
    QPointer<QAbstractButton> removeFamilyEventButton_;
    QPointer<Platform::PopUpButton> addFamilyEventButton_;
};
