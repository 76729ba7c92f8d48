/*
 * Edits one partner of a family, the one stored under personKeyInFamily: name fields while there
 * is a partner, buttons to add one while there is none. An observer on that key leads through
 * partnerKeyDidChange to updateWithPerson, which hands the person to an object controller, swaps
 * two containers and rebuilds the title strip's buttons. The fields are bound to the controller,
 * so they follow it without being rebuilt. The actions that add or remove a partner change the
 * model and leave the display to the observer. initWithEditSheetView must come before
 * buildContentViews, which needs the family and the controller.
 */
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_ParentContentView.h"

#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/NibLoadingView.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/KeyViewLoop.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Popover.h"

#include <cmath>

namespace EditFamilySheetPane_ParentContentViewDetail {

const QString table = QStringLiteral("EditFamilySheetPane");
// An integer in the user defaults that picks the title's wording: 0 for man or woman, 1 for a
// numbered partner, other values for no title.
const QString labelStyleKey = QStringLiteral("familyMemberLabelDisplayStyle");
const QString manKey = QStringLiteral("man");

QString paneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), table);
}

QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// One line of the name form. The two keys differ just for the married name, which is stored in
// marriedName but completes from lastName.
struct NameRow {
    const char* labelKey;
    const char* key;           // the person's key the field edits
    const char* completionKey; // the person's key it completes from
};

// The position here is the row number used by nameField, the layout and the keyboard order, so
// moving an entry also changes the first (0) and last (4) responder.
constexpr NameRow nameRows[EditFamilySheetPane_ParentContentView::nameRowCount] = {
    {"_FirstNameTextField", "firstName", "firstName"},    {"_LastNameTextField", "lastName", "lastName"},
    {"_NameMiddleTextField", "nameMiddle", "nameMiddle"}, {"_NamePrefixTextField", "namePrefix", "namePrefix"},
    {"_NameSuffixTextField", "nameSuffix", "nameSuffix"}, {"_MarriedNameTextField", "marriedName", "lastName"},
};

// Must stay the index of the marriedName entry in nameRows: it sets that row's extra gap and ends
// the key view chain before it.
constexpr int marriedNameRow = 5;

void placeWidget(QWidget* widget, const QRectF& frame)
{
    if (widget) widget->setGeometry(frame.toRect());
}

// Shows or hides view, touching it only where the state differs.
void showOrHide(Platform::View* view, bool hidden)
{
    if (view && view->isHidden() != hidden) view->setHidden(hidden);
}

} // namespace EditFamilySheetPane_ParentContentViewDetail

EditFamilySheetPane_ParentContentView::EditFamilySheetPane_ParentContentView() = default;

// The callbacks registered with the family, the person and the defaults capture this, so each has
// to be removed here or it could run on a destroyed section.
EditFamilySheetPane_ParentContentView::~EditFamilySheetPane_ParentContentView()
{
    unbindPersonContentView();
    if (family_) family_->removeObserver(this);
    if (person_) person_->removeObserver(this);
    Platform::UserDefaults::standardUserDefaults()->removeObserver(this, EditFamilySheetPane_ParentContentViewDetail::labelStyleKey);
}

