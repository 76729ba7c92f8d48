#pragma once

#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Media/AddMediaSourceClasses.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/Media/Scanner.h"

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

class QTemporaryDir;

// Scans a picture and adds it to a record: the user picks one of the
// scanners attached to this computer, one of its units (flatbed,
// transparency units, document feeder) and a resolution; the unit's whole
// area is scanned into a PNG in a folder of the sheet's own, which is gone
// again once the medium is made (or the scan failed).
//
// Scan is enabled only once the scanner has confirmed the unit. Errors of
// the scanner, of choosing its unit and of the scan are shown as alerts on
// the sheet; the sheet then stays open for another try.
class ScanPictureSheet : public BaseSheet,
                         public MediaContainerSheetInterface,
                         public Platform::ScannerDeviceBrowserDelegate,
                         public Platform::ScannerDeviceDelegate {
    Q_OBJECT
public:
    ScanPictureSheet();
    ~ScanPictureSheet() override;

    // The chooser offers scanning once a scanner has been found: the first
    // question starts a search in the background (local scanners only), so
    // a machine without a scanner never shows the row.
    static bool isScanPictureSheetAvailable();
    // Starts that search (once); the application starts it at launch so
    // the answer is ready when a chooser first asks.
    static void startScannerSearch();
    // For tests: forgets the search and what it found.
    static void resetScannerSearch();
    // The sheet, searching for scanners; null when scanning is unavailable.
    static std::shared_ptr<ScanPictureSheet> create();

    void openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer) override;
    BaseObject* mediaContainer() const { return mediaContainer_.get(); }

    // Menu actions and the button.
    void selectedScannerChanged(QObject* sender = nullptr);
    void selectedFunctionalUnitChanged(QObject* sender = nullptr);
    void selectedResolutionChanged(QObject* sender = nullptr);
    void scan(QObject* sender = nullptr);

    void updateSelectScannerPopUpButton();
    void updateFunctionalUnitsPopUpButton();
    void updateResolutionsPopUpButton();

    Platform::ScannerDevice* selectedScanner() const;
    std::shared_ptr<Platform::ScannerFunctionalUnit> selectedFunctionalUnit() const { return selectedFunctionalUnit_; }
    QList<Platform::ScannerDevice*> availableScanners() const;
    // The private folder scans go to (empty until a unit is selected).
    QString scanFolderPath() const;

    // The controls (null before the nib loads).
    QComboBox* selectScannerPopUpButton() const { return selectScannerPopUpButton_.data(); }
    QComboBox* functionalUnitsPopUpButton() const { return functionalUnitsPopUpButton_.data(); }
    QComboBox* resolutionPopUpButton() const { return resolutionPopUpButton_.data(); }
    QPushButton* scanButton() const { return scanButton_.data(); }
    QPushButton* cancelButton() const { return cancelButton_.data(); }
    QProgressBar* progressIndicator() const { return progressIndicator_.data(); }

    // The text of a unit type as the pop-up shows it.
    static QString titleForFunctionalUnitType(int type);

    QString nibName() const override { return QStringLiteral("ScanPictureSheet"); }
    QString titleForHeader() const override;
    void nibDidLoad() override;
    QSizeF minSheetSize() const override { return QSizeF(420, 220); }
    QSizeF maxSheetSize() const override { return QSizeF(420, 220); }

    // The device layer's callbacks.
    void deviceBrowserDidAddDevice(Platform::ScannerDeviceBrowser* browser, Platform::ScannerDevice* device,
                                   bool moreComing) override;
    void deviceBrowserDidRemoveDevice(Platform::ScannerDeviceBrowser* browser, Platform::ScannerDevice* device,
                                      bool moreGoing) override;
    void deviceDidOpenSession(Platform::ScannerDevice* device, const Platform::Error& error) override;
    void deviceDidBecomeReady(Platform::ScannerDevice* device) override;
    void deviceDidEncounterError(Platform::ScannerDevice* device, const Platform::Error& error) override;
    void scannerDeviceDidSelectFunctionalUnit(Platform::ScannerDevice* device,
                                              const std::shared_ptr<Platform::ScannerFunctionalUnit>& unit,
                                              const Platform::Error& error) override;
    void scannerDeviceDidScanToPath(Platform::ScannerDevice* device, const QString& path) override;
    void scannerDeviceDidCompleteScan(Platform::ScannerDevice* device, const Platform::Error& error) override;

private:
    static void registerNib();
    void setControlsEnabled(bool enabled);
    void stopProgress();
    void showError(const QString& message, const QString& informative);
    bool ensureScanFolder();

    BaseObjectRef mediaContainer_;
    QPointer<QComboBox> selectScannerPopUpButton_;
    QPointer<QComboBox> functionalUnitsPopUpButton_;
    QPointer<QComboBox> resolutionPopUpButton_;
    QPointer<QPushButton> scanButton_;
    QPointer<QPushButton> cancelButton_;
    QPointer<QProgressBar> progressIndicator_;
    std::unique_ptr<Platform::ScannerDeviceBrowser> deviceBrowser_;
    QList<QPointer<Platform::ScannerDevice>> availableScanners_;
    std::shared_ptr<Platform::ScannerFunctionalUnit> selectedFunctionalUnit_;
    std::unique_ptr<QTemporaryDir> scanFolder_;
    bool scanAdded_ = false;
    bool scanning_ = false;
};

// "ScanPictureSheet" for the add-media chooser.
class ScanPictureSheetClassObject : public ScanPictureSheetClass {
public:
    ScanPictureSheetClassObject();
    bool isScanPictureSheetAvailable() const override { return ScanPictureSheet::isScanPictureSheetAvailable(); }
    std::shared_ptr<MediaContainerSheetInterface> createScanPictureSheet() const override;
    static void registerClass();
};
