/*
 * Builds and runs the bar that shows a person's own families: one group per family, with the
 * partner's tile on the left and the children's tiles plus an add tile on the right.
 * buildContentViews creates the subviews once from the person's data, and layoutSubviewsForWidth
 * then only places them and redraws the connecting lines. Tiles, menu items and the person picker
 * carry their family in variant maps, which the action methods read back and check again before
 * use. Actions change the model inside an undo group. The bar does not patch its tiles after a
 * change but is replaced as a whole.
 */
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_PartnersAndChildsBorderBarView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/FunctionPanes/Edit/BorderBarViewButtons.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/ViewAnimation.h"

#include <algorithm>
#include <cmath>

namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail {

using Bar = EditPersonSheetPane_PartnersAndChildsBorderBarView;

// When this default is on, addNewPartner fills in a last name or married name for the new partner.
const QString PartnersLastNamesKey = QStringLiteral("automaticallyAddLastNamesToInsertedPartners");
const QString ChildrenLastNamesKey = QStringLiteral("automaticallyAddLastNamesToInsertedChildrenAndParents");

// Uses the person pane's strings table, so both parts of the pane draw on the same translations.
QString barText(const QString& key) { return Platform::localizedString(key, EditPersonSheetPane::StringsTable); }

QString familySheetText(const QString& key) { return Platform::localizedString(key, QStringLiteral("EditFamilySheetPane")); }

// The relation type names are looked up in the core's own bundle and table, not in the pane's.
QString childRelationText(const QString& key)
{
    return Platform::localizedString(key, QStringLiteral("CoreChildRelations"), QStringLiteral("OrvantaCore"));
}

// False for null, for a deleted object and for one that no longer belongs to a context. Menus and
// pickers can stay open while the model changes, so actions test this before they touch an object
// they stored earlier.
bool isLive(const Platform::ManagedObject* object)
{
    return object && !object->isDeleted() && object->managedObjectContext();
}

// Turns a stored variant back into a model object. An empty variant, another class or an object
// that is no longer live all come out as null, so callers need a single test.
template <class T>
T* liveObject(const QVariant& value)
{
    T* object = Platform::objectFromVariant<T>(value);
    return isLive(object) ? object : nullptr;
}

// A null item or one without a map gives an empty map. Lookups in it then yield empty variants,
// which liveObject turns into null.
QVariantMap representedMap(const Platform::MenuItem* item)
{
    return item ? item->representedObject().toMap() : QVariantMap();
}

// Returns the placeholder that actionsMenuForPlaceholder stored in the item, or null when the item
// is null or carries something else.
QObject* representedQObject(const Platform::MenuItem* item)
{
    return item ? item->representedObject().value<QObject*>() : nullptr;
}

// The action is given as text with a trailing colon, so the compiler cannot check it. Renaming an
// action method means changing its strings here and in the picker calls as well.
Platform::MenuItem* addItem(Platform::Menu* menu, const QString& title, const char* action, QObject* target,
                            const QVariant& representedObject)
{
    Platform::MenuItem* item = menu->addItemWithTitle(title, QLatin1String(action));
    item->setTarget(target);
    item->setRepresentedObject(representedObject);
    return item;
}

// With the title "Edit Family" and a family named Berg this gives "Edit Family (Berg)". Without a
// family the title stays as it is.
QString withFamilyName(const QString& title, const Family* family)
{
    if (!family) return title;
    return title + QStringLiteral(" (") + family->familyName() + QStringLiteral(")");
}

// Packs model objects into variants, keeping their order, in the form that the picker's list of
// persons to leave out takes.
QVariantList toVariants(const QList<Platform::ManagedObjectRef>& objects)
{
    QVariantList values;
    values.reserve(objects.size());
    for (const Platform::ManagedObjectRef& object : objects) values.append(Platform::toVariant(object));
    return values;
}

// Goes through the view's animator rather than setting the value directly. A null view is skipped,
// because either button may not have been created.
void fadeTo(Platform::View* view, qreal alpha)
{
    if (view) view->animator().setAlphaValue(alpha);
}

} // namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail

EditPersonSheetPane_PartnersAndChildsBorderBarView::EditPersonSheetPane_PartnersAndChildsBorderBarView(
    EditPersonSheetPane* pane, Person* person)
    : editPersonSheetPane_(pane)
    , person_(person)
{
    // The bar sits below the sheet.
    setBottomSpacing(8);
}

EditPersonSheetPane_PartnersAndChildsBorderBarView::~EditPersonSheetPane_PartnersAndChildsBorderBarView() = default;

// The base class goes first, and the families are observed after it has finished. Changes to them
// from then on end in observedPersonFamilyDidChange.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::initWithEditSheetView(EditSheetView* editSheetView)
{
    PersonConnectionBorderBarView::initWithEditSheetView(editSheetView);
    observeAllFamiliesOfPersonForChanges(person_.get());
}

// The result may be null, so callers have to test it before they select anything.
EditPersonSheetPane* EditPersonSheetPane_PartnersAndChildsBorderBarView::editPersonSheetPane() const
{
    return qobject_cast<EditPersonSheetPane*>(editPersonSheetPane_.data());
}

