/*
 * Lets the user browse the system media library and hands the chosen pictures to the delegate as
 * import dictionaries. Loading runs in stages: sources, then each source's root group, then the
 * objects of the selected group. Each stage connects to a change signal and also runs its handler
 * at once, so data already loaded and data arriving later take the same path. An optional without
 * a value means "still loading", while an empty one means "nothing there". The selected group's
 * objects pass through the search filter into arrangedObjects_, whose order must match the
 * browser's item indexes because import() looks pictures up by them.
 */
#include "Classes/Media/AppleMediaLibrarySheet.h"

#include "Classes/Media/MediaSheetNib.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ProgressIndicator.h"
#include "Platform/UI/View.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimeZone>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace AppleMediaLibrarySheetDetail {

const QString className = QStringLiteral("AppleMediaLibrarySheet");

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key));
}

QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// Case and diacritics ignored, as a search for "mere" should find "Mère".
QString folded(const QString& value)
{
    // Compatibility decomposition splits a letter from its accents and also expands joined forms.
    // "É" becomes "E" plus a combining accent, and the ligature "ﬁ" becomes the two letters "fi",
    // so a search for "fi" matches it.
    const QString decomposed = value.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing &&
            c.category() != QChar::Mark_SpacingCombining)
            result.append(c);
    // Folding comes last, on the bare letters: "É" has become "E" and ends as "e". Both the search
    // text and the names must pass through here, or they would not compare equal.
    return result.toCaseFolded();
}

// 1 January 2001, 00:00 UTC: what "DateAsTimerInterval" counts from.
QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// A null widget is ignored, so callers can pass the data of a guarded pointer without checking
// whether the nib has loaded or the view is gone.
void setShown(QWidget* widget, bool shown)
{
    if (widget) widget->setHidden(!shown);
}

// Visibility and animation change together, so a hidden indicator does not keep animating. Null is
// ignored, as in setShown().
void setSpinning(Platform::ProgressIndicator* indicator, bool spinning)
{
    if (!indicator) return;
    indicator->setHidden(!spinning);
    if (spinning)
        indicator->startAnimation();
    else
        indicator->stopAnimation();
}

} // namespace AppleMediaLibrarySheetDetail

AppleMediaLibrarySheet::AppleMediaLibrarySheet(std::unique_ptr<Platform::MediaLibrary> library)
    : mediaLibrary_(std::move(library))
{
    // A library passed in is used as it is, with whatever options it was built with;
    // mediaLibraryOptions() applies only to the default one made here. After this line
    // mediaLibrary_ is not null, which nibDidLoad() relies on.
    if (!mediaLibrary_) mediaLibrary_ = std::make_unique<Platform::MediaLibrary>(mediaLibraryOptions());
    registerNib();
}

AppleMediaLibrarySheet::~AppleMediaLibrarySheet()
{
    // The browser holds this sheet as its delegate and may still be alive, so the link is cut
    // before the sheet's members go away.
    if (mediaObjectsImageBrowser_) {
        mediaObjectsImageBrowser_->setDelegate(nullptr);
        mediaObjectsImageBrowser_->setContent(QVariant());
    }
    if (mediaLibrary_) QObject::disconnect(mediaLibrary_.get(), nullptr, this, nullptr);
    // Passing no value disconnects the root group signals of the sources, and the next call does
    // the same for the selected group. Both run while the members they touch still exist.
    setMediaSources(std::nullopt);
    setSelectedMediaGroup(nullptr);
}

std::shared_ptr<AppleMediaLibrarySheet> AppleMediaLibrarySheet::create(QObject* delegate,
                                                                       std::unique_ptr<Platform::MediaLibrary> library)
{
    auto sheet = BaseSheet::create<AppleMediaLibrarySheet>(std::move(library));
    sheet->setAppleMediaLibrarySheetDelegate(delegate);
    return sheet;
}

QVariantMap AppleMediaLibrarySheet::mediaLibraryOptions()
{
    return {{Platform::MediaLoadSourceTypesKey, int(Platform::MediaSourceTypeImage)},
            {Platform::MediaLoadExcludeSourcesKey, QStringList{Platform::MediaSourcePhotoBoothIdentifier}}};
}

