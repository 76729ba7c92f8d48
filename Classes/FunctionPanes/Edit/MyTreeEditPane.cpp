/*
 * Shows a person's relatives as an interactive tree beside a list of persons. The list holds the
 * selection: clicks, new persons, handoffs and restored descriptions set it, and
 * sectionedPersonListDidSelectPerson then rebuilds the tree and updates the description, the
 * path's name and the controls. A remote person is the exception, as the tree is built from its ID
 * while the list has no selection. Display settings are kept under string keys and reach the view
 * through one table. At most one floating widget belongs to the tree at a time, and closing it
 * runs through widgetWillClose.
 */
#include "Classes/FunctionPanes/Edit/MyTreeEditPane.h"

#include "Classes/FunctionPanes/Edit/FamilyEditWidget.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPanePersonEditWidget.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPanePlaceholderPersonWidget.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPane_PersonContext.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPainter>
#include <QSpinBox>

#include <cmath>
#include <functional>

using Platform::ManagedObjectRef;

namespace TreePane {

QString text(const QString& key) { return Platform::localizedString(key, MyTreeEditPane::StringsTable); }

const QString personAttribute = QStringLiteral("personObject");
const QString familyAttribute = QStringLiteral("familyObject");

// The slider works in whole steps: a thousandth of the zoom each.
constexpr double zoomSliderScale = 1000;

Person* personOf(const QVariant& value) { return Platform::objectFromVariant<Person>(value); }

// A person that was deleted or has lost its context can still be held by an old description, so
// both are checked before a pane is shown for it.
bool isLivePerson(const Person* person) { return person && !person->isDeleted() && person->managedObjectContext(); }

// Looks up a class by its registered name and gives null when there is none. Callers use this to
// leave out a menu item or a widget.
template <class T>
const T* classNamed(const char* name)
{
    return Platform::ClassRegistry::shared().classNamed<T>(QLatin1String(name));
}

// How each setting reaches the view, in the order the view gets them all.
struct ViewSetting {
    const char* key;
    std::function<void(PersonContextView*, const QVariant&)> apply;
};

// The one list of settings the tree view understands. viewSettingKeys() takes its keys and their
// order from here, so an entry added here is also pushed when the view appears.
const std::vector<ViewSetting>& viewSettings()
{
    static const std::vector<ViewSetting> settings = {
        {"personYSpacingV2", [](PersonContextView* v, const QVariant& x) { v->setPersonYSpacing(x.toInt()); }},
        {"personXWidth", [](PersonContextView* v, const QVariant& x) { v->setPersonXWidth(x.toInt()); }},
        {"maxParentLevel", [](PersonContextView* v, const QVariant& x) { v->setMaxParentLevel(x.toInt()); }},
        {"maxChildLevel", [](PersonContextView* v, const QVariant& x) { v->setMaxChildLevel(x.toInt()); }},
        {"showPersonPictures", [](PersonContextView* v, const QVariant& x) { v->setShowPersonPictures(x.toInt() != 0); }},
        {"coloringMode", [](PersonContextView* v, const QVariant& x) { v->setColoringMode(x.toInt()); }},
        {"extentTreeWithFamilySearchIfAvailable",
         [](PersonContextView* v, const QVariant& x) { v->setExtentTreeWithFamilySearchIfAvailable(x.toInt() != 0); }},
        {"showPersonBirthDates", [](PersonContextView* v, const QVariant& x) { v->setShowPersonBirthDates(x.toBool()); }},
        {"showPersonDeathDates", [](PersonContextView* v, const QVariant& x) { v->setShowPersonDeathDates(x.toBool()); }},
        {"showPersonKinships", [](PersonContextView* v, const QVariant& x) { v->setShowPersonKinships(x.toBool()); }},
        {"generationBandMode", [](PersonContextView* v, const QVariant& x) { v->setGenerationBandMode(x.toInt()); }},
        {"zoom", [](PersonContextView* v, const QVariant& x) { v->setZoomScale(x.toFloat()); }},
    };
    return settings;
}

// The families a new relative of root joins, by the role of the ghost.
Family* firstFamilyWithout(const QList<FamilyRef>& families, const QString& partnerKey)
{
    for (const FamilyRef& family : families)
        if (family && !family->objectForKey(partnerKey)) return family.get();
    return nullptr;
}

// The reference ends on return, so the pointer handed out doesn't own the family.
Family* newFamily(Platform::ManagedObjectContext& context)
{
    BaseObjectRef family = ContextAdditions::createNewFamily(context);
    return dynamic_cast<Family*>(family.get());
}

// The options popover's content: one control per display setting, each
// storing its setting as it changes (so the tree follows at once) and shown
// with the stored values whenever the popover opens.
class OptionsView : public Platform::View {
public:
    // Each helper makes a control, connects it to store() and adds a refresher that reads the
    // setting back. The lambdas keep the bare key pointer, so keys must be string literals or
    // otherwise outlive the view.
    explicit OptionsView(MyTreeEditPane* pane) : Platform::View(QRectF(0, 0, 320, 330)), pane_(pane)
    {
        auto* form = new QFormLayout(this);
        form->setContentsMargins(8, 8, 8, 8);
        auto spin = [&](const char* key, const char* label, int minimum, int maximum, int step) {
            auto* box = new QSpinBox(this);
            box->setRange(minimum, maximum);
            box->setSingleStep(step);
            QObject::connect(box, &QSpinBox::valueChanged, this, [this, key](int value) { store(key, value); });
            form->addRow(text(QLatin1String(label)), box);
            refreshers_.append([this, box, key] { box->setValue(pane_->valueForKey(QLatin1String(key)).toInt()); });
        };
        auto check = [&](const char* key, const char* label) {
            auto* box = new QCheckBox(text(QLatin1String(label)), this);
            QObject::connect(box, &QCheckBox::toggled, this, [this, key](bool on) { store(key, on); });
            form->addRow(QString(), box);
            refreshers_.append([this, box, key] { box->setChecked(pane_->valueForKey(QLatin1String(key)).toBool()); });
        };
        auto choice = [&](const char* key, const char* label, const QList<std::pair<int, const char*>>& items) {
            auto* popUp = new QComboBox(this);
            for (const auto& [value, itemLabel] : items) popUp->addItem(text(QLatin1String(itemLabel)), value);
            // activated comes only from the user's choice, not from setCurrentIndex. The spin and
            // check boxes also signal when set in code, which is why store() looks at refreshing_.
            QObject::connect(popUp, &QComboBox::activated, this,
                             [this, popUp, key](int index) { store(key, popUp->itemData(index).toInt()); });
            form->addRow(text(QLatin1String(label)), popUp);
            refreshers_.append([this, popUp, key] {
                // findData gives -1 for a stored value without an item. The first item is then
                // shown, and nothing is stored.
                popUp->setCurrentIndex(std::max(0, popUp->findData(pane_->valueForKey(QLatin1String(key)).toInt())));
            });
        };
        // The ranges bound what the user can enter, not what is stored: a stored width of 400
        // would show as 300 and stay 400 until the user changes the box.
        spin("maxParentLevel", "_MyTreeEditPaneOptions_ParentLevels", 0, 10, 1);
        spin("maxChildLevel", "_MyTreeEditPaneOptions_ChildLevels", 0, 10, 1);
        spin("personXWidth", "_MyTreeEditPaneOptions_BoxWidth", 60, 300, 10);
        spin("personYSpacingV2", "_MyTreeEditPaneOptions_GenerationSpacing", 20, 200, 5);
        check("showPersonPictures", "_MyTreeEditPaneOptions_ShowPictures");
        check("showPersonBirthDates", "_MyTreeEditPaneOptions_ShowBirthDates");
        check("showPersonDeathDates", "_MyTreeEditPaneOptions_ShowDeathDates");
        check("showPersonKinships", "_MyTreeEditPaneOptions_ShowKinships");
        choice("coloringMode", "_MyTreeEditPaneOptions_Coloring",
               {{PersonContextView::ColoringByGender, "_MyTreeEditPaneOptions_ColoringByGender"},
                {PersonContextView::ColoringByLine, "_MyTreeEditPaneOptions_ColoringByLine"},
                {PersonContextView::ColoringByGeneration, "_MyTreeEditPaneOptions_ColoringByGeneration"},
                {PersonContextView::ColoringNone, "_MyTreeEditPaneOptions_ColoringNone"}});
        choice("generationBandMode", "_MyTreeEditPaneOptions_GenerationBands",
               {{PersonContextView::GenerationBandsNone, "_MyTreeEditPaneOptions_BandsNone"},
                {PersonContextView::GenerationBandsPlain, "_MyTreeEditPaneOptions_BandsPlain"},
                {PersonContextView::GenerationBandsLabelled, "_MyTreeEditPaneOptions_BandsLabelled"}});
        check("openEditWindowAfterCreate", "_MyTreeEditPaneOptions_OpenEditorAfterCreate");
    }

