#pragma once

#include "Platform/Base/Guarded.h"
#include "Platform/Base/Error.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {

class ScannerDevice;

// The kinds of functional unit a scanner offers, numbered as the scan sheet
// shows them; a source the device names otherwise gets a number above these.
enum ScannerFunctionalUnitType {
    ScannerFunctionalUnitTypeFlatbed = 0,
    ScannerFunctionalUnitTypePositiveTransparency = 1,
    ScannerFunctionalUnitTypeNegativeTransparency = 2,
    ScannerFunctionalUnitTypeDocumentFeeder = 3,
};

// One functional unit as selected on its scanner. Sizes and areas are in
// millimetres; the resolution in dots per inch. The scanner reads the scan
// area and the resolution when it scans.
struct ScannerFunctionalUnit {
    int type = ScannerFunctionalUnitTypeFlatbed;
    QSizeF physicalSize;
    QList<int> supportedResolutions; // ascending
    int resolution = 0;
    QRectF scanArea;
};

// Told of a scanner's progress. Every call comes on the main thread, after
// the request that caused it has returned.
class ScannerDeviceDelegate {
public:
    virtual ~ScannerDeviceDelegate() = default;
    virtual void deviceDidOpenSession(ScannerDevice* device, const Error& error) = 0;
    virtual void deviceDidBecomeReady(ScannerDevice* device) = 0;
    virtual void deviceDidEncounterError(ScannerDevice* device, const Error& error) = 0;
    // unit is null when the unit could not be selected (error says why).
    virtual void scannerDeviceDidSelectFunctionalUnit(ScannerDevice* device,
                                                      const std::shared_ptr<ScannerFunctionalUnit>& unit,
                                                      const Error& error) = 0;
    // The picture is written (PNG) at path.
    virtual void scannerDeviceDidScanToPath(ScannerDevice* device, const QString& path) = 0;
    // Ends every scan; a failed one has been reported through
    // deviceDidEncounterError first, and left no file behind.
    virtual void scannerDeviceDidCompleteScan(ScannerDevice* device, const Error& error) = 0;
};

// A scanner reached through the device layer. Requests answer through the
// delegate; the device must be in an open session for everything but its name.
class ScannerDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScannerDevice() override = default;

    virtual QString name() const = 0;
    void setDelegate(ScannerDeviceDelegate* delegate) { delegate_ = delegate; }
    ScannerDeviceDelegate* delegate() const { return delegate_; }

    virtual void requestOpenSession() = 0;
    virtual void requestCloseSession() = 0;
    // The unit types the scanner offers, in its own order (empty before
    // the session is open).
    virtual QList<int> availableFunctionalUnitTypes() const = 0;
    virtual void requestSelectFunctionalUnit(int type) = 0;
    virtual std::shared_ptr<ScannerFunctionalUnit> selectedFunctionalUnit() const = 0;

    // Where a scan goes: "<downloadsDirectory>/<documentName>.png". The
    // caller gives a folder of its own; the device never picks one.
    void setDownloadsDirectory(const QString& path) { downloadsDirectory_ = path; }
    QString downloadsDirectory() const { return downloadsDirectory_; }
    void setDocumentName(const QString& name) { documentName_ = name; }
    QString documentName() const { return documentName_; }
    QString scanPath() const;

    // Scans the selected unit's scan area at its resolution.
    virtual void requestScan() = 0;

protected:
    Platform::Guarded<ScannerDeviceDelegate> delegate_;
    QString downloadsDirectory_;
    QString documentName_ = QStringLiteral("Scan");
};

class ScannerDeviceBrowser;

class ScannerDeviceBrowserDelegate {
public:
    virtual ~ScannerDeviceBrowserDelegate() = default;
    virtual void deviceBrowserDidAddDevice(ScannerDeviceBrowser* browser, ScannerDevice* device, bool moreComing) = 0;
    virtual void deviceBrowserDidRemoveDevice(ScannerDeviceBrowser* browser, ScannerDevice* device, bool moreGoing) = 0;
};

// Finds the scanners attached to this computer (never network scanners) and
// owns their device objects. Announcements come on the main thread.
class ScannerDeviceBrowser : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<ScannerDeviceBrowser>()>;
    using QObject::QObject;
    ~ScannerDeviceBrowser() override = default;

    void setDelegate(ScannerDeviceBrowserDelegate* delegate) { delegate_ = delegate; }
    ScannerDeviceBrowserDelegate* delegate() const { return delegate_; }
    virtual void start() = 0;

    // A new browser: the installed factory's, else one on the system's
    // scanner access library.
    static std::unique_ptr<ScannerDeviceBrowser> create();
    // For tests: a factory of fake browsers; an empty one restores the default.
    static void setFactory(Factory factory);
    // Scanning can be offered at all (the access library is there).
    static bool isAvailable();

protected:
    Platform::Guarded<ScannerDeviceBrowserDelegate> delegate_;
};

// The unit types for the names scanner drivers give their sources
// ("Flatbed", "Transparency Adapter", "Negative Film", "ADF Duplex", ...).
int scannerFunctionalUnitTypeForSourceName(const QString& source);
// The resolutions offered for a driver's range: the common steps from 75 to
// 1200 DPI that lie within it, or the range's ends when none does.
QList<int> scannerResolutionsInRange(int minimum, int maximum, int quantum);

} // namespace Platform
