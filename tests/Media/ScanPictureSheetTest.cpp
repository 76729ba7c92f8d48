/*
 * Tests the scan picture sheet from opening to closing, first with a fake scanner and browser and
 * then on the real device layer with SANE's test backend. The fixture installs a browser factory
 * that hands out fakes and notes the newest in currentBrowser(). A test then plays the device: it
 * calls a fake's method, which calls the sheet's delegate methods directly, and the test looks at
 * the controls, the alerts, the person's media and the disk. The fake search must find a scanner
 * before the sheet is opened. The sheet must go before the scanners the test kept.
 */
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/Media/AddMediaSourceClasses.h"
#include "Classes/Media/ClassesMediaRegistration.h"
#include "Classes/Media/ScanPictureSheet.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Media/Scanner.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Window.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace ScanPictureSheetTestFile {

using Platform::Error;
using Platform::ScannerDevice;
using Platform::ScannerFunctionalUnit;

// A scanner that answers only when the test says so, so that every state in
// between can be looked at.
class FakeScanner : public ScannerDevice {
public:
    FakeScanner(QString name, QList<int> types) : name_(std::move(name)), types_(std::move(types)) {}

    QString name() const override { return name_; }
    void requestOpenSession() override { ++sessionsOpened; }
    void requestCloseSession() override { ++sessionsClosed; }
    QList<int> availableFunctionalUnitTypes() const override { return types_; }
    // Appended, not overwritten: confirmUnit() answers for the last entry, and the tests compare
    // the whole history of requests.
    void requestSelectFunctionalUnit(int type) override { requestedUnits.append(type); }
    std::shared_ptr<ScannerFunctionalUnit> selectedFunctionalUnit() const override { return unit_; }
    void requestScan() override { ++scansRequested; }

    // The scanner confirms the unit last asked for.
    std::shared_ptr<ScannerFunctionalUnit> confirmUnit(QList<int> resolutions, QSizeF size = QSizeF(216, 297))
    {
        // A new unit for each confirmation, so a resolution or scan area the sheet set on an
        // earlier one does not carry over.
        unit_ = std::make_shared<ScannerFunctionalUnit>();
        // Needs at least one earlier request, as last() may not be called on an empty list. A test
        // can change requestedUnits first to answer for a different unit than the latest.
        unit_->type = requestedUnits.last();
        unit_->physicalSize = size;
        unit_->supportedResolutions = std::move(resolutions);
        // unit_ is set before this call, so selectedFunctionalUnit() already gives the new unit
        // while the delegate runs. The delegate can be null, because the sheet clears it when a
        // scanner is removed or the sheet closes.
        if (delegate_) delegate_->scannerDeviceDidSelectFunctionalUnit(this, unit_, Error());
        return unit_;
    }
    // The picture arrives where the device was told to put it.
    void deliverScan()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // A failed ASSERT leaves this helper but not the test that called it; the scan is then not
        // announced. ASSERT also needs a function that returns void.
        ASSERT_TRUE(image.save(scanPath(), "PNG"));
        deliverWrittenFile();
    }
    // Whatever lies at the scan's path is announced as the scan.
    void deliverWrittenFile()
    {
        // The path comes first and the end of the scan second. The delegate is looked at again
        // between the two, since the first call runs the sheet's code, which may have let go of
        // the device.
        if (delegate_) delegate_->scannerDeviceDidScanToPath(this, scanPath());
        if (delegate_) delegate_->scannerDeviceDidCompleteScan(this, Error());
    }
    // Half a file written, then the jam.
    void failScan(const Error& error)
    {
        QFile partial(scanPath());
        ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
        // The first six bytes of the eight-byte PNG signature: a file is there to be cleaned up,
        // but no image reader can open it.
        partial.write("\x89PNG\r\n");
        partial.close();
        // One failure reaches the delegate twice, as a device error and as the result of the scan.
        // The tests queue a single alert for the pair, so the sheet has to show it once.
        if (delegate_) delegate_->deviceDidEncounterError(this, error);
        if (delegate_) delegate_->scannerDeviceDidCompleteScan(this, error);
    }

    int sessionsOpened = 0;
    int sessionsClosed = 0;
    int scansRequested = 0;
    QList<int> requestedUnits;

private:
    QString name_;
    QList<int> types_;
    std::shared_ptr<ScannerFunctionalUnit> unit_;
};

class FakeBrowser : public Platform::ScannerDeviceBrowser {
public:
    // Announces nothing by itself; the search stays empty until a test calls add().
    void start() override { started = true; }
    void add(FakeScanner* scanner, bool moreComing = false)
    {
        scanners.append(scanner);
        if (delegate_) delegate_->deviceBrowserDidAddDevice(this, scanner, moreComing);
    }
    // Taken out of scanners but not out of owned, so a removed scanner stays alive and a test can
    // still read its counters and its delegate.
    void remove(FakeScanner* scanner)
    {
        scanners.removeAll(scanner);
        if (delegate_) delegate_->deviceBrowserDidRemoveDevice(this, scanner, false);
    }
    // Deletes through owned and not through scanners, which may hold the same pointers. A scanner
    // taken out of owned survives the browser.
    ~FakeBrowser() override { qDeleteAll(owned); }