    // Run before the popover opens. The flag keeps the controls' own change signals from writing
    // values back, including ones a spin box has clipped to its range.
    void refresh()
    {
        refreshing_ = true;
        for (const auto& refresher : std::as_const(refreshers_)) refresher();
        refreshing_ = false;
    }

private:
    // The pane is held weakly, so a control that outlives it changes nothing.
    void store(const char* key, const QVariant& value)
    {
        if (!refreshing_ && pane_) pane_->setValueForKey(value, QLatin1String(key));
    }

    QPointer<MyTreeEditPane> pane_;
    QList<std::function<void()>> refreshers_;
    bool refreshing_ = false;
};

} // namespace TreePane

// Built once, on first use, and then shared by all panes.
const QStringList& MyTreeEditPane::viewSettingKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const TreePane::ViewSetting& setting : TreePane::viewSettings()) list.append(QLatin1String(setting.key));
        return list;
    }();
    return keys;
}

// Both login and logout lead to the same update, which reads the current state. The callbacks
// capture this, so the tokens are kept for removal in the destructor.
MyTreeEditPane::MyTreeEditPane(FunctionPaneDescription* description, QObject* parent)
    : BasePersonAwareEditPane(description, parent)
{
    for (const QString& name : {FamilySearchDidLogInNotificationName, FamilySearchDidLogOutNotificationName})
        notificationTokens_.append(Platform::NotificationCenter::defaultCenter().addObserver(
            this, name, QVariant(), [this](const Platform::Notification&) { familySearchLoginChanged(); }));
}

// Everything that could call back is stopped first: the observers, then the timer, then the
// floating widget, whose closing still uses this object's members.
MyTreeEditPane::~MyTreeEditPane()
{
    for (quint64 token : std::as_const(notificationTokens_)) Platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (delayedEditTimerForPerson_) delayedEditTimerForPerson_->invalidate();
    closeCurrentWidget();
    // The popover borrows the options view, so it is closed and released before that view is
    // deleted.
    if (optionsWidget_) {
        optionsWidget_->close();
        optionsWidget_->release();
        optionsWidget_ = nullptr;
    }
    delete optionsView_.data();
    // The delegate is cleared only if it is still this pane, so that one set by someone else in
    // the meantime survives.
    if (PersonContextView* view = personContextView(); view && view->delegate() == this) view->setDelegate(nullptr);
}

void MyTreeEditPane::registerNib()
{
    // The pane owns the options view (the popover only borrows it).
    registerPaneNib(PaneName, [](Platform::NibContext& nib) {
        // With an owner of another class no options view is made, and populateBottomButtonBar then
        // leaves out the options button.
        if (auto* tree = qobject_cast<MyTreeEditPane*>(nib.owner()))
            nib.connectOutlet(nib.owner(), QStringLiteral("optionsView"), new TreePane::OptionsView(tree));
    });
}

// ---------------------------------------------------------------- class operations

QString MyTreeEditPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    QString name = TreePane::text(QStringLiteral("_MyTreeEditPaneName"));
    if (description)
        if (Person* person = TreePane::personOf(description->localFunctionPaneAttributes().value(TreePane::personAttribute)))
            if (const QString full = person->fullName(); !full.isEmpty()) name += QLatin1Char(' ') + full;
    return name;
}

QImage MyTreeEditPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("InteractiveTreeMaskIcon"));
}

