#include "Classes/SharedSubViews/SharedSubView_SectionedPersonList.h"

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/SharedSubViews/LabelMenus.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <QAbstractItemModel>
#include <QResizeEvent>
#include <cfloat>

using namespace Platform;

namespace SharedSubView_SectionedPersonListFile {

const QString PersonEntity = QStringLiteral("Person");
const QString GlobalPersonKey = QStringLiteral("globalPersonToSelectFirst");
const QString CoreCommonTable = QStringLiteral("CoreCommon");
const QString CoreBundle = QStringLiteral("com.velmora.orvanta7core");

// The nib's content view: its outline always fills it.
class PersonListContentView : public View {
public:
    using View::View;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        View::resizeEvent(event);
        for (auto* outline : findChildren<AquaSelectionContextualOutlineView*>(Qt::FindDirectChildrenOnly))
            outline->setGeometry(rect());
    }
};

// Holds the bar's search field, which is a line edit and not a view.
class SearchFieldHolder : public View {
public:
    using View::View;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        View::resizeEvent(event);
        for (auto* field : findChildren<TextField*>(Qt::FindDirectChildrenOnly)) field->setGeometry(rect());
    }
};

Person* personOf(const QVariant& value) { return objectFromVariant<Person>(value); }

QVariant toVariant(Person* person) { return person ? QVariant::fromValue(ObjectRef(person)) : QVariant(); }

Person* representedPerson(QObject* sender)
{
    auto* item = qobject_cast<MenuItem*>(sender);
    return item ? personOf(item->representedObject()) : nullptr;
}

using Info = SectionedFetchController::ColumnInformation;

Info personColumn(const QString& identifier, const QString& display, const QString& group,
            const QList<SortDescriptor>& items, const QSet<QString>& affecting, const QList<SortDescriptor>& groups = {})
{
    Info info = make<SectionedFetchControllerColumnInformation>();
    info->setTableViewColumnIdentifier(identifier);
    info->setKeyPathToDisplay(display);
    info->setKeyPathToGroup(group);
    info->setSortDescriptorsForItems(items);
    info->setKeysAffectingSortDescriptorsForItems(affecting);
    info->setSortDescriptorsForGroups(groups);
    return info;
}

SortDescriptor ascending(const QString& key, SortDescriptor::Comparison comparison = SortDescriptor::Compare)
{
    return SortDescriptor(key, true, comparison);
}

} // namespace SharedSubView_SectionedPersonListFile

using namespace SharedSubView_SectionedPersonListFile;

SharedSubView_SectionedPersonList::SharedSubView_SectionedPersonList(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

SharedSubView_SectionedPersonList::~SharedSubView_SectionedPersonList()
{
    if (sectionsObserverToken_) UserDefaults::standardUserDefaults()->removeObserver(sectionsObserverToken_);
    if (TextField* field = externalProvidedSearchField_.data(); field && field->delegate() == this)
        field->setDelegate(nullptr);
    if (AquaSelectionContextualOutlineView* outline = outlineView_.data()) {
        outline->setContextualMenuDelegate(nullptr);
        outline->setKeyboardDelegate(nullptr);
        outline->setTarget(nullptr);
        if (QAbstractItemModel* model = outline->model()) model->disconnect(this);
    }
    // The controller is the outline's data source: it goes first.
    if (sectionedFetchController_) sectionedFetchController_->removeObserver(this);
    sectionedFetchController_.reset();
}

void SharedSubView_SectionedPersonList::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
    if (View* content = contentView()) outlineView_ = content->findChild<AquaSelectionContextualOutlineView*>();
    if (AquaSelectionContextualOutlineView* outline = outlineView_.data()) {
        outline->setContextualMenuDelegate(this);
        outline->setKeyboardDelegate(this);
    }
    sectionsObserverToken_ = UserDefaults::standardUserDefaults()->addObserver(
        this, UsesSectionsKey, 0, [this](KeyValueCoding*, const QString&, const KeyValueChange&) {
            sectionsSettingDidChange();
        });
}

QString SharedSubView_SectionedPersonList::subViewDisplayNameForClass()
{
    return localizedString(QStringLiteral("_Common_Persons"), CoreCommonTable, CoreBundle);
}

QVariant SharedSubView_SectionedPersonList::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(250, 120));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

// ---------------------------------------------------------------- the pane

QObject* SharedSubView_SectionedPersonList::pane() const { return functionPane(); }

bool SharedSubView_SectionedPersonList::paneAnswers(const char* signature) const
{
    const QObject* p = pane();
    return p && p->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature).constData()) >= 0;
}