    bool started = false;
    QList<FakeScanner*> scanners;
    QList<FakeScanner*> owned;
};

// Returns a reference to the pointer, so the factory can set it and TearDown can clear it. It owns
// nothing: the browser belongs to whoever asked the factory for it. After a second browser is
// made, it points to that one.
FakeBrowser*& currentBrowser()
{
    static FakeBrowser* browser = nullptr;
    return browser;
}

QStringList itemTitles(const QComboBox* popUp)
{
    QStringList titles;
    for (int i = 0; i < popUp->count(); ++i) titles.append(popUp->itemText(i));
    return titles;
}

// SANE's own test scanner, one 50 mm square colour pattern: a configuration
// folder of the test's that enables only that backend. The access library
// reads it once per process, so every test here uses the same one.
bool useSaneTestScanner()
{
    // The lambda runs at the first call and later calls just read its result. The folder object is
    // not deleted after success, so the configuration stays on disk from one SANE test to the
    // next.
    static QTemporaryDir* config = [] {
        auto* dir = new QTemporaryDir;
        auto write = [dir](const char* name, const QByteArray& text) {
            QFile file(dir->filePath(QLatin1String(name)));
            // A short write counts as a failure, so a test stops at its ASSERT instead of running
            // with half a configuration.
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        // The numbers in test.conf are the source of values expected further down: geometry_max 50
        // gives the 50 mm square, the range 1 to 1200 with step 1 lets every common resolution
        // through, and Gray is the mode the driver starts in.
        const bool written = dir->isValid() && write("dll.conf", "test\n")
            && write("test.conf", "number_of_devices 1\nmode Gray\ndepth 8\ntest-picture \"Color pattern\"\n"
                                  "resolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\n"
                                  "geometry_min 0.0\ngeometry_max 50.0\ngeometry_quant 1.0\n");
        // Has to be set before the SANE library starts up, so both SANE tests call this function
        // before they create a sheet or a browser.
        if (written) qputenv("SANE_CONFIG_DIR", dir->path().toLocal8Bit());
        return written ? dir : nullptr;
    }();
    return config != nullptr;
}

// Answers come from the library's threads through the event loop.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 30000) {
        // Handles Qt events for up to 20 ms, then the line below runs the platform layer's own
        // queued work. An answer may need both to get through.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Testing::runUntilIdle();
    }
    // Asked once more for the result, so a time-out gives false and the caller's ASSERT reports
    // it. done is called many times and must not change anything.
    return done();
}

} // namespace ScanPictureSheetTestFile

