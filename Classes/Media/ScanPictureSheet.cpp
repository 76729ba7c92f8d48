/*
 * Runs a scan from the choice of device to the finished medium, driven by callbacks from the
 * device layer. The choices form a chain of scanner, unit, confirmed unit and resolution, and
 * rebuilding one level resets those below it. scan() sets scanning_ and clears scanAdded_;
 * scannerDeviceDidScanToPath() turns the file into a medium and sets scanAdded_;
 * scannerDeviceDidCompleteScan() then closes the sheet or turns the controls back on, so the file
 * has to be reported before completion. Apart from the sheets, one shared background search counts
 * scanners, which decides whether scanning is offered.
 */
#include "Classes/Media/ScanPictureSheet.h"

#include "Classes/Media/MediaSheetNib.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>

namespace ScanPictureSheetDetail {

// Serves as nib name, strings table and class name at once; nibName() in the header returns the
// same text, so the two must change together.
const QString className = QStringLiteral("ScanPictureSheet");

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), className);
}

// The background search behind the chooser's scanner row: counts the
// scanners found while the application runs.
struct ScannerSearch : Platform::ScannerDeviceBrowserDelegate {
    // Guarded because the application owns the browser: once it is deleted the pointer reads null
    // instead of dangling.
    QPointer<Platform::ScannerDeviceBrowser> browser;
    int found = 0;
    void deviceBrowserDidAddDevice(Platform::ScannerDeviceBrowser*, Platform::ScannerDevice*, bool) override { ++found; }
    void deviceBrowserDidRemoveDevice(Platform::ScannerDeviceBrowser*, Platform::ScannerDevice*, bool) override
    {
        // The count stops at zero, so a removal without a matching addition cannot make a later
        // scanner go unnoticed: from -1, one addition would only reach 0.
        found = std::max(0, found - 1);
    }
};

// Built on first use and shared by the static functions of the sheet, so the count outlives any
// single sheet.
ScannerSearch& scannerSearch()
{
    static ScannerSearch search;
    return search;
}

} // namespace ScanPictureSheetDetail

ScanPictureSheet::ScanPictureSheet()
{
    registerNib();
}

ScanPictureSheet::~ScanPictureSheet()
{
    // The browser's delegate goes first, so no device is added or removed through this object
    // while the loop below lets the devices go.
    if (deviceBrowser_) deviceBrowser_->setDelegate(nullptr);
    for (const QPointer<Platform::ScannerDevice>& device : std::as_const(availableScanners_)) {
        if (!device) continue;
        // The session is asked to close before the delegate is cleared; after that the device no
        // longer points at this sheet.
        device->requestCloseSession();
        device->setDelegate(nullptr);
    }
    deviceBrowser_.reset();
}

bool ScanPictureSheet::isScanPictureSheetAvailable()
{
    if (!Platform::ScannerDeviceBrowser::isAvailable()) return false;
    startScannerSearch();
    // Answers from the current count without waiting, so the call that starts the search can
    // return false and a later one true.
    return ScanPictureSheetDetail::scannerSearch().found > 0;
}

void ScanPictureSheet::startScannerSearch()
{
    ScanPictureSheetDetail::ScannerSearch& search = ScanPictureSheetDetail::scannerSearch();
    // An existing browser means the search already runs. Without an application object there is
    // nothing to own the browser, so the call does nothing and can be repeated later.
    if (search.browser || !Platform::ScannerDeviceBrowser::isAvailable() || !QCoreApplication::instance()) return;
    // Owned by the application, so it goes before the libraries unload.
    search.browser = Platform::ScannerDeviceBrowser::create().release();
    search.browser->setParent(QCoreApplication::instance());
    // Set before start(), so a scanner reported right away is counted.
    search.browser->setDelegate(&search);
    search.browser->start();
}

void ScanPictureSheet::resetScannerSearch()
{
    ScanPictureSheetDetail::ScannerSearch& search = ScanPictureSheetDetail::scannerSearch();
    // Deleting a null pointer does nothing, so this also works when no search was started. With
    // the browser gone, startScannerSearch() can begin afresh.
    delete search.browser.data();
    search.browser = nullptr;
    search.found = 0;
}

std::shared_ptr<ScanPictureSheet> ScanPictureSheet::create()
{
    if (!Platform::ScannerDeviceBrowser::isAvailable()) return nullptr;
    return BaseSheet::create<ScanPictureSheet>();
}