bool SharedSubView_SectionedPersonList::paneAnswersYes(const char* method) const
{
    if (!paneAnswers((QByteArray(method) + "()").constData())) return false;
    bool answer = false;
    QMetaObject::invokeMethod(pane(), method, Qt::DirectConnection, Q_RETURN_ARG(bool, answer));
    return answer;
}

QObject* SharedSubView_SectionedPersonList::document() const
{
    PathPaneContainerController* container = pathPaneContainerController();
    return container ? container->document() : nullptr;
}

bool SharedSubView_SectionedPersonList::showHeaderTab() const
{
    return paneAnswersYes("showPersonListSubViewHeader");
}

// ---------------------------------------------------------------- set-up

void SharedSubView_SectionedPersonList::populateBottomButtonBar()
{
    ButtonBar* bar = bottomButtonBar();
    QObject* p = pane();
    if (!bar || !p || !paneAnswers("shouldShowSearchFieldInSectionedPersonList(QObject*)")) return;
    bool show = false;
    QMetaObject::invokeMethod(p, "shouldShowSearchFieldInSectionedPersonList", Qt::DirectConnection,
                              Q_RETURN_ARG(bool, show), Q_ARG(QObject*, this));
    if (!show) return;
    auto* holder = new SearchFieldHolder(QRectF(0, 0, 100, 15));
    auto* field = new TextField(holder);
    field->setGeometry(holder->rect());
    field->setFont(Fonts::systemFontOfSize(8));
    field->setPlaceholderText(localizedString(QStringLiteral("_Common_Search"), CoreCommonTable, CoreBundle));
    field->setClearButtonEnabled(true);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    bar->addView(holder, false, int(ButtonBarPositionLeft));
    QRectF frame = holder->frame();
    frame.moveTop(frame.y() - 1);
    holder->setFrame(frame);
    setExternalProvidedSearchField(field);
}