class ScanPictureSheetTest : public TreeFixture {
protected:
    using FakeScanner = ScanPictureSheetTestFile::FakeScanner;
    using FakeBrowser = ScanPictureSheetTestFile::FakeBrowser;

    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        registerClassesMediaClasses();
        NibCache::removeAllNibs();
        // An alert that no test announced with expectAlert() becomes a test failure, so tests that
        // expect none need no check of their own.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        // From here on each browser is a fake. The raw pointer is noted before the ownership goes
        // to the caller. A test that opens the sheet gets two of them: one for the background
        // search, one for the sheet.
        Platform::ScannerDeviceBrowser::setFactory([] {
            auto browser = std::make_unique<FakeBrowser>();
            ScanPictureSheetTestFile::currentBrowser() = browser.get();
            return browser;
        });
        window = std::make_unique<Platform::Window>(QSizeF(600, 400));
        window->makeKeyAndOrderFront();
        person = BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
    }
    void TearDown() override
    {
        // The sheet goes first, while its window, person and scanners still exist. keptScanners is
        // declared after sheet, so plain member destruction would delete those scanners before the
        // sheet lets go of them.
        sheet.reset();
        // Runs what closing the sheet left in the queue before the search and the factory are
        // taken away.
        Testing::runUntilIdle();
        // The background search belongs to the class and not to one sheet, so it would carry a
        // found scanner into the next test, where the scanner row is expected to start hidden.
        ScanPictureSheet::resetScannerSearch();
        // An empty factory brings back the real device layer; the SANE tests make the same call
        // themselves.
        Platform::ScannerDeviceBrowser::setFactory({});
        ScanPictureSheetTestFile::currentBrowser() = nullptr;
    }

    // The sheet as the chooser makes and opens it.
    void openSheet()
    {
        const auto* cls = Platform::ClassRegistry::shared().classNamed<ScanPictureSheetClass>(QStringLiteral("ScanPictureSheet"));
        ASSERT_TRUE(cls);
        // The chooser's row waits for the background search to find a scanner.
        if (!cls->isScanPictureSheetAvailable()) {
            // Asking for availability has started the search, so currentBrowser() is the search's
            // fake here and not yet the sheet's.
            FakeBrowser* search = ScanPictureSheetTestFile::currentBrowser();
            ASSERT_TRUE(search && search->started);
            auto* found = new FakeScanner(QStringLiteral("Found"), {0});
            // Handed to the search's browser, which deletes it. The sheet's own browser does not
            // get to see this scanner.
            search->owned.append(found);
            search->add(found);
        }
        // Nothing needs to be waited for: add() calls the search's delegate directly, so the
        // answer has changed by the time it returns.
        ASSERT_TRUE(cls->isScanPictureSheetAvailable());
        std::shared_ptr<MediaContainerSheetInterface> made = cls->createScanPictureSheet();
        sheet = std::dynamic_pointer_cast<ScanPictureSheet>(made);
        ASSERT_TRUE(sheet);
        sheet->openSheetWithSheetWindow(window.get(), person.get());
        ASSERT_TRUE(sheet->isOpen());
        // Opening the sheet has made a second browser, and currentBrowser() now points to it. It
        // holds no scanner yet, which is why a newly opened sheet shows "No Scanner Found".
        browser = ScanPictureSheetTestFile::currentBrowser();
        ASSERT_TRUE(browser && browser->started);
    }

    FakeScanner* addScanner(const QString& name, QList<int> types, bool moreComing = false)
    {
        auto* scanner = new FakeScanner(name, std::move(types));
        browser->owned.append(scanner);
        browser->add(scanner, moreComing);
        return scanner;
    }

    // A scanner with a confirmed flatbed at 75, 150 and 300 DPI.
    FakeScanner* readyScanner()
    {
        FakeScanner* scanner = addScanner(QStringLiteral("Desk Scanner"), {0});
        // Works because add() with no more coming makes the sheet choose this scanner and ask for
        // its first unit at once, so requestedUnits is already {0}. The resolutions are out of
        // order on purpose: the sheet has to sort them, and it then starts at 75.
        scanner->confirmUnit({300, 75, 150});
        return scanner;
    }

    // Takes a scanner from the sheet's browser, which deletes what it owns with
    // the sheet, so that the test can still ask it what the sheet did to it.
    FakeScanner* keepPastTheSheet(FakeScanner* scanner)
    {
        // Taken out of owned alone; the browser still lists the scanner, so the sheet treats it
        // like any other.
        browser->owned.removeOne(scanner);
        keptScanners.emplace_back(scanner);
        return scanner;
    }

    int mediaCount() const { return int(MediaContainer::allMedia(person.get()).size()); }

    std::unique_ptr<Platform::Window> window;
    BaseObjectRef person;
    std::shared_ptr<ScanPictureSheet> sheet;
    // Not owned. Set by openSheet() and good for as long as the sheet's browser lives; the tests
    // that skip openSheet() leave it null.
    FakeBrowser* browser = nullptr;
    std::vector<std::unique_ptr<FakeScanner>> keptScanners;   // outlive the sheet (reset in TearDown)
};

TEST_F(ScanPictureSheetTest, WithoutScannersOnlyTheNoScannerItemShows)
{
    openSheet();
    ASSERT_TRUE(sheet->selectScannerPopUpButton());
    // The notice is an ordinary item of the pop-up, so its count is 1 while the other two pop-ups
    // are empty. Disabling the pop-up keeps it from being chosen.
    EXPECT_EQ(ScanPictureSheetTestFile::itemTitles(sheet->selectScannerPopUpButton()), QStringList{"No Scanner Found"});
    EXPECT_FALSE(sheet->selectScannerPopUpButton()->isEnabled());
    for (QComboBox* popUp : {sheet->functionalUnitsPopUpButton(), sheet->resolutionPopUpButton()}) {
        EXPECT_EQ(popUp->count(), 0);
        EXPECT_FALSE(popUp->isEnabled());
    }
    EXPECT_FALSE(sheet->scanButton()->isEnabled());
    EXPECT_TRUE(sheet->progressIndicator()->isHidden());

    // A scanner that comes and goes brings the empty state back.
    FakeScanner* scanner = addScanner(QStringLiteral("Desk Scanner"), {0});
    // The session is opened as soon as the scanner is added, without the user choosing anything.
    EXPECT_EQ(scanner->sessionsOpened, 1);
    EXPECT_EQ(ScanPictureSheetTestFile::itemTitles(sheet->selectScannerPopUpButton()), QStringList{"Desk Scanner"});
    EXPECT_TRUE(sheet->selectScannerPopUpButton()->isEnabled());
    browser->remove(scanner);
    EXPECT_EQ(ScanPictureSheetTestFile::itemTitles(sheet->selectScannerPopUpButton()), QStringList{"No Scanner Found"});
    EXPECT_EQ(sheet->functionalUnitsPopUpButton()->count(), 0);
}

