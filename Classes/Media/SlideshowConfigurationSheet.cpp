/*
 * Lets the user set up a slideshow and starts it. The user defaults are the shared state: missing
 * values are written before a sheet is created, nibDidLoad() shows the stored ones and saves each
 * change at once, and startSlideshow() reads them back instead of asking the controls. The
 * pictures come from a list handed in by the caller or, without one, from a fetch in the context.
 * If there are none, an alert takes the place of the sheet.
 */
#include "Classes/Media/SlideshowConfigurationSheet.h"

#include "Classes/Media/MediaSheetNib.h"
#include "Classes/Media/SlideshowView.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMutexLocker>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace SlideshowConfigurationSheetDetail {

// Used for the nib and for both class interfaces of the class object below.
const QString className = QStringLiteral("SlideshowConfigurationSheet");

// Looks the key up without naming a table, unlike commonText(), which reads the shared table of
// the core library.
QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key));
}

QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

Platform::UserDefaults* defaults()
{
    return Platform::UserDefaults::standardUserDefaults();
}

// The seconds field's range; a stored value outside it is shown clamped
// and the slideshow keeps its own lower limit.
constexpr double minimumSeconds = 1;
constexpr double maximumSeconds = 600;

} // namespace SlideshowConfigurationSheetDetail

SlideshowConfigurationSheet::SlideshowConfigurationSheet(Platform::ManagedObjectContext* context) : context_(context)
{
    registerNib();
}

SlideshowConfigurationSheet::~SlideshowConfigurationSheet() = default;

std::shared_ptr<SlideshowConfigurationSheet> SlideshowConfigurationSheet::createWithManagedObjectContext(
    Platform::ManagedObjectContext* context)
{
    // Without a context no sheet is made, so callers must check for null.
    if (!context) return nullptr;
    // Runs before the sheet exists, so nibDidLoad() and startSlideshow() find values for the keys
    // in that table.
    writeMissingDefaults();
    return BaseSheet::create<SlideshowConfigurationSheet>(context);
}

// Fills in only keys that have no stored value. The test is for presence, not for truth: a user
// who turned animation off has false stored, and that is not replaced by true.
void SlideshowConfigurationSheet::writeMissingDefaults()
{
    Platform::UserDefaults* values = SlideshowConfigurationSheetDetail::defaults();
    if (!values) return;
    // BackgroundKey has no entry; nibDidLoad() shows the first row for a value it cannot match.
    const QList<std::pair<QString, QVariant>> table = {
        {SecondsToNextObjectKey, 4.0},
        {AnimateKey, true},
        {SortingOrderKey, qint64(SlideshowView::SortByDate)},
        {ShowNarrativeReportInDescriptionKey, true},
        {UpscaleImagesKey, true},
    };
    for (const auto& [key, value] : table)
        if (!values->hasPersistentValueForKey(key)) values->setObject(value, key);
}

std::optional<QList<BaseMediaRef>> SlideshowConfigurationSheet::availableObjects() const
{
    // The lock covers only the copy that is returned, so callers can go through the list without
    // holding it.
    QMutexLocker lock(&availableObjectsMutex_);
    return availableObjects_;
}

// An empty optional and an empty list differ: the first lets mediaPictureObjectsToShow() fetch
// from the context, the second means there is nothing to show.
void SlideshowConfigurationSheet::setAvailableObjects(const std::optional<QList<BaseMediaRef>>& objects)
{
    QMutexLocker lock(&availableObjectsMutex_);
    availableObjects_ = objects;
}

QList<BaseMediaRef> SlideshowConfigurationSheet::mediaPictureObjectsToShow() const
{
    // A list handed in is final even when empty, so the slideshow never widens to the whole
    // context by accident. The getter takes the lock once and returns a copy, so the test and the
    // use see the same list.
    if (std::optional<QList<BaseMediaRef>> handedIn = availableObjects()) return *handedIn;
    QList<BaseMediaRef> pictures;
    Platform::ManagedObjectContext* context = context_.data();
    // With the context gone the result is empty, which callers treat as having no pictures.
    if (!context) return pictures;
    // No filter is set, so the request covers the pictures of the whole context.
    Platform::FetchRequest request(QStringLiteral("MediaPicture"));
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(request))
        if (auto* medium = dynamic_cast<BaseMedia*>(object.get())) pictures.append(BaseMediaRef(medium));
    return pictures;
}

