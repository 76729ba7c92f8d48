/*
 * Keeps a list of event pictures in the user defaults and shows it through two pull-downs and an
 * array controller. A choice in either pull-down opens a file panel; when that ends, the picture
 * is read, reduced if needed, and stored under the event key named by the selected tag. The
 * defaults list is the only record of the pictures, so each change is written there first. The
 * icon cache, the menus and the controller are refreshed afterwards, because the menus and the
 * controller are filled from that list.
 */
#include "Classes/Application/PreferencePaneEventIcons.h"

#include "Classes/SharedSubViews/EventMenus.h"
#include "Classes/Application/PreferencePaneNibs2.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/View.h"

#include <QFile>
#include <QImageReader>

namespace PreferencePaneEventIconsCpp {

Platform::UserDefaults* defaults()
{
    return Platform::UserDefaults::standardUserDefaults();
}

// Searches the whole list for an entry with this event key. An entry that is not a map yields an
// empty key and so matches no real event.
bool listHasKey(const QVariantList& list, const QString& eventKey)
{
    for (const QVariant& entry : list)
        if (entry.toMap().value(PreferencePaneEventIcons::EventKeyKey).toString() == eventKey) return true;
    return false;
}

// Moves item to the end of menu (menus own their items, so a copy goes over).
void moveItem(Platform::MenuItem* item, Platform::Menu* from, Platform::Menu* to)
{
    // The copy has to be made before the removal, and item must not be used once this function
    // returns.
    to->addItem(item->copy());
    from->removeItem(item);
}

Platform::Menu* menuWithTitleItem(const QString& title)
{
    auto* menu = new Platform::Menu;
    Platform::MenuItem* titleItem = menu->addItemWithTitle(title);
    // eventTypeForTag() refuses -1, so a selected title item never leads to a stored picture.
    titleItem->setTag(-1);
    return menu;
}

} // namespace PreferencePaneEventIconsCpp

using namespace PreferencePaneEventIconsCpp;

QString localizedNameOfAnyEventKey(const QString& eventKey)
{
    // The family name is used only if the key is known as a family event and not as a person
    // event. A key known to both, or to neither, is looked up as a person event.
    if (EventCatalogue::eventTypeInfoForKey(EventKind::Family, eventKey)
        && !EventCatalogue::eventTypeInfoForKey(EventKind::Person, eventKey))
        return EventCatalogue::localizedStringForEventKey(EventKind::Family, eventKey);
    return EventCatalogue::localizedStringForEventKey(EventKind::Person, eventKey);
}

PreferencePaneEventIcons::PreferencePaneEventIcons(QObject* parent) : VLPreferencePane(parent) {}

PreferencePaneEventIcons::~PreferencePaneEventIcons() = default;

// Fills the controller as soon as it is set, so it need not wait for the next change. Null is
// allowed, as reloadEventInfos() then returns at once.
void PreferencePaneEventIcons::setEventInfoArrayController(Platform::ArrayController* controller)
{
    eventInfoArrayController_ = controller;
    reloadEventInfos();
}

// Puts both kinds into one number range without overlap: person type 3 gives 3, family type 3
// gives -13, and family type 0 gives -10.
qint64 PreferencePaneEventIcons::tagForEventType(EventKind kind, qint64 type)
{
    return kind == EventKind::Family ? -10 - type : type;
}

// Reverses tagForEventType(): -13 is negative, so the kind is family and the type is 13 - 10 = 3.
// Either output pointer may be null, and both outputs are left alone on false.
bool PreferencePaneEventIcons::eventTypeForTag(qint64 tag, EventKind* kind, qint64* type)
{
    // Values from -1 to -9 lie between the two ranges and name no type.
    if (tag == -1 || (tag < 0 && tag > -10)) return false;
    const EventKind k = tag < 0 ? EventKind::Family : EventKind::Person;
    const qint64 t = tag < 0 ? -tag - 10 : tag;
    // A number in the right range still has to be a type that the catalogue knows.
    if (!EventCatalogue::eventTypeInfo(k, t)) return false;
    if (kind) *kind = k;
    if (type) *type = t;
    return true;
}