// Values listed here win over the base's; other keys go to the base. The numbers must lie within
// the ranges of the options popover, as they do now: 75 within 20 to 200, 100 within 60 to 300 and
// 2 within 0 to 10.
QVariant MyTreeEditPane::classDefaultValueForKey(const QString& key)
{
    static const QHash<QString, QVariant> defaults = {
        {QStringLiteral("availableFunctionPaneNames"), QStringList{PersonContextSubViewName, PersonListSubViewName}},
        {QStringLiteral("openFunctionPaneNames"), QStringList{PersonContextSubViewName, PersonListSubViewName}},
        {QStringLiteral("MyTreeEditPane_PersonContext_layoutGridPath"), QStringLiteral("L;0.8;V")},
        {QStringLiteral("SharedSubView_SectionedPersonList_layoutGridPath"), QStringLiteral("R")},
        {QStringLiteral("personYSpacingV2"), 75},
        {QStringLiteral("personXWidth"), 100},
        {QStringLiteral("maxParentLevel"), 2},
        {QStringLiteral("maxChildLevel"), 2},
        {QStringLiteral("showPersonPictures"), true},
        {QStringLiteral("extentTreeWithFamilySearchIfAvailable"), 1},
        {QStringLiteral("showPersonBirthDates"), true},
        {QStringLiteral("showPersonDeathDates"), false},
        {QStringLiteral("showPersonKinships"), false},
        {QStringLiteral("generationBandMode"), 2},
        {ZoomKey, 1.0f},
        {OpenEditWindowAfterCreateKey, true},
    };
    if (auto it = defaults.constFind(key); it != defaults.constEnd()) return it.value();
    return BasePersonAwareEditPane::classDefaultValueForKey(key);
}

// Asked with a document, not with a pane, so the person is looked up in the document's own
// context. Another kind of document, or an ID that finds no person, gives false.
bool MyTreeEditPane::canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document)
{
    auto* myDocument = qobject_cast<MyDocument*>(document);
    return myDocument && handoffObject<Person>(userInfo, QStringLiteral("personID"), myDocument->managedObjectContext(), "person");
}

// ---------------------------------------------------------------- sub-views

MyTreeEditPane_PersonContext* MyTreeEditPane::personContextSubView() const
{
    return dynamic_cast<MyTreeEditPane_PersonContext*>(subViewControllerNamed(PersonContextSubViewName));
}

PersonContextView* MyTreeEditPane::personContextView() const
{
    MyTreeEditPane_PersonContext* sub = personContextSubView();
    return sub ? sub->personContextView() : nullptr;
}

SharedSubView_SectionedPersonList* MyTreeEditPane::sectionedPersonList() const
{
    return dynamic_cast<SharedSubView_SectionedPersonList*>(subViewControllerNamed(PersonListSubViewName));
}

// The selection is read from the list, not from the tree's root. It is therefore null while the
// tree shows a remote person.
Person* MyTreeEditPane::selectedPerson() const
{
    SharedSubView_SectionedPersonList* list = sectionedPersonList();
    return list ? list->selectedPerson() : nullptr;
}

Family* MyTreeEditPane::familyToUseForBottomBarButtons() const
{
    Person* person = selectedPerson();
    return person ? PersonRelatives::representativeFamily(person).get() : nullptr;
}

QList<ManagedObjectRef> MyTreeEditPane::objectsToAddToToDo() const
{
    if (Person* person = selectedPerson()) return {ManagedObjectRef(person)};
    return {};
}

// Reads the person from the description, not from the list. The description changes at a known
// point in sectionedPersonListDidSelectPerson, so the observer can be removed from the old person
// and added to the new one.
QVariant MyTreeEditPane::objectToObserveForDisplayNameChange() const
{
    Person* person = functionPaneDescription() ? TreePane::personOf(functionPaneDescription()->localFunctionPaneAttributes().value(TreePane::personAttribute))
                                               : nullptr;
    return person ? Platform::toVariant(person) : QVariant();
}

QStringList MyTreeEditPane::keysForObjectToObserveForDisplayNameChange() const { return {QStringLiteral("fullName")}; }

QObject* MyTreeEditPane::document() const
{
    return pathPaneContainerController() ? pathPaneContainerController()->document() : nullptr;
}

FamilySearchCoordinator* MyTreeEditPane::familySearchCoordinator()
{
    auto* myDocument = qobject_cast<MyDocument*>(document());
    return myDocument ? myDocument->familySearchCoordinator() : nullptr;
}

// The cast is needed because the coordinator's getter isn't const; here it is only read. Without a
// document or a coordinator the answer is false.
bool MyTreeEditPane::isLoggedInToFamilySearch() const
{
    FamilySearchCoordinator* coordinator = const_cast<MyTreeEditPane*>(this)->familySearchCoordinator();
    return coordinator && coordinator->isLoggedIn();
}

bool MyTreeEditPane::hasPendingEditTimer() const { return delayedEditTimerForPerson_ && delayedEditTimerForPerson_->isValid(); }

// The held person counts only while the timer is still valid.
Person* MyTreeEditPane::personOfPendingEditTimer() const
{
    return hasPendingEditTimer() ? dynamic_cast<Person*>(delayedEditPerson_.get()) : nullptr;
}

// ---------------------------------------------------------------- settings

void MyTreeEditPane::pushViewSetting(const QString& key)
{
    PersonContextView* view = personContextView();
    if (!view) return;
    for (const TreePane::ViewSetting& setting : TreePane::viewSettings())
        if (key == QLatin1String(setting.key)) setting.apply(view, valueForKey(key));
}

// Brings the view and the slider into line with the stored value. A zoom of 1.25 puts the slider
// at 1250.
void MyTreeEditPane::preferenceValueForKeyHasBeenChanged(const QString& key)
{
    pushViewSetting(key);
    // The slider shows the zoom however it was set (setting a value in code sends no action).
    if (key == ZoomKey && zoomSlider_)
        zoomSlider_->setValue(int(std::lround(valueForKey(ZoomKey).toDouble() * TreePane::zoomSliderScale)));
    BasePersonAwareEditPane::preferenceValueForKeyHasBeenChanged(key);
}

// The delegate is set before the settings, so the view can already ask this pane when a setting
// makes it draw or rebuild. Going through preferenceValueForKeyHasBeenChanged also sets the zoom
// slider.
void MyTreeEditPane::contentViewDidAddToSuperView()
{
    BasePersonAwareEditPane::contentViewDidAddToSuperView();
    PersonContextView* view = personContextView();
    if (!view) return;
    view->setDelegate(this);
    for (const QString& key : viewSettingKeys()) preferenceValueForKeyHasBeenChanged(key);
}

// ---------------------------------------------------------------- bottom bar

