#pragma once

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "OrvantaCore/Model/Associate.h"

#include <QPointer>
#include <QVariant>

#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;

namespace Platform {
class Menu;
class PopUpButton;
} // namespace Platform

// The associates of a person's or a family's sheet: typed relations between
// the sheet's root object (the holder) and other persons. A family shows the
// relations it holds; a person shows its own (outgoing) relations first, then
// the incoming ones that other persons or families hold about it.
//
// Columns: the type (a pop-up of the holder's available types on an outgoing
// row; the inverted type text, read-only and wrapping, on an incoming row),
// the other party (the named person of an outgoing row, the holder of an
// incoming one, as a person or family cell) and the date text, which sorts
// by its parsed value (rows whose date cannot be read sort as having none).
// Double-clicking a row asks the sheet's delegate to open the other party.
//
// The title strip's pull-down adds a relation of a chosen type to a new
// person (made, then opened) or to an existing one (the person picker, which
// never offers the sheet's person itself). Each row's menu removes its
// relation from the object that holds it, so an incoming relation is taken
// from the other person or family, not from this sheet's object.
//
// The rows follow "associateRelations" (and, for a person,
// "targetAssociateRelations"), refreshed 0.01 s after the first change of a
// burst from creation until the section is removed. The add menu is built
// once, from the types available when the buttons are built. Main thread only.
class SharedEditSheetContentSubView_Associates : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("SharedEditSheetContentSubViews");

    SharedEditSheetContentSubView_Associates();
    ~SharedEditSheetContentSubView_Associates() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    // The sheet's root object (a Person or a Family), null for anything else.
    BaseObject* associateContainer() const { return associateContainer_.get(); }
    // As of the last refresh: held relations, then (person only) incoming ones.
    const QList<AssociateRelationRef>& allAssociateRelations() const { return allAssociateRelations_; }
    Platform::PopUpButton* addAssociateRelationshipButton() const { return addAssociateRelationshipButton_.data(); }

    // Whether the relation names the container (held by someone else).
    bool isIncomingRelation(const AssociateRelation* relation) const;
    // The holder for an incoming relation, the named person for an outgoing one.
    Platform::ManagedObjectRef otherPartyOfRelation(const AssociateRelation* relation) const;

    // Re-reads the relations and reloads, the count badge following.
    void updateAssociateRelations();

    // --- Section -----------------------------------------------------------------
    void contentSubViewWillBeRemoved() override;
    QString title() const override;
    QString countDisplayString() const override;
    QString placeholderStringForEmptyList() const override;
    void buildButtons() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // --- List data source -----------------------------------------------------
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    qint64 numberOfColumns() const override { return 3; }
    qint64 numberOfRows() const override { return allAssociateRelations_.size(); }
    QString headerTitleForColumn(qint64 column) const override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    QVariant representedObjectForRow(qint64 row) const override;
    QVariant sortingValueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // Column 0 sets "type" (outgoing rows only), column 2 "date"; column 1 is ignored.
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override;
    qint64 spaceForRowButtonsAtRight() const override { return 28; }
    QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant& object) override;
    void rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object) override;

    // --- Actions (menu items; the represented object is the type or the relation)
    // A new person, related by the item's type, then opened for editing.
    Q_INVOKABLE void addNewPersonAsAssociate(QObject* sender);
    // The person picker for the item's type, attached to the add button.
    Q_INVOKABLE void addExistingPersonAsAssociate(QObject* sender);
    // The picker's commit: a relation to the chosen person (nothing without one).
    Q_INVOKABLE void addExistingPersonWidgetDidCommit(QObject* widget);
    // Removes the item's relation from the object that holds it.
    Q_INVOKABLE void removeAssociateButton(QObject* sender);

private:
    Platform::Menu* typeMenuForRow() const;

    BaseObjectRef associateContainer_;
    QList<AssociateRelationRef> allAssociateRelations_;
    QPointer<Platform::PopUpButton> addAssociateRelationshipButton_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> associateContainerPropertyWatch_;
};