QString SlideshowConfigurationSheet::titleForHeader() const
{
    return SlideshowConfigurationSheetDetail::text("_SlideshowConfigurationSheet_Title");
}

void SlideshowConfigurationSheet::openAsSheetModalForWindow(Platform::Window* window)
{
    using namespace SlideshowConfigurationSheetDetail;
    // The list is only tested here and worked out again in startSlideshow(), so changes made while
    // the sheet is open count.
    if (!mediaPictureObjectsToShow().isEmpty()) {
        // Named with its class, as a plain call would come back to this function without end.
        BaseSheet::openAsSheetModalForWindow(window);
        return;
    }
    auto* alert = new Platform::Alert(window);
    alert->setIconName(QStringLiteral("MediaBrowserListIcon"));
    alert->setMessageText(text("_SlideshowConfigurationSheet_NoPicturesMessageText"));
    alert->setInformativeText(text("_SlideshowConfigurationSheet_NoPicturesInformativeText"));
    // The window is the alert's parent and may delete it first; the guard then reads null and the
    // handler does nothing.
    QPointer<Platform::Alert> guard(alert);
    alert->beginSheetModalForWindow(window, [guard](int) {
        // Deferred, because the handler is called on behalf of the very alert it removes.
        if (guard) guard->deleteLater();
    });
}

void SlideshowConfigurationSheet::nibDidLoad()
{
    using namespace SlideshowConfigurationSheetDetail;
    Platform::UserDefaults* values = defaults();
    if (!values) return;
    // Show the stored settings; every change is stored at once.
    if (secondsField_) {
        const double seconds = values->doubleForKey(SecondsToNextObjectKey);
        // Zero, negative and non-finite values show as 4.0; others are clamped by the field's
        // range. A stored 900 shows as 600 and a stored 0.3 as 1.0.
        secondsField_->setValue(std::isfinite(seconds) && seconds > 0 ? seconds : 4.0);
        // Connected after the value is set, so showing a clamped value does not store it. A stored
        // 900 stays 900 until the user edits the field, and startSlideshow() passes on 900.
        QObject::connect(secondsField_.data(), &QDoubleSpinBox::valueChanged, this,
                         [](double value) { defaults()->setDouble(value, SecondsToNextObjectKey); });
    }
    const QList<std::pair<QCheckBox*, QString>> checkBoxes = {
        {animateCheckBox_.data(), AnimateKey},
        {narrativeCheckBox_.data(), ShowNarrativeReportInDescriptionKey},
        {upscaleCheckBox_.data(), UpscaleImagesKey},
    };
    for (const auto& [box, key] : checkBoxes) {
        if (!box) continue;
        // Set before connecting for the same reason: loading must not write.
        box->setChecked(values->boolForKey(key));
        // The handler outlives the local list, so it keeps its own copy of the key.
        const QString stored = key;
        QObject::connect(box, &QCheckBox::toggled, this, [stored](bool on) { defaults()->setBool(on, stored); });
    }
    const QList<std::pair<QComboBox*, QString>> popUps = {
        {sortingOrderPopUp_.data(), SortingOrderKey},
        {backgroundPopUp_.data(), BackgroundKey},
    };
    for (const auto& [popUp, key] : popUps) {
        if (!popUp) continue;
        // Rows are matched by their data, not by position, so reordering them in the nib keeps
        // stored settings valid. An unknown value shows row 0 but is not overwritten until the
        // user picks a row.
        const int index = popUp->findData(int(values->integerForKey(key)));
        popUp->setCurrentIndex(index < 0 ? 0 : index);
        const QString stored = key;
        QComboBox* box = popUp;
        // activated fires only for a choice by the user, so setCurrentIndex() above stores
        // nothing.
        QObject::connect(popUp, &QComboBox::activated, this,
                         [stored, box](int row) { defaults()->setInteger(box->itemData(row).toInt(), stored); });
    }
}