// Null when there is no person or the person has been deleted. The adding methods use this as
// their first check, and a non-null result also tells them that person_ can be used.
Platform::ManagedObjectContext* EditPersonSheetPane_PartnersAndChildsBorderBarView::context() const
{
    return person_ && !person_->isDeleted() ? person_->managedObjectContext() : nullptr;
}

// --- Grid -----------------------------------------------------------------------

EditPersonSheetPane_PartnersAndChildsBorderBarView::ChildGrid
EditPersonSheetPane_PartnersAndChildsBorderBarView::childGridForWidth(qint64 width)
{
    // What remains between the two side margins. The partner column and one gap are taken off
    // next, and the rest belongs to the children.
    const qint64 innerWidth = width - 2 * qint64(sideMargin);
    ChildGrid grid;
    grid.areaWidth = innerWidth - qint64(partnerColumnWidth) - qint64(tileGap);
    // A sheet too narrow for the child area still gets one column.
    grid.columns = std::max<qint64>(1, qint64(std::ceil(float(grid.areaWidth) / float(partnerColumnWidth))));
    // Each column gives up one gap. An area of 320 with three columns and a gap of 10 gives (320 -
    // 30) / 3 = 96 in whole numbers. Because the column count is rounded up, a tile above the
    // minimum is never wider than the partner column.
    grid.tileWidth = std::max<qint64>(minimumChildTileWidth, (grid.areaWidth - qint64(tileGap) * grid.columns) / grid.columns);
    return grid;
}

// Takes a third off the width, rounded to the nearest whole number: 200 becomes 133, as long as
// the minimum is not larger. The result can be passed in again to narrow further.
qint64 EditPersonSheetPane_PartnersAndChildsBorderBarView::narrowedChildTileWidth(qint64 tileWidth)
{
    return std::max<qint64>(minimumChildTileWidth, qint64(std::lround(float(tileWidth) / 1.5f)));
}

// --- Building -------------------------------------------------------------------

PlaceholderPersonConnectionBorderBarViewSubView*
EditPersonSheetPane_PartnersAndChildsBorderBarView::makePlaceholder(bool isChild, const QVariant& userInfo)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    // Creates the dashed add tile for a partner or a child. A click sends the tile itself as the
    // sender, so addNewPartner and addNewChild find the family in its user info.
    auto* placeholder = new PlaceholderPersonConnectionBorderBarViewSubView(this);
    placeholder->setText(barText(isChild ? QStringLiteral("_EditPersonSheetPane_PartnersAndChildsBorderBarView_AddChild")
                                      : QStringLiteral("_EditPersonSheetPane_PartnersAndChildsBorderBarView_AddPartner")));
    placeholder->setTarget(this);
    placeholder->setAction(isChild ? QStringLiteral("addNewChild:") : QStringLiteral("addNewPartner:"));
    placeholder->setUserInfo(userInfo);
    // The menu items carry the tile and not a copy of its data, so the user info is read when an
    // item is chosen.
    placeholder->setActionsMenu(actionsMenuForPlaceholder(placeholder, isChild));
    addPersonConnectionBorderBarSubView(placeholder);
    return placeholder;
}

// Creates the tile of a known person. Clicking it jumps to that person, while changes to the
// person or the family are offered in the tile's actions menu. The family passed here goes into
// that menu, and the user info stays on the tile.
PersonConnectionBorderBarViewSubView* EditPersonSheetPane_PartnersAndChildsBorderBarView::makeTile(
    Person* person, Family* family, bool isChild, const QVariant& userInfo)
{
    auto* tile = new PersonConnectionBorderBarViewSubView(
        person, isChild ? PersonConnectionBorderBarViewSubView::RoleChild : PersonConnectionBorderBarViewSubView::RolePartner,
        this);
    tile->setTarget(this);
    tile->setAction(QStringLiteral("jumpToPerson:"));
    tile->setUserInfo(userInfo);
    tile->setActionsMenu(actionsMenuForPerson(person, family, isChild));
    addPersonConnectionBorderBarSubView(tile);
    return tile;
}