QString ScanPictureSheet::titleForHeader() const
{
    return ScanPictureSheetDetail::text("_ScanPictureSheet_Title");
}

void ScanPictureSheet::openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer)
{
    // Stored before the sheet opens, because scannerDeviceDidScanToPath() later creates the medium
    // in this container.
    mediaContainer_ = BaseObjectRef(mediaContainer);
    openAsSheetModalForWindow(window);
}

void ScanPictureSheet::nibDidLoad()
{
    if (progressIndicator_) progressIndicator_->hide();
    deviceBrowser_ = Platform::ScannerDeviceBrowser::create();
    if (deviceBrowser_) {
        // The delegate is in place before start(), so devices found at once reach
        // deviceBrowserDidAddDevice().
        deviceBrowser_->setDelegate(this);
        deviceBrowser_->start();
    }
    // Filled once even with no device known yet, so the pop-ups start in their disabled state with
    // the "no scanner" row.
    updateSelectScannerPopUpButton();
}

// Skips entries whose device has been destroyed, so callers get pointers that are non-null at the
// time of the call; they should not be kept.
QList<Platform::ScannerDevice*> ScanPictureSheet::availableScanners() const
{
    QList<Platform::ScannerDevice*> scanners;
    for (const QPointer<Platform::ScannerDevice>& device : availableScanners_)
        if (device) scanners.append(device.data());
    return scanners;
}

Platform::ScannerDevice* ScanPictureSheet::selectedScanner() const
{
    if (!selectScannerPopUpButton_ || selectScannerPopUpButton_->currentIndex() < 0) return nullptr;
    // The "no scanner" row carries no data, so it yields a null pointer here and the function
    // returns null for it.
    auto* device = selectScannerPopUpButton_->currentData().value<QObject*>();
    auto* scanner = qobject_cast<Platform::ScannerDevice*>(device);
    // Only a scanner still in the list counts.
    return availableScanners().contains(scanner) ? scanner : nullptr;
}

QString ScanPictureSheet::scanFolderPath() const
{
    // Empty until scan() has created the folder through ensureScanFolder(), and again after a
    // successful scan.
    return scanFolder_ ? scanFolder_->path() : QString();
}

QString ScanPictureSheet::titleForFunctionalUnitType(int type)
{
    using ScanPictureSheetDetail::text;
    switch (type) {
    case Platform::ScannerFunctionalUnitTypeFlatbed: return text("_ScanPictureSheet_Flatbed");
    case Platform::ScannerFunctionalUnitTypePositiveTransparency: return text("_ScanPictureSheet_PositiveTransparency");
    case Platform::ScannerFunctionalUnitTypeNegativeTransparency: return text("_ScanPictureSheet_NegativTransparency");
    case Platform::ScannerFunctionalUnitTypeDocumentFeeder: return text("_ScanPictureSheet_DocumentFeeder");
    // A type not listed above still gets a row and can be chosen, since the row's data and not its
    // title identifies the unit.
    default: return QStringLiteral("Unknown");
    }
}

// MARK: - Pop-ups

void ScanPictureSheet::updateSelectScannerPopUpButton()
{
    QComboBox* popUp = selectScannerPopUpButton_;
    if (!popUp) return;
    // Keeps the rebuild silent; the lists below are refreshed by the explicit call at the end
    // instead.
    const QSignalBlocker blocker(popUp);
    // Has to be read before clear(), which would lose the current row.
    Platform::ScannerDevice* previous = selectedScanner();
    popUp->clear();
    // A scanner without a name gets no row and so cannot be selected, though it stays in
    // availableScanners_.
    for (Platform::ScannerDevice* scanner : availableScanners())
        if (!scanner->name().isEmpty()) popUp->addItem(scanner->name(), QVariant::fromValue<QObject*>(scanner));
    if (popUp->count() > 0) {
        // Looks the earlier choice up by device, not by row. With A, B, C and B selected, removing
        // A finds B again at row 0; removing B finds nothing (-1) and falls back to row 0, now A.
        const int index = popUp->findData(QVariant::fromValue<QObject*>(previous));
        popUp->setCurrentIndex(index < 0 ? 0 : index);
        popUp->setEnabled(!scanning_);
    } else {
        popUp->addItem(ScanPictureSheetDetail::text("_ScanPictureSheet_NoScannerFoundMenuItem"));
        popUp->setEnabled(false);
    }
    updateFunctionalUnitsPopUpButton();
}

void ScanPictureSheet::selectedScannerChanged(QObject*)
{
    updateFunctionalUnitsPopUpButton();
}