// Returns the running view, or null when there is nothing to show or full screen could not be
// opened. The caller does not own the result.
SlideshowView* SlideshowConfigurationSheet::startSlideshow(QObject*)
{
    // The sheet closes first, even if no slideshow follows. The lines below still use its members,
    // so the object has to outlive this call.
    close(this);
    const QList<BaseMediaRef> objects = mediaPictureObjectsToShow();
    if (objects.isEmpty()) return nullptr;
    Platform::UserDefaults* values = SlideshowConfigurationSheetDetail::defaults();
    auto* view = new SlideshowView(QRectF(0, 0, 1000, 1000));
    // Stored values are enough here because the controls save every change as it is made.
    view->setSecondsToNextObject(values->doubleForKey(SecondsToNextObjectKey));
    view->setAnimateSlideshow(values->boolForKey(AnimateKey));
    view->setSortingOrder(int(values->integerForKey(SortingOrderKey)));
    view->setUpscaleImages(values->boolForKey(UpscaleImagesKey));
    view->setShowNarrativeReportInDescription(values->boolForKey(ShowNarrativeReportInDescriptionKey));
    view->setBackground(int(values->integerForKey(BackgroundKey)));
    // Handed over after all settings, so the order and display options are in place when the view
    // receives the pictures.
    view->setObjects(objects);
    // In full screen the window owns the view; leaving full screen ends both.
    if (!view->openInFullscreenWindow()) {
        // Ownership has not passed to a window in this case, so the view is deleted here.
        delete view;
        return nullptr;
    }
    return view;
}

// Registers the function that builds the controls for one sheet. It also sets the owner's
// pointers, which nibDidLoad() needs to show and save the settings.
void SlideshowConfigurationSheet::registerNib()
{
    using namespace SlideshowConfigurationSheetDetail;
    MediaSheetNib::registerOwnedNib<SlideshowConfigurationSheet>(className, [](Platform::NibContext& nib, SlideshowConfigurationSheet* owner) {
        const qreal width = 480;
        Platform::View* content = MediaSheetNib::makeContentView(nib, width, 230);
        auto* form = new QFormLayout(content);
        form->setContentsMargins(24, 16, 24, 12);
        form->setLabelAlignment(Qt::AlignRight);

        auto* seconds = new QDoubleSpinBox(content);
        seconds->setObjectName(QStringLiteral("secondsField"));
        // setValue() clamps to this range, which nibDidLoad() relies on for stored values outside
        // it.
        seconds->setRange(minimumSeconds, maximumSeconds);
        // The field also rounds to this precision: a stored 2.34 shows as 2.3.
        seconds->setDecimals(1);
        seconds->setSingleStep(0.5);
        seconds->setSuffix(text("_SlideshowConfigurationSheet_SecondsSuffix"));
        form->addRow(text("_SlideshowConfigurationSheet_SecondsLabel"), seconds);

        auto* sorting = new QComboBox(content);
        sorting->setObjectName(QStringLiteral("sortingOrderPopUp"));
        // The enum value travels as the row's data and is what gets stored, so these numbers must
        // stay stable across releases for saved settings to keep their meaning.
        sorting->addItem(text("_SlideshowConfigurationSheet_SortByDate"), int(SlideshowView::SortByDate));
        sorting->addItem(text("_SlideshowConfigurationSheet_SortByDescription"), int(SlideshowView::SortByDescription));
        sorting->addItem(text("_SlideshowConfigurationSheet_SortRandomly"), int(SlideshowView::SortRandomly));
        form->addRow(text("_SlideshowConfigurationSheet_SortingLabel"), sorting);

        auto* background = new QComboBox(content);
        background->setObjectName(QStringLiteral("backgroundPopUp"));
        background->addItem(text("_SlideshowConfigurationSheet_BackgroundDarkGrey"), int(SlideshowView::BackgroundDarkGrey));
        background->addItem(text("_SlideshowConfigurationSheet_BackgroundBlack"), int(SlideshowView::BackgroundBlack));
        background->addItem(text("_SlideshowConfigurationSheet_BackgroundWhite"), int(SlideshowView::BackgroundWhite));
        form->addRow(text("_SlideshowConfigurationSheet_BackgroundLabel"), background);

        auto* animate = new QCheckBox(text("_SlideshowConfigurationSheet_Animate"), content);
        animate->setObjectName(QStringLiteral("animateCheckBox"));
        auto* upscale = new QCheckBox(text("_SlideshowConfigurationSheet_UpscaleImages"), content);
        upscale->setObjectName(QStringLiteral("upscaleCheckBox"));
        auto* narrative = new QCheckBox(text("_SlideshowConfigurationSheet_ShowNarrative"), content);
        narrative->setObjectName(QStringLiteral("narrativeCheckBox"));
        for (QCheckBox* box : {animate, upscale, narrative}) form->addRow(QString(), box);

        Platform::View* bar = nib.make<Platform::View>(QRectF(0, 0, width, 44));
        bar->setAutoresizingMask(Platform::ViewWidthSizable);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(16, 8, 16, 8);
        row->addStretch(1);
        auto* cancel = new QPushButton(commonText("_Common_CancelButton"), bar);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        // Return starts the slideshow, not Cancel: only the start button is the default.
        cancel->setAutoDefault(false);
        auto* start = new QPushButton(text("_SlideshowConfigurationSheet_StartButton"), bar);
        start->setObjectName(QStringLiteral("startButton"));
        start->setDefault(true);
        for (QPushButton* button : {cancel, start}) {
            button->setMinimumWidth(96);
            row->addWidget(button);
        }

        BaseSheet::installNibViews(nib, owner, content, bar);
        // The controls belong to the view tree; the owner only refers to them from here on.
        owner->secondsField_ = seconds;
        owner->sortingOrderPopUp_ = sorting;
        owner->backgroundPopUp_ = background;
        owner->animateCheckBox_ = animate;
        owner->upscaleCheckBox_ = upscale;
        owner->narrativeCheckBox_ = narrative;
        owner->startButton_ = start;
        owner->cancelButton_ = cancel;
        QPointer<SlideshowConfigurationSheet> guarded(owner);
        QObject::connect(cancel, &QPushButton::clicked, owner, [guarded, cancel] {
            // Goes through the menu action instead of calling close() directly, with the button as
            // sender.
            if (guarded) Platform::Menu::sendAction(QStringLiteral("close:"), guarded.data(), cancel);
        });
        QObject::connect(start, &QPushButton::clicked, owner, [guarded, start] {
            if (guarded) guarded->startSlideshow(start);
        });
    });
}

