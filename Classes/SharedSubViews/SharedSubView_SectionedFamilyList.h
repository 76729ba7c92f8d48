#pragma once

#include "Classes/SharedSubViews/SharedSubView_SectionedObjectList.h"

class Family;
class SharedSubView_SectionedFamilyList;

// What a pane that embeds the family list adopts (by deriving from it) to
// hear of the selection. Its optional callbacks are Q_INVOKABLEs of the pane,
// asked only when the pane has them; a missing one means no:
//   void familyListDidClickEditButtonForFamily(Platform::ObjectRef family)
//       the menu's edit item and a double-click (no edit item without it);
//   void deleteFamilyFromFamilyList(Platform::ObjectRef family)
//       the pane deletes (with its safety question); the list never does;
//   bool familyListAllowsDeletition()
//       whether the delete item exists and deleting works;
//   Platform::ObjectRef familyToSelectInitiallyForSectionedFamilyList(QObject* list)
//       once, when the list is set up.
class SharedSubView_SectionedFamilyListProtocol {
public:
    virtual ~SharedSubView_SectionedFamilyListProtocol() = default;
    // After every change of the selected family (null: none).
    virtual void sectionedFamilyList(SharedSubView_SectionedFamilyList* list, Family* family) = 0;
};

// The list of all families of a tree that family panes embed as the sub-view
// "SharedSubView_SectionedFamilyList": partner columns titled by
// "familyMemberLabelDisplayStyle" (0 man/woman, 1 partner 1/2, followed live),
// sections by the sorting partner's last name, a labels column; a search by
// both partners' full names that follows renamed partners; a contextual menu
// (edit, bookmark, private, labels, delete) and the Delete key, both of which
// leave deleting to the pane.
class SharedSubView_SectionedFamilyList : public SharedSubView_SectionedObjectList {
    Q_OBJECT
public:
    explicit SharedSubView_SectionedFamilyList(QObject* parent = nullptr);
    ~SharedSubView_SectionedFamilyList() override;

    // After the base: observes "familyMemberLabelDisplayStyle" with an
    // immediate first notice, so the titles are right from the start.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;
    // Retitles the partner columns by the setting; other values keep them.
    void updateTableHeaders();

    // Through the fetch controller: a family already selected or any other
    // object changes nothing.
    Family* selectedFamily() const;
    void setSelectedFamily(Family* family);

    // Menu and outline actions (the sender is the menu item or the outline).
    Q_INVOKABLE void deleteFamily(QObject* sender);
    Q_INVOKABLE void editLabels(QObject* sender);
    Q_INVOKABLE void toggleFamilyBookmarked(QObject* sender);
    Q_INVOKABLE void toggleFamilyPrivate(QObject* sender);
    Q_INVOKABLE void editButtonClicked(QObject* sender);
    Q_INVOKABLE void rowDoubleClicked(QObject* sender);

    QString nibName() const override { return QStringLiteral("SharedSubView_SectionedFamilyList.nib"); }
    static QString subViewDisplayNameForClass() { return QStringLiteral("Families"); }
    static QVariant classDefaultValueForKey(const QString& key)
    {
        return SharedSubView_SectionedObjectList::classDefaultValueForKey(key);
    }
    static void registerNib();

protected:
    QString entityName() const override { return QStringLiteral("Family"); }
    QString listKey() const override { return QStringLiteral("SharedSubView_SectionedFamilyList"); }
    QList<SectionedFetchController::ColumnInformation> makeColumnInformation() const override;
    void configureColumns() override;
    void configureFetchController(SectionedFetchController& controller) override;
    Platform::ManagedObjectRef objectToSelectInitiallyFromPane() override;
    void selectedObjectDidChange(Platform::ManagedObject* object) override;
    void performDelete() override;
    Platform::Menu* buildMenuForSelectedObjects(const QList<Platform::ManagedObjectRef>& objects) override;

private:
    void tellPaneToEdit(Family* family);
    quint64 labelStyleObserverToken_ = 0;
};