void MyTreeEditPane::populateBottomButtonBar(ButtonBar* bar)
{
    if (!bar) return;
    BasePersonAwareEditPane::populateBottomButtonBar(bar);

    auto* list = new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("OpenLargePersonsListWidget")),
                                     Platform::localizedString(QStringLiteral("_OpenLargePersonsListWidget"), QStringLiteral("EditPersonSheetPane")),
                                     QString(), this, QStringLiteral("openLargePersonsListWidget:"));
    showLargePersonsListButton_ = list;
    bar->addView(list, true, int(ButtonBarPositionRight));

    bar->addView(new Platform::View(QRectF(0, 0, 12, 1)), false, int(ButtonBarPositionLeft));

    // The map widget reports itself unavailable on this system, so there is no map button.

    auto icon = [bar](const char* name) {
        auto* image = new Platform::ImageView(QRectF(0, 0, 16, 16));
        image->setImage(Platform::Images::imageNamed(QLatin1String(name), QSizeF(16, 16)));
        bar->addView(image, false, int(ButtonBarPositionLeft));
    };
    icon("ZoomSmallerIcon");
    auto* sliderHolder = new Platform::View(QRectF(0, 0, 150, 32));
    auto* slider = new NSBeginEndSlider(Qt::Horizontal, sliderHolder);
    slider->setGeometry(0, 0, 150, 32);
    // The slider counts thousandths of the zoom, so the view's zoom limits are scaled in the same
    // way as the value; a zoom of 1.0 is step 1000.
    slider->setRange(int(std::lround(PersonContextView::minimumZoomScale * TreePane::zoomSliderScale)),
                     int(std::lround(PersonContextView::maximumZoomScale * TreePane::zoomSliderScale)));
    slider->setValue(int(std::lround(valueForKey(ZoomKey).toDouble() * TreePane::zoomSliderScale)));
    slider->setTarget(this);
    slider->setAction(QStringLiteral("zoomSliderChanged:"));
    // Besides the change action, the slider reports the start and end of a drag, so the view can
    // treat the steps between as one zoom change.
    slider->setBeginTarget(this);
    slider->setBeginAction(QStringLiteral("zoomSliderDidBegin:"));
    slider->setEndTarget(this);
    slider->setEndAction(QStringLiteral("zoomSliderDidEnd:"));
    zoomSlider_ = slider;
    bar->addView(sliderHolder, false, int(ButtonBarPositionLeft));
    icon("ZoomLargerIcon");

    searchField_ = addSearchFieldToBar(bar, 140);
    searchField_->setDelegate(this);

    // The pop-up has no target or action of its own, as each menu item carries one.
    auto* actions = new ButtonBarPopUpButton(Platform::Images::imageNamed(QStringLiteral("FurtherActionsButton")),
                                             TreePane::text(QStringLiteral("_FurtherActionsButton")), QString(), nullptr, QString());
    furtherActionsButton_ = actions;
    bar->addView(actions, true, int(ButtonBarPositionCenter));
    auto* menu = new Platform::Menu(QString(), actions);
    auto item = [this, menu](const char* key, const char* action) {
        // The target must be this pane: validateMenuItem decides only on items aimed at it.
        menu->addItemWithTitle(TreePane::text(QLatin1String(key)), QLatin1String(action))->setTarget(this);
    };
    item("_AddNewPerson", "addPerson:");
    menu->addItem(Platform::MenuItem::separatorItem());
    item("_EditPerson", "editPerson:");
    item("_DeletePerson", "deletePerson:");
    // The search for duplicates is offered only if its sheet class is registered.
    if (TreePane::classNamed<PersonDuplicateSearchSheetClass>("PersonDuplicateSearchSheet")) {
        menu->addItem(Platform::MenuItem::separatorItem());
        item("_SearchForDuplicatePersons", "searchForDuplicatePersons:");
    }
    actions->setMenu(menu);

    if (optionsView_) {
        auto* options = new ButtonBarButton(
            Platform::Images::imageNamed(QStringLiteral("PaneOptionsButton")),
            Platform::localizedString(QStringLiteral("_BaseOptionsFunctionPaneController_OptionsButton")),
            Platform::localizedString(QStringLiteral("_BaseOptionsFunctionPaneController_OptionsButtonToolTip")), this,
            QStringLiteral("openOptionsWidget:"));
        optionsButton_ = options;
        bar->addView(options, true, int(ButtonBarPositionRight));
    }
    updateControlsForSelection(selectedPerson() != nullptr);
}

// Called when the bar is filled and after each selection. Each control is checked, as the bar may
// not exist yet or may lack some of them.
void MyTreeEditPane::updateControlsForSelection(bool hasPerson)
{
    if (furtherActionsButton_) furtherActionsButton_->setEnabled(hasPerson);
    if (ButtonBarButton* toDo = toDoButtonForBottomBar()) toDo->setEnabled(hasPerson);
    if (ButtonBarPopUpButton* views = furtherViewsButton()) views->setEnabled(hasPerson);
    if (zoomSlider_) zoomSlider_->setEnabled(hasPerson);
}

// Items aimed at other targets are left enabled. The pane's own items need a selected person,
// except addPerson:, which needs none.
bool MyTreeEditPane::validateMenuItem(Platform::MenuItem* item)
{
    if (!item || item->target() != this) return true;
    return selectedPerson() || item->action() == QLatin1String("addPerson:");
}

// ---------------------------------------------------------------- pane framework

bool MyTreeEditPane::canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const
{
    if (!description || description->functionPaneName() != PaneName) return false;
    return TreePane::isLivePerson(TreePane::personOf(description->localFunctionPaneAttributes().value(TreePane::personAttribute)));
}

// The flag is on while the list takes over the person, so the selection handler doesn't record a
// new history entry for a step that itself comes from a description.
void MyTreeEditPane::updateWithFunctionPaneDescription(FunctionPaneDescription* description)
{
    isCurrentlyUpdatingFunctionPaneDescription_ = true;
    BasePersonAwareEditPane::updateWithFunctionPaneDescription(description);
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList())
        list->setSelectedPerson(TreePane::personOf(description->localFunctionPaneAttributes().value(TreePane::personAttribute)));
    isCurrentlyUpdatingFunctionPaneDescription_ = false;
}

// Hands the bar's search field to the list at a point where both have been made. A missing field
// is passed on as null.
void MyTreeEditPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BasePersonAwareEditPane::pathPaneContainerControllerDidFinishAddingPane();
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setExternalProvidedSearchField(searchField_.data());
    countPaneUse();
}

// Stops the delayed editor and closes the floating widget, so neither appears over or outlives a
// tree that is no longer shown. The destructor repeats both steps harmlessly.
void MyTreeEditPane::paneWillBeRemoved()
{
    BasePersonAwareEditPane::paneWillBeRemoved();
    if (delayedEditTimerForPerson_) delayedEditTimerForPerson_->invalidate();
    delayedEditTimerForPerson_.reset();
    closeCurrentWidget();
}

// Writes the ID that updateWithHandoffUserInformation reads back under the same key "personID".
// Without a selection the map stays empty.
QVariantMap MyTreeEditPane::handoffUserInformation() const
{
    QVariantMap info;
    if (Person* person = selectedPerson()) info.insert(QStringLiteral("personID"), person->objectIDString());
    return info;
}

