#pragma once

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "Platform/Store/ManagedObject.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;
class SourceRelation;
namespace Platform {
class Menu;
class PopUpButton;
} // namespace Platform

// The section of a record's sheet listing the record's citations: one row per
// citation (SourceRelation) of the sheet's root object, with the cited
// source's label and media marks, its title, the cited page, the number of
// the citation's notes and its assessment. Title and page are edited in
// place; the label mark opens the labels picker for the cited source, the
// notes and assessment cells their widgets; each row's options button offers
// edit source, delete source, remove citation and copy.
//
// The add pull-down in the title strip shows only its title until it opens;
// then it offers a new source, an existing source (only while the tree has
// sources) and, when the pasteboard holds a citation that can be pasted into
// this tree, paste. A click on the empty list's text pops the same menu up at
// the pointer.
//
// The root object is fixed for the section's life. The list follows the
// record's "sourceRelations" and, for every citation, "source.labels",
// "source.media", "source.title", "page", "notes" and
// "localizedCertaintyDescription", refreshed once 0.01 seconds after the first
// change of a burst; a cell being edited keeps its text.
//
// Deleting a source asks first unless "SuppressDeleteSourceAlert" is set; the
// alert's check box is stored whichever button ends it. A model
// operation that fails (deleting, removing, pasting, citing) changes nothing,
// beeps and logs a line naming the operation. Main thread only.
class SharedEditSheetContentSubView_SourcesContentView : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    static inline const QString SuppressDeleteSourceAlertKey = QStringLiteral("SuppressDeleteSourceAlert");
    static inline const QString StringsTable = QStringLiteral("SharedEditSheetContentSubViews");
    static constexpr qint64 rowButtonsSpace = 28;
    static constexpr int columnCount = 6;

    SharedEditSheetContentSubView_SourcesContentView();
    ~SharedEditSheetContentSubView_SourcesContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    // The record whose citations are shown (the page's root object at
    // creation), and the citations as of the last refresh.
    Platform::ManagedObject* objectForSources() const { return objectForSources_.get(); }
    const QList<Platform::ManagedObjectRef>& allSourceRelations() const { return allSourceRelations_; }
    Platform::PopUpButton* addSourceButton() const { return addSourceButton_.data(); }
    BaseEditSheetListContentSubViewObjectsChangeObserver* objectForSourcesPropertyWatch() const
    {
        return objectForSourcesPropertyWatch_.get();
    }
    BaseEditSheetListContentSubViewObjectsChangeObserver* sourceRelationPropertyWatch() const
    {
        return sourceRelationPropertyWatch_.get();
    }

    // Takes a new snapshot of the citations, watches them and reloads.
    void updateSources();

    // --- List data source ------------------------------------------------------
    qint64 numberOfRows() const override { return allSourceRelations_.size(); }
    qint64 numberOfColumns() const override { return columnCount; }
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    QImage headerImageForColumn(qint64 column) const override;
    QString headerTitleForColumn(qint64 column) const override;
    QVariant representedObjectForRow(qint64 row) const override;
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // Column 2 stores the cited source's title, column 3 the page.
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override;
    QVariant sortingValueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    // Notes and assessment cells in placeholder colour while the citation has
    // no note / no assessment.
    void reconfigureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    qint64 spaceForRowButtonsAtRight() const override { return rowButtonsSpace; }
    QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant& object) override;
    QString placeholderStringForEmptyList() const override;
    // Asks the sheet's delegate to edit the citation's source.
    void rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object) override;

    // --- Section -------------------------------------------------------------------
    void contentSubViewWillBeRemoved() override;
    void buildButtons() override;
    void placeholderTextHasBeenClicked() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;
    QString title() const override;
    // The number of citations ("%d"); empty without any.
    QString countDisplayString() const override;

    // --- Add menu ------------------------------------------------------------------
    // A new menu (the caller owns it): the title entry alone, or the full menu
    // as the database and the general pasteboard stand now.
    Platform::Menu* menuForAddSourcePopUpButton(bool titleOnly);
    // Gives the add button's menu the full entries afresh.
    Q_INVOKABLE void addSourcePopUpButtonWillDisplayMenu(QObject* notification = nullptr);
    // The add button's menu is about to open.
    Q_INVOKABLE void menuNeedsUpdate(Platform::Menu* menu);

    // --- Actions (sender: a menu item or a row's cell) ------------------------------
    Q_INVOKABLE void addNewSource(QObject* sender);
    Q_INVOKABLE void addExistingSource(QObject* sender);
    Q_INVOKABLE void sourceSelectionWidgetDidComit(QObject* widget);
    Q_INVOKABLE void editSource(QObject* sender);
    Q_INVOKABLE void selectLabels(QObject* sender);
    Q_INVOKABLE void labelsChanged(const QVariant& labels, QObject* widget);
    Q_INVOKABLE void isPrivateChanged(const QVariant& isPrivate, QObject* widget);
    Q_INVOKABLE void openSourceRelationNotesWidget(QObject* sender);
    Q_INVOKABLE void openSourceQualitySettingsWidget(QObject* sender);
    Q_INVOKABLE void removeSource(QObject* sender);
    // The end of the delete question: returnCode 1000 deletes source, any
    // other code keeps it; with an alert (hadAlert) the check box state is
    // then stored either way.
    void deleteSourceWithSafetyQuestionDidEnd(int returnCode, const Platform::ManagedObjectRef& source, bool hadAlert,
                                              bool suppress);
    Q_INVOKABLE void removeSourceRelation(QObject* sender);
    Q_INVOKABLE void copySourceRelation(QObject* sender);
    Q_INVOKABLE void pasteSourceRelation(QObject* sender);

private:
    // The citation a sender stands for (a menu item's represented object, a
    // cell's row); null otherwise.
    static SourceRelation* citationOfSender(QObject* sender);
    static Platform::View* viewOfSender(QObject* sender);
    void fillAddMenu(Platform::Menu* menu, bool titleOnly);
    // The beep and log line of a model operation that did not work.
    static void operationFailed(const char* operation);

    Platform::ManagedObjectRef objectForSources_;
    QList<Platform::ManagedObjectRef> allSourceRelations_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> objectForSourcesPropertyWatch_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> sourceRelationPropertyWatch_;
    QPointer<Platform::PopUpButton> addSourceButton_;
};
