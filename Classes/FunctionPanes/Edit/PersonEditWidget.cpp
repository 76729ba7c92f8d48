/*
 * Builds the tabbed editor for one person, with tabs for name and gender, events, notes and media.
 * The constructor registers a builder for the tabs nib; when the nib is loaded, the builder
 * creates the views and stores them in the owner's outlets, and nibForTabViewsDidLoad then fills
 * them from the person. The name boxes are tied to the person through bindings on an object
 * controller, while gender, labels and the private mark are carried between view and person by
 * hand. Deleting is split in two: an alert asks first, and its commit action does the work as one
 * undo step.
 */
#include "Classes/FunctionPanes/Edit/PersonEditWidget.h"

#include "Classes/Foundation/AlertBoxWidget.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Window.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace PersonEditWidgetDetail {

// Serves both as the key for registerNib and as the answer of nibNameForTabViews, so the two can't
// drift apart.
const QString tabsNibName = QStringLiteral("PersonEditWidget.nib");
const QSizeF nameAndGenderSize(380, 330);
const QSizeF genderIconSize(14, 14);

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), BaseTabbedEditWidget::StringsTable);
}

// Looks in the shared core strings instead of the edit widgets' own table; here it supplies the
// Cancel button and the two gender titles.
QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

QLabel* makeLabel(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setFont(Platform::Fonts::systemFontOfSize(11));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Adds the box to the nib context but sets up neither completion nor binding. The builder binds
// it, and nibForTabViewsDidLoad names the attribute it completes from.
AutoCompletitionComboBox* makeNameBox(Platform::NibContext& nib, QWidget* parent)
{
    auto* box = new AutoCompletitionComboBox(QRectF(0, 0, 200, 22), parent);
    nib.add(box);
    box->setEditable(true);
    box->setFont(Platform::Fonts::systemFontOfSize(11));
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

} // namespace PersonEditWidgetDetail

// The context is read from the parameter because person_ is not yet set while the base class is
// constructed. A null person is accepted and gives a null context, so the methods below check
// person_ before they use it.
PersonEditWidget::PersonEditWidget(Person* person, QObject* parent)
    : BaseTabbedEditWidget(person ? person->managedObjectContext() : nullptr, parent), person_(person)
{
    // The builder has to be known before the tabs nib is loaded by name. For later widgets the
    // call finds it registered and returns at once.
    registerNib();
}

PersonEditWidget::~PersonEditWidget() = default;

void PersonEditWidget::setWindowForSheets(Platform::Window* window)
{
    windowForSheets_ = window;
}

BaseObject* PersonEditWidget::editedObject() const
{
    return person_.get();
}

QString PersonEditWidget::nibNameForTabViews() const
{
    return PersonEditWidgetDetail::tabsNibName;
}

QString PersonEditWidget::title() const
{
    return QString();
}

// An empty list, as returned without a person, also makes addBottomButtons leave out the to-do
// button.
QList<Platform::ManagedObjectRef> PersonEditWidget::objectsToAddToToDo() const
{
    if (!person_) return {};
    return {Platform::ManagedObjectRef(person_.get())};
}

void PersonEditWidget::addBottomButtons()
{
    using PersonEditWidgetDetail::text;
    const auto add = [this](const QString& title, const QString& action) {
        Platform::View* view = makeBottomButton(title, this, action);
        if (auto* button = qobject_cast<FloatingWidgetBottomButton*>(view)) {
            button->button()->setFont(Platform::Fonts::systemFontOfSize(10));
            // Fitted after the font is set, since the width of the title depends on the font.
            button->sizeToFit();
        }
        addBottomButton(view);
        return view;
    };
    // The delete button is remembered because deletePerson falls back on it as the place to attach
    // its alert.
    deletePersonButton_ = add(text("_PersonEditWidget_DeletePersonButton"), QStringLiteral("deletePerson:"));
    if (!objectsToAddToToDo().isEmpty())
        addToDoButton_ = add(text("_BaseTabbedEditWidget_AddToDoButton"), QStringLiteral("addToDo:"));
    editPersonButton_ = add(text("_PersonEditWidget_EditPersonButton"), QStringLiteral("editPerson:"));
}

// Needs the outlets that the nib builder has filled. It adds the tabs, sets up completion, and
// only then connects the controls to the person and watches the gender.
void PersonEditWidget::nibForTabViewsDidLoad()
{
    using PersonEditWidgetDetail::text;
    addViewToTabView(nameAndGenderView_.data(), text("_PersonEditWidget_NameAndGenderTabViewName"));
    addViewToTabView(eventsView_.data(), text("_PersonEditWidget_EventsTabViewName"));
    addViewToTabView(notesView_.data(), text("_PersonEditWidget_NotesTabViewName"));
    addViewToTabView(mediaView_.data(), text("_PersonEditWidget_MediaTabViewName"));

    Platform::ManagedObjectContext* context = this->context();
    const QString entity = QStringLiteral("Person");
    if (lastName_) lastName_->setName(entity, QStringLiteral("lastName"), context);
    if (firstName_) firstName_->setName(entity, QStringLiteral("firstName"), context);
    if (nameMiddle_) nameMiddle_->setName(entity, QStringLiteral("nameMiddle"), context);
    if (namePrefix_) namePrefix_->setName(entity, QStringLiteral("namePrefix"), context);
    if (nameSuffix_) nameSuffix_->setName(entity, QStringLiteral("nameSuffix"), context);
    // A married name is a last name: it completes from the last names.
    if (marriedName_) marriedName_->setName(entity, QStringLiteral("lastName"), context);

    if (genderPopUpButton_) {
        // These are the tags given to the menu items in registerNib: 0 for a man, 1 for a woman.
        // showGender and genderPopUpButtonChanged rely on the same numbers.
        for (const qint64 gender : {0, 1}) {
            if (Platform::MenuItem* item = genderPopUpButton_->menu()->itemWithTag(gender))
                item->setImage(Platform::Images::imageNamed(Person::genderIconForGender(gender), PersonEditWidgetDetail::genderIconSize),
                               PersonEditWidgetDetail::genderIconSize);
        }
        genderPopUpButton_->setTarget(this);
        genderPopUpButton_->setAction(QStringLiteral("genderPopUpButtonChanged:"));
    }
    prepareLabels();
    prepareRecordTabs(EventKind::Person);

    // The name boxes are bound to keys below this controller's selection, and the builder creates
    // it without content, so this is where they get their person.
    if (personObjectController_ && person_) personObjectController_->setContent(Platform::toVariant(person_));
    // Shows the present value directly; the observer below takes care of later changes.
    showGender();
    if (person_) {
        // The callback holds a guarded pointer instead of a bare this, so a notification that
        // comes after the widget is gone does nothing.
        QPointer<PersonEditWidget> self(this);
        person_->addObserver(this, QStringLiteral("isFemale"), 0,
                             [self](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                 if (self) self->showGender();
                             });
    }
}

// Carries the gender from the person to the menu; genderPopUpButtonChanged goes the other way.
void PersonEditWidget::showGender()
{
    if (genderPopUpButton_ && person_) genderPopUpButton_->selectItemWithTag(person_->isFemale() ? 1 : 0);
}

void PersonEditWidget::genderPopUpButtonChanged(QObject*)
{
    if (!genderPopUpButton_ || !person_) return;
    const qint64 tag = genderPopUpButton_->selectedTag();
    // A negative tag belongs to neither gender item, so the person is left as is.
    if (tag < 0) return;
    // Writes only a real change. For a man with tag 1 chosen, false differs from true, so isFemale
    // becomes true; the observer then calls showGender, which selects tag 1 again and writes
    // nothing back.
    if (person_->isFemale() != (tag == 1)) person_->setIsFemale(tag == 1);
}

// --- Labels --------------------------------------------------------------

void PersonEditWidget::prepareLabels()
{
    CheckBoxSelectionView* view = labelsCheckBoxSelectionView_.data();
    if (!view || !person_ || !context()) return;
    // Fetched once before the loop; a label's row starts ticked if the person already has it.
    const QList<Platform::ManagedObjectRef> personLabels = person_->labels();
    QList<Platform::ManagedObjectRef> labels = ContextAdditions::allLabelsInContext(*context());
    for (const Platform::ManagedObjectRef& object : labels) {
        auto* label = dynamic_cast<Label*>(object.get());
        if (!label) continue;
        // The row is identified by the label's object ID, which labelsCheckBoxSelectionViewChanged
        // later turns back into the label.
        view->addRowWithIdentifier(ContextAdditions::idForObject(label), label->title(), Platform::Images::imageNamed(label->icon()),
                                   personLabels.contains(object));
    }
    // Sorted before the private row is added, so that row comes after the labels instead of being
    // sorted among them.
    view->sortRowsByLabel();
    view->addRowWithIdentifier(PrivateIdentifier,
                               Platform::localizedString(QStringLiteral("_IsPrivateLabel"), QStringLiteral("SharedEditSheetContentSubViews")),
                               Platform::Images::imageNamed(BaseObject::privateLabelImage()), person_->isPrivate());
    view->finishedAdding();
    // Connected after the rows and their first ticks are in place, so filling the list can't reach
    // the change handler and write to the person.
    view->setChangesTarget(this);
    view->setChangesAction(QStringLiteral("labelsCheckBoxSelectionViewChanged:"));
}

void PersonEditWidget::labelsCheckBoxSelectionViewChanged(QObject*)
{
    CheckBoxSelectionView* view = labelsCheckBoxSelectionView_.data();
    if (!view || !person_ || !context()) return;
    // The handler isn't told which row changed, so it collects all ticked rows and compares them
    // with the person. With labels A and B on the person and B and C ticked, A is removed, C is
    // added and B is not touched.
    QList<Platform::ManagedObjectRef> ticked;
    bool isPrivate = false;
    for (const QVariant& identifier : view->checkedIdentifiers()) {
        const QString id = identifier.toString();
        // The private row stands for a flag on the person and not for a label, so its identifier
        // must not be looked up as an object.
        if (id == PrivateIdentifier) {
            isPrivate = true;
            continue;
        }
        const Platform::ManagedObjectRef label = ContextAdditions::objectForID(*context(), id);
        // An ID that yields no label is skipped, since the cast gives null, and a label found
        // twice is kept once.
        if (dynamic_cast<Label*>(label.get()) && !ticked.contains(label)) ticked.append(label);
    }
    // Replace the set, touching only what changed.
    for (const Platform::ManagedObjectRef& label : person_->labels()) {
        if (!ticked.contains(label)) person_->removeLabel(label.get());
    }
    // Read again after the removals, so the additions are compared with what the person has now.
    const QList<Platform::ManagedObjectRef> current = person_->labels();
    for (const Platform::ManagedObjectRef& label : ticked) {
        if (!current.contains(label)) person_->addLabel(label.get());
    }
    if (person_->isPrivate() != isPrivate) person_->setIsPrivate(isPrivate);
}

// --- Media drops ---------------------------------------------------------

bool PersonEditWidget::areFilesNamesValidForDrop(const QStringList& paths, ImagesViewer*)
{
    if (!person_) return false;
    // A single path that can't become media for this person refuses the whole drop. An empty list
    // passes, since all_of is true when there is nothing to test.
    return std::all_of(paths.cbegin(), paths.cend(),
                       [this](const QString& path) { return MediaContainer::canCreateNewMediaWithPath(person_.get(), path); });
}

// --- Edit and delete -----------------------------------------------------

void PersonEditWidget::editEvent(QObject*)
{
    // The selection is taken before closing, and each selected event gets its own request. With no
    // controller or nothing selected, the widget just closes.
    const QVariantList selected = eventsArrayController() ? eventsArrayController()->selectedObjects() : QVariantList();
    // Closing frees the widget only at the end of the event, after the requests.
    close();
    for (const QVariant& event : selected) requestEditForObject(event);
}

void PersonEditWidget::editPerson(QObject*)
{
    // Asks first whether the delegate handles edit requests; otherwise the widget would close with
    // no editor to follow it.
    if (!person_ || !delegateAnswers("baseTabbedEditWidgetRequestsEditForObject", 2)) return;
    close();
    requestEditForObject(Platform::toVariant(person_));
}

// Only asks the question. Nothing is deleted until deletePersonWidgetDidCommit receives the
// answer.
void PersonEditWidget::deletePerson(QObject* sender)
{
    using PersonEditWidgetDetail::text;
    // While one alert is pending, further clicks don't open a second.
    if (deletePersonAlert_) return;
    auto* alert = new AlertBoxWidget(DeleteAlertWidth);
    alert->addButtonWithTitle(text("_PersonEditWidget_DeletePersonAlertBoxButton"), DeleteButtonTag);
    alert->addButtonWithTitle(PersonEditWidgetDetail::commonText("_Common_CancelButton"), CancelButtonTag);
    alert->setAlertTextHeadline(text("_PersonEditWidget_DeletePersonAlertBoxHeadline"));
    alert->setAlertTextString(text("_PersonEditWidget_DeletePersonAlertBoxInformative"));
    alert->setCommitTarget(this);
    // Both buttons are given tags, by which the commit method tells deleting from cancelling.
    alert->setCommitAction(QStringLiteral("deletePersonWidgetDidCommit:"));
    deletePersonAlert_ = alert;
    // The alert is attached to the view that sent the action, else to the delete button, else to
    // the content view.
    Platform::View* anchor = qobject_cast<Platform::View*>(sender);
    if (!anchor) anchor = deletePersonButton_.data();
    if (!anchor) anchor = contentView();
    if (anchor) alert->showAttachedToView(anchor, QSizeF(), Platform::RectEdge::MinY);
    alert->release();
}

void PersonEditWidget::deletePersonWidgetDidCommit(QObject* widget)
{
    auto* alert = qobject_cast<AlertBoxWidget*>(widget);
    if (!alert) return;
    alert->close();
    // Forgetting the alert lets the delete button ask again after a cancel.
    if (alert == deletePersonAlert_) deletePersonAlert_.clear();
    // Cancelling ends here, with the person unchanged and the editor still open.
    if (alert->lastButtonClickedTag() != DeleteButtonTag || !person_ || !context()) return;

    // The person and the delegate stay with us until done.
    const Platform::Ref<Person> person = person_;
    // Guarded, so a delegate that is destroyed during the deletion reads as null and is not told.
    QPointer<QObject> delegate(baseTabbedEditWidgetDelegate());
    Platform::ManagedObjectContext* context = this->context();
    {
        // The group lasts until the end of this block, so removing the person and the emptied
        // families is undone in one step, and it is closed before the delegate hears of the
        // deletion.
        Platform::UndoGrouping group(context);
        // Collected before the removal, because afterwards the person may no longer lead to its
        // families.
        const QList<FamilyRef> families = PersonRelatives::familiesWithPerson(person.get());
        ContextAdditions::removePerson(*context, person.get());
        // Lets the removal take effect before the families are asked whether they are empty.
        context->processPendingChanges();
        for (const FamilyRef& family : families) {
            if (family && family->isEmpty()) ContextAdditions::removeFamily(*context, family.get());
        }
        // Repeated while the group is still open, so the family removals fall into the same undo
        // step.
        context->processPendingChanges();
        if (group.manager()) group.manager()->setActionName(PersonEditWidgetDetail::text("_PersonEditWidget_DeletePersonUndoName"));
    }
    if (delegate) tellDelegateDidDeleteObject(Platform::toVariant(person));
    close();
}

// --- The tabs nib --------------------------------------------------------

void PersonEditWidget::registerNib()
{
    // The registration is shared by all widgets of this class. The builder therefore captures
    // nothing and finds the widget it works for through nib.owner().
    if (Platform::Nib::hasNib(PersonEditWidgetDetail::tabsNibName)) return;
    Platform::Nib::registerNib(PersonEditWidgetDetail::tabsNibName, [](Platform::NibContext& nib) {
        using PersonEditWidgetDetail::commonText;
        using PersonEditWidgetDetail::makeLabel;
        using PersonEditWidgetDetail::makeNameBox;
        using PersonEditWidgetDetail::nameAndGenderSize;
        const auto text = [](const char* key) { return PersonEditWidgetDetail::text(key); };
        auto* owner = qobject_cast<PersonEditWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no PersonEditWidget"));
            return;
        }
        // Name and gender.
        Platform::View* nameView = nib.make<Platform::View>(QRectF(QPointF(), nameAndGenderSize));
        nameView->setObjectName(QStringLiteral("nameAndGenderView"));
        nib.addTopLevelObject(nameView);
        // Starts without content because the bindings below need the controller first;
        // nibForTabViewsDidLoad supplies the person. As a child of nameView it is destroyed with
        // the tab.
        auto* controller = new Platform::ObjectController(QVariant(), nameView);
        nib.add(controller);
        auto* layout = new QVBoxLayout(nameView);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(6);
        auto* grid = new QGridLayout();
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(4);
        // Ties a row's title and bound key to the outlet it fills. The pointer to member lets one
        // loop store each box in the right field of the owner.
        struct NameRow {
            const char* label;
            const char* key;
            QPointer<AutoCompletitionComboBox> PersonEditWidget::*outlet;
        };
        const NameRow rows[] = {
            {"_PersonEditWidget_NamePrefixLabel", "namePrefix", &PersonEditWidget::namePrefix_},
            {"_PersonEditWidget_FirstNameLabel", "firstName", &PersonEditWidget::firstName_},
            {"_PersonEditWidget_NameMiddleLabel", "nameMiddle", &PersonEditWidget::nameMiddle_},
            {"_PersonEditWidget_LastNameLabel", "lastName", &PersonEditWidget::lastName_},
            {"_PersonEditWidget_NameSuffixLabel", "nameSuffix", &PersonEditWidget::nameSuffix_},
            {"_PersonEditWidget_MarriedNameLabel", "marriedName", &PersonEditWidget::marriedName_},
        };
        int row = 0;
        for (const NameRow& nameRow : rows) {
            AutoCompletitionComboBox* box = makeNameBox(nib, nameView);
            grid->addWidget(makeLabel(text(nameRow.label), nameView), row, 0);
            grid->addWidget(box, row, 1);
            // For the first name the path becomes "selection.firstName", so the box follows
            // whatever person the controller holds.
            Platform::bind(box, Platform::ValueBinding, controller, QStringLiteral("selection.") + QString::fromLatin1(nameRow.key));
            owner->*(nameRow.outlet) = box;
            ++row;
        }
        // A quick edit usually starts with the first name.
        owner->setViewToMakeFirstResponder(owner->firstName_.data());
        auto* gender = new Platform::PopUpButton(QRectF(0, 0, 140, 22), false, nameView);
        gender->setFont(Platform::Fonts::systemFontOfSize(11));
        gender->setMinimumSize(140, 22);
        gender->menu()->addItemWithTitle(commonText("_Common_Man"))->setTag(0);
        gender->menu()->addItemWithTitle(commonText("_Common_Woman"))->setTag(1);
        // After the loop row is 6, as the six name rows took 0 to 5, so the gender goes right
        // below them.
        grid->addWidget(makeLabel(text("_PersonEditWidget_GenderLabel"), nameView), row, 0);
        grid->addWidget(gender, row, 1, Qt::AlignLeft);
        // Extra width goes to the fields, while the column of titles keeps its own width.
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
        auto* labelsTitle = new QLabel(text("_PersonEditWidget_LabelsTitle"), nameView);
        labelsTitle->setFont(Platform::Fonts::boldSystemFontOfSize(11));
        layout->addWidget(labelsTitle);
        // The width is 380 less the 8 point margins on both sides, which gives 364.
        auto* labels = new CheckBoxSelectionView(QRectF(0, 0, nameAndGenderSize.width() - 16, 90), nameView);
        nib.add(labels);
        labels->setMinimumHeight(70);
        // The list is the only item with a stretch factor, so it takes the spare height.
        layout->addWidget(labels, 1);

        // The kind must agree with the one nibForTabViewsDidLoad passes to prepareRecordTabs.
        Platform::View* events = buildEventsView(nib, owner, EventKind::Person);
        nib.addTopLevelObject(events);
        Platform::View* notes = buildNotesView(nib, owner);
        nib.addTopLevelObject(notes);
        Platform::View* media = buildMediaView(nib, owner);
        nib.addTopLevelObject(media);

        // The name boxes were stored in the loop; these are the remaining outlets
        // nibForTabViewsDidLoad needs.
        owner->nameAndGenderView_ = nameView;
        owner->eventsView_ = events;
        owner->notesView_ = notes;
        owner->mediaView_ = media;
        owner->personObjectController_ = controller;
        owner->genderPopUpButton_ = gender;
        owner->labelsCheckBoxSelectionView_ = labels;
    });
}