TEST_F(ScanPictureSheetTest, ScannersAreListedOnceNoMoreAreComing)
{
    openSheet();
    addScanner(QStringLiteral("First"), {0}, true);
    // Still searching: the list is not rebuilt for every device.
    EXPECT_EQ(ScanPictureSheetTestFile::itemTitles(sheet->selectScannerPopUpButton()), QStringList{"No Scanner Found"});
    addScanner(QString(), {0}, true); // a device without a name is not offered
    addScanner(QStringLiteral("Second"), {3}, false);
    EXPECT_EQ(ScanPictureSheetTestFile::itemTitles(sheet->selectScannerPopUpButton()), (QStringList{"First", "Second"}));
    // The nameless device is still kept among the scanners, though it has no item. A row in the
    // pop-up is therefore not an index into the devices: "Second" is item 1 but was the third
    // device added.
    EXPECT_EQ(sheet->availableScanners().size(), 3);
}

TEST_F(ScanPictureSheetTest, UnitsFollowTheScannerAndScanWaitsForItsConfirmation)
{
    openSheet();
    FakeScanner* scanner = addScanner(QStringLiteral("Desk Scanner"), {0, 3, 7});
    QComboBox* units = sheet->functionalUnitsPopUpButton();
    // Type 7 has no name of its own and is still offered, as "Unknown", so the items keep the same
    // order and count as the types.
    EXPECT_EQ(ScanPictureSheetTestFile::itemTitles(units), (QStringList{"Flatbed", "Document Feeder", "Unknown"}));
    EXPECT_TRUE(units->isEnabled());
    // The first unit is asked for at once; nothing more until it is confirmed.
    EXPECT_EQ(scanner->requestedUnits, QList<int>{0});
    EXPECT_FALSE(sheet->scanButton()->isEnabled());
    EXPECT_FALSE(sheet->resolutionPopUpButton()->isEnabled());
    EXPECT_FALSE(sheet->selectedFunctionalUnit());

    // The user picks the feeder before the flatbed's answer comes: the late
    // flatbed answer does not count.
    units->setCurrentIndex(1);
    // Setting the index does not stand for the user's choice by itself, so the action is called by
    // hand. The history {0, 3} below shows that exactly one new request comes out of it.
    sheet->selectedFunctionalUnitChanged(units);
    EXPECT_EQ(scanner->requestedUnits, (QList<int>{0, 3}));
    // The history is rewritten so that confirmUnit() answers for type 0 while the sheet is waiting
    // for type 3.
    scanner->requestedUnits = {0};
    scanner->confirmUnit({75});
    EXPECT_FALSE(sheet->selectedFunctionalUnit());
    EXPECT_FALSE(sheet->scanButton()->isEnabled());

    // With the history put back, the next answer is for type 3. The size differs from the helper's
    // default of 216 by 297, so the scan area checked below can only match if it was taken from
    // this unit.
    scanner->requestedUnits = {0, 3};
    auto unit = scanner->confirmUnit({300, 75, 150}, QSizeF(210, 356));
    ASSERT_EQ(sheet->selectedFunctionalUnit(), unit);
    EXPECT_TRUE(sheet->scanButton()->isEnabled());
    // Exactly the supported resolutions, ascending; the first applies at once.
    EXPECT_EQ(ScanPictureSheetTestFile::itemTitles(sheet->resolutionPopUpButton()), (QStringList{"75 DPI", "150 DPI", "300 DPI"}));
    EXPECT_EQ(unit->resolution, 75);
    // Without a choice by the user, the scan area is the unit's whole physical size, starting at
    // the origin.
    EXPECT_EQ(unit->scanArea, QRectF(0, 0, 210, 356));
    sheet->resolutionPopUpButton()->setCurrentIndex(2);
    sheet->selectedResolutionChanged(sheet->resolutionPopUpButton());
    EXPECT_EQ(unit->resolution, 300);
}

TEST_F(ScanPictureSheetTest, AFinishedScanAddsOnePictureAndLeavesNoFile)
{
    openSheet();
    FakeScanner* scanner = readyScanner();
    // Compared with the count before the scan, so the test does not depend on what the person
    // starts with.
    const int before = mediaCount();
    sheet->scan(sheet->scanButton());
    ASSERT_EQ(scanner->scansRequested, 1);
    EXPECT_FALSE(sheet->progressIndicator()->isHidden());
    for (QWidget* control : std::initializer_list<QWidget*>{sheet->scanButton(), sheet->selectScannerPopUpButton(),
                                                            sheet->functionalUnitsPopUpButton(), sheet->resolutionPopUpButton()})
        EXPECT_FALSE(control->isEnabled());

    // The scan goes to a folder of the sheet's own: not the shared temporary
    // folder, readable by the user alone.
    const QString folder = sheet->scanFolderPath();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(scanner->downloadsDirectory(), folder);
    EXPECT_NE(QDir(folder).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // The mask keeps the group and other bits, and none may be left. A folder with mode 0700 gives
    // nothing; one with 0755 would leave read and execute for both.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                                 | QFile::WriteOther | QFile::ExeOther),
              QFileDevice::Permissions());

    // By the time this returns the picture is in the record and the folder is deleted; both happen
    // inside the delegate calls.
    scanner->deliverScan();
    const QList<BaseMediaRef> media = MediaContainer::allMedia(person.get());
    ASSERT_EQ(int(media.size()), before + 1);
    EXPECT_EQ(media.last()->title(), QStringLiteral("Scanned Picture"));
    EXPECT_TRUE(dynamic_cast<MediaPicture*>(media.last().get()));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Closing the sheet, unlike adding the picture, is checked after the run loop has had its
    // turn.
    Testing::runUntilIdle();
    EXPECT_FALSE(sheet->isOpen());
}

