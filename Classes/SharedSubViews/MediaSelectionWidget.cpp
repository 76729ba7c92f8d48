/*
 * Lets the user pick one medium from a list sorted by title. Either constructor registers the nib,
 * whose builder creates the array controller and the table and stores them in the owner;
 * nibDidLoad then gives the controller its context and connects double click and search field. The
 * base class reaches the list through pickerArrayController and the filter through
 * predicateForSearchString, while the choice is read back from the controller's selection and not
 * stored separately.
 */
#include "Classes/SharedSubViews/MediaSelectionWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/SharedSubViews/SelectionWidgetSupport.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"

namespace MediaSelectionWidgetFile {
const QString nibBaseName = QStringLiteral("MediaSelectionWidget");
} // namespace MediaSelectionWidgetFile

MediaSelectionWidget::MediaSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent)
    : BaseSelectionWidget(context, parent)
{
    // Done in the constructor so that the nib is known before the first show; registerNib returns
    // at once when an earlier widget has already registered it.
    registerNib();
}

MediaSelectionWidget::MediaSelectionWidget(QObject* parent) : BaseSelectionWidget(nullptr, parent)
{
    registerNib();
}

MediaSelectionWidget::~MediaSelectionWidget() = default;

Platform::Predicate MediaSelectionWidget::predicateForSearchString(const QString& text)
{
    // Empty text means no filter, but blanks count as text. "old house" finds "The Old House" and
    // not "House, old", since the text is searched for as one piece.
    if (text.isEmpty()) return Platform::Predicate();
    return Platform::Predicate::predicateWithFormat(QStringLiteral("title CONTAINS[cd] %@"), {text});
}

BaseMedia* MediaSelectionWidget::selectedMedia() const
{
    // Before the nib has loaded there is no controller, which callers see as nothing selected.
    if (!mediaArrayController_) return nullptr;
    const QVariantList selected = mediaArrayController_->selectedObjects();
    return selected.isEmpty() ? nullptr : Platform::objectFromVariant<BaseMedia>(selected.first());
}

QVariant MediaSelectionWidget::selectedMediaObject() const
{
    BaseMedia* media = selectedMedia();
    return media ? Platform::toVariant(media) : QVariant();
}

Platform::ArrayController* MediaSelectionWidget::pickerArrayController() const { return mediaArrayController_.data(); }

QString MediaSelectionWidget::nibName() const { return QStringLiteral("MediaSelectionWidget.nib"); }

void MediaSelectionWidget::nibDidLoad()
{
    if (!mediaArrayController_ || !tableView_) return;
    // The context has to be set before prepareContent, because the controller gets its media from
    // it.
    mediaArrayController_->setManagedObjectContext(context_.data());
    mediaArrayController_->prepareContent();
    tableView_->setTarget(this);
    tableView_->setDoubleAction(QStringLiteral("commit:"));
    // Connected with this as the receiver, so Qt drops the connection when the widget is
    // destroyed.
    connect(searchField_.data(), &QLineEdit::textChanged, this, [this] { searchFieldChanged(searchField_.data()); });
}

void MediaSelectionWidget::registerNib()
{
    using namespace SelectionWidgetSupport;
    if (Platform::Nib::hasNib(MediaSelectionWidgetFile::nibBaseName)) return;
    // The builder captures nothing and takes the widget from the nib's owner, so one registration
    // serves all later widgets.
    Platform::Nib::registerNib(MediaSelectionWidgetFile::nibBaseName, [](Platform::NibContext& nib) {
        auto* owner = qobject_cast<MediaSelectionWidget*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no MediaSelectionWidget"));
            return;
        }
        // The entity is the nib's: every kind of medium.
        auto* controller = new Platform::ArrayController();
        controller->setEntityName(QStringLiteral("BaseMedia"));
        controller->setSortDescriptors({Platform::SortDescriptor(QStringLiteral("title"), true, Platform::SortDescriptor::LocalizedCaseInsensitiveCompare)});
        const QList<Platform::TableColumn> columns = {
            iconColumn(QStringLiteral("icon"), "_SelectionWidget_KindColumn", QStringLiteral("objectIcon"),
                       QStringLiteral("HasMediaTableHeader")),
            textColumn(QStringLiteral("title"), "_SelectionWidget_TitleColumn", QStringLiteral("title"), 300),
            textColumn(QStringLiteral("date"), "_SelectionWidget_DateColumn", QStringLiteral("date"), 90),
        };
        const NibParts parts = buildContent(nib, controller, columns, QStringLiteral("selectButton"));
        // These outlets are what nibDidLoad works on. They are QPointers in the case of the
        // controller and the select button, which turn null when the object is deleted.
        owner->mediaArrayController_ = controller;
        owner->searchField_ = parts.searchField;
        owner->tableView_ = parts.table;
        owner->selectButton_ = parts.commitButton;
    });
}

#include "moc_MediaSelectionWidget.cpp"
