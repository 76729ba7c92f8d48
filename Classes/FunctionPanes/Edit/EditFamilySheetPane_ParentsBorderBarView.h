#pragma once

#include "Classes/FunctionPanes/Edit/PersonConnectionBorderBarView.h"

#include <QList>
#include <QPointer>
#include <QString>

namespace Platform {
class Menu;
class View;
} // namespace Platform

// The bar above the family sheet: the parents of the family's two partners,
// the man's parent families in a column at the left, the woman's in one at
// the right, each parent family as a father tile above a mother tile, with
// lines running down each column towards the sheet. A missing father or
// mother is a dashed add tile; a partner without any parent family has one
// add-parents tile (without menu). A family without partners shows nothing.
//
// Clicks: a parent tile opens its parent family in the family sheet (through
// the pane, growing from the tile), a right click the parent's own edit
// pane (the sheet's delegate); a missing-parent tile opens the parent family
// in the sheet, where the parent can be added; the add-parents tile makes an
// empty family with the partner as its child and opens it.
//
// Made with BaseEditSheetBorderBarView::create<EditFamilySheetPane_ParentsBorderBarView>(sheet, pane, family).
// The pane is a QObject held weakly; selections go through
// EditFamilySheetPaneBarHost when it implements that. The bar watches only
// the family: a new man or woman makes the sheet replace the bar (once), a
// renamed partner only updates the add tiles' texts.
//
// Every change is one undo step; deleting a parent asks no question.
// "Add new person as parent" makes a person in the tile's role (a mother is
// female) and, with "automaticallyAddLastNamesToInsertedChildrenAndParents"
// on, a father takes the partner's last name; then the parent family opens.
// Main thread only.
class EditFamilySheetPane_ParentsBorderBarView : public PersonConnectionBorderBarView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("EditFamilySheetPane");
    static constexpr qint64 margin = 8;
    static constexpr qint64 tileHeight = 40;
    static constexpr qint64 tileDistance = 48;
    static constexpr qint64 familyGap = 8;

    // One parent family's views (father and mother, tile or add tile), or
    // the add-parents tile of a partner without parent families.
    struct ParentFamilyViews {
        FamilyRef family;
        QPointer<BasePersonConnectionBorderBarViewSubView> man;
        QPointer<BasePersonConnectionBorderBarViewSubView> woman;
        QPointer<PlaceholderPersonConnectionBorderBarViewSubView> placeholder;
        // man, woman, placeholder: those present, in that order.
        QList<BasePersonConnectionBorderBarViewSubView*> views() const;
    };

    // pane: not owned (may be null: then nothing is selected).
    EditFamilySheetPane_ParentsBorderBarView(QObject* pane, Family* family);
    ~EditFamilySheetPane_ParentsBorderBarView() override;

    QObject* editFamilySheetPane() const { return editFamilySheetPane_.data(); }
    // Null once stopObservingFamilyAndRelease ran.
    Family* family() const { return family_.get(); }
    const QList<ParentFamilyViews>& manParents() const { return manParents_; }
    const QList<ParentFamilyViews>& womanParents() const { return womanParents_; }
    // Both exist once the family has at least one partner.
    ConnectionPersonConnectionBorderBarViewSubView* manParentsConnection() const { return manParentsConnection_.data(); }
    ConnectionPersonConnectionBorderBarViewSubView* womanParentsConnection() const { return womanParentsConnection_.data(); }

    // Ends the observation of the family and lets it go.
    void stopObservingFamilyAndRelease();
    // The add tiles' texts for the partners' current full names.
    void updatePlaceholderLabels();

    void buildContentViews() override;
    // Columns a third of the width wide at 8 from either edge; tiles 48
    // apart, 8 more between parent families; both columns' lines end at the
    // height of the longer column.
    void layoutSubviewsForWidth(qint64 width) override;

    // --- menus (new each time; the tile's button takes them)
    Platform::Menu* actionsMenuForPlaceholder(PlaceholderPersonConnectionBorderBarViewSubView* placeholder);
    Platform::Menu* actionsMenuForPerson(Person* parent, Family* parentFamily, Platform::View* subView);

    // --- actions (sender: a tile, an add tile or a menu item)
    Q_INVOKABLE void jumpToParent(QObject* sender);
    Q_INVOKABLE void openEditPersonSheetPane(QObject* sender);
    // Ignores senders that are not add tiles of this kind of bar.
    Q_INVOKABLE void addParents(QObject* sender);
    Q_INVOKABLE void actionsMenuEditFamily(QObject* sender);
    Q_INVOKABLE void actionsMenuEditPerson(QObject* sender);
    Q_INVOKABLE void actionsMenuDeletePerson(QObject* sender);
    Q_INVOKABLE void actionsMenuRemovePersonFromFamily(QObject* sender);
    Q_INVOKABLE void actionsMenuAddNewParent(QObject* sender);
    Q_INVOKABLE void actionsMenuAddExistingParent(QObject* sender);
    // The person picker's commit: the picked person becomes the add tile's parent.
    Q_INVOKABLE void addExistingPersonWidgetDidCommit(QObject* widget);

private:
    void buildParentFamiliesForPerson(Person* partner, QList<ParentFamilyViews>& list);
    void updatePlaceholderLabelsInList(QList<ParentFamilyViews>& list, bool asMan);
    static qint64 layoutSubviewsInList(const QList<ParentFamilyViews>& list, qint64 x, qint64 width);
    static void buildConnection(ConnectionPersonConnectionBorderBarViewSubView* connection,
                                const QList<ParentFamilyViews>& list, qint64 maximumHeight);
    void selectFamilyFromView(Family* family, Platform::View* view);
    void requestEdit(Person* person);

    QPointer<QObject> editFamilySheetPane_;
    FamilyRef family_;
    QList<quint64> observationTokens_;
    QList<ParentFamilyViews> manParents_;
    QList<ParentFamilyViews> womanParents_;
    QPointer<ConnectionPersonConnectionBorderBarViewSubView> manParentsConnection_;
    QPointer<ConnectionPersonConnectionBorderBarViewSubView> womanParentsConnection_;
};