// Creates the subviews in a fixed structure that the layout relies on: partnerInfoDictionaries_
// and partnerChildConnections_ have the same length, and entry i of one belongs to entry i of the
// other. No frames are set for the tiles here.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::buildContentViews()
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    PersonConnectionBorderBarView::buildContentViews();

    auto* caption = new PersonConnectionBorderBarTextSubView(this);
    addPersonConnectionBorderBarSubView(caption);
    caption->setText(barText(QStringLiteral("_PartnersBorderBarLabel")));
    partnersText_ = caption;
    auto* partnerLine = new ConnectionPersonConnectionBorderBarViewSubView(this);
    addPersonConnectionBorderBarSubView(partnerLine);
    partnerConnection_ = partnerLine;

    // A person who is no longer live is treated like one without families, so the bar still gets
    // its add tiles.
    const QList<FamilyRef> families = isLive(person_.get()) ? PersonRelatives::familiesWithPersonAsParent(person_.get())
                                                            : QList<FamilyRef>();
    // One line view per group. Without any family there is still one group of add tiles, hence at
    // least one line.
    for (qsizetype i = 0; i < std::max<qsizetype>(1, families.size()); ++i) {
        auto* connection = new ConnectionPersonConnectionBorderBarViewSubView(this);
        addPersonConnectionBorderBarSubView(connection);
        partnerChildConnections_.append(connection);
    }

    // With no family yet, neither add tile carries one in its user info. Using the partner tile
    // creates a family for the couple, and using the child tile creates one with this person as
    // the only parent.
    if (families.isEmpty()) {
        PartnerInfo group;
        group.partner = makePlaceholder(false, QVariant());
        group.childs.append(makePlaceholder(true, QVariantMap{{QStringLiteral("group"), 0}}));
        partnerInfoDictionaries_.append(group);
    }

    bool hasChildTile = false;
    for (const FamilyRef& family : families) {
        PartnerInfo group;
        group.family = family;
        // The group number is the length of the list before this group is appended, so the first
        // family gets 0 and the second 1.
        const QVariantMap userInfo{{QStringLiteral("family"), Platform::toVariant(family)},
                                   {QStringLiteral("group"), partnerInfoDictionaries_.size()}};
        // A family without a known partner gets an add tile that carries the family. attachPartner
        // can then fill the free place instead of starting another family.
        if (auto* partner = dynamic_cast<Person*>(family->partnerForPerson(person_.get()).get()))
            group.partner = makeTile(partner, family.get(), false, userInfo);
        else
            group.partner = makePlaceholder(false, userInfo);

        QList<Platform::ManagedObjectRef> relations = family->childRelations();
        // Orders the children by birth date. The sort is stable, so children whose dates compare
        // as equal, twins for example, keep the order in which the family lists them.
        std::stable_sort(relations.begin(), relations.end(), [](const Platform::ManagedObjectRef& a, const Platform::ManagedObjectRef& b) {
            const auto* left = dynamic_cast<const ChildRelation*>(a.get());
            const auto* right = dynamic_cast<const ChildRelation*>(b.get());
            return Platform::SortDescriptor::compareValues(left ? left->childBirthDateAsDate() : QVariant(),
                                                           right ? right->childBirthDateAsDate() : QVariant(),
                                                           Platform::SortDescriptor::Compare)
                   < 0;
        });
        // A relation whose child is missing or is not a person is passed over and gets no tile.
        for (const Platform::ManagedObjectRef& object : std::as_const(relations)) {
            const auto* relation = dynamic_cast<const ChildRelation*>(object.get());
            auto* child = relation ? dynamic_cast<Person*>(relation->child().get()) : nullptr;
            if (!child) continue;
            group.childs.append(makeTile(child, family.get(), true, userInfo));
            hasChildTile = true;
        }
        // The add tile comes last, after the sorted children, so a family without children still
        // has one entry to lay out.
        group.childs.append(makePlaceholder(true, userInfo));
        partnerInfoDictionaries_.append(group);
    }

    // The button for the youngest descendants needs at least one real child, and add tiles do not
    // count. It starts fully transparent and appears when the mouse enters the bar.
    if (hasChildTile) {
        auto* button = new BorderBarViewButton(QRectF(0, 0, 100, 24));
        // Stays at the bar's top edge.
        button->setAutoresizingMask(Platform::ViewMaxYMargin);
        button->setTarget(this);
        button->setAction(QStringLiteral("showYoungestDescendants:"));
        button->setTitle(barText(QStringLiteral("_YoungestDescendantsButton")));
        button->setAlphaValue(0);
        addSubview(button);
        youngestDescendantsButton_ = button;
    }

    // Without a family the add tile for the partner already does this job. Once there is one, a
    // further partner is added through this button, which stays half visible while the mouse is
    // outside.
    if (!families.isEmpty()) {
        auto* button = new BorderBarViewPopUpButton(QRectF(0, 0, 18, 18));
        button->setTitle(barText(QStringLiteral("_AddFurtherPartnerButton")));
        button->setAlphaValue(0.5);
        auto* menu = new Platform::Menu();
        // The sender of this action is the menu item, which is not a tile and so brings no family.
        // addNewPartner therefore creates a new family and leaves the existing ones alone.
        addItem(menu, barText(QStringLiteral("_AddNewFurtherPartnerMenuItem")), "addNewPartner:", this, QVariant());
        addItem(menu, barText(QStringLiteral("_AddExistingFurtherPartnerMenuItem")), "addExistingPersonAsPartner:", this,
                QVariant());
        button->setMenu(menu);
        addSubview(button);
        addFurtherPartnerButton_ = button;
    }
}

// --- Layout ---------------------------------------------------------------------