// Splits all event types between the two pull-downs according to the stored list. Call it after
// that list has been written, or the types will land in the wrong menu.
void PreferencePaneEventIcons::updateAddEventMenu()
{
    Platform::Menu* addMenu = menuWithTitleItem(
        PreferencePaneNibs2::text("_PreferencePaneEventIcons_AddEventPopUpButton", "Add Picture"));
    Platform::Menu* replaceMenu = menuWithTitleItem(
        PreferencePaneNibs2::text("_PreferencePaneEventIcons_ReplaceEventPopUpButton", "Replace Picture"));
    // These two menus are only sources: their items are copied out, and the menus are deleted on
    // return.
    std::unique_ptr<Platform::Menu> personMenu(EventMenus::eventMenu(EventKind::Person));
    std::unique_ptr<Platform::Menu> familyMenu(EventMenus::eventMenu(EventKind::Family));
    const QVariantList infos = defaults()->arrayForKey(EventCatalogue::eventInfosUserDefaultsKey());

    // Types with a picture of their own go to the replace menu; the rest stay
    // to be added. Moved items leave the menu, so the next one is examined at
    // the same position.
    for (qint64 i = 0; i < personMenu->numberOfItems();) {
        Platform::MenuItem* item = personMenu->itemAtIndex(i);
        if (item->tag() >= 0 && listHasKey(infos, item->representedObject().toString())) {
            moveItem(item, personMenu.get(), replaceMenu);
            continue;
        }
        ++i;
    }
    for (qint64 i = 0; i < familyMenu->numberOfItems();) {
        Platform::MenuItem* item = familyMenu->itemAtIndex(i);
        if (item->tag() >= 0) {
            // The tag must be changed before the item is moved, since the copy takes the tag
            // along. An item that stays behind keeps the new tag for the later move into the add
            // menu.
            item->setTag(tagForEventType(EventKind::Family, item->tag()));
            if (listHasKey(infos, item->representedObject().toString())) {
                moveItem(item, familyMenu.get(), replaceMenu);
                continue;
            }
        }
        ++i;
    }
    while (personMenu->numberOfItems() > 0) moveItem(personMenu->itemAtIndex(0), personMenu.get(), addMenu);
    // Separates the remaining person events from the family events that follow.
    addMenu->addItem(Platform::MenuItem::separatorItem());
    while (familyMenu->numberOfItems() > 0) moveItem(familyMenu->itemAtIndex(0), familyMenu.get(), addMenu);

    // Without a button to take the menu, it has to be deleted here.
    if (addPopUpButton_) addPopUpButton_->setMenu(addMenu);
    else delete addMenu;
    if (replacePopUpButton_) {
        // The title item counts as one, so more than one item means there is a picture to replace.
        // The count is taken before the menu is handed to the button.
        const bool any = replaceMenu->numberOfItems() > 1;
        replacePopUpButton_->setMenu(replaceMenu);
        replacePopUpButton_->setEnabled(any);
    } else {
        delete replaceMenu;
    }
}

void PreferencePaneEventIcons::add(QObject* sender)
{
    choosePicture(sender, true);
}

void PreferencePaneEventIcons::replace(QObject* sender)
{
    choosePicture(sender, false);
}

void PreferencePaneEventIcons::choosePicture(QObject* sender, bool limitTypes)
{
    auto* panel = new Platform::OpenPanel;
    if (limitTypes)
        panel->setAllowedFileTypes({QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("gif"), QStringLiteral("png")});
    // A sender that is not a pop-up gives null here and the tag -1, with which no picture is
    // stored.
    QPointer<Platform::PopUpButton> pullDown = qobject_cast<Platform::PopUpButton*>(sender);
    QPointer<Platform::OpenPanel> guardedPanel = panel;
    QPointer<PreferencePaneEventIcons> self = this;
    // The pull-down's choice is read when the panel ends, so keep its tag now:
    // rebuilding the menus meanwhile would drop the selection.
    const qint64 tag = pullDown ? pullDown->selectedTag() : -1;
    QWidget* window = contentView() ? contentView()->window() : nullptr;
    // The sheet may end after the pane, panel or button has been destroyed, so the callback holds
    // QPointers. Without the pane or panel it does nothing.
    panel->beginSheetModalForWindow(window, [self, guardedPanel, pullDown, tag](int response) {
        if (!self || !guardedPanel) return;
        // Restores the choice made at the start, because addPictureDidEnd() reads the tag from the
        // button again.
        if (pullDown && pullDown->selectedTag() != tag) pullDown->selectItemWithTag(tag);
        self->addPictureDidEnd(guardedPanel, response, pullDown);
    });
}