void EditFamilySheetPane_ParentContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                 EditSheetViewContentView* contentView)
{
    using namespace EditFamilySheetPane_ParentContentViewDetail;
    // Family and controller are set before the base call so that they are in place whenever
    // buildContentViews runs. Without a content view family_ stays null and the section shows its
    // placeholder.
    if (contentView) family_ = Platform::Ref<Family>(Platform::objectFromVariant<Family>(contentView->rootObject()));
    personObjectController_ = new Platform::ObjectController(QVariant(), this);
    BaseEditSheetTitledContentSubView::initWithEditSheetView(editSheetView, contentView);
    const QString key = personKeyInFamily();
    if (family_ && !key.isEmpty())
        family_->addObserver(this, key, Platform::KeyValueObservingOptionNew,
                             [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { partnerKeyDidChange(); });
    // The initial option makes the callback run once at registration. It merely asks for a redraw,
    // because title() reads the default afresh each time. The family observer above has no such
    // option; its first value is fetched by buildContentViews.
    Platform::UserDefaults::standardUserDefaults()->addObserver(
        this, labelStyleKey, Platform::KeyValueObservingOptionNew | Platform::KeyValueObservingOptionInitial,
        [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { setNeedsDisplay(true); });
}

// False for a missing or deleted family and for one that has left its context. The observer and
// the actions that read or write the family check this first, since they can run after the family
// was removed while the sheet is open.
bool EditFamilySheetPane_ParentContentView::familyIsLive() const
{
    return family_ && !family_->isDeleted() && family_->managedObjectContext();
}

// Reads the family's current value rather than the one in the change notice, which lets
// buildContentViews call it too. An empty value gives a null person and so the placeholder.
void EditFamilySheetPane_ParentContentView::partnerKeyDidChange()
{
    if (!familyIsLive()) return;
    updateWithPerson(dynamic_cast<Person*>(family_->objectForKey(personKeyInFamily()).get()));
}

// Brings the whole section in line with person, null meaning no partner. Calling it again with the
// same person is fine: the observer stays as it is and the rest is refreshed.
void EditFamilySheetPane_ParentContentView::updateWithPerson(Person* person)
{
    using namespace EditFamilySheetPane_ParentContentViewDetail;
    if (person_ != person) {
        // The old person's observer goes before the reference is replaced, as person_ may hold the
        // last one.
        if (person_) person_->removeObserver(this);
        person_ = Platform::Ref<Person>(person);
        // The title follows the partner's gender.
        if (person_)
            person_->addObserver(this, QStringLiteral("isFemale"), Platform::KeyValueObservingOptionNew,
                                 [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { setNeedsDisplay(true); });
    }
    // Replacing the content switches the six bound fields at once; an empty variant detaches them
    // from the former partner.
    if (personObjectController_) personObjectController_->setContent(person ? Platform::toVariant(person) : QVariant());
    // The two conditions are opposites, so one container is hidden exactly when the other is
    // shown.
    EditFamilySheetPane_ParentContentViewDetail::showOrHide(viewForPersonContent_.data(), !person);
    EditFamilySheetPane_ParentContentViewDetail::showOrHide(viewForPlaceholderContent_.data(), person != nullptr);
    // Needs person_ to be up to date, because the options menu and the edit button are made only
    // for an existing partner.
    buildButtons();
    layoutContentViews();
    setNeedsDisplay(true);
}

QString EditFamilySheetPane_ParentContentView::title() const
{
    using namespace EditFamilySheetPane_ParentContentViewDetail;
    const QString key = personKeyInFamily();
    if (key.isEmpty()) return QString();
    switch (Platform::UserDefaults::standardUserDefaults()->integerForKey(labelStyleKey)) {
    case 0: {
        // A partner's own gender wins over the key: a female person stored under "man" is titled
        // as a woman. Without a partner the key decides, so an empty "woman" place is titled as a
        // woman as well.
        const auto* partner = family_ ? dynamic_cast<const Person*>(family_->objectForKey(key).get()) : nullptr;
        const bool female = partner ? partner->isFemale() : key != manKey;
        return commonText(female ? "_Common_Woman" : "_Common_Man");
    }
    // Here the key alone counts: "man" is partner 1 and any other key partner 2, whatever the
    // person's gender.
    case 1: return commonText(key == manKey ? "_Common_Partner1" : "_Common_Partner2");
    default: return QString();
    }
}

float EditFamilySheetPane_ParentContentView::percentageOfContentViewWidth(qint64 /*contentWidth*/) const
{
    // Half the width leaves room for a second section of this size beside it.
    return 0.5f;
}

qint64 EditFamilySheetPane_ParentContentView::requiredHeightForWidth(qint64 /*width*/) const
{
    // The same with or without a partner, so the sheet does not jump when one is added. The lowest
    // field ends at 148 + 24 = 172, which leaves 44 over.
    return 216;
}

QWidget* EditFamilySheetPane_ParentContentView::firstRespondsView() const
{
    return nameField(0);
}

QWidget* EditFamilySheetPane_ParentContentView::lastResponderView() const
{
    // Row 4, the name suffix, not the married name in row 5: this has to match the end of the
    // chain set up in buildPersonContentView.
    return nameField(4);
}

Platform::ManagedObjectContext* EditFamilySheetPane_ParentContentView::managedObjectContext() const
{
    return family_ ? family_->managedObjectContext() : nullptr;
}

LightBorderedAutoCompletitionComboBox* EditFamilySheetPane_ParentContentView::nameField(int row) const
{
    // Null for a row outside 0 to 5 and before the fields are built, so callers have to check.
    return row >= 0 && row < nameRowCount ? fields_[size_t(row)].data() : nullptr;
}

ControlMatrixLabelTextField* EditFamilySheetPane_ParentContentView::nameLabel(int row) const
{
    return row >= 0 && row < nameRowCount ? labels_[size_t(row)].data() : nullptr;
}

// ---------------------------------------------------------------- content views

void EditFamilySheetPane_ParentContentView::buildContentViews()
{
    // Both containers are built up front, whichever is needed; updateWithPerson then shows the
    // right one and fills the fields.
    BaseEditSheetTitledContentSubView::buildContentViews();
    buildPersonContentView();
    buildPlaceholderContentView();
    // Shows the partner the family has now.
    if (familyIsLive() && !personKeyInFamily().isEmpty()) partnerKeyDidChange();
    else updateWithPerson(nullptr);
}

void EditFamilySheetPane_ParentContentView::buildPersonContentView()
{
    using namespace EditFamilySheetPane_ParentContentViewDetail;
    auto* container = new FlippedNSView(rectForContent());
    addSubview(container);
    viewForPersonContent_ = container;
    Platform::ManagedObjectContext* context = managedObjectContext();
    for (int row = 0; row < nameRowCount; ++row) {
        auto* label = new ControlMatrixLabelTextField(paneText(nameRows[row].labelKey), container);
        // The frame is a temporary one; layoutPersonContentView sets the real one.
        auto* field = new LightBorderedAutoCompletitionComboBox(QRectF(0, 0, 100, 24), container);
        field->setName(QStringLiteral("Person"), QString::fromLatin1(nameRows[row].completionKey), context);
        // The path goes through the controller's content, as in "content.firstName", and not to a
        // person directly. A change of partner therefore needs no new binding.
        Platform::bind(field, Platform::ValueBinding, personObjectController_,
                       QStringLiteral("content.") + QString::fromLatin1(nameRows[row].key));
        labels_[size_t(row)] = label;
        fields_[size_t(row)] = field;
    }
    fieldsBound_ = true;
    // The keyboard walks the five name rows; the married name stands apart.
    for (int row = 0; row + 1 < marriedNameRow; ++row) Platform::setNextKeyView(fields_[size_t(row)], fields_[size_t(row + 1)]);
}

// Reached from unbindContentViews and again from the destructor; the flag turns the second call
// into a no-op.
void EditFamilySheetPane_ParentContentView::unbindPersonContentView()
{
    if (!fieldsBound_) return;
    fieldsBound_ = false;
    for (const auto& field : fields_)
        if (field) Platform::unbind(field, Platform::ValueBinding);
}

void EditFamilySheetPane_ParentContentView::unbindContentViews()
{
    // The section's own bindings are released before the base does its part.
    unbindPersonContentView();
    BaseEditSheetTitledContentSubView::unbindContentViews();
}

void EditFamilySheetPane_ParentContentView::layoutPersonContentView()
{
    using namespace EditFamilySheetPane_ParentContentViewDetail;
    FlippedNSView* container = viewForPersonContent_.data();
    if (!container) return;
    // Two equal columns with a gap of 8 between them. A width of 300 gives c = floor(150 - 4) =
    // 146: labels from 0 to 146, fields from 154 to 300. Rounding down keeps the fields inside the
    // container for odd widths.
    const qreal c = std::floor(container->bounds().width() * 0.5 - 4);
    for (int row = 0; row < nameRowCount; ++row) {
        // The married name sits a little apart from the name proper.
        const qreal y = row == marriedNameRow ? 148 : 28.0 * row;
        // Rows are 28 apart, so row 4 spans 112 to 136; a sixth regular row would start at 140,
        // but the married name starts at 148. The label begins 2 lower than its field and is 2
        // shorter, so both end at the same height.
        EditFamilySheetPane_ParentContentViewDetail::placeWidget(labels_[size_t(row)], QRectF(0, y + 2, c, 22));
        EditFamilySheetPane_ParentContentViewDetail::placeWidget(fields_[size_t(row)], QRectF(c + 8, y, c, 24));
    }
}

void EditFamilySheetPane_ParentContentView::buildPlaceholderContentView()
{
    using namespace EditFamilySheetPane_ParentContentViewDetail;
    auto* container = new FlippedNSView(rectForContent());
    addSubview(container);
    viewForPlaceholderContent_ = container;
    // The button titles are chosen once, from the key, and do not change later.
    const bool man = personKeyInFamily() == manKey;

    auto* image = new Platform::ImageView(QRectF());
    image->setImage(Platform::Images::imageNamed(QStringLiteral("EditFamilyPane_NoParentPresent")));
    // The image gets whatever height the buttons leave, so it may shrink but is not enlarged
    // beyond its own size.
    image->setImageScaling(Platform::ImageScaling::ProportionallyDown);
    container->addSubview(image);
    parentPlaceholderImageView_ = image;

    auto* add = new Platform::Button(QRectF(0, 0, 100, 24));
    add->setBezelStyle(Platform::BezelStyle::Rounded);
    add->setFont(Platform::Fonts::boldSystemFontOfSize(Platform::Fonts::systemFontSize()));
    add->setTitle(paneText(man ? "_AddNewManButton" : "_AddNewWomanButton"));
    add->setTarget(this);
    // Actions are found by name at run time, so this string has to change together with the method
    // addParent.
    add->setAction(QStringLiteral("addParent:"));
    container->addSubview(add);
    addParentButton_ = add;

    auto* existing = new Platform::Button(QRectF(0, 0, 100, 16));
    existing->setBezelStyle(Platform::BezelStyle::Rounded);
    existing->setControlSize(Platform::ControlSize::Mini);
    existing->setFont(Platform::Fonts::systemFontOfSize(9));
    existing->setTitle(paneText(man ? "_AddExistingManButton" : "_AddExistingWomanButton"));
    existing->setTarget(this);
    existing->setAction(QStringLiteral("addExistingParent:"));
    container->addSubview(existing);
    addExistingParentButton_ = existing;
}

// Lays out from the bottom up: the small button at the lower edge, the add button 8 above it, the
// image in the rest. With a height of 172 and buttons 24 and 16 high, the add button starts at 172
// - 24 - 16 - 8 = 124, the small one at 156, and the image ends at 116.
void EditFamilySheetPane_ParentContentView::layoutPlaceholderContentView()
{
    FlippedNSView* container = viewForPlaceholderContent_.data();
    Platform::Button* add = addParentButton_.data();
    Platform::Button* existing = addExistingParentButton_.data();
    if (!container || !add || !existing) return;
    const QRectF b = container->bounds();
    // Titles are localized, so the widths are known only after fitting; the frames read below
    // depend on it.
    add->sizeToFit();
    existing->sizeToFit();
    const QSizeF addSize = add->frame().size();
    const QSizeF existingSize = existing->frame().size();
    const qreal addY = b.y() + b.height() - addSize.height() - existingSize.height() - 8;
    const QRectF addFrame(b.x() + std::floor((b.width() - addSize.width()) / 2), std::floor(addY), std::ceil(addSize.width()),
                          std::ceil(addSize.height()));
    add->setFrame(addFrame);
    existing->setFrame(QRectF(b.x() + std::floor((b.width() - existingSize.width()) / 2), addFrame.bottom() + 8,
                              std::ceil(existingSize.width()), std::ceil(existingSize.height())));
    // In a container too short for both buttons the height stops at 0 instead of going negative.
    if (Platform::ImageView* image = parentPlaceholderImageView_.data())
        image->setFrame(QRectF(b.x(), b.y(), b.width(), std::max<qreal>(0, addFrame.y() - 8 - b.y())));
}

void EditFamilySheetPane_ParentContentView::layoutContentViews()
{
    BaseEditSheetTitledContentSubView::layoutContentViews();
    const QRectF content = rectForContent();
    // A container is placed only while it is still a direct child of this section. The hidden one
    // is laid out as well, so it is already in position when shown.
    if (FlippedNSView* container = viewForPersonContent_.data(); container && container->superview() == this) {
        container->setFrame(content);
        layoutPersonContentView();
    }
    if (FlippedNSView* container = viewForPlaceholderContent_.data(); container && container->superview() == this) {
        container->setFrame(content);
        layoutPlaceholderContentView();
    }
}

// ---------------------------------------------------------------- title strip

void EditFamilySheetPane_ParentContentView::buildButtons()
{
    using namespace EditFamilySheetPane_ParentContentViewDetail;
    // The base deletes the old buttons later; they are gone for the section now.
    personOptionsPopUpButton_ = nullptr;
    editPersonButton_ = nullptr;
    BaseEditSheetTitledContentSubView::buildButtons();
    // Without a partner the strip keeps just the base's buttons.
    if (!person_) return;
    Platform::PopUpButton* options = standardPopUpButton();
    auto* menu = new Platform::Menu();
    // The pull-down's first item is its title.
    menu->addItemWithTitle(paneText("_PersonOptionsMenuTitle"), QString());
    // Takes the partner out of this family and keeps the person, whereas the next item removes the
    // person altogether. Each item needs its target set, as the actions belong to this section and
    // not to the menu.
    menu->addItemWithTitle(paneText("_DeletePersonFromFamilyMenuItem"), QStringLiteral("deletePersonFromFamily:"))->setTarget(this);
    menu->addItemWithTitle(paneText("_DeletePersonMenuItem"), QStringLiteral("deletePerson:"))->setTarget(this);
    options->setMenu(menu);
    addButton(options);
    personOptionsPopUpButton_ = options;
    editPersonButton_ = addStandardButton(paneText("_EditPersonButton"), QStringLiteral("editPerson:"));
}

// ---------------------------------------------------------------- actions

void EditFamilySheetPane_ParentContentView::addParent(QObject* /*sender*/)
{
    const QString key = personKeyInFamily();
    if (!familyIsLive() || key.isEmpty()) return;
    Platform::ManagedObjectContext* context = family_->managedObjectContext();
    // Lasts until the method returns, early exits included, so creating the person, setting the
    // gender and linking it to the family are undone in one step.
    Platform::UndoGrouping group(context);
    auto* partner = dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get());
    if (!partner) return;
    // Set before the person is linked, so the section already sees the right gender when the
    // family's observer fires.
    if (key == QLatin1String("woman")) partner->setIsFemale(true);
    family_->setObjectForKey(partner, key);
    // Called while the group is still open, so that changes still pending in the context are
    // recorded in this undo step and not in a later one.
    context->processPendingChanges();
}

void EditFamilySheetPane_ParentContentView::addExistingParent(QObject* sender)
{
    if (!familyIsLive() || personKeyInFamily().isEmpty()) return;
    // Closes the topmost floating widget first, so the picker does not open on top of it.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* picker = new PersonSelectionWidget(family_->managedObjectContext());
    picker->setCommitTarget(this);
    // The picker reports back through this name, so nothing is changed in the family until a
    // person is chosen.
    picker->setCommitAction(QStringLiteral("addExistingParentWidgetDidSelectPerson:"));
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // A sender that is no view, or none at all, makes the picker attach to the section itself.
    picker->showAttachedToView(anchor ? anchor : this, QSizeF(0, 0), Platform::RectEdge::MinY);
    // Gives up this method's own reference from new; the picker must not be used here after this
    // line.
    picker->release();
}

void EditFamilySheetPane_ParentContentView::addExistingParentWidgetDidSelectPerson(QObject* widget)
{
    auto* picker = qobject_cast<PersonSelectionWidget*>(widget);
    const QString key = personKeyInFamily();
    Person* chosen = picker ? picker->selectedPerson() : nullptr;
    // Time passes between opening the picker and choosing, so the family is checked again and the
    // person may have been deleted meanwhile. No selection leaves the family as it was.
    if (!chosen || chosen->isDeleted() || !familyIsLive() || key.isEmpty()) return;
    Platform::ManagedObjectContext* context = family_->managedObjectContext();
    Platform::UndoGrouping group(context);
    // Replaces a partner already stored under the key; the family's observer then updates the
    // section.
    family_->setObjectForKey(chosen, key);
    context->processPendingChanges();
}

void EditFamilySheetPane_ParentContentView::editPerson(QObject* /*sender*/)
{
    if (!person_) return;
    // The sheet does the switch to the person; without a sheet nothing happens.
    if (EditSheetView* sheet = editSheetView()) sheet->requestEditForObject(Platform::toVariant(person_));
}

void EditFamilySheetPane_ParentContentView::deletePerson(QObject* /*sender*/)
{
    // Held: removing the partner clears it from this section on the way.
    const Platform::Ref<Person> partner = person_;
    if (!partner || partner->isDeleted() || !partner->managedObjectContext()) return;
    // Taken from the person and not from the family, so the removal does not depend on the family
    // still being live.
    Platform::ManagedObjectContext* context = partner->managedObjectContext();
    Platform::UndoGrouping group(context);
    ContextAdditions::removePerson(*context, partner.get());
    context->processPendingChanges();
}

void EditFamilySheetPane_ParentContentView::deletePersonFromFamily(QObject* /*sender*/)
{
    const QString key = personKeyInFamily();
    if (!person_ || !familyIsLive() || key.isEmpty()) return;
    Platform::ManagedObjectContext* context = family_->managedObjectContext();
    Platform::UndoGrouping group(context);
    // Clears just the link. The observer then calls updateWithPerson with null, which brings the
    // placeholder back and drops the person's buttons.
    family_->setObjectForKey(nullptr, key);
    context->processPendingChanges();
}

#include "moc_EditFamilySheetPane_ParentContentView.cpp"