// Only checks that the pictures folder exists, not that it holds any media. The sheet can
// therefore open and then find no sources, which mediaSourcesDidChange() answers with a message.
bool AppleMediaLibrarySheet::appleMediaLibrarySheetIsAvailable(const QString& picturesFolder)
{
    const QString folder = picturesFolder.isEmpty() ? Platform::MediaLibrary::defaultPicturesFolder() : picturesFolder;
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

// Returns an empty map for an object that is not a local file; import() takes that as the sign to
// skip it. The title and date are optional and are left out when missing or unreadable.
QVariantMap AppleMediaLibrarySheet::photoImportDictionary(const Platform::MediaObject& object)
{
    QVariantMap photo;
    if (!object.url.isLocalFile()) return photo;
    photo.insert(QStringLiteral("imagePath"), object.url.toLocalFile());
    if (!object.name.isEmpty()) photo.insert(QStringLiteral("title"), object.name);
    // The interval is in seconds and may have a fraction, so it is rounded to whole milliseconds.
    // 86400.5 becomes 86,400,500 ms, which gives 2 January 2001, 00:00:00.500 UTC. A value that
    // does not convert to a number leaves the date out.
    const QVariant interval = object.attributes.value(Platform::MediaObjectDateAsTimeIntervalKey);
    if (interval.isValid()) {
        bool ok = false;
        const double seconds = interval.toDouble(&ok);
        if (ok)
            photo.insert(QStringLiteral("date"),
                         AppleMediaLibrarySheetDetail::referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0))));
    }
    return photo;
}

QString AppleMediaLibrarySheet::titleForHeader() const
{
    return AppleMediaLibrarySheetDetail::text("_AppleMediaLibrarySheet_Title");
}

QString AppleMediaLibrarySheet::nibName() const
{
    return AppleMediaLibrarySheetDetail::className;
}

void AppleMediaLibrarySheet::nibDidLoad()
{
    if (Platform::ImageBrowserView* browser = mediaObjectsImageBrowser_.data()) {
        browser->setDelegate(this);
        browser->setZoomValue(0.5);
    }
    if (outlineView_)
        connect(outlineView_.data(), &QTreeWidget::itemSelectionChanged, this, [this] { outlineSelectionDidChange(); });
    if (searchField_)
        connect(searchField_.data(), &QLineEdit::textChanged, this, [this] { searchFieldChanged(searchField_.data()); });
    updateImportButton();
    // Asking for the sources starts loading them; each later announcement
    // arrives on the main thread.
    connect(mediaLibrary_.get(), &Platform::MediaLibrary::mediaSourcesChanged, this, [this] { mediaSourcesDidChange(); });
    // Runs once by hand after connecting, so sources that are already there are shown and a change
    // from now on is not missed.
    mediaSourcesDidChange();
}

// MARK: - Following the library

void AppleMediaLibrarySheet::mediaSourcesDidChange()
{
    using namespace AppleMediaLibrarySheetDetail;
    const std::optional<QMap<QString, Platform::MediaSource*>> sources = mediaLibrary_->mediaSources();
    // No value means the library is still loading: the spinner shows and the handler waits for the
    // next signal. An empty map falls through to the message below instead.
    if (!sources) {
        setShown(mainViewsContainerView_.data(), false);
        setSpinning(mainProgressIndicator_.data(), true);
        return;
    }
    setMediaSources(sources);
    // The spinner is left alone here; rootMediaGroupDidChange() stops it once the root groups are
    // in.
    if (!sources->isEmpty()) {
        // The main area waits for the root groups.
        setShown(noMediaLibrariesFoundMessageTextField_.data(), false);
    } else {
        setShown(mainViewsContainerView_.data(), false);
        setSpinning(mainProgressIndicator_.data(), false);
        setShown(noMediaLibrariesFoundMessageTextField_.data(), true);
    }
}