void EditPersonSheetPane_PartnersAndChildsBorderBarView::layoutSubviewsForWidth(qint64 width)
{
    PersonConnectionBorderBarView::layoutSubviewsForWidth(width);
    // Points are appended further down, so the old ones must go first or each new width would add
    // another set of lines. This also happens before the width test, which leaves the lines empty
    // when there is no room.
    for (const auto& connection : std::as_const(partnerChildConnections_))
        if (connection) connection->flushAllPoints();
    if (partnerConnection_) partnerConnection_->flushAllPoints();
    if (width < 1) return;

    const qreal innerWidth = qreal(width) - 2 * sideMargin;
    // The grid gives the starting tile width. The column count is not used below, because rows
    // break by position, which also holds once the tiles have been narrowed.
    const ChildGrid grid = childGridForWidth(width);
    const qreal areaEnd = qreal(grid.areaWidth) + childAreaX;
    qint64 tileWidth = grid.tileWidth;
    // The line between partners runs at 60 percent of the column width, a little to the right of
    // the tiles' centre.
    const qreal partnerLineX = sideMargin + partnerColumnWidth * 0.6f;

    qreal y = firstGroupY;
    qreal previousPartnerBottom = 0;
    QRectF lastPartnerFrame;
    for (qsizetype i = 0; i < partnerInfoDictionaries_.size(); ++i) {
        const PartnerInfo& group = partnerInfoDictionaries_.at(i);
        const QRectF partnerFrame = Platform::Drawing::integralRect(QRectF(sideMargin, y, partnerColumnWidth, tileHeight));
        if (group.partner) group.partner->setFrame(partnerFrame);
        // Kept beyond the loop, because the button for a further partner hangs below the last
        // partner's tile. There is always at least one group, so the frame is set by then.
        lastPartnerFrame = partnerFrame;
        if (i == 0 && partnersText_)
            partnersText_->setFrame(Platform::Drawing::integralRect(QRectF(16, y - 14, partnerColumnWidth, 13)));

        // Many children narrow the tiles of this group and of the ones after it.
        if (group.childs.size() >= narrowTilesFromEntries) tileWidth = narrowedChildTileWidth(tileWidth);

        ConnectionPersonConnectionBorderBarViewSubView* connection = partnerChildConnections_.value(i).data();
        // Children start 20 below the top of the partner's tile, which leaves space above the
        // first row for the line that leads to them.
        const qreal firstRowY = y + 20;
        const qreal lineY = y + tileHeight / 6;
        qreal rowY = firstRowY;
        qreal x = childAreaX;
        for (qsizetype j = 0; j < group.childs.size(); ++j) {
            // If a tile is gone, its place in the row stays reserved, and the positions and lines
            // of the others do not shift.
            if (BasePersonConnectionBorderBarViewSubView* entry = group.childs.at(j).data())
                entry->setFrame(Platform::Drawing::integralRect(QRectF(x, rowY, qreal(tileWidth), tileHeight)));
            const qreal centreX = x + qreal(tileWidth) / 2;
            if (connection) {
                // Every child gets a stroke of its own. Without a new start point the line would
                // run on from the previous child's tile to this one.
                if (!connection->points().isEmpty()) connection->addNewStartPoint();
                // In the first row the stroke runs from the partner's side across to the middle of
                // the tile and then down. Tiles in later rows get just a stub 4 long, ending 2
                // above the tile. The exact comparison works because rowY is copied from firstRowY
                // and changes only on a row break.
                if (rowY == firstRowY) {
                    connection->addPoint(QPointF(childAreaX - 4, lineY));
                    connection->addPoint(QPointF(centreX, lineY));
                } else {
                    connection->addPoint(QPointF(centreX, rowY - 6));
                }
                connection->addPoint(QPointF(centreX, rowY - 2));
            }
            x = std::trunc(x + qreal(tileWidth) + tileGap);
            // Breaks the row when the next tile and its gap would pass the end of the area. With
            // an area of 320, tiles of 96 and gaps of 10, the third tile ends its slot at 318 and
            // a fourth would need 424, so it moves down. After the last entry there is no break,
            // so rowY stays on the last row in use.
            if (x + qreal(tileWidth) + tileGap > areaEnd && j + 1 < group.childs.size()) {
                rowY = std::trunc(rowY + rowDistance);
                x = childAreaX;
            }
        }
        if (connection) connection->adjustFrameToPoints();

        if (partnerConnection_) {
            // Above the first partner the line is a short piece from the person's side. Between
            // two partners it runs from 3 below the upper tile to 3 above the lower one, so it
            // grows longer when the upper group has several rows of children.
            if (i == 0) {
                partnerConnection_->addPoint(QPointF(partnerLineX, y - 15));
                partnerConnection_->addPoint(QPointF(partnerLineX, y - 4));
            } else {
                partnerConnection_->addNewStartPoint();
                partnerConnection_->addPoint(QPointF(partnerLineX, previousPartnerBottom + 3));
                partnerConnection_->addPoint(QPointF(partnerLineX, y - 3));
            }
        }
        previousPartnerBottom = y + tileHeight;
        // The next group starts one row distance below this group's last child row. With y at 40
        // and a row distance of 60, two child rows lie at 60 and 120, and the next group starts at
        // 180.
        y = std::max(std::trunc(y + rowDistance), rowY + rowDistance);
    }
    if (partnerConnection_) partnerConnection_->adjustFrameToPoints();

    if (youngestDescendantsButton_) {
        // The width comes from the button itself, since the translated title decides how much room
        // it needs.
        const QSizeF size = youngestDescendantsButton_->requiredSize();
        youngestDescendantsButton_->setFrame(
            Platform::Drawing::integralRect(QRectF(innerWidth / 2 + 8 - size.width() / 2, 5, size.width(), size.height())));
    }
    if (addFurtherPartnerButton_) {
        // Centred below the last partner's tile with 4 between them. QRectF::bottom is the real
        // lower edge, without the offset of one that QRect has.
        const QSizeF size = addFurtherPartnerButton_->requiredSize();
        addFurtherPartnerButton_->setFrame(Platform::Drawing::integralRect(QRectF(
            lastPartnerFrame.center().x() - size.width() / 2, lastPartnerFrame.bottom() + 4, size.width(), size.height())));
    }
}