void PreferencePaneEventIcons::addPictureDidEnd(Platform::OpenPanel* panel, int returnCode, Platform::PopUpButton* pullDown)
{
    if (returnCode != Platform::ModalResponseOK || !panel) return;
    const QString path = panel->URLs().value(0);
    // Declared before the reader so that it is destroyed after it; the reader uses the file
    // without owning it.
    QFile file;
    QString why;
    QImage image;
    QImageReader reader;
    // If the file cannot be opened, the image stays null and takes the same error path as a
    // picture that cannot be decoded.
    if (Platform::SafeFile::open(file, path, {Platform::SafeFile::MaxPictureBytes, QString(), true}, &why)) {
        reader.setDevice(&file);
        // Applies the orientation stored in the picture, so that a rotated photo comes out
        // upright.
        reader.setAutoTransform(true);
        image = reader.read();
        why = reader.errorString();
    }
    if (image.isNull()) {
        Platform::log(QStringLiteral("Event picture \"%1\" could not be read: %2").arg(path, why));
        auto* alert = new Platform::Alert;
        alert->setMessageText(PreferencePaneNibs2::text("_PreferencePaneEventIcons_UnreadablePicture",
                                                        "The picture could not be read."));
        alert->setInformativeText(
            PreferencePaneNibs2::text("_PreferencePaneEventIcons_UnreadablePictureInfo",
                                      "Choose a JPEG, GIF or PNG image. The event keeps its present icon."));
        alert->runModal();
    } else {
        storePicture(image, pullDown ? pullDown->selectedTag() : -1);
    }
    // Runs after a failed read too, so the menus and the list are rebuilt from the stored data in
    // either case.
    EventCatalogue::resetEventIconCache();
    updateAddEventMenu();
    reloadEventInfos();
}

// Does all checks and conversions before touching the defaults, so a false result leaves the
// stored list as it was.
bool PreferencePaneEventIcons::storePicture(const QImage& image, qint64 tag)
{
    EventKind kind = EventKind::Person;
    qint64 type = -1;
    if (image.isNull() || !eventTypeForTag(tag, &kind, &type)) return false;
    const QString key = EventCatalogue::eventKeyForType(kind, type);
    QImage picture = image;
    // Only larger pictures are scaled: 512 by 256 becomes 128 by 64, while 64 by 64 stays as it
    // is.
    if (picture.width() > MaximumPictureSize || picture.height() > MaximumPictureSize)
        picture = picture.scaled(MaximumPictureSize, MaximumPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QByteArray png = Platform::Images::pngRepresentation(picture);
    if (png.isEmpty()) return false;
    QVariantList infos = defaults()->arrayForKey(EventCatalogue::eventInfosUserDefaultsKey());
    // Dropping the old entry before appending keeps one entry per event type. A replaced picture
    // therefore moves to the end of the list.
    infos.removeIf([&](const QVariant& entry) { return entry.toMap().value(EventKeyKey).toString() == key; });
    infos.append(QVariantMap{{EventKeyKey, key}, {IconKey, png}});
    defaults()->setObject(infos, EventCatalogue::eventInfosUserDefaultsKey());
    EventCatalogue::resetEventIconCache();
    updateAddEventMenu();
    reloadEventInfos();
    return true;
}

void PreferencePaneEventIcons::remove(QObject*)
{
    // Without a controller there is no selection to tell which entry is meant.
    if (!eventInfoArrayController_) return;
    const QVariantList selected = eventInfoArrayController_->selectedObjects();
    if (selected.isEmpty()) return;
    QVariantList infos = defaults()->arrayForKey(EventCatalogue::eventInfosUserDefaultsKey());
    // Only the first selected entry counts. It is matched by event key rather than by position, so
    // the stored list need not be in the order shown.
    const QString key = selected.first().toMap().value(EventKeyKey).toString();
    infos.removeIf([&](const QVariant& entry) { return entry.toMap().value(EventKeyKey).toString() == key; });
    defaults()->setObject(infos, EventCatalogue::eventInfosUserDefaultsKey());
    EventCatalogue::resetEventIconCache();
    updateAddEventMenu();
    reloadEventInfos();
}

// Drops all the user's pictures at once by removing the whole list. The menus are rebuilt after
// the standard icons are set, and so read the list as those two steps leave it.
void PreferencePaneEventIcons::reset(QObject*)
{
    defaults()->removeObjectForKey(EventCatalogue::eventInfosUserDefaultsKey());
    EventCatalogue::setStandardEventIcons();
    updateAddEventMenu();
    EventCatalogue::resetEventIconCache();
    reloadEventInfos();
}

void PreferencePaneEventIcons::awakeFromNib()
{
    updateAddEventMenu();
    reloadEventInfos();
}

// Hands the stored list to the controller as new content; nothing flows back from the controller
// to the defaults here.
void PreferencePaneEventIcons::reloadEventInfos()
{
    if (!eventInfoArrayController_) return;
    eventInfoArrayController_->setContent(defaults()->arrayForKey(EventCatalogue::eventInfosUserDefaultsKey()));
}

#include "moc_PreferencePaneEventIcons.cpp"