TEST_F(ScanPictureSheetTest, AFailedScanIsShownRemovesItsFileAndAddsNothing)
{
    openSheet();
    FakeScanner* scanner = readyScanner();
    const int before = mediaCount();
    sheet->scan(sheet->scanButton());
    // Taken before the failure, so the check below looks at the very path the half-written file
    // had.
    const QString file = scanner->scanPath();
    // Has to be queued before failScan(), since the alert comes up and is answered inside that
    // call. No pending expectation afterwards means that it was really shown.
    Testing::answerer().expectAlert(Platform::AlertDefaultReturn, QStringLiteral("paper jam"));
    scanner->failScan(Error(QStringLiteral("Scanner"), 8, QStringLiteral("The scanner has a paper jam.")));
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(mediaCount(), before);
    EXPECT_TRUE(sheet->isOpen());
    // Back to a chosen unit: controls on, progress gone, another try works.
    EXPECT_TRUE(sheet->progressIndicator()->isHidden());
    EXPECT_TRUE(sheet->scanButton()->isEnabled());
    EXPECT_TRUE(sheet->resolutionPopUpButton()->isEnabled());
    // No new confirmation is needed: the unit stays chosen after a failure, and the next scan must
    // again have a place to write to.
    sheet->scan(sheet->scanButton());
    scanner->deliverScan();
    EXPECT_EQ(mediaCount(), before + 1);
}

TEST_F(ScanPictureSheetTest, CancellingAfterAFailedScanLeavesNoFolder)
{
    openSheet();
    // The scanner is asked for its closed sessions after the sheet is gone, when the sheet's
    // browser has deleted what it owns.
    FakeScanner* scanner = keepPastTheSheet(readyScanner());
    sheet->scan(sheet->scanButton());
    const QString folder = sheet->scanFolderPath();
    ASSERT_TRUE(QFileInfo::exists(folder));
    Testing::answerer().expectAlert(Platform::AlertDefaultReturn, QStringLiteral("cover is open"));
    scanner->failScan(Error(QStringLiteral("Scanner"), 9, QStringLiteral("The scanner cover is open.")));
    sheet->close(sheet->cancelButton());
    Testing::runUntilIdle();
    EXPECT_FALSE(sheet->isOpen());
    // The folder is looked for once the test has let go of the sheet, so removing it may be left
    // until the sheet is destroyed.
    sheet.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Exactly one: closing the sheet and then destroying it must not close the session twice.
    EXPECT_EQ(scanner->sessionsClosed, 1);
}

TEST_F(ScanPictureSheetTest, AScanTheRecordRefusesIsShownAndRemoved)
{
    openSheet();
    FakeScanner* scanner = readyScanner();
    const int before = mediaCount();
    sheet->scan(sheet->scanButton());
    // Not a picture at all.
    QFile junk(scanner->scanPath());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    Testing::answerer().expectAlert(Platform::AlertDefaultReturn, QStringLiteral("could not be added"));
    // The device reports success here. The failure appears when the sheet tries to add the file to
    // the record, so the alert is the sheet's own and not a scanner error.
    scanner->deliverWrittenFile();
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    EXPECT_FALSE(QFileInfo::exists(scanner->scanPath()));
    EXPECT_EQ(mediaCount(), before);
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_TRUE(sheet->scanButton()->isEnabled());
}

TEST_F(ScanPictureSheetTest, DeviceAndUnitErrorsAreShownOnlyForTheChosenScanner)
{
    openSheet();
    FakeScanner* chosen = addScanner(QStringLiteral("Chosen"), {0, 1}, true);
    FakeScanner* other = addScanner(QStringLiteral("Other"), {2}, false);
    // Both scanners are listed together after the second add, and the first of them is chosen
    // without the user.
    ASSERT_EQ(sheet->selectedScanner(), chosen);

    // Another device's troubles are not the user's concern here.
    other->delegate()->deviceDidEncounterError(other, Error(QStringLiteral("Scanner"), 1, QStringLiteral("lamp warming")));
    EXPECT_TRUE(Testing::answerer().shownAlerts().isEmpty());

    // A session that cannot open is said.
    Testing::answerer().expectAlert(Platform::AlertDefaultReturn, QStringLiteral("busy"));
    chosen->delegate()->deviceDidOpenSession(chosen, Error(QStringLiteral("Scanner"), 3, QStringLiteral("The scanner is busy.")));

    // A unit that cannot be chosen is said, and Scan stays off.
    Testing::answerer().expectAlert(Platform::AlertDefaultReturn, QStringLiteral("source could not be chosen"));
    // A refusal comes as a null unit together with an error, the same way the real device layer
    // reports it.
    chosen->delegate()->scannerDeviceDidSelectFunctionalUnit(chosen, nullptr,
                                                             Error(QStringLiteral("Scanner"), 4, QStringLiteral("No adapter.")));
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    EXPECT_FALSE(sheet->selectedFunctionalUnit());
    EXPECT_FALSE(sheet->scanButton()->isEnabled());
}