// Sets only the list's selection; the tree, the description and the path's name follow from the
// list's answer. An unknown ID changes nothing.
void MyTreeEditPane::updateWithHandoffUserInformation(const QVariantMap& userInfo)
{
    if (Person* person = handoffObject<Person>(userInfo, QStringLiteral("personID"), managedObjectContext(), "person"))
        if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(person);
}

// The view checks its remote interface first, then the panes are brought up to date, as the list's
// column depends on the login through shouldShowFamilySearchColumn().
void MyTreeEditPane::familySearchLoginChanged()
{
    if (PersonContextView* view = personContextView()) view->checkAndAllocateFamilySearchInterface();
    if (PathPaneContainerController* path = pathPaneContainerController()) path->rebuildPanesOrUpdateIfPossible(false);
}

// ---------------------------------------------------------------- selection

QVariant MyTreeEditPane::personToSelectInitiallyForSectionedPersonList(QObject*)
{
    return functionPaneDescription() ? functionPaneDescription()->localFunctionPaneAttributes().value(TreePane::personAttribute) : QVariant();
}

bool MyTreeEditPane::shouldShowFamilySearchColumn() { return isLoggedInToFamilySearch(); }

void MyTreeEditPane::personListDidClickEditButtonForPerson(QVariant person)
{
    appendEditPaneForObject(TreePane::personOf(person));
}

void MyTreeEditPane::deletePersonFromPersonList(QVariant person) { deletePersonWithSafetyQuestion(TreePane::personOf(person)); }

// Makes the tree, the description, the path's name and the controls follow the list's selection. A
// null person empties the tree; selecting the person who is already the root rebuilds nothing.
void MyTreeEditPane::sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList*, Person* person)
{
    PersonContextView* view = personContextView();
    if (person && view) {
        PersonContextViewPerson* root = view->rootPerson();
        auto* localRoot = dynamic_cast<PersonContextViewLocalPerson*>(root);
        // The tree is rebuilt if it has no root, if its root is a remote person or if its root is
        // another local person. The comparison keeps a repeated selection from adding history
        // entries and closing the open widget.
        const bool regenerate = !root || dynamic_cast<PersonContextViewFamilySearchPerson*>(root) ||
                                (localRoot && localRoot->person() != person);
        if (regenerate) {
            PathPaneContainerController* path = pathPaneContainerController();
            // The snapshot must come before the description changes, so it records the person
            // being left. None is taken while the tree is still empty or while a description is
            // being applied.
            if (!isCurrentlyUpdatingFunctionPaneDescription_ && root && path && path->functionPaneDescriptionContainer())
                path->functionPaneDescriptionContainer()->takeHistorySnapshot();
            // The widget and the overlay belong to the old tree, so both go before the new one is
            // built.
            closeCurrentWidget();
            view->setOverlayLayer(nullptr);
            view->generateForRootPerson(person);
            // The order matters: objectToObserveForDisplayNameChange reads the person from the
            // description. Removing after the change would look for the observer on the new person
            // and leave it on the old one.
            if (path) path->removeObserverForDisplayNameForPane(this);
            if (functionPaneDescription()) functionPaneDescription()->setLocalFunctionPaneAttribute(TreePane::personAttribute, Platform::toVariant(person));
            if (path) {
                path->addObserverForDisplayNameForPane(this);
                // The new observer reports only later changes of the name, so the switch to
                // another person has to be announced by hand.
                path->manualUpdateForDisplayNameChange();
            }
        }
    } else if (view) {
        // The cast picks the overload for a local person; there is another one that takes a remote
        // ID as a string.
        view->generateForRootPerson(static_cast<Person*>(nullptr));
        Platform::ManagedObjectContext* context = managedObjectContext();
        // The overlay appears only if the context holds no person at all. If there are persons but
        // none is selected, the tree just stays empty.
        if (context && ContextAdditions::personCountInContext(*context) == 0)
            if (MyTreeEditPane_PersonContext* sub = personContextSubView()) view->setOverlayLayer(sub->noPersonsOverlayLayer());
    }
    updateControlsForSelection(person != nullptr);
    if (auto* controller = qobject_cast<MyDocumentController*>(Platform::DocumentController::sharedDocumentController()))
        controller->updateHandoffState();
}

// Choosing a person in the large list goes through the pane's own list, so it has the same effects
// as a selection there.
void MyTreeEditPane::largePersonsListWidget(LargePersonsListWidget*, Person* person)
{
    if (!person) return;
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(person);
}

// Two persons mean a merge, not a selection; this overload doesn't change the list itself.
void MyTreeEditPane::largePersonsListWidget(QObject*, QVariant person1, QVariant person2)
{
    openMergeSheetForPersons(TreePane::personOf(person1), TreePane::personOf(person2));
}

// ---------------------------------------------------------------- commands

void MyTreeEditPane::showAttachedWidget(BaseFloatingWidget* widget, QObject* sender, const QSizeF& size)
{
    if (!widget) return;
    auto* anchor = qobject_cast<Platform::View*>(sender);
    if (!anchor) anchor = furtherActionsButton_.data();
    if (anchor) widget->showAttachedToView(anchor, size, Platform::RectEdge::MinY);
    widget->release();
}

// Pending changes are processed before the selection, so the list can learn of the new person
// before it is told to select it.
void MyTreeEditPane::addPerson(QObject*)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    BaseObjectRef person = ContextAdditions::createNewPerson(*context);
    context->processPendingChanges();
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(dynamic_cast<Person*>(person.get()));
}

void MyTreeEditPane::editPerson(QObject*) { appendEditPaneForObject(selectedPerson()); }

void MyTreeEditPane::deletePerson(QObject*) { deletePersonWithSafetyQuestion(selectedPerson()); }

void MyTreeEditPane::searchForDuplicatePersons(QObject*) { searchForDuplicatesOfPerson(selectedPerson()); }

// Passes the current selection to the list widget and makes this pane its delegate; the choice
// comes back through largePersonsListWidget.
void MyTreeEditPane::openLargePersonsListWidget(QObject* sender)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    auto* widget = new LargePersonsListWidget(context, selectedPerson());
    widget->setLargePersonsListWidgetDelegate(this);
    showAttachedWidget(widget, sender, largeListWidgetSize());
}