// Brings both buttons to full strength. mouseExited returns them to the values set in
// buildContentViews, so the two places have to be changed together.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::mouseEntered(const Platform::Event& event)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    PersonConnectionBorderBarView::mouseEntered(event);
    fadeTo(youngestDescendantsButton_.data(), 1);
    fadeTo(addFurtherPartnerButton_.data(), 1);
}

void EditPersonSheetPane_PartnersAndChildsBorderBarView::mouseExited(const Platform::Event& event)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    PersonConnectionBorderBarView::mouseExited(event);
    fadeTo(youngestDescendantsButton_.data(), 0);
    fadeTo(addFurtherPartnerButton_.data(), 0.5);
}

// --- Menus ----------------------------------------------------------------------

Platform::Menu* EditPersonSheetPane_PartnersAndChildsBorderBarView::actionsMenuForPlaceholder(
    PlaceholderPersonConnectionBorderBarViewSubView* placeholder, bool isChild)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    auto* menu = new Platform::Menu();
    // Stored as a plain object pointer, so the menu must not be used after the placeholder is
    // gone.
    const QVariant represented = QVariant::fromValue<QObject*>(placeholder);
    if (isChild) {
        addItem(menu, barText(QStringLiteral("_ActionsMenuAddNewPersonAsChild")), "actionsMenuAddNewChild:", this, represented);
        addItem(menu, barText(QStringLiteral("_ActionsMenuAddExistingPersonAsChild")), "actionsMenuAddExistingPersonAsChild:",
                this, represented);
    } else {
        addItem(menu, barText(QStringLiteral("_ActionsMenuAddNewPersonAsPartner")), "actionsMenuAddNewPartner:", this,
                represented);
        addItem(menu, barText(QStringLiteral("_ActionsMenuAddExistingPersonAsPartner")),
                "actionsMenuAddExistingPersonAsPartner:", this, represented);
    }
    return menu;
}

// Builds the menu of a person's tile. The partner and child variants share the delete and remove
// items at the end, and a child's menu also offers the child's own families and the type of
// relation to this family. Without a family the items that need one are still shown but do
// nothing.
Platform::Menu* EditPersonSheetPane_PartnersAndChildsBorderBarView::actionsMenuForPerson(Person* person, Family* family,
                                                                                         bool isChild)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    auto* menu = new Platform::Menu();
    QVariantMap represented{{QStringLiteral("person"), Platform::toVariant(person)}};
    if (family) represented.insert(QStringLiteral("family"), Platform::toVariant(family));

    if (!isChild) {
        addItem(menu, withFamilyName(barText(QStringLiteral("_ActionsMenuEditFamily")), family), "actionsMenuEditFamily:", this,
                represented);
    } else {
        addItem(menu, withFamilyName(barText(QStringLiteral("_ActionsMenuEditParentFamily")), family), "actionsMenuEditFamily:",
                this, represented);
        for (const FamilyRef& own : PersonRelatives::familiesWithPersonAsParent(person)) {
            // The family in which the child is shown is already covered by the item above and is
            // not listed twice.
            if (own.get() == family) continue;
            addItem(menu, withFamilyName(barText(QStringLiteral("_ActionsMenuEditPartnerFamily")), own.get()),
                    "actionsMenuEditFamily:", this,
                    QVariantMap{{QStringLiteral("person"), Platform::toVariant(person)},
                                {QStringLiteral("family"), Platform::toVariant(own)}});
        }
        menu->addItem(Platform::MenuItem::separatorItem());

        const ChildRelationRef relation = family ? family->childRelationForChild(person) : ChildRelationRef();
        // Decides which type is ticked. Without a relation the biological type is shown, but the
        // items then carry no relation and choosing one changes nothing.
        const qint64 type = relation ? relation->type() : ChildRelationTypeBiological;
        QVariantMap relationInfo = represented;
        if (relation) relationInfo.insert(QStringLiteral("childRelation"), Platform::toVariant(relation));
        const QString title = familySheetText(QStringLiteral("_EditFamilySheetPane_ChildsBorderBarView_ChildRelation"));
        auto* submenu = new Platform::Menu(title);
        const std::pair<qint64, const char*> types[] = {
            {ChildRelationTypeBiological, "_ChildRelationType_Biological"},
            {ChildRelationTypeAdopted, "_ChildRelationType_Adopted"},
            {ChildRelationTypeStep, "_ChildRelationType_Step"},
            {ChildRelationTypeFoster, "_ChildRelationType_Foster"},
        };
        // The tag holds the type that actionsMenuAssignChildRelationType writes into the relation.
        // At most one item is ticked, and a stored type outside these four ticks none.
        for (const auto& [tag, key] : types) {
            Platform::MenuItem* item = addItem(submenu, childRelationText(QLatin1String(key)),
                                               "actionsMenuAssignChildRelationType:", this, relationInfo);
            item->setTag(tag);
            item->setState(tag == type ? Platform::ControlStateValueOn : Platform::ControlStateValueOff);
        }
        Platform::MenuItem* submenuItem = menu->addItemWithTitle(title);
        submenuItem->setSubmenu(submenu);
    }
    menu->addItem(Platform::MenuItem::separatorItem());
    addItem(menu, barText(QStringLiteral("_ActionsMenuDeletePerson")), "actionsMenuDeletePerson:", this, represented);
    addItem(menu, barText(QStringLiteral("_ActionsMenuRemovePersonFromFamily")), "actionsMenuRemovePersonFromFamily:", this,
            represented);
    return menu;
}

