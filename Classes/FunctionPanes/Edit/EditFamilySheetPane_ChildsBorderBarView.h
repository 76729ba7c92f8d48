#pragma once

#include "Classes/FunctionPanes/Edit/PersonConnectionBorderBarView.h"

#include <QList>
#include <QPointer>
#include <QString>

namespace Platform {
class Menu;
class View;
} // namespace Platform

// The bar below the family sheet: the family's children, latest-born first,
// as centred rows of tiles followed by a dashed add-child tile; no lines.
//
// Grid: with n entries (children and the add tile) the column unit is 140
// points when n is more than 10, else 200; the column count is the inner
// width (the width less 16) over the unit, rounded up, and at least 1 (a
// sheet of 16 points or less still gets one column); tiles are as wide as
// the columns allow with 8 points between them, never narrower than
// minimumTileWidth. Rows are 48 points apart and centred on the bar; a row
// holds at most the column count of entries.
//
// Clicks: a child tile opens the child's quick-edit popover, a right click
// the child's own edit pane (the sheet's delegate); the add tile adds a new
// child. New children are not selected. With
// "automaticallyAddLastNamesToInsertedChildrenAndParents" on, a new child
// takes the man's last name, else the woman's married name; a picked child
// keeps its names.
//
// Made with BaseEditSheetBorderBarView::create<EditFamilySheetPane_ChildsBorderBarView>(sheet, pane, family);
// the pane (a QObject, held weakly) is reached through
// EditFamilySheetPaneBarHost. The bar watches the family's "childRelations"
// and then asks the sheet for new bars (once); every change is one undo step;
// deleting a child asks no question. Main thread only.
class EditFamilySheetPane_ChildsBorderBarView : public PersonConnectionBorderBarView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("EditFamilySheetPane");
    // No default is registered for this switch and nothing else sets it: a
    // new child of the family sheet takes no last name unless it is set.
    static inline const QString AddLastNamesKey = QStringLiteral("automaticallyAddLastNamesToInsertedPersons");
    static constexpr qint64 margin = 8;
    static constexpr qint64 tileHeight = 40;
    static constexpr qint64 rowDistance = 48;
    static constexpr qint64 tileGap = 8;
    static constexpr qint64 minimumTileWidth = 40;

    EditFamilySheetPane_ChildsBorderBarView(QObject* pane, Family* family);
    ~EditFamilySheetPane_ChildsBorderBarView() override;

    QObject* editFamilySheetPane() const { return editFamilySheetPane_.data(); }
    Family* family() const { return family_.get(); }
    // The child tiles in the order shown, then the add-child tile.
    const QList<BasePersonConnectionBorderBarViewSubView*>& childSubViews() const { return childSubViews_; }

    // The grid for a sheet width and a number of entries.
    struct Grid {
        qint64 columns = 1;
        qint64 tileWidth = minimumTileWidth;
    };
    static Grid gridForWidth(qint64 width, qsizetype entries);

    void buildContentViews() override;
    void layoutSubviewsForWidth(qint64 width) override;

    // --- menus (new each time; the tile's button takes them)
    Platform::Menu* actionsMenuForPlaceholder(PlaceholderPersonConnectionBorderBarViewSubView* placeholder);
    Platform::Menu* actionsMenuForPerson(Person* child, Platform::View* subView);

    // --- actions (sender: a tile, the add tile or a menu item)
    Q_INVOKABLE void editChild(QObject* sender);
    Q_INVOKABLE void openEditPersonSheetPane(QObject* sender);
    Q_INVOKABLE void addNewChild(QObject* sender);
    Q_INVOKABLE void actionsMenuAddNewChild(QObject* sender);
    Q_INVOKABLE void actionsMenuAddExistingPerson(QObject* sender);
    // The person picker's commit: the picked person becomes a child.
    Q_INVOKABLE void addExistingPersonWidgetDidCommit(QObject* widget);
    // The item's tag is the relation type; the submenu's check mark moves with it.
    Q_INVOKABLE void actionsMenuAssignChildRelationType(QObject* sender);
    Q_INVOKABLE void actionsMenuEditFamily(QObject* sender);
    // A new family with the child as its woman (female) or man, then selected.
    Q_INVOKABLE void actionsMenuNewFamily(QObject* sender);
    Q_INVOKABLE void actionsMenuEditPerson(QObject* sender);
    Q_INVOKABLE void actionsMenuDeletePerson(QObject* sender);
    // Deletes only the child relation; the person stays in the tree.
    Q_INVOKABLE void actionsMenuRemovePersonFromFamily(QObject* sender);

private:
    void selectFamilyFromView(Family* family, Platform::View* view);
    void requestEdit(Person* person);

    QPointer<QObject> editFamilySheetPane_;
    FamilyRef family_;
    quint64 childRelationsToken_ = 0;
    QList<BasePersonConnectionBorderBarViewSubView*> childSubViews_;
};