TEST_F(ScanPictureSheetTest, AScannerUnpluggedWhileScanningFreesTheControls)
{
    openSheet();
    FakeScanner* scanner = readyScanner();
    sheet->scan(sheet->scanButton());
    // No end of the scan will be reported after this, so the sheet must leave its scanning state
    // on the removal alone, and without an alert.
    browser->remove(scanner);
    EXPECT_TRUE(sheet->progressIndicator()->isHidden());
    EXPECT_FALSE(sheet->scanButton()->isEnabled());
    EXPECT_EQ(ScanPictureSheetTestFile::itemTitles(sheet->selectScannerPopUpButton()), QStringList{"No Scanner Found"});
    // With the delegate cleared, a late call from the device cannot reach the sheet. The scanner
    // itself is still alive, owned by the browser.
    EXPECT_EQ(scanner->delegate(), nullptr);
}

TEST_F(ScanPictureSheetTest, ClosingTheSheetClosesEverySession)
{
    openSheet();
    FakeScanner* one = keepPastTheSheet(addScanner(QStringLiteral("One"), {0}, true));
    // Two is not the chosen scanner, yet its session has to be closed as well, since sessions are
    // opened for scanners as they are added.
    FakeScanner* two = keepPastTheSheet(addScanner(QStringLiteral("Two"), {0}, false));
    sheet->close(sheet->cancelButton());
    Testing::runUntilIdle();
    sheet.reset();
    EXPECT_EQ(one->sessionsClosed, 1);
    EXPECT_EQ(two->sessionsClosed, 1);
    EXPECT_EQ(one->delegate(), nullptr);
    EXPECT_EQ(two->delegate(), nullptr);
}

// Plain functions with no device or sheet behind them, so this test does without the fixture.
TEST(ScannerDeviceLayer, SourceNamesAndResolutionRanges)
{
    const struct {
        const char* source;
        int type;
    } sources[] = {
        {"Flatbed", 0}, {"Normal", 0}, {"Transparency Adapter", 1}, {"Positive Film", 1}, {"Negative Film", 2},
        {"ADF", 3},     {"Automatic Document Feeder", 3}, {"ADF Duplex", 3}, {"Card Slot", 4},
    };
    for (const auto& c : sources)
        EXPECT_EQ(Platform::scannerFunctionalUnitTypeForSourceName(QLatin1String(c.source)), c.type) << c.source;

    // With step 0 just the common resolutions inside the range are offered; the lower end, 50, is
    // not among them and is left out.
    EXPECT_EQ(Platform::scannerResolutionsInRange(50, 600, 0), (QList<int>{75, 100, 150, 200, 300, 600}));
    // Values must lie on the steps counted from the lower end: 150 is 50 above 100, not a multiple
    // of 100, so it is dropped.
    EXPECT_EQ(Platform::scannerResolutionsInRange(100, 300, 100), (QList<int>{100, 200, 300}));
    // A range between the common steps still offers its ends.
    EXPECT_EQ(Platform::scannerResolutionsInRange(80, 90, 1), (QList<int>{80, 90}));
    // An empty range gives no resolution at all, where offering its ends would have given 0 DPI.
    EXPECT_TRUE(Platform::scannerResolutionsInRange(0, 0, 0).isEmpty());
}

// The chooser's scanner row: hidden until the background search finds a
// scanner, and hidden again once the last one goes.
TEST_F(ScanPictureSheetTest, TheScannerRowWaitsForAScannerToBeFound)
{
    const auto* cls = Platform::ClassRegistry::shared().classNamed<ScanPictureSheetClass>(QStringLiteral("ScanPictureSheet"));
    ASSERT_TRUE(cls);
    // The first question both starts the search and answers no, because nothing has been found
    // yet. openSheet() is not used here, as it would add a scanner.
    EXPECT_FALSE(cls->isScanPictureSheetAvailable());
    FakeBrowser* search = ScanPictureSheetTestFile::currentBrowser();
    ASSERT_TRUE(search && search->started);
    EXPECT_FALSE(cls->isScanPictureSheetAvailable());
    // One search for the whole run, however often the chooser asks.
    EXPECT_EQ(ScanPictureSheetTestFile::currentBrowser(), search);

    auto* first = new FakeScanner(QStringLiteral("First"), {0});
    auto* second = new FakeScanner(QStringLiteral("Second"), {0});
    search->owned << first << second;
    search->add(first, true);
    search->add(second);
    EXPECT_TRUE(cls->isScanPictureSheetAvailable());
    // One scanner is left, so the row stays; it depends on whether a scanner remains, not on the
    // last event.
    search->remove(first);
    EXPECT_TRUE(cls->isScanPictureSheetAvailable());
    search->remove(second);
    EXPECT_FALSE(cls->isScanPictureSheetAvailable());
}