// --- Menu actions ---------------------------------------------------------------

void EditPersonSheetPane_PartnersAndChildsBorderBarView::actionsMenuDeletePerson(Platform::MenuItem* sender)
{
    if (deletePersonOfMenuItem(sender)) replaceBar();
}

// Takes the person out of this one family without deleting them. Both objects must still be live,
// as the menu may have been open while the data changed. Rebuilding the bar is left to the
// observation of the families.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::actionsMenuRemovePersonFromFamily(Platform::MenuItem* sender)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    const QVariantMap info = representedMap(sender);
    Person* person = liveObject<Person>(info.value(QStringLiteral("person")));
    Family* family = liveObject<Family>(info.value(QStringLiteral("family")));
    if (!person || !family) return;
    // Fetched before the removal and used after it, so the family need not be asked for its
    // context once it has changed.
    Platform::ManagedObjectContext* context = family->managedObjectContext();
    Platform::UndoGrouping group(context);
    family->removePersonFromFamily(person);
    context->processPendingChanges();
}

// Hands the family to the sheet view, which takes over the editing. Nothing happens if the family
// has gone or the bar is not in a sheet.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::actionsMenuEditFamily(Platform::MenuItem* sender)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    Family* family = liveObject<Family>(representedMap(sender).value(QStringLiteral("family")));
    if (family && editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(family));
}

// Passes on the placeholder stored in the item, so the menu does the same as a click on the add
// tile, including the family and the view from which the animation starts.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::actionsMenuAddNewChild(Platform::MenuItem* sender)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    addNewChild(representedQObject(sender));
}

void EditPersonSheetPane_PartnersAndChildsBorderBarView::actionsMenuAddNewPartner(Platform::MenuItem* sender)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    addNewPartner(representedQObject(sender));
}

void EditPersonSheetPane_PartnersAndChildsBorderBarView::actionsMenuAddExistingPersonAsPartner(Platform::MenuItem* sender)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    auto* placeholder = qobject_cast<BasePersonConnectionBorderBarViewSubView*>(representedQObject(sender));
    if (!placeholder || !isLive(person_.get())) return;
    // Persons already directly related are not offered as partners, and the person is put at the
    // front so that nobody can be picked as their own partner.
    QVariantList leftOut = toVariants(PersonRelatives::allDirectlyRelatedPersons(person_.get()));
    leftOut.prepend(Platform::toVariant(person_));
    // The placeholder's data travels by value: the bar may be replaced while the picker is open.
    openPersonPicker(placeholder, QStringLiteral("addExistingPersonAsPartnerWidgetFromActionsMenuDidCommit:"),
                     placeholder->userInfo(), leftOut);
}

void EditPersonSheetPane_PartnersAndChildsBorderBarView::actionsMenuAddExistingPersonAsChild(Platform::MenuItem* sender)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    auto* placeholder = qobject_cast<BasePersonConnectionBorderBarViewSubView*>(representedQObject(sender));
    if (!placeholder || !isLive(person_.get())) return;
    // The person, the partners and the parents are left out, because none of them should be
    // offered as this person's child.
    QVariantList leftOut{Platform::toVariant(person_)};
    leftOut += toVariants(PersonRelatives::allPartners(person_.get()));
    leftOut += toVariants(PersonRelatives::allParents(person_.get()));
    openPersonPicker(placeholder, QStringLiteral("addExistingPersonAsChildWidgetDidCommit:"), placeholder->userInfo(),
                     leftOut);
}

void EditPersonSheetPane_PartnersAndChildsBorderBarView::actionsMenuAssignChildRelationType(Platform::MenuItem* sender)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    auto* relation = liveObject<ChildRelation>(representedMap(sender).value(QStringLiteral("childRelation")));
    // A null sender gives an empty map and ends here as well, so the sender can be used below
    // without a test of its own.
    if (!relation) return;
    {
        // The inner block closes the undo group before the bar is replaced, so the step contains
        // the change of type and nothing else.
        Platform::UndoGrouping group(relation->managedObjectContext());
        relation->setType(sender->tag());
    }
    observedPersonFamilyDidChange();
}

// --- Adding ---------------------------------------------------------------------

FamilyRef EditPersonSheetPane_PartnersAndChildsBorderBarView::newFamilyWithPerson()
{
    Platform::ManagedObjectContext* context = this->context();
    if (!context) return {};
    FamilyRef family(dynamic_cast<Family*>(ContextAdditions::createNewFamily(*context).get()));
    if (!family) return {};
    if (person_->isFemale())
        family->setWoman(person_.get());
    else
        family->setMan(person_.get());
    return family;
}