// The controls are refreshed each time, since settings can change while the popover is closed. The
// popover itself is made on first use and kept until the destructor.
void MyTreeEditPane::openOptionsWidget(QObject*)
{
    if (!optionsView_ || !optionsButton_) return;
    if (auto* options = dynamic_cast<TreePane::OptionsView*>(optionsView_.data())) options->refresh();
    if (!optionsWidget_) optionsWidget_ = new ExternalViewWidget(optionsView_.data(), this);
    optionsWidget_->showAttachedToView(optionsButton_.data(), QSizeF(), Platform::RectEdge::MinY);
}

void MyTreeEditPane::openMapWidget(QObject*)
{
    // The map widget is not available on this system (no map button is made).
    if (!selectedPerson()) return;
    BaseFloatingWidget::closeCurrentTopmostWidget();
}

// Stores the zoom only and leaves the view to preferenceValueForKeyHasBeenChanged. Step 1250 is
// stored as 1.25; the scale is a double, so the division keeps its fraction.
void MyTreeEditPane::zoomSliderChanged(QObject* sender)
{
    auto* slider = qobject_cast<NSBeginEndSlider*>(sender);
    if (!slider) slider = zoomSlider_.data();
    if (slider) setValueForKey(float(slider->value() / TreePane::zoomSliderScale), ZoomKey);
}

// Must be paired with zoomSliderDidEnd, which tells the view that the change is over.
void MyTreeEditPane::zoomSliderDidBegin(QObject*)
{
    if (PersonContextView* view = personContextView()) view->willBeginChangingZoom();
}

void MyTreeEditPane::zoomSliderDidEnd(QObject*)
{
    if (PersonContextView* view = personContextView()) view->didEndChangingZoom();
}

void MyTreeEditPane::setKekuleNumber(QObject*) { generateKekuleNumbersFromPerson(selectedPerson()); }

void MyTreeEditPane::resetKekuleNumber(QObject*) { resetAllKekuleNumbers(); }

// Shared by the menu, the list and the tree. A null person is ignored, so callers can pass an
// empty selection.
void MyTreeEditPane::deletePersonWithSafetyQuestion(Person* person)
{
    if (!person) return;
    // The text has a %@ placeholder for the person's name, with the birth date where there is one.
    const QString message = Platform::localizedString(QStringLiteral("_DeletePersonAlertMessage"), QStringLiteral("EditPersonSheetPane"))
                                .replace(QLatin1String("%@"), person->fullNameWithBirthDateIfAvailable());
    // The answer may come later, so the closure holds a reference to the person and checks again
    // that it still has a context and hasn't been deleted. The grouping makes the removal a single
    // undo step.
    deleteAfterSafetyQuestion(message, SuppressDeleteAlertKey, [held = ManagedObjectRef(person)] {
        Platform::ManagedObjectContext* context = held->managedObjectContext();
        if (!context || held->isDeleted()) return;
        Platform::UndoGrouping group(context);
        ContextAdditions::removePerson(*context, held.get());
    });
}

// Opens the record's own edit pane at the end of the path. Null, an object that isn't a BaseObject
// or a record without an edit pane does nothing, so callers needn't check. With an attribute key
// the object is also put into the new description under that key.
void MyTreeEditPane::appendEditPaneForObject(Platform::ManagedObject* object, const QString& attributeKey)
{
    auto* record = dynamic_cast<BaseObject*>(object);
    PathPaneContainerController* path = pathPaneContainerController();
    if (!record || !path) return;
    const FunctionPaneDescriptionRef description = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(record);
    if (!description) return;
    if (!attributeKey.isEmpty()) description->setLocalFunctionPaneAttribute(attributeKey, Platform::toVariant(object));
    path->appendFunctionPaneWithFunctionPaneDescription(description);
}

// ---------------------------------------------------------------- clicks in the tree

void MyTreeEditPane::didClickOnPerson(PersonContextViewPerson* element)
{
    if (auto* local = dynamic_cast<PersonContextViewLocalPerson*>(element)) {
        if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(local->person());
    } else if (auto* remote = dynamic_cast<PersonContextViewFamilySearchPerson*>(element)) {
        const QString familySearchID = remote->familySearchID();
        // The selection is cleared first because the handler for an empty selection empties the
        // tree. Done after the next line, it would wipe out the remote person's tree.
        if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(nullptr);
        if (PersonContextView* view = personContextView()) view->generateForRootPerson(familySearchID);
    }
    closeCurrentWidget();
}

// Only local persons have an edit pane, so a double click on a remote person does nothing.
void MyTreeEditPane::didDoubleClickOnPerson(PersonContextViewPerson* element)
{
    if (auto* local = dynamic_cast<PersonContextViewLocalPerson*>(element)) appendEditPaneForObject(local->person(), TreePane::personAttribute);
}

// Opens the editor for a local or remote person at its place in the tree. The reference keeps the
// element alive to the end of the method, even if opening the widget makes the view drop it.
void MyTreeEditPane::didClickEditButtonForPerson(PersonContextViewPerson* element)
{
    if (!element) return;
    const Platform::Ref<PersonContextViewPerson> held(element);
    if (auto* local = dynamic_cast<PersonContextViewLocalPerson*>(element)) {
        if (local->person()) showFloatingWidget(new MyTreeEditPanePersonEditWidget(local->person(), local, this), element);
    } else if (auto* remote = dynamic_cast<PersonContextViewFamilySearchPerson*>(element)) {
        const auto* widgetClass =
            TreePane::classNamed<MyTreeEditPaneFamilySearchPersonEditWidgetClass>("MyTreeEditPaneFamilySearchPersonEditWidget");
        // Without a registered editor class no widget opens for a remote person, but the view is
        // still centred and its ghosts removed below.
        if (widgetClass)
            showFloatingWidget(widgetClass->createWithFamilySearchID(remote->familySearchID(), remote, familySearchCoordinator(), this),
                               element);
    }
    // Done once the widget is up, as shouldShowGhostPersons() then says no while it is the topmost
    // one.
    if (PersonContextView* view = element->personContextView()) {
        view->centerViewOnPersonIfPersonIsNotVisible(element);
        view->removeGhostPersonsIfNecessary();
    }
}

void MyTreeEditPane::didRightClickOnPerson(PersonContextViewPerson* element) { didClickEditButtonForPerson(element); }

// Works like the person's editor: the connection is held because the view may let go of it while
// the widget opens, and the ghosts are removed afterwards. A connection without a family is
// ignored.
void MyTreeEditPane::didClickEditButtonForFamilyConnection(PersonContextViewFamilyConnection* connection)
{
    if (!connection || !connection->family()) return;
    const Platform::Ref<PersonContextViewFamilyConnection> held(connection);
    showFloatingWidget(new FamilyEditWidget(connection->family()), connection);
    if (PersonContextView* view = connection->personContextView()) view->removeGhostPersonsIfNecessary();
}

