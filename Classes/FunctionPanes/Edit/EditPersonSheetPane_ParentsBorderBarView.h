#pragma once

// Its inline accessors need the whole button classes.
#include "Classes/FunctionPanes/Edit/BorderBarViewButtons.h"
#include "Classes/FunctionPanes/Edit/OldestAncestorsWidget.h"
#include "Classes/FunctionPanes/Edit/PersonConnectionBorderBarView.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>

class BorderBarViewButton;
class BorderBarViewConfigurationPopUpButton;
class EditPersonSheetPane;

namespace Platform {
class Menu;
class View;
}

// The bar above the person sheet: one row per family in which the person is
// a child, the father's tile on the left, the mother's on the right, a line
// between them and a short stub below each tile towards the sheet. A missing
// parent is a dashed add tile whose text names the person ("Add Father of
// ...") and follows renames while the bar lives. Without any family as a
// child there is one row of two add tiles.
//
// Made with BaseEditSheetBorderBarView::create<EditPersonSheetPane_ParentsBorderBarView>(sheet, pane, person).
// The bar never changes its tiles: after the coalesced family notices it asks
// the sheet for resetBorderViews and animateForChangedBorderBarViews.
//
// Every user action (new or existing parent, merge, delete, remove from a
// family, new sibling) is one undo step. Deleting a parent asks nothing.
// Picking an existing parent so that the couple then has exactly two
// families asks whether to merge them; merging keeps the family that existed
// before, with the edited family's children in it, and removes the edited one.
//
// Where a new parent goes: into the row's family for an add tile (or its
// menu); from the options pop-up, into the first family lacking that parent,
// else into a new family with the person as its only child. A new mother is
// female; with "automaticallyAddLastNamesToInsertedChildrenAndParents" on, a
// new parent takes the person's last name when it has one.
//
// Selecting a relative goes through the pane, animating from the clicked
// tile, or from the options pop-up for menu items (the bar's origin when
// there is none). Main thread only.
class EditPersonSheetPane_ParentsBorderBarView : public PersonConnectionBorderBarView,
                                                 public OldestAncestorsWidgetDelegateProtocol {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("EditPersonSheetPane");
    static inline const QString AddLastNamesKey = QStringLiteral("automaticallyAddLastNamesToInsertedChildrenAndParents");
    static constexpr qreal margin = 8;
    static constexpr qreal tileHeight = 40;
    static constexpr qreal rowGap = 14;
    static constexpr qreal stubLength = 8;

    // The pane is held weakly; it is asked to select persons.
    EditPersonSheetPane_ParentsBorderBarView(EditPersonSheetPane* pane, Person* person);
    ~EditPersonSheetPane_ParentsBorderBarView() override;

    // Builds (base) and then starts observing the person's families.
    void initWithEditSheetView(EditSheetView* editSheetView) override;

    EditPersonSheetPane* editPersonSheetPane() const { return editPersonSheetPane_.data(); }
    Person* person() const { return person_.get(); }
    // The rows: the families as a child in the order shown (empty for the
    // single row of add tiles), and per row the father's and the mother's
    // tile or add tile.
    const QList<FamilyRef>& families() const { return families_; }
    const QList<BasePersonConnectionBorderBarViewSubView*>& fatherSubViews() const { return fatherSubViews_; }
    const QList<BasePersonConnectionBorderBarViewSubView*>& motherSubViews() const { return motherSubViews_; }
    ConnectionPersonConnectionBorderBarViewSubView* bottomToTopConnection() const { return bottomToTopConnection_.data(); }
    ConnectionPersonConnectionBorderBarViewSubView* fatherToMotherConnection() const { return fatherToMotherConnection_.data(); }
    // Both only while at least one parent is known.
    BorderBarViewButton* oldestAncestorsButton() const { return oldestAncestorsButton_.data(); }
    BorderBarViewConfigurationPopUpButton* parentsOptionsPopUpButton() const { return parentsOptionsPopUpButton_.data(); }

    // --- hooks
    void buildContentViews() override;
    void layoutSubviewsForWidth(qint64 width) override;
    void observedPersonFamilyDidChange() override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;

    // The add tiles' texts for the person's current full name.
    void updatePlaceholderLabels();

    // --- menus (new each time; the caller owns them)
    Platform::Menu* actionsMenuForPlaceholder(PlaceholderPersonConnectionBorderBarViewSubView* placeholder);
    Platform::Menu* actionsMenuForPerson(Person* parent, Family* family);
    // Further father and mother; with families as a child, per family its
    // other children and the add-brother and add-sister items.
    Platform::Menu* parentsOptionsMenu();

    // --- actions (sender: a tile, an add tile, a menu item or a button)
    Q_INVOKABLE void addNewFather(QObject* sender);
    Q_INVOKABLE void addNewMother(QObject* sender);
    Q_INVOKABLE void jumpToParent(QObject* sender);
    Q_INVOKABLE void actionsMenuEditFamily(QObject* sender);
    Q_INVOKABLE void actionsMenuDeletePerson(QObject* sender);
    Q_INVOKABLE void actionsMenuRemovePersonFromFamily(QObject* sender);
    Q_INVOKABLE void actionsMenuAddExistingPerson(QObject* sender);
    // The person picker's commit (the name is the one the picker is given).
    Q_INVOKABLE void addExistingPersonWidgetDidCommig(QObject* picker);
    Q_INVOKABLE void showOldestAncestors(QObject* sender);
    Q_INVOKABLE void showSiblingFromMenu(QObject* sender);
    Q_INVOKABLE void addBrotherFromMenu(QObject* sender);
    Q_INVOKABLE void addSisterFromMenu(QObject* sender);

    void oldestAncestorsWidget(OldestAncestorsWidget* widget, Person* person) override;

    // Asks to merge when exactly two families have the edited family's man
    // and woman; silent otherwise (one, three or more, a partner missing).
    void checkForDuplicateFamiliesWithEditedFamily(Family* family);
    // The end of that question, {"editedFamily", "preexistingFamily"}: on
    // the default button the person (and the edited family's other
    // children) become children of the pre-existing family and the edited
    // family is removed, also when the person already was a child there.
    // Needs no bar, because the sheet may have replaced it meanwhile.
    static void mergeFamiliesDidEnd(Person* person, int returnCode, const QVariantMap& contextInfo);

private:
    enum class ParentRole { Father, Mother };
    void addNewParent(ParentRole role, QObject* sender);
    PlaceholderPersonConnectionBorderBarViewSubView* makePlaceholder(ParentRole role, Family* family);
    PersonConnectionBorderBarViewSubView* makeParentTile(Person* parent, Family* family);
    void addSibling(bool female, QObject* sender);
    // Selects person in the pane, animating from view's frame (null: a zero rect at the bar's origin).
    void selectPersonFromView(Person* person, Platform::View* view);

    QPointer<EditPersonSheetPane> editPersonSheetPane_;
    Platform::Ref<Person> person_;
    quint64 fullNameToken_ = 0;
    QList<FamilyRef> families_;
    QList<BasePersonConnectionBorderBarViewSubView*> fatherSubViews_;
    QList<BasePersonConnectionBorderBarViewSubView*> motherSubViews_;
    QPointer<ConnectionPersonConnectionBorderBarViewSubView> bottomToTopConnection_;
    QPointer<ConnectionPersonConnectionBorderBarViewSubView> fatherToMotherConnection_;
    QPointer<BorderBarViewButton> oldestAncestorsButton_;
    QPointer<BorderBarViewConfigurationPopUpButton> parentsOptionsPopUpButton_;
};
