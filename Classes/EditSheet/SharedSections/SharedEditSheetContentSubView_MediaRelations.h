#pragma once

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "OrvantaCore/Model/Media.h"

#include <QVariant>

#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;

// The records that show the sheet's medium (persons, families, events, facts,
// places, sources): one row per relation with the record's icon and
// description, and for pictures a check box saying whether a region of the
// picture is assigned to the record. The title strip's button adds the medium
// to further records (a record picker that offers no media); each row's menu
// opens the record or removes the medium from it. Removing it from its last
// record asks first, then deletes the medium and tells the sheet's delegate
// that its root object is gone.
//
// The rows follow the medium's "mediaContainerRelations" (observed from
// creation until the section is removed). Main thread only.
class SharedEditSheetContentSubView_MediaRelations : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("SharedEditSheetContentSubViews");

    SharedEditSheetContentSubView_MediaRelations();
    ~SharedEditSheetContentSubView_MediaRelations() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    BaseMedia* baseMedia() const { return baseMedia_.get(); }
    const QList<MediaRelationRef>& mediaRelationsArray() const { return mediaRelationsArray_; }
    bool canAssignRegions() const { return canAssignRegions_; }
    // Re-reads the relations and reloads, the count badge following.
    void updateMediaRelationsArray();

    // --- Section -----------------------------------------------------------------
    void contentSubViewWillBeRemoved() override;
    QString title() const override;
    QString countDisplayString() const override;
    void buildButtons() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // --- List data source -----------------------------------------------------
    qint64 numberOfColumns() const override { return canAssignRegions_ ? 3 : 2; }
    qint64 numberOfRows() const override { return mediaRelationsArray_.size(); }
    QVariant representedObjectForRow(qint64 row) const override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // Column 2 only: whether a region of the picture is assigned to the record.
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override;
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    QImage headerImageForColumn(qint64 column) const override;
    QString headerTitleForColumn(qint64 column) const override;
    qint64 spaceForRowButtonsAtRight() const override { return 28; }
    QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant& object) override;

    // --- Actions ---------------------------------------------------------------
    // The record picker, attached to the sender (the title strip's button).
    Q_INVOKABLE void addObjectToMedia(QObject* sender = nullptr);
    // The picker's commit: the medium joins each chosen record that holds media.
    Q_INVOKABLE void addObjectToMediaWidgetDidCommit(QObject* widget);
    // From a row's menu item (represented object: the relation).
    Q_INVOKABLE void removeMediaRelation(QObject* sender);
    Q_INVOKABLE void removeMediaRelationAlertDidCommit(QObject* widget);
    Q_INVOKABLE void editMediaRelation(QObject* sender);

private:
    BaseMediaRef baseMedia_;
    QList<MediaRelationRef> mediaRelationsArray_;
    bool canAssignRegions_ = false;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> mediaWatch_;
};