void AppleMediaLibrarySheet::setMediaSources(const std::optional<QMap<QString, Platform::MediaSource*>>& sources)
{
    // The old sources are disconnected before the map is replaced. A source present in both maps
    // would otherwise be connected twice and run the handler twice for each change.
    if (mediaSources_)
        for (Platform::MediaSource* source : *mediaSources_)
            if (source) QObject::disconnect(source, &Platform::MediaSource::rootMediaGroupChanged, this, nullptr);
    loadedMediaSourceRootGroups_.clear();
    notLoadedMediaSources_.clear();
    mediaSources_ = sources;
    if (!mediaSources_) return;
    for (Platform::MediaSource* source : *mediaSources_) {
        if (!source) continue;
        // The closure keeps a guarded pointer, so it does nothing if the source has been destroyed
        // by the time it runs.
        QPointer<Platform::MediaSource> guarded(source);
        connect(source, &Platform::MediaSource::rootMediaGroupChanged, this, [this, guarded] {
            if (guarded) rootMediaGroupDidChange(guarded.data());
        });
        // A source may already have its root group and send no further signal, so its state is
        // read now. This also puts each source into either the loaded or the waiting list.
        rootMediaGroupDidChange(source);
    }
}

// Entries whose group has been destroyed turn null in the guarded list and are skipped, so callers
// get only live pointers. They are valid for immediate use, not for keeping.
QList<Platform::MediaGroup*> AppleMediaLibrarySheet::loadedMediaSourceRootGroups() const
{
    QList<Platform::MediaGroup*> groups;
    for (const QPointer<Platform::MediaGroup>& group : loadedMediaSourceRootGroups_)
        if (group) groups.append(group.data());
    return groups;
}

QList<Platform::MediaSource*> AppleMediaLibrarySheet::notLoadedMediaSources() const
{
    QList<Platform::MediaSource*> sources;
    for (const QPointer<Platform::MediaSource>& source : notLoadedMediaSources_)
        if (source) sources.append(source.data());
    return sources;
}

void AppleMediaLibrarySheet::rootMediaGroupDidChange(Platform::MediaSource* source)
{
    using namespace AppleMediaLibrarySheetDetail;
    // Moves a source from waiting to loaded once it has a root group. Both lists are checked
    // before appending, because a source can announce a change more than once and would otherwise
    // appear twice.
    if (Platform::MediaGroup* root = source->rootMediaGroup()) {
        notLoadedMediaSources_.removeAll(QPointer<Platform::MediaSource>(source));
        if (!loadedMediaSourceRootGroups_.contains(QPointer<Platform::MediaGroup>(root)))
            loadedMediaSourceRootGroups_.append(root);
    } else if (!notLoadedMediaSources_.contains(QPointer<Platform::MediaSource>(source))) {
        notLoadedMediaSources_.append(source);
    }
    // The outline is not rebuilt while a listed source is still waiting, nor when no live root
    // group exists. With two sources listed as waiting, the first to load returns here and the
    // second builds the outline.
    if (!notLoadedMediaSources().isEmpty() || loadedMediaSourceRootGroups().isEmpty()) return;
    rebuildOutline();
    setShown(mainViewsContainerView_.data(), true);
    setSpinning(mainProgressIndicator_.data(), false);
}

void AppleMediaLibrarySheet::rebuildOutline()
{
    QTreeWidget* outline = outlineView_.data();
    if (!outline) return;
    // Clearing the tree and reselecting an item would both emit itemSelectionChanged. That would
    // reach setSelectedMediaGroup(), losing the selected group and the user's search text in the
    // middle of a rebuild.
    const QSignalBlocker blocker(outline);
    outline->clear();
    // The keys are item pointers that clear() has just deleted, so the map has to be emptied with
    // the tree.
    itemGroups_.clear();
    // Builds the item for a group and, by calling itself, those of its subgroups. It is a
    // std::function because a plain lambda cannot refer to itself by name. Each item is then owned
    // by its parent item or by the tree.
    std::function<QTreeWidgetItem*(Platform::MediaGroup*)> makeItem = [&](Platform::MediaGroup* group) {
        auto* item = new QTreeWidgetItem(QStringList{group->name()});
        itemGroups_.insert(item, group);
        for (Platform::MediaGroup* child : group->childGroups()) item->addChild(makeItem(child));
        return item;
    };
    for (Platform::MediaGroup* root : loadedMediaSourceRootGroups()) outline->addTopLevelItem(makeItem(root));
    // Only the top level opens; deeper folders stay closed.
    for (int i = 0; i < outline->topLevelItemCount(); ++i) outline->topLevelItem(i)->setExpanded(true);
    // A group shown before keeps its place in the rebuilt outline.
    for (auto it = itemGroups_.cbegin(); it != itemGroups_.cend(); ++it)
        if (it.value() && it.value() == selectedMediaGroup_) it.key()->setSelected(true);
}