// Puts the partner into the free place of the given family or, failing that, into a new family
// with the person. If the person is the man and there is no woman, the partner becomes the woman;
// if both places are taken, a second family is created. In an existing family the free place
// decides, not the partner's gender. Callers provide the undo group.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::attachPartner(Family* family, Person* partner)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    if (!partner) return;
    if (isLive(family)) {
        const Platform::ManagedObjectRef man = family->man();
        const Platform::ManagedObjectRef woman = family->woman();
        // Only a family of the person: one changed since the bar was built
        // may no longer be.
        const bool isPersonsFamily = man.get() == person_.get() || woman.get() == person_.get();
        if (isPersonsFamily && man && !woman) {
            family->setWoman(partner);
            return;
        }
        if (isPersonsFamily && woman && !man) {
            family->setMan(partner);
            return;
        }
    }
    // No family to fill: the partner and the person get a family of their own.
    const FamilyRef own = newFamilyWithPerson();
    if (!own) return;
    // newFamilyWithPerson has filled the place matching the person's gender, so the partner takes
    // the other one. The two tests have to agree, or the partner would overwrite the person.
    if (person_->isFemale())
        own->setMan(partner);
    else
        own->setWoman(partner);
}

// Accepts an add tile or a menu item as sender. A tile brings the family to fill, and any other
// sender leads to a new family.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::addNewPartner(QObject* sender)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    Platform::ManagedObjectContext* context = this->context();
    if (!context) return;
    const auto* subView = qobject_cast<BasePersonConnectionBorderBarViewSubView*>(sender);
    const QVariantMap data = subView ? subView->userInfo().toMap() : QVariantMap();

    // Declared outside the block because the partner is needed after the undo group has closed.
    // The selection in the pane thus comes after the undo step.
    Platform::Ref<Person> partner;
    {
        Platform::UndoGrouping group(context);
        partner = Platform::Ref<Person>(dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get()));
        if (!partner) return;
        // A woman's partner keeps the default gender.
        if (!person_->isFemale()) partner->setIsFemale(true);
        attachPartner(liveObject<Family>(data.value(QStringLiteral("family"))), partner.get());
        // A woman's new partner takes her married name as last name, and a man's new partner takes
        // his last name as married name. For a man called Berg, the new partner gets the married
        // name Berg and no last name. Empty names are not copied.
        if (Platform::UserDefaults::standardUserDefaults()->boolForKey(PartnersLastNamesKey)) {
            if (person_->isFemale()) {
                if (!person_->marriedName().isEmpty()) partner->setLastName(person_->marriedName());
            } else if (!person_->lastName().isEmpty()) {
                partner->setMarriedName(person_->lastName());
            }
        }
        context->processPendingChanges();
    }
    auto* view = qobject_cast<Platform::View*>(sender);
    // A menu item is not a view, so in that case the animation starts from the button whose menu
    // was used.
    selectPersonFromView(partner.get(), view ? view : addFurtherPartnerButton_.data());
}

// Creates a child in the family of the clicked add tile and then selects it in the pane. When the
// sender brings no live family, a new one is made with the person as single parent.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::addNewChild(QObject* sender)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    Platform::ManagedObjectContext* context = this->context();
    if (!context) return;
    const auto* subView = qobject_cast<BasePersonConnectionBorderBarViewSubView*>(sender);
    const QVariantMap data = subView ? subView->userInfo().toMap() : QVariantMap();

    Platform::Ref<Person> child;
    {
        Platform::UndoGrouping group(context);
        child = Platform::Ref<Person>(dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get()));
        if (!child) return;
        // The family is looked up again here, so one deleted since the bar was built counts as
        // missing.
        FamilyRef family(liveObject<Family>(data.value(QStringLiteral("family"))));
        if (!family) family = newFamilyWithPerson();
        if (!family) return;
        family->addChildToFamily(child.get());
        // The father's last name comes first, then the mother's married name. With a father
        // without a last name and a mother with the married name Lind, the child becomes Lind. If
        // both are empty, the child's name is left alone.
        if (Platform::UserDefaults::standardUserDefaults()->boolForKey(ChildrenLastNamesKey)) {
            const auto* father = dynamic_cast<const Person*>(family->man().get());
            const auto* mother = dynamic_cast<const Person*>(family->woman().get());
            if (father && !father->lastName().isEmpty())
                child->setLastName(father->lastName());
            else if (mother && !mother->marriedName().isEmpty())
                child->setLastName(mother->marriedName());
        }
        context->processPendingChanges();
    }
    selectPersonFromView(child.get(), qobject_cast<Platform::View*>(sender));
}

void EditPersonSheetPane_PartnersAndChildsBorderBarView::addExistingPersonAsPartner(QObject* sender)
{
    Q_UNUSED(sender);
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    if (!isLive(person_.get())) return;
    QVariantList leftOut = toVariants(PersonRelatives::allDirectlyRelatedPersons(person_.get()));
    leftOut.prepend(Platform::toVariant(person_));
    // The empty user data is intended: with no family in it, the commit handler creates a new one
    // for the further partner.
    openPersonPicker(addFurtherPartnerButton_.data(), QStringLiteral("addExistingPersonAsPartnerWidgetDidCommit:"),
                     QVariant(), leftOut);
}