void SharedSubView_SectionedPersonList::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneContainerSubViewController::pathPaneContainerControllerDidFinishAddingPane();
    AquaSelectionContextualOutlineView* outline = outlineView_.data();
    ManagedObjectContext* context = managedObjectContext();
    if (!outline || !context || sectionedFetchController_) return;

    // 1.
    outline->setHeaderImage(QStringLiteral("genderIcon"), QStringLiteral("GenderTableHeader"));
    outline->setHeaderImage(QStringLiteral("hasMediaIcon"), QStringLiteral("HasMediaTableHeader"));
    outline->setHeaderImage(QStringLiteral("labelImage"), QStringLiteral("LabelTableHeader"));
    outline->setTarget(this);
    outline->setDoubleAction(QStringLiteral("rowDoubleClicked:"));

    // 2.
    const QString familySearch = QStringLiteral("isConnectedToFamilySearchIcon");
    const bool showsFamilySearch = paneAnswersYes("shouldShowFamilySearchColumn");
    if (showsFamilySearch)
        outline->setHeaderImage(familySearch, QStringLiteral("IsConnectedToFamilySearchTableHeader"));
    else
        outline->removeTableColumn(familySearch);

    // 3.
    const auto caseless = SortDescriptor::CaseInsensitiveCompare;
    const QString fullName = QStringLiteral("fullName");
    const QString cachedFullName = QStringLiteral("cached_fullName");
    const Info name = personColumn(QStringLiteral("name"), QStringLiteral("fullNameWithMarriedName"), QStringLiteral("lastName"),
                             {ascending(cachedFullName, caseless)}, {fullName}, {ascending(QStringLiteral("self"), caseless)});
    QList<Info> columns = {
        personColumn(QStringLiteral("genderIcon"), QStringLiteral("genderIcon"), QString(),
               {ascending(QStringLiteral("isFemale")), ascending(fullName)},
               {QStringLiteral("isFemale"), cachedFullName}),
        name,
        personColumn(QStringLiteral("birthDate"), QStringLiteral("birthDate"), QStringLiteral("birthDateDecadeString"),
               {ascending(QStringLiteral("cached_birthDateAsDate")), ascending(cachedFullName)},
               {QStringLiteral("cached_birthDateAsDate"), fullName},
               {ascending(QStringLiteral("self.intValue"))}),
        personColumn(QStringLiteral("hasMediaIcon"), QStringLiteral("hasMediaIcon"), QString(),
               {ascending(QStringLiteral("hasMedia")), ascending(cachedFullName)}, {}),
        personColumn(QStringLiteral("labelImage"), QStringLiteral("labelImage"), QString(),
               {ascending(QStringLiteral("labelsSorting")), ascending(cachedFullName)},
               {QStringLiteral("labelsSorting"), fullName}),
    };
    if (showsFamilySearch)
        columns << personColumn(familySearch, familySearch, QString(),
                          {ascending(QStringLiteral("isConnectedToFamilySearch")), ascending(cachedFullName)},
                          {QStringLiteral("isConnectedToFamilySearch"), fullName});
    sectionedFetchController_ = std::make_unique<SectionedFetchController>(context, PersonEntity, outline, columns);
    SectionedFetchController& controller = *sectionedFetchController_;
    controller.setColumnForGroupHeaders(name);
    controller.setDefaultSortColumn(name);
    controller.setKeyForPreferences(KeyForPreferences);
    controller.setDoNotUseSections(!UserDefaults::standardUserDefaults()->boolForKey(UsesSectionsKey));
    controller.setKeyPathsAffectingSearchPredicate({fullName});
    controller.setRelationshipKeyPathsForPrefetching(
        {QStringLiteral("mediaRelations"), QStringLiteral("additionalNames"), QStringLiteral("labels")});

    // 4.
    controller.addObserver(this, QStringLiteral("selectedObject"), 0,
                           [this](KeyValueCoding*, const QString&, const KeyValueChange&) { selectedObjectDidChange(); });
    controller.addObserver(this, QStringLiteral("searchPredicate"), 0,
                           [this](KeyValueCoding*, const QString&, const KeyValueChange&) { searchPredicateDidChange(); });
    if (QAbstractItemModel* model = outline->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &SharedSubView_SectionedPersonList::updateNumberOfItems);
        connect(model, &QAbstractItemModel::rowsInserted, this, &SharedSubView_SectionedPersonList::updateNumberOfItems);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SharedSubView_SectionedPersonList::updateNumberOfItems);
    }

    // 5.
    ManagedObjectRef first;
    if (paneAnswers("personToSelectInitiallyForSectionedPersonList(QObject*)")) {
        QVariant answer;
        QMetaObject::invokeMethod(pane(), "personToSelectInitiallyForSectionedPersonList", Qt::DirectConnection,
                                  Q_RETURN_ARG(QVariant, answer), Q_ARG(QObject*, this));
        first = ManagedObjectRef(personOf(answer));
    }
    if (!first) {
        if (auto* kvc = dynamic_cast<KeyValueCoding*>(document()))
            first = ManagedObjectRef(personOf(kvc->valueForKey(GlobalPersonKey)));
    }
    if (!first) first = ContextAdditions::startPerson(*context);
    if (first) controller.setObjectToSelectInitially(first.get());

    // 6.
    outline->sizeToFit();
    if (paneAnswersYes("personListShouldUseDelayedFetching"))
        controller.performDelayedInitialFetchRequest();
    else
        controller.performInitialFetchRequest();
    updateNumberOfItems();
}

void SharedSubView_SectionedPersonList::subViewWillBeRemoved()
{
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
    if (sectionedFetchController_) sectionedFetchController_->savePreferences();
}

// ---------------------------------------------------------------- selection

Person* SharedSubView_SectionedPersonList::selectedPerson() const
{
    return sectionedFetchController_ ? dynamic_cast<Person*>(sectionedFetchController_->selectedObject().get()) : nullptr;
}

void SharedSubView_SectionedPersonList::setSelectedPerson(Person* person)
{
    if (sectionedFetchController_) sectionedFetchController_->setSelectedObject(toVariant(person));
}

void SharedSubView_SectionedPersonList::selectedObjectDidChange()
{
    auto* protocol = dynamic_cast<SharedSubView_SectionedPersonListProtocol*>(pane());
    if (!protocol) return;
    Person* person = selectedPerson();
    if (auto* kvc = dynamic_cast<KeyValueCoding*>(document())) kvc->setValueForKey(toVariant(person), GlobalPersonKey);
    protocol->sectionedPersonListDidSelectPerson(this, person);
}

void SharedSubView_SectionedPersonList::sectionsSettingDidChange()
{
    if (!sectionedFetchController_) return;
    sectionedFetchController_->setDoNotUseSections(!UserDefaults::standardUserDefaults()->boolForKey(UsesSectionsKey));
    sectionedFetchController_->performInitialFetchRequest();
}

void SharedSubView_SectionedPersonList::updateNumberOfItems()
{
    if (sectionedFetchController_) setNumberOfItemsForDisplayName(sectionedFetchController_->numberOfObjects());
}

// ---------------------------------------------------------------- search

void SharedSubView_SectionedPersonList::setExternalProvidedSearchField(TextField* field)
{
    if (externalProvidedSearchField_ == field) return;
    if (TextField* old = externalProvidedSearchField_.data(); old && old->delegate() == this) old->setDelegate(nullptr);
    externalProvidedSearchField_ = field;
    if (field) field->setDelegate(this);
}