Platform::MediaGroup* AppleMediaLibrarySheet::groupForItem(QTreeWidgetItem* item) const
{
    // An item that is not in the map, or whose group has been destroyed, gives null, which
    // setSelectedMediaGroup() treats as no selection.
    return itemGroups_.value(item).data();
}

void AppleMediaLibrarySheet::outlineSelectionDidChange()
{
    if (!outlineView_) return;
    const QList<QTreeWidgetItem*> selected = outlineView_->selectedItems();
    setSelectedMediaGroup(selected.isEmpty() ? nullptr : groupForItem(selected.last()));
}

// Switches the group whose pictures are shown; null empties the browser. The search always starts
// afresh, so a filter typed for one group does not hide pictures of the next.
void AppleMediaLibrarySheet::setSelectedMediaGroup(Platform::MediaGroup* group)
{
    if (searchField_) {
        // Without the blocker, clearing the field would call searchFieldChanged() and rearrange
        // the old group's objects just before they are replaced. Since that slot does not run,
        // filter_ is cleared by hand below.
        const QSignalBlocker blocker(searchField_.data());
        searchField_->clear();
    }
    filter_.clear();
    // The old group is disconnected first, so its later changes no longer trigger a refresh and
    // selecting it again does not connect it twice.
    if (selectedMediaGroup_)
        QObject::disconnect(selectedMediaGroup_.data(), &Platform::MediaGroup::mediaObjectsChanged, this, nullptr);
    selectedMediaGroup_ = group;
    if (!group) {
        allObjects_.clear();
        rearrangeObjects();
        // The previous group may have been loading, and its signal is now disconnected, so nothing
        // else would stop this spinner.
        AppleMediaLibrarySheetDetail::setSpinning(mediaObjectProgressIndicator_.data(), false);
        return;
    }
    connect(group, &Platform::MediaGroup::mediaObjectsChanged, this, [this] { mediaObjectsDidChange(); });
    mediaObjectsDidChange();
}

void AppleMediaLibrarySheet::mediaObjectsDidChange()
{
    using namespace AppleMediaLibrarySheetDetail;
    Platform::MediaGroup* group = selectedMediaGroup_.data();
    if (!group) return;
    // No value means the objects are still loading: the browser is hidden and the spinner runs
    // until the group signals again. A group that loaded empty shows an empty browser without a
    // spinner.
    const std::optional<QList<Platform::MediaObject>> objects = group->mediaObjects();
    allObjects_ = objects.value_or(QList<Platform::MediaObject>());
    rearrangeObjects();
    setShown(mediaObjectsImageBrowser_.data(), objects.has_value());
    setSpinning(mediaObjectProgressIndicator_.data(), !objects.has_value());
}

// MARK: - Searching and the thumbnails

void AppleMediaLibrarySheet::searchFieldChanged(QObject*)
{
    filter_ = searchField_ ? searchField_->text() : QString();
    rearrangeObjects();
}

void AppleMediaLibrarySheet::rearrangeObjects()
{
    // Rebuilds the filtered list and the browser's items from it in the same order, so browser
    // index i is arrangedObjects_[i]. With the names "Dog", "Cat", "Cattle" and the filter "cat",
    // index 0 is "Cat" and index 1 is "Cattle".
    arrangedObjects_.clear();
    const QString needle = AppleMediaLibrarySheetDetail::folded(filter_);
    for (const Platform::MediaObject& object : std::as_const(allObjects_))
        if (needle.isEmpty() || AppleMediaLibrarySheetDetail::folded(object.name).contains(needle))
            arrangedObjects_.append(object);
    if (Platform::ImageBrowserView* browser = mediaObjectsImageBrowser_.data()) {
        QVariantList items;
        items.reserve(arrangedObjects_.size());
        for (const Platform::MediaObject& object : std::as_const(arrangedObjects_)) items.append(object.imageBrowserItem());
        // New content drops the old selection: its indexes named other pictures.
        browser->setContent(items);
        browser->setSelectionIndexes(QList<qint64>());
    }
    // The list and the selection have just changed, so the button's state is worked out again,
    // even when there is no browser.
    updateImportButton();
}