// Opens the picker shared by all three ways of adding an existing person. The user data comes back
// unchanged in the commit handler named by commitAction. Without an anchor the picker is attached
// to the bar itself.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::openPersonPicker(Platform::View* anchor, const QString& commitAction,
                                                                          const QVariant& userData,
                                                                          const QVariantList& leftOut)
{
    Platform::ManagedObjectContext* context = this->context();
    if (!context) return;
    // Closes a widget that is still open, so that the new picker does not stack on top of it.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new PersonSelectionWidget(context);
    widget->setCommitTarget(this);
    widget->setCommitAction(commitAction);
    // Named with its base class here and in the commit handlers, so that writing and reading use
    // the same functions whatever the picker itself declares.
    widget->BaseFloatingWidget::setUserData(userData);
    widget->setFilteredPersons(leftOut);
    widget->showAttachedToView(anchor ? anchor : this, QSizeF(0, 0), Platform::RectEdge::MinY);
    // Gives up the creator's reference, which must happen after the widget has been shown.
    widget->release();
}

// Shares its work with the handler below. The difference lies in the user data: this picker
// carries the add tile's family, while the one from the button carries none.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::addExistingPersonAsPartnerWidgetFromActionsMenuDidCommit(QObject* widget)
{
    addExistingPersonAsPartnerWidgetDidCommit(widget);
}

void EditPersonSheetPane_PartnersAndChildsBorderBarView::addExistingPersonAsPartnerWidgetDidCommit(QObject* widget)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    auto* picker = qobject_cast<PersonSelectionWidget*>(widget);
    Person* picked = picker ? picker->selectedPerson() : nullptr;
    // Nothing changes when no one was picked, when the picked person is no longer live or is the
    // person being edited, or when the person has lost its context. The first test also covers a
    // null picker, which is used right after.
    if (!isLive(picked) || picked == person_.get() || !context()) return;
    const QVariantMap data = picker->BaseFloatingWidget::userData().toMap();
    Platform::UndoGrouping group(context());
    attachPartner(liveObject<Family>(data.value(QStringLiteral("family"))), picked);
}

// Adds the picked person to the family that the add tile stood for, or to a new family if that one
// is gone. Unlike addNewChild it leaves the child's names alone and does not select the child.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::addExistingPersonAsChildWidgetDidCommit(QObject* widget)
{
    using namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewDetail;
    auto* picker = qobject_cast<PersonSelectionWidget*>(widget);
    Person* picked = picker ? picker->selectedPerson() : nullptr;
    if (!isLive(picked) || picked == person_.get() || !context()) return;
    const QVariantMap data = picker->BaseFloatingWidget::userData().toMap();
    Platform::UndoGrouping group(context());
    FamilyRef family(liveObject<Family>(data.value(QStringLiteral("family"))));
    if (!family) family = newFamilyWithPerson();
    if (family) family->addChildToFamily(picked);
}

// --- Navigation -----------------------------------------------------------------

void EditPersonSheetPane_PartnersAndChildsBorderBarView::selectPersonFromView(Person* person, Platform::View* view)
{
    EditPersonSheetPane* pane = editPersonSheetPane();
    if (!pane || !person) return;
    pane->selectPerson(person, rectInEditSheetOfView(view));
}

// Answers clicks on the tiles of known persons. Add tiles are of another class, so the cast keeps
// them out.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::jumpToPerson(QObject* sender)
{
    auto* tile = qobject_cast<PersonConnectionBorderBarViewSubView*>(sender);
    if (tile && tile->person()) selectPersonFromView(tile->person(), tile);
}

void EditPersonSheetPane_PartnersAndChildsBorderBarView::showYoungestDescendants(QObject* sender)
{
    Q_UNUSED(sender);
    if (!person_) return;
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new YoungestDescendantsWidget(person_.get());
    // The bar is the widget's delegate, and a choice made there comes back through
    // youngestDescendantsWidget.
    widget->setYoungestDescendantsWidgetDelegate(this);
    widget->showAttachedToView(youngestDescendantsButton_ ? static_cast<Platform::View*>(youngestDescendantsButton_.data()) : this,
                               QSizeF(0, 0), Platform::RectEdge::MinY);
    widget->release();
}

void EditPersonSheetPane_PartnersAndChildsBorderBarView::youngestDescendantsWidget(YoungestDescendantsWidget* widget,
                                                                                   Person* person)
{
    Q_UNUSED(widget);
    // The choice is made in the floating widget, but the animation starts from the button that
    // opened it.
    selectPersonFromView(person, youngestDescendantsButton_.data());
}

// Families, children and their order may all have changed, so the whole bar is replaced instead of
// single tiles. actionsMenuAssignChildRelationType also calls this directly, to bring the ticks in
// the menus up to date.
void EditPersonSheetPane_PartnersAndChildsBorderBarView::observedPersonFamilyDidChange() { replaceBar(); }


#include "moc_EditPersonSheetPane_PartnersAndChildsBorderBarView.cpp"