// Refills the unit list from the selected scanner and drops the confirmed unit. Runs when the
// scanner list is rebuilt, when the user picks another scanner, and when the selected one becomes
// ready.
void ScanPictureSheet::updateFunctionalUnitsPopUpButton()
{
    selectedFunctionalUnit_.reset();
    QComboBox* popUp = functionalUnitsPopUpButton_;
    if (!popUp) return;
    const QSignalBlocker blocker(popUp);
    popUp->clear();
    Platform::ScannerDevice* scanner = selectedScanner();
    if (!scanner) {
        popUp->setEnabled(false);
        // Called without a scanner too, because it is what turns Scan off and empties the
        // resolution list.
        selectedFunctionalUnitChanged(popUp);
        return;
    }
    // The type number is the row's data, which selectedFunctionalUnitChanged() sends to the
    // scanner. The first row added to the empty list becomes current, so that unit is requested
    // without a click.
    for (int type : scanner->availableFunctionalUnitTypes()) popUp->addItem(titleForFunctionalUnitType(type), type);
    popUp->setEnabled(popUp->count() > 0 && !scanning_);
    selectedFunctionalUnitChanged(popUp);
}

// Asks the scanner for the unit in the current row. The choice counts only when
// scannerDeviceDidSelectFunctionalUnit() answers, so the old unit is dropped and Scan turned off
// before the request goes out.
void ScanPictureSheet::selectedFunctionalUnitChanged(QObject*)
{
    selectedFunctionalUnit_.reset();
    if (scanButton_) scanButton_->setEnabled(false);
    Platform::ScannerDevice* scanner = selectedScanner();
    if (scanner && functionalUnitsPopUpButton_ && functionalUnitsPopUpButton_->currentIndex() >= 0)
        scanner->requestSelectFunctionalUnit(functionalUnitsPopUpButton_->currentData().toInt());
    // With no unit confirmed this empties and disables the resolution list; the confirmation fills
    // it again.
    updateResolutionsPopUpButton();
}

void ScanPictureSheet::updateResolutionsPopUpButton()
{
    QComboBox* popUp = resolutionPopUpButton_;
    if (!popUp) return;
    const QSignalBlocker blocker(popUp);
    if (!selectedFunctionalUnit_) {
        popUp->clear();
        popUp->setEnabled(false);
        return;
    }
    // A copy, so sorting leaves the unit's own list as it was.
    QList<int> resolutions = selectedFunctionalUnit_->supportedResolutions;
    // With no resolutions named, the unit's resolution value and the pop-up are left as they are.
    if (resolutions.isEmpty()) return;
    std::sort(resolutions.begin(), resolutions.end());
    popUp->clear();
    // 600, 75, 300 becomes "75 DPI", "300 DPI", "600 DPI". The lowest is then current, and the
    // call below writes 75 to the unit until the user picks another.
    for (int dpi : resolutions) popUp->addItem(QStringLiteral("%1 DPI").arg(dpi), dpi);
    popUp->setEnabled(!scanning_);
    selectedResolutionChanged(popUp);
}

void ScanPictureSheet::selectedResolutionChanged(QObject*)
{
    if (!selectedFunctionalUnit_ || !resolutionPopUpButton_ || resolutionPopUpButton_->currentIndex() < 0) return;
    const int dpi = resolutionPopUpButton_->currentData().toInt();
    // Row data that is no number converts to 0, which must not reach the unit as a resolution.
    if (dpi != 0) selectedFunctionalUnit_->resolution = dpi;
}

// MARK: - Scanning

bool ScanPictureSheet::ensureScanFolder()
{
    // A folder from an earlier failed try is used again.
    if (scanFolder_ && scanFolder_->isValid()) return true;
    // A folder of our own (mode 0700, a name nobody can guess): nothing
    // planted in the shared temporary folder can be taken for the scan.
    const QString base = Platform::AppPaths::temporaryDirectory();
    if (base.isEmpty()) return false;
    // QTemporaryDir replaces the six X characters to make a unique name, and deletes the folder
    // with its contents when scanFolder_ is reset or the sheet is destroyed.
    scanFolder_ = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("Scan-XXXXXX")));
    if (scanFolder_->isValid()) return true;
    Platform::log(QStringLiteral("ScanPictureSheet: no folder for scans: %1").arg(scanFolder_->errorString()));
    // An invalid folder object is dropped only after its error text has been logged, so the next
    // try starts from nothing.
    scanFolder_.reset();
    return false;
}