// The same sheet on the real device layer, against SANE's own test scanner.
TEST_F(ScanPictureSheetTest, ScansFromTheSaneTestBackend)
{
    // Undoes the fake factory from SetUp. It has to come before the sheet is made, or the sheet
    // would get a fake browser.
    Platform::ScannerDeviceBrowser::setFactory({});
    ASSERT_TRUE(ScanPictureSheetTestFile::useSaneTestScanner());

    const auto* cls = Platform::ClassRegistry::shared().classNamed<ScanPictureSheetClass>(QStringLiteral("ScanPictureSheet"));
    ASSERT_TRUE(cls);
    sheet = std::dynamic_pointer_cast<ScanPictureSheet>(cls->createScanPictureSheet());
    ASSERT_TRUE(sheet);
    // Opened by hand, because openSheet() looks for a FakeBrowser and would fail on the real
    // layer.
    sheet->openSheetWithSheetWindow(window.get(), person.get());
    using ScanPictureSheetTestFile::waitFor;
    // Scan is switched on last, after the device was found, its session opened and a unit
    // confirmed, so this one wait covers the whole chain. On a time-out the listed scanners are
    // printed.
    ASSERT_TRUE(waitFor([this] { return sheet->scanButton()->isEnabled(); }))
        << ScanPictureSheetTestFile::itemTitles(sheet->selectScannerPopUpButton()).join(u',').toStdString();
    EXPECT_EQ(ScanPictureSheetTestFile::itemTitles(sheet->functionalUnitsPopUpButton()), (QStringList{"Flatbed", "Document Feeder"}));
    auto unit = sheet->selectedFunctionalUnit();
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->physicalSize, QSizeF(50, 50));
    EXPECT_EQ(unit->resolution, 75);
    EXPECT_EQ(sheet->resolutionPopUpButton()->itemText(0), QStringLiteral("75 DPI"));

    const int before = mediaCount();
    sheet->scan(sheet->scanButton());
    // Read before any events are handled, since the sheet removes the folder when the scan is
    // done.
    const QString folder = sheet->scanFolderPath();
    // The sheet closes itself after a good scan and stays open after a failed one, so a failure
    // shows up here as a time-out, besides the alert nobody expected.
    ASSERT_TRUE(waitFor([this] { return !sheet->isOpen(); }));
    const QList<BaseMediaRef> media = MediaContainer::allMedia(person.get());
    ASSERT_EQ(int(media.size()), before + 1);
    EXPECT_EQ(media.last()->title(), QStringLiteral("Scanned Picture"));
    // The whole 50 mm square at 75 DPI (the driver rounds down), in colour
    // although the driver starts in grey.
    const QImage picture = media.last()->picture();
    // 50 mm / 25.4 × 75 DPI = 147.6, which gives 147 pixels each way.
    EXPECT_EQ(picture.size(), QSize(147, 147));
    EXPECT_FALSE(picture.isGrayscale());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// What the device layer told its delegate.
class ScannerLog : public Platform::ScannerDeviceDelegate {
public:
    void deviceDidOpenSession(Platform::ScannerDevice*, const Platform::Error& error) override { opened.append(error); }
    void deviceDidBecomeReady(Platform::ScannerDevice*) override { ++ready; }
    void deviceDidEncounterError(Platform::ScannerDevice*, const Platform::Error& error) override { errors.append(error); }
    void scannerDeviceDidSelectFunctionalUnit(Platform::ScannerDevice*, const std::shared_ptr<Platform::ScannerFunctionalUnit>& u,
                                              const Platform::Error& error) override
    {
        // Unit and error are kept together, because a refusal is a null unit with the reason
        // beside it.
        units.append({u, error});
    }
    void scannerDeviceDidScanToPath(Platform::ScannerDevice*, const QString& path) override { scans.append(path); }
    void scannerDeviceDidCompleteScan(Platform::ScannerDevice*, const Platform::Error& error) override { completed.append(error); }

    // Null errors, which mean success, are recorded too. Each list grows by one per call, so a
    // test can wait for a count and then look at the latest entry.
    QList<Platform::Error> opened, errors, completed;
    QList<std::pair<std::shared_ptr<Platform::ScannerFunctionalUnit>, Platform::Error>> units;
    QStringList scans;
    int ready = 0;
};