void SharedSubView_SectionedPersonList::controlTextDidChange(QObject* notification)
{
    Q_UNUSED(notification);
    TextField* field = externalProvidedSearchField_.data();
    if (!sectionedFetchController_ || !field) return;
    sectionedFetchController_->setSearchPredicate(searchPredicateForString(field->stringValue()));
}

void SharedSubView_SectionedPersonList::searchPredicateDidChange()
{
    // The controller drops a search that would hide every selectable person;
    // the field must not keep showing it.
    TextField* field = externalProvidedSearchField_.data();
    if (field && sectionedFetchController_ && sectionedFetchController_->searchPredicate().isNull()
        && !field->stringValue().isEmpty())
        field->setStringValue(QString());
}

Predicate SharedSubView_SectionedPersonList::searchPredicateForString(const QString& text)
{
    if (text.isEmpty()) return Predicate();
    static const QStringList formats = {
        QStringLiteral("cached_fullName CONTAINS[cd] %@"),
        QStringLiteral("ANY additionalNames.lastName CONTAINS[cd] %@"),
        QStringLiteral("ANY additionalNames.firstName CONTAINS[cd] %@"),
        QStringLiteral("ancestralFileNumberID BEGINSWITH[c] %@"),
        QStringLiteral("referenceNumberID BEGINSWITH[c] %@"),
        QStringLiteral("familySearchID BEGINSWITH[c] %@"),
        QStringLiteral("gedcomID BEGINSWITH[d] %@"),
    };
    QList<Predicate> all;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QList<Predicate> any;
        for (const QString& format : formats) any << Predicate::predicateWithFormat(format, {word});
        all << Predicate::orPredicate(any);
    }
    if (all.isEmpty()) return Predicate::predicateWithValue(true);
    return all.size() == 1 ? all.first() : Predicate::andPredicate(all);
}

// ---------------------------------------------------------------- menu

void SharedSubView_SectionedPersonList::addMenuItem(Menu* menu, const QString& key, const char* action, Person* person)
{
    MenuItem* item = menu->addItemWithTitle(localizedString(key, StringsTable), QString::fromLatin1(action));
    item->setTarget(this);
    item->setRepresentedObject(toVariant(person));
}

Menu* SharedSubView_SectionedPersonList::menuForSelectedObjects(const QVariantList& objects)
{
    QList<ManagedObjectRef> persons;
    for (const QVariant& value : objects) {
        if (Person* person = personOf(value)) persons << ManagedObjectRef(person);
    }
    if (persons.isEmpty()) return nullptr;
    auto* person = static_cast<Person*>(persons.first().get());
    const bool single = persons.size() == 1;
    auto* menu = new Menu(QString(), this);
    if (single && paneAnswers("personListDidClickEditButtonForPerson(QVariant)")) {
        addMenuItem(menu, QStringLiteral("_SharedSubView_PersonList_EditPersonContextualMenuItem"), "editButtonClicked:",
                    person);
        menu->addItem(MenuItem::separatorItem());
    }
    addMenuItem(menu,
                person->isBookmarked() ? QStringLiteral("_SharedSubView_PersonList_RemoveBookmarkMenuItem")
                                       : QStringLiteral("_SharedSubView_PersonList_AddBookmarkMenuItem"),
                "togglePersonBookmarked:", person);
    if (single && !person->boolValue(QStringLiteral("isStartPerson")))
        addMenuItem(menu, QStringLiteral("_SharedSubView_PersonList_SetStartPersonMenuItem"), "setStartPerson:", person);
    addMenuItem(menu,
                person->isPrivate() ? QStringLiteral("_SharedSubView_PersonList_SetIsNotPrivateInformation")
                                    : QStringLiteral("_SharedSubView_PersonList_SetIsPrivateInformation"),
                "togglePersonPrivate:", person);
    menu->addItem(MenuItem::separatorItem());
    MenuItem* labels = menu->addItemWithTitle(
        localizedString(QStringLiteral("_Common_ContextualMenu_ChangeLabel"), CoreCommonTable, CoreBundle));
    if (ManagedObjectContext* context = person->managedObjectContext())
        labels->setSubmenu(LabelMenus::labelMenuWithManagedObjectContext(*context, persons, this));
    if (paneAnswersYes("personListAllowsDeletition")) {
        menu->addItem(MenuItem::separatorItem());
        addMenuItem(menu, QStringLiteral("_SharedSubView_PersonList_DeletePerson"), "deletePerson:", person);
    }
    return menu;
}

