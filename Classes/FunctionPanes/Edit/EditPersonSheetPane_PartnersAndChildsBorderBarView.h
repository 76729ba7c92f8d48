#pragma once

// Its inline accessors need the whole button classes.
#include "Classes/FunctionPanes/Edit/BorderBarViewButtons.h"
#include "Classes/FunctionPanes/Edit/OldestAncestorsWidget.h"
#include "Classes/FunctionPanes/Edit/PersonConnectionBorderBarView.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class BorderBarViewButton;
class BorderBarViewPopUpButton;
class EditPersonSheetPane;

namespace Platform {
class Menu;
class MenuItem;
} // namespace Platform

// The bar below the person sheet: one row group per family in which the
// person is a partner (in the order of familiesWithPersonAsParent), each with
// the partner's tile at the left (or a dashed add-partner tile) and the
// family's children to its right, earliest-born first, followed by a dashed
// add-child tile. Lines join the partner to the children and the partners of
// consecutive families to each other and up towards the sheet; a caption
// heads the partner column. A person without such a family shows one group of
// an add-partner and an add-child tile.
//
// Buttons (faded in while the pointer is over the bar): "youngest
// descendants" (only when some family has a child tile) and, under the last
// partner, the further-partner pop-up (only when the person has a family).
//
// Children grid: the child area is the sheet width less the partner column;
// it holds as many columns of 175 points as it needs (at least one, also on
// a sheet too narrow for any), each tile as wide as the columns allow and
// never narrower than minimumChildTileWidth; rows wrap 48 points apart. A
// group with ten or more children uses tiles two thirds as wide, and so do
// the groups after it.
//
// Every user action here (adding a new or an existing partner or child,
// the relation type, removing from a family, deleting a person) is one undo
// step. Deleting asks no question. The bar never changes in place: the
// observed families' changes, a deletion and a new relation type make the
// sheet replace it.
//
// Adding a partner: a man's new partner is a woman, a woman's keeps the
// default gender. The partner fills the free role of the tile's family; when
// there is no such family, or the family has no free role (both partners, or
// none, set meanwhile), a new family with the person and the partner is made,
// so a new or picked partner is never left outside a family. With
// "automaticallyAddLastNamesToInsertedPartners" on, a woman's new partner
// takes her married name as last name and a man's new partner gets his last
// name as married name.
//
// Adding a child: to the placeholder's family, or a new family with the
// person. With "automaticallyAddLastNamesToInsertedChildrenAndParents" on,
// the child takes the father's last name, else the mother's married name.
//
// Main thread only.
class EditPersonSheetPane_PartnersAndChildsBorderBarView : public PersonConnectionBorderBarView,
                                                           public YoungestDescendantsWidgetDelegateProtocol {
    Q_OBJECT
public:
    static constexpr qreal sideMargin = 8;
    static constexpr qreal partnerColumnWidth = 175;
    static constexpr qreal childAreaX = 191;   // margin + partner column + gap
    static constexpr qreal tileHeight = 40;
    static constexpr qreal tileGap = 8;
    static constexpr qreal rowDistance = 48;
    static constexpr qreal firstGroupY = 22;
    static constexpr qint64 minimumChildTileWidth = 40;
    // Entries (children plus the add tile) from which a group's tiles narrow.
    static constexpr qsizetype narrowTilesFromEntries = 11;

    // One row group: the family (null for the person without families), the
    // partner's tile or the add-partner tile, and the children's tiles
    // followed by the add-child tile.
    struct PartnerInfo {
        FamilyRef family;
        QPointer<BasePersonConnectionBorderBarViewSubView> partner;
        QList<QPointer<BasePersonConnectionBorderBarViewSubView>> childs;
    };

    // Make it with BaseEditSheetBorderBarView::create<...>(sheet, pane, person);
    // the pane (may be null: then the bar selects nobody) is not owned.
    EditPersonSheetPane_PartnersAndChildsBorderBarView(EditPersonSheetPane* pane, Person* person);
    ~EditPersonSheetPane_PartnersAndChildsBorderBarView() override;

    // Builds the content, then observes the person's families.
    void initWithEditSheetView(EditSheetView* editSheetView) override;

    Person* person() const { return person_.get(); }
    EditPersonSheetPane* editPersonSheetPane() const;
    PersonConnectionBorderBarTextSubView* partnersText() const { return partnersText_.data(); }
    const QList<PartnerInfo>& partnerInfoDictionaries() const { return partnerInfoDictionaries_; }
    const QList<QPointer<ConnectionPersonConnectionBorderBarViewSubView>>& partnerChildConnections() const
    {
        return partnerChildConnections_;
    }
    ConnectionPersonConnectionBorderBarViewSubView* partnerConnection() const { return partnerConnection_.data(); }
    BorderBarViewButton* youngestDescendantsButton() const { return youngestDescendantsButton_.data(); }
    BorderBarViewPopUpButton* addFurtherPartnerButton() const { return addFurtherPartnerButton_.data(); }

    // The children grid for a sheet width: the child area's width, its
    // column count (at least 1) and the tile width before any narrowing.
    struct ChildGrid {
        qint64 areaWidth = 0;
        qint64 columns = 1;
        qint64 tileWidth = minimumChildTileWidth;
    };
    static ChildGrid childGridForWidth(qint64 width);
    // The narrower tile width of a group with many children.
    static qint64 narrowedChildTileWidth(qint64 tileWidth);

    // The menus of the tiles (parentless; the tile's button takes them).
    Platform::Menu* actionsMenuForPlaceholder(PlaceholderPersonConnectionBorderBarViewSubView* placeholder, bool isChild);
    Platform::Menu* actionsMenuForPerson(Person* person, Family* family, bool isChild);

    // --- YoungestDescendantsWidgetDelegateProtocol
    void youngestDescendantsWidget(YoungestDescendantsWidget* widget, Person* person) override;

    void observedPersonFamilyDidChange() override;

    // --- menu actions (the item's represented object: a placeholder, or a
    // map {"person", "family"} and for the relation type "childRelation")
    Q_INVOKABLE void actionsMenuDeletePerson(Platform::MenuItem* sender);
    Q_INVOKABLE void actionsMenuRemovePersonFromFamily(Platform::MenuItem* sender);
    Q_INVOKABLE void actionsMenuEditFamily(Platform::MenuItem* sender);
    Q_INVOKABLE void actionsMenuAddNewChild(Platform::MenuItem* sender);
    Q_INVOKABLE void actionsMenuAddNewPartner(Platform::MenuItem* sender);
    Q_INVOKABLE void actionsMenuAddExistingPersonAsPartner(Platform::MenuItem* sender);
    Q_INVOKABLE void actionsMenuAddExistingPersonAsChild(Platform::MenuItem* sender);
    Q_INVOKABLE void actionsMenuAssignChildRelationType(Platform::MenuItem* sender);

    // --- picker commits (the widget is a PersonSelectionWidget)
    Q_INVOKABLE void addExistingPersonAsPartnerWidgetFromActionsMenuDidCommit(QObject* widget);
    Q_INVOKABLE void addExistingPersonAsPartnerWidgetDidCommit(QObject* widget);
    Q_INVOKABLE void addExistingPersonAsChildWidgetDidCommit(QObject* widget);

    // --- tile, placeholder and button actions
    Q_INVOKABLE void jumpToPerson(QObject* sender);
    // sender: a tile or placeholder of this bar (its family is used), or
    // anything else (a new family is made).
    Q_INVOKABLE void addNewPartner(QObject* sender);
    Q_INVOKABLE void addNewChild(QObject* sender);
    Q_INVOKABLE void addExistingPersonAsPartner(QObject* sender);
    Q_INVOKABLE void showYoungestDescendants(QObject* sender);

    void buildContentViews() override;
    void layoutSubviewsForWidth(qint64 width) override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;

private:
    PlaceholderPersonConnectionBorderBarViewSubView* makePlaceholder(bool isChild, const QVariant& userInfo);
    PersonConnectionBorderBarViewSubView* makeTile(Person* person, Family* family, bool isChild,
                                                   const QVariant& userInfo);
    Platform::ManagedObjectContext* context() const;
    // A new family with the person as woman (female) or man.
    FamilyRef newFamilyWithPerson();
    // Puts partner into the free role of family, or into a new family with
    // the person when family is null or has no free role.
    void attachPartner(Family* family, Person* partner);
    void openPersonPicker(Platform::View* anchor, const QString& commitAction, const QVariant& userData,
                          const QVariantList& leftOut);
    void selectPersonFromView(Person* person, Platform::View* view);

    QPointer<QObject> editPersonSheetPane_;   // an EditPersonSheetPane
    Platform::Ref<Person> person_;
    QPointer<PersonConnectionBorderBarTextSubView> partnersText_;
    QList<PartnerInfo> partnerInfoDictionaries_;
    QList<QPointer<ConnectionPersonConnectionBorderBarViewSubView>> partnerChildConnections_;
    QPointer<ConnectionPersonConnectionBorderBarViewSubView> partnerConnection_;
    QPointer<BorderBarViewButton> youngestDescendantsButton_;
    QPointer<BorderBarViewPopUpButton> addFurtherPartnerButton_;
};
