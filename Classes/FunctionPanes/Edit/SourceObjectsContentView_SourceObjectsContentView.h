#pragma once

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Store/ManagedObject.h"

#include <QList>
#include <QPointer>
#include <QVariant>

#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;
namespace Platform {
class Button;
} // namespace Platform

// The section of a source's sheet listing the records that cite the source:
// one row per citation (SourceRelation) with the citing record's icon and
// description, the cited page (edited in place), the number of the
// citation's notes and its assessment, in no particular order until the user
// sorts by a column (notes sort by their number, not by the text shown).
//
// The notes and assessment cells open the citation's notes widget and
// certainty widget beside the cell; they are drawn grey while the citation
// has no note, or no assessment. Each row's menu opens the citing record (the
// sheet's delegate is asked to edit it; a double click does the same) or
// removes the citation, without a question, as one undo step. The title
// strip's button opens a record picker over every kind of record that cites
// sources; the source is cited by each record chosen there, a whole pick in
// one undo step.
//
// The rows follow the source's "sourceRelations", and every citation's
// "page", "notes" and "localizedCertaintyDescription", through two watchers
// that call once 0.01 seconds after the first change of a burst; both are
// dropped when the section is about to be removed. An empty list shows
// "_NoSourceObjectsFound" and no count. Main thread only.
class SourceObjectsContentView_SourceObjectsContentView : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("EditSourceSheetPane");
    static constexpr qint64 columnCount = 5;

    SourceObjectsContentView_SourceObjectsContentView();
    ~SourceObjectsContentView_SourceObjectsContentView() override;

    // Keeps the page's root object as the source, starts the watchers, then
    // lets the base build the section and reads the citations.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Source* source() const { return source_.get(); }
    const QList<Platform::ManagedObjectRef>& sourceRelationsArray() const { return sourceRelationsArray_; }
    // The watchers; null once the section is about to be removed.
    BaseEditSheetListContentSubViewObjectsChangeObserver* sourceRelationPropertyWatch() const
    {
        return sourceRelationPropertyWatch_.get();
    }
    BaseEditSheetListContentSubViewObjectsChangeObserver* sourcePropertyWatch() const { return sourcePropertyWatch_.get(); }
    // The title strip's add button (null before the strip is built).
    Platform::Button* addButton() const { return addButton_.data(); }

    // Reads the citations anew, watches them and reloads, announcing the
    // count text's change around it.
    void updateSourceObjects();

    // --- Section -----------------------------------------------------------------
    QString title() const override;
    // The number of citations ("%d"); empty without any.
    QString countDisplayString() const override;
    void buildButtons() override;
    void contentSubViewWillBeRemoved() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // --- List data source -----------------------------------------------------
    qint64 numberOfRows() const override { return sourceRelationsArray_.size(); }
    qint64 numberOfColumns() const override { return columnCount; }
    QVariant representedObjectForRow(qint64 row) const override;
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // Column 2 stores the page; the other columns are not edited here.
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override;
    QVariant sortingValueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    void reconfigureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    QString headerTitleForColumn(qint64 column) const override;
    QImage headerImageForColumn(qint64 column) const override;
    QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant& object) override;
    qint64 spaceForRowButtonsAtRight() const override { return 28; }
    QString placeholderStringForEmptyList() const override;
    // Asks the sheet's delegate to edit the citing record.
    void rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object) override;

    // --- Actions ---------------------------------------------------------------
    // From a row's menu: "edit:" carries the citing record, "remove:" the citation.
    Q_INVOKABLE void edit(QObject* sender);
    Q_INVOKABLE void remove(QObject* sender);
    // From the notes and assessment cells: the citation's widget beside the cell.
    Q_INVOKABLE void openSourceRelationNotesWidget(QObject* sender);
    Q_INVOKABLE void openSourceQualitySettingsWidget(QObject* sender);
    // The record picker, attached to the sender (the title strip's button).
    Q_INVOKABLE void addObjectToSource(QObject* sender = nullptr);
    // The picker's commit: the source is cited by every chosen record.
    Q_INVOKABLE void addObjectToSourceWidgetDidCommit(QObject* widget);

private:
    Platform::Ref<Source> source_;
    QList<Platform::ManagedObjectRef> sourceRelationsArray_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> sourceRelationPropertyWatch_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> sourcePropertyWatch_;
    QPointer<Platform::Button> addButton_;
};