void ScanPictureSheet::scan(QObject*)
{
    Platform::ScannerDevice* scanner = selectedScanner();
    // A second call during a scan is ignored, as is one before the unit is confirmed, whatever
    // state the button is in.
    if (!scanner || !selectedFunctionalUnit_ || scanning_) return;
    if (!ensureScanFolder()) {
        showError(ScanPictureSheetDetail::text("_ScanPictureSheet_NoFolderMessage"),
                  ScanPictureSheetDetail::text("_ScanPictureSheet_NoFolderInformative"));
        return;
    }
    // Folder and document name come before scanPath() is asked for. scannerDeviceDidScanToPath()
    // accepts only "Scan.png" in this folder, so the name here and the one there belong together.
    scanner->setDownloadsDirectory(scanFolder_->path());
    scanner->setDocumentName(QStringLiteral("Scan"));
    // Clears a leftover of an earlier try, so it cannot pass for the result of this one.
    QFile::remove(scanner->scanPath());
    // Both flags are set before requestScan(), so callbacks that arrive during that call already
    // see the right state.
    scanning_ = true;
    scanAdded_ = false;
    if (progressIndicator_) progressIndicator_->show();
    setControlsEnabled(false);
    scanner->requestScan();
}

// Passing true only permits the controls; each one also needs something to act on, so Scan stays
// off without a confirmed unit.
void ScanPictureSheet::setControlsEnabled(bool enabled)
{
    if (scanButton_) scanButton_->setEnabled(enabled && selectedFunctionalUnit_);
    // Asks the device list and not the row count, because the "no scanner" row would count as 1
    // and enable an empty choice.
    if (selectScannerPopUpButton_) selectScannerPopUpButton_->setEnabled(enabled && !availableScanners().isEmpty());
    if (functionalUnitsPopUpButton_) functionalUnitsPopUpButton_->setEnabled(enabled && functionalUnitsPopUpButton_->count() > 0);
    if (resolutionPopUpButton_) resolutionPopUpButton_->setEnabled(enabled && resolutionPopUpButton_->count() > 0);
}

// Puts the sheet back to waiting after an error, the loss of the scanning device, or a scan that
// added nothing. Calling it while no scan runs changes no result, as it sets fixed states.
void ScanPictureSheet::stopProgress()
{
    scanning_ = false;
    if (progressIndicator_) progressIndicator_->hide();
    setControlsEnabled(true);
}

void ScanPictureSheet::showError(const QString& message, const QString& informative)
{
    auto* alert = Platform::Alert::alertWithMessageText(message, QString(), QString(), QString(), informative);
    // The alert is attached to the sheet's window if there is one; otherwise it runs on its own.
    if (sheet()) alert->beginSheetModalForWindow(sheet(), [](int) {});
    else alert->runModal();
}

// MARK: - Device layer callbacks

void ScanPictureSheet::deviceBrowserDidAddDevice(Platform::ScannerDeviceBrowser*, Platform::ScannerDevice* device,
                                                 bool moreComing)
{
    if (!device) return;
    // Set before the session is requested, so the answer arrives at this sheet.
    device->setDelegate(this);
    device->requestOpenSession();
    availableScanners_.append(QPointer<Platform::ScannerDevice>(device));
    // A batch rebuilds the list once: for three scanners reported with true, true, false, only the
    // third call gets here.
    if (!moreComing) updateSelectScannerPopUpButton();
}

void ScanPictureSheet::deviceBrowserDidRemoveDevice(Platform::ScannerDeviceBrowser*, Platform::ScannerDevice* device,
                                                    bool moreGoing)
{
    // Has to be worked out before the device leaves availableScanners_, since selectedScanner()
    // returns null for one no longer listed.
    const bool wasScanning = scanning_ && device == selectedScanner();
    if (device) device->setDelegate(nullptr);
    availableScanners_.removeAll(QPointer<Platform::ScannerDevice>(device));
    // Also drops entries whose device was already destroyed and which therefore read as null.
    availableScanners_.removeAll(QPointer<Platform::ScannerDevice>());
    // A scanner unplugged while it scans never reports the end.
    if (wasScanning) stopProgress();
    if (!moreGoing) updateSelectScannerPopUpButton();
}

void ScanPictureSheet::deviceDidOpenSession(Platform::ScannerDevice*, const Platform::Error& error)
{
    // Shown for whichever scanner reports it, not only the selected one, because a session is
    // requested for each scanner as it is added.
    if (error) showError(error.localizedDescription(), error.localizedRecoverySuggestion());
}