void MyTreeEditPane::didDoubleClickOnFamilyConnection(PersonContextViewFamilyConnection* connection)
{
    if (connection && connection->family()) appendEditPaneForObject(connection->family(), TreePane::familyAttribute);
}

// The element is held for the length of the call, as showFloatingWidget first closes the widget
// that was open.
void MyTreeEditPane::didClickOnPlaceholerPerson(PersonContextViewDuplicatePlaceholderPerson* element)
{
    if (!element) return;
    const Platform::Ref<PersonContextViewDuplicatePlaceholderPerson> held(element);
    showFloatingWidget(new MyTreeEditPanePlaceholderPersonWidget(element, this), element);
}

void MyTreeEditPane::personContextViewWantsToDeletePerson(PersonContextView*, Person* person)
{
    deletePersonWithSafetyQuestion(person);
}

// ---------------------------------------------------------------- ghosts

Person* MyTreeEditPane::createPersonForGhostRole(int role, Person* root)
{
    Platform::ManagedObjectContext* context = functionPaneDescription() ? functionPaneDescription()->managedObjectContext() : nullptr;
    if (!context) context = managedObjectContext();
    if (!context || !root || role < 1 || role > 8) return nullptr;
    const bool rootIsFemale = root->isFemale();
    const QList<FamilyRef> asChild = PersonRelatives::familiesWithPersonAsChild(root);
    // A sibling needs the one family the root is a child of.
    if ((role == 7 || role == 8) && asChild.size() != 1) return nullptr;
    // Opened only after the checks, so a refused role leaves no empty undo step. It lasts to the
    // end of the method, so the person, any new family, the links and the names are undone
    // together.
    Platform::UndoGrouping group(context);

    auto makePerson = [context] { return Platform::ref_cast<Person>(ContextAdditions::createNewPerson(*context)); };
    Platform::Ref<Person> person;
    switch (role) {
    case 1:
    case 2: {
        person = makePerson();
        if (role == 2) person->setIsFemale(true);
        const QList<FamilyRef> asParent = PersonRelatives::familiesWithPersonAsParent(root);
        // A child joins the first family in which root is a parent. If there is none, a new family
        // is made with root in the place that fits its sex.
        Family* family = asParent.isEmpty() ? nullptr : asParent.first().get();
        if (!family) {
            family = TreePane::newFamily(*context);
            family->setObjectForKey(root, rootIsFemale ? QStringLiteral("woman") : QStringLiteral("man"));
        }
        family->addChildToFamily(person.get());
        break;
    }
    case 3:
    case 4: {
        person = makePerson();
        const QString place = role == 3 ? QStringLiteral("man") : QStringLiteral("woman");
        if (role == 4) person->setIsFemale(true);
        // A parent fills the first free place among the families root is a child of. If each of
        // them already has a man, for example, a new man gets a new family with root as its child.
        Family* family = TreePane::firstFamilyWithout(asChild, place);
        if (!family) {
            family = TreePane::newFamily(*context);
            family->addChildToFamily(root);
        }
        family->setObjectForKey(person.get(), place);
        break;
    }
    case 5:
    case 6: {
        person = makePerson();
        // The partner gets the opposite sex and place, whichever of the two roles was clicked. A
        // root in the place "man" whose first family has a woman and whose second has none gets
        // the new partner in the second.
        person->setIsFemale(!rootIsFemale);
        const QString otherPlace = rootIsFemale ? QStringLiteral("man") : QStringLiteral("woman");
        Family* family = TreePane::firstFamilyWithout(PersonRelatives::familiesWithPersonAsParent(root), otherPlace);
        if (!family) {
            family = TreePane::newFamily(*context);
            family->setObjectForKey(root, rootIsFemale ? QStringLiteral("woman") : QStringLiteral("man"));
        }
        family->setObjectForKey(person.get(), otherPlace);
        break;
    }
    default: {
        person = makePerson();
        if (role == 8) person->setIsFemale(true);
        // The check at the top leaves exactly one family here, so first() can't fail on an empty
        // list.
        asChild.first()->addChildToFamily(person.get());
        break;
    }
    }

    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // Partners follow a rule and a setting of their own: a female root's married name becomes the
    // partner's last name, and a male root's last name becomes the partner's married name. Empty
    // names aren't copied.
    if (role == 5 || role == 6) {
        if (defaults->boolForKey(AddLastNamesToPartnersKey)) {
            if (rootIsFemale && !root->marriedName().isEmpty()) person->setLastName(root->marriedName());
            else if (!rootIsFemale && !root->lastName().isEmpty()) person->setMarriedName(root->lastName());
        }
    } else if (defaults->boolForKey(AddLastNamesToChildrenAndParentsKey) && person->lastName().isEmpty()) {
        person->setLastName(root->lastName());
    }
    return person.get();
}

// Root comes from the tree, not from the list, so a ghost beside a remote root is ignored. A null
// result is passed on and only cancels an editor still waiting. The delay gives the tree time to
// show the new person, whose element the editor needs.
void MyTreeEditPane::didClickOnGhost(PersonContextViewGhostPerson* ghost)
{
    PersonContextView* view = ghost ? ghost->personContextView() : nullptr;
    auto* rootElement = view ? dynamic_cast<PersonContextViewLocalPerson*>(view->rootPerson()) : nullptr;
    Person* root = rootElement ? rootElement->person() : nullptr;
    if (!root) return;
    openEditWindowForPerson(createPersonForGhostRole(ghost->role(), root), ghostEditDelay);
}

// ---------------------------------------------------------------- answers to the view

bool MyTreeEditPane::shouldShowGhostPersons() { return BaseFloatingWidget::currentTopmostWidget() == nullptr; }

bool MyTreeEditPane::personContextViewBackgroundHasShadowOnLeftSide() { return qobject_cast<MainWindow*>(paneWindow()) != nullptr; }

// Returning false tells the view that nothing was drawn, which happens only without a painter.
bool MyTreeEditPane::drawPersonContextViewBackground(PersonContextView* view, const QRectF& bounds, Platform::GraphicsContext* context)
{
    QPainter* painter = context ? context->painter() : nullptr;
    if (!painter) return false;
    const bool dark = view && view->delegate() && view->delegate()->personContextViewBackgroundHasDarkBackgroundStyle();
    painter->fillRect(bounds, dark ? QColor(230, 230, 230) : QColor(Qt::white));
    return true;
}

