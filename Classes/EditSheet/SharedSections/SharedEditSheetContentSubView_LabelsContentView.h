#pragma once

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "OrvantaCore/Model/BaseObject.h"

#include <QVariant>

#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;

namespace Platform {
struct Notification;
} // namespace Platform

// Every label of the tree as a check-box row for the sheet's root object,
// followed by one row for the object's private flag (represented by the
// string "ISPRIVATE", shown with the lock icon). Ticking a label's box adds
// the label to the object, unticking removes it (nothing for a label the
// object lacks); the private row sets "isPrivate". No headers, no count badge,
// no empty-list text; the section asks for 0.4 of the sheet's width.
//
// The rows follow the tree: a label inserted into or deleted from any context
// (the store's objects-did-change notification) refreshes at once; a label's
// new title or icon, and the object's own "labels" and "isPrivate", refresh
// 0.01 s after the first change of a burst. The title strip's button opens
// the labels editor on the section's window. Main thread only.
class SharedEditSheetContentSubView_LabelsContentView : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    static inline const QString PrivateRowIdentifier = QStringLiteral("ISPRIVATE");

    SharedEditSheetContentSubView_LabelsContentView();
    ~SharedEditSheetContentSubView_LabelsContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    BaseObject* objectForLabels() const { return objectForLabels_.get(); }
    // The labels as shown (as of the last refresh), in the context's order.
    const QList<Platform::ManagedObjectRef>& allLabels() const { return allLabels_; }

    // Refreshes when the notification's "inserted" or "deleted" objects hold a label.
    void contextChanged(const Platform::Notification& notification);
    // Re-reads the labels, re-targets the label watch and reloads.
    void updateLabels();

    // --- Section -----------------------------------------------------------------
    void contentSubViewWillBeRemoved() override;
    QString title() const override;
    float percentageOfContentViewWidth(qint64 contentWidth) const override;
    void buildButtons() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // --- List data source -----------------------------------------------------
    qint64 numberOfColumns() const override { return 2; }
    qint64 numberOfRows() const override { return allLabels_.size() + 1; }
    bool shouldShowHeaders() const override { return false; }
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    // A label, or "ISPRIVATE" for any row at or beyond the labels.
    QVariant representedObjectForRow(qint64 row) const override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // Column 0: whether the object has the label (or is private); column 1: a
    // map of "label" (text) and "icon" (image).
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override;
    // Rows stand in the order of allLabels with the private row last, also
    // when a label is made after the rows were: column 0 sorts by that position.
    qint64 initialSortingColumn() const override { return 0; }
    QVariant sortingValueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;

    // The title strip's button: the labels editor on the section's window.
    Q_INVOKABLE void editLabels(QObject* sender = nullptr);

private:
    BaseObjectRef objectForLabels_;
    QList<Platform::ManagedObjectRef> allLabels_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> labelsPropertyWatch_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> objectForLabelPropertyWatch_;
    quint64 contextObservation_ = 0;
};