void ScanPictureSheet::deviceDidBecomeReady(Platform::ScannerDevice* device)
{
    // Other scanners can be ignored here: their units are read when the user selects them.
    if (device && device == selectedScanner()) updateFunctionalUnitsPopUpButton();
}

void ScanPictureSheet::deviceDidEncounterError(Platform::ScannerDevice* device, const Platform::Error& error)
{
    if (!device || device != selectedScanner()) return;
    showError(error.localizedDescription(), error.localizedRecoverySuggestion());
    stopProgress();
}

void ScanPictureSheet::scannerDeviceDidSelectFunctionalUnit(Platform::ScannerDevice* device,
                                                            const std::shared_ptr<Platform::ScannerFunctionalUnit>& unit,
                                                            const Platform::Error& error)
{
    // An answer from a scanner that is no longer selected is dropped, so its unit cannot be paired
    // with another device.
    if (!device || device != selectedScanner()) return;
    if (error || !unit) {
        // The unit stays unconfirmed, so Scan stays off.
        if (error) showError(ScanPictureSheetDetail::text("_ScanPictureSheet_UnitErrorMessage"), error.localizedDescription());
        return;
    }
    // Only the unit last asked for counts; an earlier answer may come late.
    if (!functionalUnitsPopUpButton_ || functionalUnitsPopUpButton_->currentData().toInt() != unit->type) return;
    // Stored first, because updateResolutionsPopUpButton() reads it and writes the chosen
    // resolution into this same shared unit.
    selectedFunctionalUnit_ = unit;
    updateResolutionsPopUpButton();
    // From the origin over the full physical size: a bed of 8.5 by 11 gives the rectangle (0, 0,
    // 8.5, 11).
    unit->scanArea = QRectF(QPointF(0, 0), unit->physicalSize);
    device->setDocumentName(QStringLiteral("Scan"));
    // An answer that arrives during a scan must not turn the button back on.
    if (scanButton_) scanButton_->setEnabled(!scanning_);
}

void ScanPictureSheet::scannerDeviceDidScanToPath(Platform::ScannerDevice* device, const QString& path)
{
    if (!device || device != selectedScanner()) {
        // Not ours to keep, but never left behind in our folder.
        if (scanFolder_ && QFileInfo(path).absolutePath() == QFileInfo(scanFolder_->path()).absoluteFilePath()) QFile::remove(path);
        return;
    }
    // Only the file the scanner was told to write, in our own folder.
    const QString expected = scanFolder_ ? QDir(scanFolder_->path()).filePath(QStringLiteral("Scan.png")) : QString();
    if (expected.isEmpty() || QFileInfo(path).absoluteFilePath() != QFileInfo(expected).absoluteFilePath()) {
        Platform::log(QStringLiteral("ScanPictureSheet: a scan arrived at an unexpected place: %1").arg(path));
        return;
    }
    QString reason;
    // Gets the expected path, already compared with the reported one. The file is deleted on the
    // next line whether or not a medium was made, so the call must be done with it when it
    // returns.
    Platform::Ref<MediaPicture> picture = MediaContainer::createNewMediaPictureWithPath(mediaContainer_.get(), expected, &reason);
    QFile::remove(expected);
    if (!picture) {
        showError(ScanPictureSheetDetail::text("_ScanPictureSheet_NotAddedMessage"), reason);
        return;
    }
    picture->setTitle(ScanPictureSheetDetail::text("_ScanPictureSheet_ScannedPictureTitle"));
    // The only place that sets this flag. Every earlier return leaves it false, and completion
    // then keeps the sheet open.
    scanAdded_ = true;
}

void ScanPictureSheet::scannerDeviceDidCompleteScan(Platform::ScannerDevice* device, const Platform::Error& error)
{
    if (!device || device != selectedScanner()) return;
    // Whatever the scan left is not kept.
    if (scanFolder_) QFile::remove(QDir(scanFolder_->path()).filePath(QStringLiteral("Scan.png")));
    // Both are needed: a scan that ends without error but added no medium goes to stopProgress()
    // instead.
    if (!error && scanAdded_) {
        scanning_ = false;
        // Deletes the folder from disk; closing comes last, once the sheet's own state is settled.
        scanFolder_.reset();
        close(this);
        return;
    }
    stopProgress();
}

// MARK: - Nib