// The old elements are about to go, so a widget placed on one of them is closed first.
void MyTreeEditPane::personContextViewWillRegenerateForPerson(PersonContextView*, Person*) { closeCurrentWidget(); }

// Keeps the open widget on the element it was opened for, at the centre of that element's frame.
void MyTreeEditPane::personContextViewDidScrollDueToUserAction(bool)
{
    if (!currentWidget_) return;
    currentWidget_->moveToPoint(focusedElementForWidget_ ? focusedElementForWidget_->frameInView().center() : QPointF());
}

// Only the person editor follows this kind of scrolling. It uses the position the editor's own
// element has now, so it stays attached while the view moves.
void MyTreeEditPane::personContextViewDidScroll()
{
    auto* widget = qobject_cast<MyTreeEditPanePersonEditWidget*>(currentWidget_.data());
    if (widget && widget->personContextViewLocalPerson()) widget->moveToPoint(widget->personContextViewLocalPerson()->positionInView());
}

// ---------------------------------------------------------------- the widget over the tree

void MyTreeEditPane::showFloatingWidget(BaseFloatingWidget* widget, PersonContextViewElement* element)
{
    if (!widget) return;
    PersonContextView* view = element ? element->personContextView() : nullptr;
    if (!view) {
        widget->release();
        return;
    }
    const QPointF point = element->positionInView();
    closeCurrentWidget();
    // Held strongly, as later scrolling and closing still ask this element for its frame and its
    // view.
    focusedElementForWidget_ = Platform::Ref<PersonContextViewElement>(element);
    widget->setDelegate(this);
    if (auto* tabbed = qobject_cast<BaseTabbedEditWidget*>(widget)) tabbed->setBaseTabbedEditWidgetDelegate(this);
    // Only some widgets take a window for their sheets. The method is looked up by name, so a
    // widget without it can be shown too.
    if (widget->metaObject()->indexOfMethod("setWindowForSheets(Platform::Window*)") >= 0)
        QMetaObject::invokeMethod(widget, "setWindowForSheets", Q_ARG(Platform::Window*, paneWindow()));
    currentWidget_ = widget;
    widget->showAtPoint(point, view);
    view->mouseExited(Platform::Event());
}

// Safe to call with nothing open. The weak pointer is checked again after close(), because closing
// can release and delete the widget.
void MyTreeEditPane::closeCurrentWidget()
{
    QPointer<BaseFloatingWidget> widget = currentWidget_;
    if (!widget) return;
    // A widget that knows the pane is told to forget it first, so it can't call back into a pane
    // that is being removed or destroyed.
    if (widget->metaObject()->indexOfMethod("setMyTreeEditPane(QObject*)") >= 0)
        QMetaObject::invokeMethod(widget, "setMyTreeEditPane", Q_ARG(QObject*, nullptr));
    widget->close(); // an open widget tells widgetWillClose, which lets go of it
    if (widget) widget->setDelegate(nullptr);
    if (widget && currentWidget_ == widget) {
        // It was not open, so nothing told us it closed.
        currentWidget_.clear();
        focusedElementForWidget_ = nullptr;
        widget->release();
    }
}

// Lets go of the widget however it was closed, by the user or by closeCurrentWidget. Other widgets
// are ignored, so a late message from an earlier one can't clear the present one.
void MyTreeEditPane::widgetWillClose(QObject* object)
{
    auto* widget = qobject_cast<BaseFloatingWidget*>(object);
    if (!widget || widget != currentWidget_) return;
    // Taken before the element is dropped, which may be the last reference to it; the view is
    // needed again at the end.
    QPointer<PersonContextView> view = focusedElementForWidget_ ? focusedElementForWidget_->personContextView() : nullptr;
    focusedElementForWidget_ = nullptr;
    widget->setDelegate(nullptr);
    // Cleared before release(), so closeCurrentWidget sees that the widget is already dealt with
    // and doesn't release it a second time.
    currentWidget_.clear();
    widget->release();
    if (view) {
        view->centerViewIfNoPersonIsVisible();
        view->setNeedsDisplay(true); // the ghosts show again
    }
}

// Opens the person's editor after the delay, if the setting for it is on. One timer serves the
// pane: a new person replaces the one waiting, so two quick creations open only the second editor.
// A null person cancels without starting anything.
void MyTreeEditPane::openEditWindowForPerson(Person* person, float delay)
{
    if (!valueForKey(OpenEditWindowAfterCreateKey).toBool()) return;
    if (delayedEditTimerForPerson_) delayedEditTimerForPerson_->invalidate();
    delayedEditTimerForPerson_.reset();
    delayedEditPerson_ = nullptr;
    if (!person) return;
    delayedEditPerson_ = ManagedObjectRef(person);
    delayedEditTimerForPerson_ = Platform::RunLoop::main().scheduleTimer(
        this, double(delay), false, [this](Platform::Timer&) { delayedEditTimerForPersonFired(); });
}

// The person is copied out first, then the pending state is cleared, so the pane is ready for a
// new timer before the editor opens.
void MyTreeEditPane::delayedEditTimerForPersonFired()
{
    const ManagedObjectRef person = delayedEditPerson_;
    if (delayedEditTimerForPerson_) delayedEditTimerForPerson_->invalidate();
    delayedEditTimerForPerson_.reset();
    delayedEditPerson_ = nullptr;
    PersonContextView* view = personContextView();
    auto* target = dynamic_cast<Person*>(person.get());
    // The person may have been deleted during the delay, for example by an undo.
    if (!view || !target || target->isDeleted()) return;
    // If the tree doesn't show the person, no editor opens, as there is no element to place it on.
    if (PersonContextViewLocalPerson* element = view->personContextViewPersonForPerson(target)) didClickEditButtonForPerson(element);
}

// ---------------------------------------------------------------- the tabbed widgets' delegate

void MyTreeEditPane::baseTabbedEditWidgetRequestsEditForObject(BaseTabbedEditWidget*, QVariant object)
{
    appendEditPaneForObject(Platform::objectFromVariant<Platform::ManagedObject>(object));
}

// A deleted record may have been used by what the remote interface has cached, so the whole cache
// is dropped.
void MyTreeEditPane::baseTabbedEditWidgetDidDeleteObject(BaseTabbedEditWidget*, QVariant)
{
    if (PersonContextView* view = personContextView())
        if (PersonContextViewFamilySearchInterface* familySearch = view->familySearchInterface()) familySearch->flushCache();
}

Platform::Window* MyTreeEditPane::baseTabbedEditWidgetRequestsWindowForSheet(BaseTabbedEditWidget*) { return paneWindow(); }

#include "moc_MyTreeEditPane.cpp"