// Notes the devices as they are found and ignores removals. The pointers are not owned and are
// good while the browser lives.
class SaneBrowserLog : public Platform::ScannerDeviceBrowserDelegate {
public:
    void deviceBrowserDidAddDevice(Platform::ScannerDeviceBrowser*, Platform::ScannerDevice* device, bool) override
    {
        devices.append(device);
    }
    void deviceBrowserDidRemoveDevice(Platform::ScannerDeviceBrowser*, Platform::ScannerDevice*, bool) override {}
    QList<Platform::ScannerDevice*> devices;
};

TEST_F(ScanPictureSheetTest, TheSaneDeviceLayerReportsEveryFailureAndLeavesNoFile)
{
    Platform::ScannerDeviceBrowser::setFactory({});
    ASSERT_TRUE(ScanPictureSheetTestFile::useSaneTestScanner());
    std::unique_ptr<Platform::ScannerDeviceBrowser> saneBrowser = Platform::ScannerDeviceBrowser::create();
    SaneBrowserLog found;
    // Set before start(), so that no device can be announced while nobody is listening.
    saneBrowser->setDelegate(&found);
    saneBrowser->start();
    ASSERT_TRUE(ScanPictureSheetTestFile::waitFor([&] { return !found.devices.isEmpty(); }));
    Platform::ScannerDevice* device = found.devices.first();
    ScannerLog log;
    device->setDelegate(&log);
    device->requestOpenSession();
    // Waits for ready and not for the open session: the session's answer is expected to be there
    // already, once and without an error.
    ASSERT_TRUE(ScanPictureSheetTestFile::waitFor([&] { return log.ready == 1; }));
    ASSERT_EQ(log.opened.size(), 1);
    EXPECT_TRUE(log.opened.first().isNull());
    EXPECT_EQ(device->availableFunctionalUnitTypes(), (QList<int>{0, 3}));

    // A scan before any unit: said, and ended.
    device->requestScan();
    // Waiting for the end of the scan is enough, as the device error is expected to have come by
    // then. The counts add up over the whole test and are not reset between steps.
    ASSERT_TRUE(ScanPictureSheetTestFile::waitFor([&] { return log.completed.size() == 1; }));
    EXPECT_EQ(log.errors.size(), 1);
    EXPECT_FALSE(log.completed.first().isNull());

    // A unit the scanner does not have: no unit, and why.
    device->requestSelectFunctionalUnit(2);
    ASSERT_TRUE(ScanPictureSheetTestFile::waitFor([&] { return log.units.size() == 1; }));
    EXPECT_FALSE(log.units.first().first);
    EXPECT_FALSE(log.units.first().second.isNull());

    device->requestSelectFunctionalUnit(0);
    ASSERT_TRUE(ScanPictureSheetTestFile::waitFor([&] { return log.units.size() == 2; }));
    ASSERT_TRUE(log.units.last().first);
    // The configured range of 1 to 1200 with step 1 excludes none of the common resolutions, so
    // the list runs from 75 up to 1200.
    EXPECT_EQ(log.units.last().first->supportedResolutions, (QList<int>{75, 100, 150, 200, 300, 600, 1200}));

    // A picture that cannot be written (its folder is gone): said, no file,
    // no scan announced.
    QTemporaryDir gone;
    // Only the subfolder "missing" does not exist; the temporary folder itself does, and the good
    // scan below is written there.
    device->setDownloadsDirectory(QDir(gone.path()).filePath(QStringLiteral("missing")));
    device->requestScan();
    ASSERT_TRUE(ScanPictureSheetTestFile::waitFor([&] { return log.completed.size() == 2; }));
    // One error from the scan without a unit and one from this scan, so each failure was reported
    // once.
    EXPECT_EQ(log.errors.size(), 2);
    EXPECT_TRUE(log.scans.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(device->scanPath()));

    // And a good one lands where it was asked to, of the area asked for.
    log.units.last().first->scanArea = QRectF(0, 0, 20, 30);
    device->setDownloadsDirectory(gone.path());
    // The document name becomes the file name, with .png added by the device layer.
    device->setDocumentName(QStringLiteral("Page"));
    device->requestScan();
    ASSERT_TRUE(ScanPictureSheetTestFile::waitFor([&] { return log.completed.size() == 3; }));
    EXPECT_TRUE(log.completed.last().isNull());
    EXPECT_EQ(log.scans, QStringList{QDir(gone.path()).filePath(QStringLiteral("Page.png"))});
    // At 75 DPI, 20 mm gives 59.06 and 30 mm gives 88.58, both cut to whole pixels. The test sets
    // no resolution, so these sizes also show the one the unit starts with.
    EXPECT_EQ(QImage(log.scans.first()).size(), QSize(59, 88));
    device->requestCloseSession();
    // The log is destroyed before the browser that was declared ahead of it, so the device must
    // not keep pointing to it.
    device->setDelegate(nullptr);
}