// MARK: - Class object

SlideshowConfigurationSheetClass::SlideshowConfigurationSheetClass()
    : MediaSlideshowSheetClass(SlideshowConfigurationSheetDetail::className, QStringLiteral("BaseSheet")),
      ContextSheetClass(SlideshowConfigurationSheetDetail::className, QStringLiteral("BaseSheet"))
{
}

std::shared_ptr<BaseSheet> SlideshowConfigurationSheetClass::createWithManagedObjectContext(
    Platform::ManagedObjectContext* context) const
{
    return SlideshowConfigurationSheet::createWithManagedObjectContext(context);
}

// Opens the sheet for a given selection instead of the whole context.
void SlideshowConfigurationSheetClass::openForObjects(Platform::ManagedObjectContext* context,
                                                      const QVariantList& availableObjects, Platform::Window* window) const
{
    std::shared_ptr<SlideshowConfigurationSheet> sheet = SlideshowConfigurationSheet::createWithManagedObjectContext(context);
    if (!sheet) return;
    QList<BaseMediaRef> media;
    // Values that hold no medium are left out without notice: of three values with one text among
    // them, two media remain.
    for (const QVariant& value : availableObjects)
        if (auto* medium = Platform::objectFromVariant<BaseMedia>(value)) media.append(BaseMediaRef(medium));
    // Set before opening, because openAsSheetModalForWindow() decides by this list between sheet
    // and alert. An empty selection is set as well, so it leads to the alert and not to a fetch.
    sheet->setAvailableObjects(media);
    sheet->openAsSheetModalForWindow(window);
}

void SlideshowConfigurationSheetClass::registerClass()
{
    // Both class interfaces find the one object: the registry keeps it
    // through the media sheet side, and lookups cast across to either.
    auto classObject = std::make_unique<SlideshowConfigurationSheetClass>();
    // release() gives up ownership in the same statement in which the new pointer takes it. The
    // cast names the base through which the object is reached as a ClassObject, since it has two
    // class interfaces.
    std::unique_ptr<Platform::ClassObject> base(static_cast<MediaSlideshowSheetClass*>(classObject.release()));
    Platform::ClassRegistry::shared().registerClass(std::move(base));
}

#include "moc_SlideshowConfigurationSheet.cpp"