// MARK: - Import

void AppleMediaLibrarySheet::import(QObject*)
{
    if (!mediaObjectsImageBrowser_) return;
    QList<qint64> indexes = mediaObjectsImageBrowser_->selectionIndexes();
    if (indexes.isEmpty()) return;
    // Sorting makes the pictures arrive in the order shown, not the order clicked: a selection of
    // 5, 2 is imported as 2, 5.
    std::sort(indexes.begin(), indexes.end());
    QVariantList photos;
    for (qint64 index : std::as_const(indexes)) {
        // Indexes come from the view, so those outside the current list are skipped before at() is
        // called, which requires a valid index.
        if (index < 0 || index >= arrangedObjects_.size()) continue;
        const QVariantMap photo = photoImportDictionary(arrangedObjects_.at(int(index)));
        if (!photo.isEmpty()) photos.append(photo);
    }
    // A delegate that is gone or does not implement the interface gets no call, but the sheet
    // still closes. The list can be empty if none of the selected objects was a local file.
    if (auto* delegate = dynamic_cast<AppleMediaLibrarySheetDelegate*>(delegate_.data()))
        delegate->appleMediaLibrarySheet(this, photos);
    close();
}

// MARK: - Nib

void AppleMediaLibrarySheet::registerNib()
{
    using namespace AppleMediaLibrarySheetDetail;
    // The closure builds the views for one owner. Object names are set on the views, and the
    // owner's pointers are filled at the end for nibDidLoad() and the change handlers to use.
    MediaSheetNib::registerOwnedNib<AppleMediaLibrarySheet>(className, [](Platform::NibContext& nib, AppleMediaLibrarySheet* owner) {
        const qreal width = 700;
        Platform::View* content = MediaSheetNib::makeContentView(nib, width, 318);
        // The main area, spinner and message share cell 0,0 and lie on top of each other. All
        // three start hidden, and the change handlers decide which is visible.
        auto* stack = new QGridLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);

        // The outline beside the thumbnails.
        auto* main = new Platform::View(QRectF(), content);
        main->setObjectName(QStringLiteral("mainViewsContainerView"));
        auto* mainLayout = new QHBoxLayout(main);
        mainLayout->setContentsMargins(0, 0, 0, 0);
        auto* splitter = new QSplitter(Qt::Horizontal, main);
        auto* outline = new QTreeWidget(splitter);
        outline->setObjectName(QStringLiteral("outlineView"));
        outline->setHeaderHidden(true);
        outline->setSelectionMode(QAbstractItemView::SingleSelection);
        auto* browserArea = new QWidget(splitter);
        // The same stacking on a smaller scale: the group's spinner lies over the thumbnails, so
        // the outline stays usable while a group loads.
        auto* browserStack = new QGridLayout(browserArea);
        browserStack->setContentsMargins(0, 0, 0, 0);
        auto* browser = new Platform::ImageBrowserView(browserArea);
        browser->setObjectName(QStringLiteral("mediaObjectsImageBrowser"));
        auto* groupProgress = new Platform::ProgressIndicator(QRectF(0, 0, 32, 32), browserArea);
        groupProgress->setObjectName(QStringLiteral("mediaObjectProgressIndicator"));
        groupProgress->setStyle(Platform::ProgressIndicatorStyle::Spinning);
        groupProgress->setFixedSize(32, 32);
        groupProgress->setHidden(true);
        browserStack->addWidget(browser, 0, 0);
        browserStack->addWidget(groupProgress, 0, 0, Qt::AlignCenter);
        splitter->addWidget(outline);
        splitter->addWidget(browserArea);
        // When the sheet is resized the outline keeps its width and the thumbnails take the extra
        // space. The starting sizes below, 200 and 500, add up to the content width of 700.
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({200, 500});
        mainLayout->addWidget(splitter);

        auto* progress = new Platform::ProgressIndicator(QRectF(0, 0, 32, 32), content);
        progress->setObjectName(QStringLiteral("mainProgressIndicator"));
        progress->setStyle(Platform::ProgressIndicatorStyle::Spinning);
        progress->setFixedSize(32, 32);
        progress->setHidden(true);
        auto* message = new QLabel(text("_AppleMediaLibrarySheet_NoLibrariesFound"), content);
        message->setObjectName(QStringLiteral("noMediaLibrariesFoundMessageTextField"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setHidden(true);
        stack->addWidget(main, 0, 0);
        stack->addWidget(progress, 0, 0, Qt::AlignCenter);
        stack->addWidget(message, 0, 0, Qt::AlignCenter);
        main->setHidden(true);

        Platform::View* bar = nib.make<Platform::View>(QRectF(0, 0, width, 44));
        bar->setAutoresizingMask(Platform::ViewWidthSizable);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(16, 8, 16, 8);
        auto* search = new QLineEdit(bar);
        search->setObjectName(QStringLiteral("searchField"));
        search->setPlaceholderText(text("_AppleMediaLibrarySheet_SearchPlaceholder"));
        search->setClearButtonEnabled(true);
        search->setMaximumWidth(220);
        row->addWidget(search);
        row->addStretch(1);
        auto* cancel = new QPushButton(commonText("_Common_CancelButton"), bar);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        // Keeps Cancel from becoming the default button when it has the focus, so Return stays
        // with Import.
        cancel->setAutoDefault(false);
        auto* importButton = new QPushButton(text("_AppleMediaLibrarySheet_ImportButton"), bar);
        importButton->setObjectName(QStringLiteral("importButton"));
        importButton->setDefault(true);
        // Nothing is selected yet; updateImportButton() sets the state from then on.
        importButton->setEnabled(false);
        for (QPushButton* button : {cancel, importButton}) {
            button->setMinimumWidth(96);
            row->addWidget(button);
        }

        BaseSheet::installNibViews(nib, owner, content, bar);
        owner->mainViewsContainerView_ = main;
        owner->mainProgressIndicator_ = progress;
        owner->mediaObjectProgressIndicator_ = groupProgress;
        owner->noMediaLibrariesFoundMessageTextField_ = message;
        owner->importButton_ = importButton;
        owner->searchField_ = search;
        owner->outlineView_ = outline;
        owner->mediaObjectsImageBrowser_ = browser;
        // The click closure checks this pointer before using the sheet. Cancel sends the close
        // action to the sheet and does not go through import(), so the delegate receives no
        // pictures.
        QPointer<AppleMediaLibrarySheet> guarded(owner);
        QObject::connect(cancel, &QPushButton::clicked, owner, [guarded, cancel] {
            if (guarded) Platform::Menu::sendAction(QStringLiteral("close:"), guarded.data(), cancel);
        });
        BaseSheet::connectClicked(importButton, owner, &AppleMediaLibrarySheet::import);
    });
}

// MARK: - Class object

AppleMediaLibrarySheetClassObject::AppleMediaLibrarySheetClassObject()
    : AppleMediaLibrarySheetClass(AppleMediaLibrarySheetDetail::className, QStringLiteral("BaseSheet"))
{
}

// Asks about the default pictures folder, as no folder is passed on.
bool AppleMediaLibrarySheetClassObject::appleMediaLibrarySheetIsAvailable() const
{
    return AppleMediaLibrarySheet::appleMediaLibrarySheetIsAvailable();
}

// Passes no library, so the sheet's constructor makes the default one.
std::shared_ptr<BaseSheet> AppleMediaLibrarySheetClassObject::createAppleMediaLibrarySheet(QObject* delegate) const
{
    return AppleMediaLibrarySheet::create(delegate);
}

void AppleMediaLibrarySheetClassObject::registerClass()
{
    Platform::ClassRegistry::shared().registerClass(std::make_unique<AppleMediaLibrarySheetClassObject>());
}

#include "moc_AppleMediaLibrarySheet.cpp"
