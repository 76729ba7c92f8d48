/*
 * Edits one family in three tabs built in code under a nib name. The constructor registers the
 * builder, which makes the three views and an object controller and stores them in the owner's
 * outlets. Once that has run, nibForTabViewsDidLoad turns the outlets into tabs and gives the
 * controller the family.
 */
#include "Classes/FunctionPanes/Edit/FamilyEditWidget.h"

#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"

namespace FamilyEditWidgetDetail {

const QString tabsNibName = QStringLiteral("FamilyEditWidget.nib");

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), BaseTabbedEditWidget::StringsTable);
}

} // namespace FamilyEditWidgetDetail

// A null family is accepted: the base then gets a null context, and the methods that use family_
// check it or pass the null on. Registering here puts the builder in place before the tab views
// can be asked for.
FamilyEditWidget::FamilyEditWidget(Family* family, QObject* parent)
    : BaseTabbedEditWidget(family ? family->managedObjectContext() : nullptr, parent), family_(family)
{
    registerNib();
}

FamilyEditWidget::~FamilyEditWidget() = default;

BaseObject* FamilyEditWidget::editedObject() const
{
    return family_.get();
}

QString FamilyEditWidget::nibNameForTabViews() const
{
    return FamilyEditWidgetDetail::tabsNibName;
}

QString FamilyEditWidget::title() const
{
    return QString();
}

QList<Platform::ManagedObjectRef> FamilyEditWidget::objectsToAddToToDo() const
{
    if (!family_) return {};
    return {Platform::ManagedObjectRef(family_.get())};
}

// Needs the outlets the builder sets. The tabs are added as events, notes, media.
void FamilyEditWidget::nibForTabViewsDidLoad()
{
    using FamilyEditWidgetDetail::text;
    addViewToTabView(eventsView_.data(), text("_FamilyEditWidget_EventsTabViewName"));
    addViewToTabView(notesView_.data(), text("_FamilyEditWidget_NotesTabViewName"));
    addViewToTabView(mediaView_.data(), text("_FamilyEditWidget_MediaTabViewName"));
    prepareRecordTabs(EventKind::Family);
    if (familyObjectController_ && family_) familyObjectController_->setContent(Platform::toVariant(family_));
}

// Registers once per process. The builder captures nothing and takes its editor from nib.owner(),
// so the same registration serves every later instance.
void FamilyEditWidget::registerNib()
{
    if (Platform::Nib::hasNib(FamilyEditWidgetDetail::tabsNibName)) return;
    Platform::Nib::registerNib(FamilyEditWidgetDetail::tabsNibName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<FamilyEditWidget*>(nib.owner());
        // Without an owner of this class there are no outlets to fill, so loading fails before any
        // view is made.
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no FamilyEditWidget"));
            return;
        }
        Platform::View* events = buildEventsView(nib, owner, EventKind::Family);
        nib.addTopLevelObject(events);
        Platform::View* notes = buildNotesView(nib, owner);
        nib.addTopLevelObject(notes);
        Platform::View* media = buildMediaView(nib, owner);
        nib.addTopLevelObject(media);
        auto* controller = nib.make<Platform::ObjectController>(QVariant());
        // The events view owns the controller. The outlet is a QPointer, so it turns null when
        // that view is deleted.
        controller->setParent(events);

        owner->eventsView_ = events;
        owner->notesView_ = notes;
        owner->mediaView_ = media;
        owner->familyObjectController_ = controller;
    });
}

// --- Outlets ------------------------------------------------------------

Platform::ObjectController* FamilyEditWidget::familyObjectController() const
{
    return familyObjectController_.data();
}

#include "moc_FamilyEditWidget.cpp"