// ---------------------------------------------------------------- actions

void SharedSubView_SectionedPersonList::togglePersonBookmarked(QObject* sender)
{
    if (Person* person = representedPerson(sender)) person->setIsBookmarked(!person->isBookmarked());
}

void SharedSubView_SectionedPersonList::togglePersonPrivate(QObject* sender)
{
    if (Person* person = representedPerson(sender)) person->setIsPrivate(!person->isPrivate());
}

void SharedSubView_SectionedPersonList::setStartPerson(QObject* sender)
{
    Person* person = representedPerson(sender);
    ManagedObjectContext* context = person ? person->managedObjectContext() : nullptr;
    if (context) ContextAdditions::setStartPerson(*context, person);
}

void SharedSubView_SectionedPersonList::editButtonClicked(QObject* sender)
{
    Person* person = representedPerson(sender);
    if (!person || !paneAnswers("personListDidClickEditButtonForPerson(QVariant)")) return;
    QMetaObject::invokeMethod(pane(), "personListDidClickEditButtonForPerson", Qt::DirectConnection,
                              Q_ARG(QVariant, toVariant(person)));
}

void SharedSubView_SectionedPersonList::editLabels(QObject* sender)
{
    Q_UNUSED(sender);
    if (QObject* doc = document(); doc && Menu::answersAction(doc, QStringLiteral("openEditLabelsSheet:")))
        Menu::sendAction(QStringLiteral("openEditLabelsSheet:"), doc, this);
}

void SharedSubView_SectionedPersonList::deletePerson(QObject* sender)
{
    if (!paneAnswersYes("personListAllowsDeletition") || !paneAnswers("deletePersonFromPersonList(QVariant)")) return;
    Person* person = representedPerson(sender);
    if (!person) person = selectedPerson();
    if (!person) return;
    QMetaObject::invokeMethod(pane(), "deletePersonFromPersonList", Qt::DirectConnection,
                              Q_ARG(QVariant, toVariant(person)));
}

bool SharedSubView_SectionedPersonList::aquaSelectionContextualTableViewPerformDeleteAction()
{
    deletePerson(nullptr);
    return true;
}

void SharedSubView_SectionedPersonList::rowDoubleClicked(QObject* sender)
{
    Q_UNUSED(sender);
    AquaSelectionContextualOutlineView* outline = outlineView_.data();
    if (!outline || !paneAnswers("personListDidClickEditButtonForPerson(QVariant)")) return;
    const int row = outline->clickedRow();
    Person* person = row >= 0 ? personOf(outline->itemAtRow(row)) : nullptr;
    if (!person) return;
    QMetaObject::invokeMethod(pane(), "personListDidClickEditButtonForPerson", Qt::DirectConnection,
                              Q_ARG(QVariant, toVariant(person)));
}

// ---------------------------------------------------------------- nib

void SharedSubView_SectionedPersonList::registerNib()
{
    Nib::registerNib(QStringLiteral("SharedSubView_SectionedPersonList"), [](NibContext& context) {
        auto* content = context.make<PersonListContentView>(QRectF(0, 0, 300, 400));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        auto* outline = new AquaSelectionContextualOutlineView(content);
        outline->setGeometry(content->rect());
        outline->setAllowsMultipleSelection(true);
        const auto iconColumn = [](const QString& identifier, const QString& title) {
            TableColumn c(identifier, title, identifier);
            c.dataCellKind = TableCellKind::Image;
            c.width = 20;
            c.minWidth = 20;
            c.maxWidth = 20;
            c.resizingMask = 0;
            c.alignment = Qt::AlignCenter;
            return c;
        };
        TableColumn name(QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("fullNameWithMarriedName"));
        name.width = 180;
        TableColumn birth(QStringLiteral("birthDate"), QStringLiteral("Birth"), QStringLiteral("birthDate"));
        birth.width = 80;
        outline->addTableColumn(iconColumn(QStringLiteral("genderIcon"), QStringLiteral("Gender")));
        outline->addTableColumn(name);
        outline->addTableColumn(birth);
        outline->addTableColumn(iconColumn(QStringLiteral("hasMediaIcon"), QStringLiteral("Media")));
        outline->addTableColumn(iconColumn(QStringLiteral("labelImage"), QStringLiteral("Labels")));
        outline->addTableColumn(
            iconColumn(QStringLiteral("isConnectedToFamilySearchIcon"), QStringLiteral("FamilySearch")));
        context.addTopLevelObject(content);
        context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
    });
}

#include "moc_SharedSubView_SectionedPersonList.cpp"