// --- Outlets ------------------------------------------------------------

Platform::Window* PersonEditWidget::windowForSheets() const
{
    return windowForSheets_.data();
}

Platform::ObjectController* PersonEditWidget::personObjectController() const
{
    return personObjectController_.data();
}

// Null until the tabs nib has been built, and null again once the box is destroyed, so callers
// must check. The other name boxes behave the same way.
AutoCompletitionComboBox* PersonEditWidget::lastNameAutocompletitionComboBox() const
{
    return lastName_.data();
}

AutoCompletitionComboBox* PersonEditWidget::firstNameAutocompletitionComboBox() const
{
    return firstName_.data();
}

AutoCompletitionComboBox* PersonEditWidget::namePrefixAutocompletitionComboBox() const
{
    return namePrefix_.data();
}

AutoCompletitionComboBox* PersonEditWidget::nameMiddleAutocompletitionComboBox() const
{
    return nameMiddle_.data();
}

AutoCompletitionComboBox* PersonEditWidget::nameSuffixAutocompletitionComboBox() const
{
    return nameSuffix_.data();
}

AutoCompletitionComboBox* PersonEditWidget::marriedNameAutocompletitionComboBox() const
{
    return marriedName_.data();
}

Platform::PopUpButton* PersonEditWidget::genderPopUpButton() const
{
    return genderPopUpButton_.data();
}

CheckBoxSelectionView* PersonEditWidget::labelsCheckBoxSelectionView() const
{
    return labelsCheckBoxSelectionView_.data();
}

// Null before the first delete request and again once the alert has been answered.
AlertBoxWidget* PersonEditWidget::deletePersonAlert() const
{
    return deletePersonAlert_.data();
}

#include "moc_PersonEditWidget.cpp"