void ScanPictureSheet::registerNib()
{
    using namespace ScanPictureSheetDetail;
    // The function passed here builds the controls for one owner when the nib is loaded. The
    // owner's pointers are set in it, and nibDidLoad() relies on them.
    MediaSheetNib::registerOwnedNib<ScanPictureSheet>(className, [](Platform::NibContext& nib, ScanPictureSheet* owner) {
        // The same width as the fixed sheet size in minSheetSize() and maxSheetSize().
        const qreal width = 420;
        Platform::View* content = MediaSheetNib::makeContentView(nib, width, 130);
        auto* form = new QFormLayout(content);
        form->setContentsMargins(24, 16, 24, 12);
        form->setLabelAlignment(Qt::AlignRight);
        auto makePopUp = [content](const char* name) {
            auto* popUp = new QComboBox(content);
            popUp->setObjectName(QLatin1String(name));
            popUp->setMinimumWidth(240);
            return popUp;
        };
        QComboBox* scanners = makePopUp("selectScannerPopUpButton");
        QComboBox* units = makePopUp("functionalUnitsPopUpButton");
        QComboBox* resolutions = makePopUp("resolutionPopUpButton");
        form->addRow(text("_ScanPictureSheet_ScannerLabel"), scanners);
        form->addRow(text("_ScanPictureSheet_UnitLabel"), units);
        form->addRow(text("_ScanPictureSheet_ResolutionLabel"), resolutions);

        Platform::View* bar = nib.make<Platform::View>(QRectF(0, 0, width, 44));
        bar->setAutoresizingMask(Platform::ViewWidthSizable);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(16, 8, 16, 8);
        auto* progress = new QProgressBar(bar);
        progress->setObjectName(QStringLiteral("progressIndicator"));
        // A range of 0 to 0 makes Qt show a busy indicator, as no percentage is available.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumWidth(120);
        row->addWidget(progress);
        row->addStretch(1);
        auto* cancel = new QPushButton(text("_ScanPictureSheet_CancelButton"), bar);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        // Keeps Return from triggering Cancel; Scan is the default button.
        cancel->setAutoDefault(false);
        auto* scan = new QPushButton(text("_ScanPictureSheet_ScanButton"), bar);
        scan->setObjectName(QStringLiteral("scanButton"));
        scan->setDefault(true);
        // Off until scannerDeviceDidSelectFunctionalUnit() confirms a unit.
        scan->setEnabled(false);
        for (QPushButton* button : {cancel, scan}) {
            button->setMinimumWidth(96);
            row->addWidget(button);
        }

        BaseSheet::installNibViews(nib, owner, content, bar);
        owner->selectScannerPopUpButton_ = scanners;
        owner->functionalUnitsPopUpButton_ = units;
        owner->resolutionPopUpButton_ = resolutions;
        owner->scanButton_ = scan;
        owner->cancelButton_ = cancel;
        owner->progressIndicator_ = progress;
        QPointer<ScanPictureSheet> guarded(owner);
        // activated is sent only for a choice by the user, not for changes made in code, so the
        // update functions call the follow-up steps themselves.
        QObject::connect(scanners, &QComboBox::activated, owner, [guarded, scanners] {
            if (guarded) guarded->selectedScannerChanged(scanners);
        });
        QObject::connect(units, &QComboBox::activated, owner, [guarded, units] {
            if (guarded) guarded->selectedFunctionalUnitChanged(units);
        });
        QObject::connect(resolutions, &QComboBox::activated, owner, [guarded, resolutions] {
            if (guarded) guarded->selectedResolutionChanged(resolutions);
        });
        QObject::connect(cancel, &QPushButton::clicked, owner, [guarded, cancel] {
            if (guarded) Platform::Menu::sendAction(QStringLiteral("close:"), guarded.data(), cancel);
        });
        BaseSheet::connectClicked(scan, owner, &ScanPictureSheet::scan);
    });
}

// MARK: - Class object

ScanPictureSheetClassObject::ScanPictureSheetClassObject()
    : ScanPictureSheetClass(ScanPictureSheetDetail::className, QStringLiteral("BaseSheet"))
{
}

std::shared_ptr<MediaContainerSheetInterface> ScanPictureSheetClassObject::createScanPictureSheet() const
{
    // A null result, when scanning is unavailable, is passed on, so callers have to check for it.
    return ScanPictureSheet::create();
}

void ScanPictureSheetClassObject::registerClass()
{
    Platform::ClassRegistry::shared().registerClass<ScanPictureSheetClassObject>();
}

#include "moc_ScanPictureSheet.cpp"
