/*
 * Finds local scanners through the SANE library and scans from them into PNG files. A browser
 * probes on its own thread and queues the result to the main thread, where it creates the device
 * objects and announces them. A device is then used in order: open a session, select a unit,
 * adjust that unit's area and resolution, scan. The scan is read and saved on a worker thread,
 * which touches no device state and hands its outcome back through a queued call. Results reach
 * the delegate from the main loop, after the request has returned.
 */
#include "Platform/Media/Scanner.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QSaveFile>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace Platform {

QString ScannerDevice::scanPath() const
{
    // requestScan refuses an empty folder, so a scan is not written relative to the working
    // directory.
    return QDir(downloadsDirectory_).filePath(documentName_ + QStringLiteral(".png"));
}

// Matches driver names by substring, ignoring case, and the order of the tests matters: "Negative
// Film" must meet the negative test before "film" makes it a positive transparency. "ADF Duplex"
// gives the feeder and an empty name the flatbed. A name that matches nothing gets 4, the first
// number above the named types.
int scannerFunctionalUnitTypeForSourceName(const QString& source)
{
    const QString name = source.toLower();
    if (name.contains(QLatin1String("negative"))) return ScannerFunctionalUnitTypeNegativeTransparency;
    if (name.contains(QLatin1String("transparen")) || name.contains(QLatin1String("positive"))
        || name.contains(QLatin1String("slide")) || name.contains(QLatin1String("film")) || name == QLatin1String("tpu"))
        return ScannerFunctionalUnitTypePositiveTransparency;
    if (name.contains(QLatin1String("adf")) || name.contains(QLatin1String("feeder"))
        || name.contains(QLatin1String("duplex")))
        return ScannerFunctionalUnitTypeDocumentFeeder;
    if (name.contains(QLatin1String("flatbed")) || name.contains(QLatin1String("normal")) || name.isEmpty())
        return ScannerFunctionalUnitTypeFlatbed;
    return 4;
}

QList<int> scannerResolutionsInRange(int minimum, int maximum, int quantum)
{
    // Ascending, so the result needs no sorting here.
    static const int steps[] = {75, 100, 150, 200, 300, 600, 1200};
    QList<int> result;
    if (maximum < minimum || maximum <= 0) return result;
    for (int step : steps) {
        if (step < minimum || step > maximum) continue;
        // Drivers accept only values that lie a whole number of quanta above the minimum. With a
        // range of 50 to 600 and a quantum of 50, 75 is dropped (25 is left over) and 100, 150,
        // 200, 300 and 600 stay. A quantum of 0 or 1 sets no such limit.
        if (quantum > 1 && (step - minimum) % quantum != 0) continue;
        result.append(step);
    }
    // No common step fits, so the ends stand in: 80 to 90 gives 80 and 90. A minimum of 0 is
    // raised to 1, and equal ends give a single entry.
    if (result.isEmpty()) {
        result.append(std::max(minimum, 1));
        if (maximum > result.first()) result.append(maximum);
    }
    return result;
}

} // namespace Platform

namespace ScannerDetail {

using Platform::Error;

const QString errorDomain = QStringLiteral("ScannerErrorDomain");

// The SANE status number becomes the error code, so callers can tell causes apart without reading
// the text.
Error saneError(SANE_Status status, const QString& what)
{
    return Error(errorDomain, qint64(status),
                 QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(sane_strstatus(status))));
}

// The access library is started once per process and left running.
bool startSane()
{
    // Initialising a local static is thread-safe, so browsers probing at the same moment wait for
    // one sane_init. A failure is remembered too: it is logged once and not tried again in this
    // process.
    static const bool started = [] {
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        if (status != SANE_STATUS_GOOD) Platform::log(QStringLiteral("scanner access could not start: %1").arg(QString::fromLocal8Bit(sane_strstatus(status))));
        return status == SANE_STATUS_GOOD;
    }();
    return started;
}

// SANE stores fixed-point values in a word with 16 fraction bits, so the word 98304 of a fixed
// option means 1.5, while for an integer option it is the number itself.
double fixedOrInt(const SANE_Option_Descriptor* d, SANE_Word w)
{
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

// One scanner and its SANE handle. The handle is non-null exactly while a session is open, and the
// sources and the selected unit live no longer than it. While a scan runs the handle belongs to
// the worker, which is why selecting or scanning again is refused until finishScan has run or the
// session is closed.
class SaneDevice : public Platform::ScannerDevice {
public:
    SaneDevice(QByteArray name, QString title, QObject* parent)
        : ScannerDevice(parent), saneName_(std::move(name)), title_(std::move(title)) {}
    ~SaneDevice() override { closeHandle(); }

    QString name() const override { return title_; }

    void requestOpenSession() override
    {
        Error error;
        // Opening an open session again keeps the handle and still reports success and readiness.
        if (!handle_) {
            const SANE_Status status = sane_open(saneName_.constData(), &handle_);
            if (status != SANE_STATUS_GOOD) {
                handle_ = nullptr;
                error = saneError(status, QStringLiteral("The scanner “%1” could not be opened").arg(title_));
            } else {
                preferColour();
                readSources();
            }
        }
        later([this, error] {
            if (!delegate_) return;
            delegate_->deviceDidOpenSession(this, error);
            // Asked again because the first callback may have removed the delegate.
            if (!error && delegate_) delegate_->deviceDidBecomeReady(this);
        });
    }

    void requestCloseSession() override { closeHandle(); }

    QList<int> availableFunctionalUnitTypes() const override
    {
        QList<int> types;
        for (const auto& source : sources_) types.append(source.first);
        return types;
    }

    void requestSelectFunctionalUnit(int type) override
    {
        std::shared_ptr<Platform::ScannerFunctionalUnit> unit;
        Error error;
        if (!handle_ || scanning_) {
            error = Error(errorDomain, SANE_STATUS_DEVICE_BUSY, QStringLiteral("The scanner is not ready."));
        } else {
            auto it = std::find_if(sources_.begin(), sources_.end(), [type](const auto& s) { return s.first == type; });
            if (it == sources_.end()) {
                error = Error(errorDomain, SANE_STATUS_INVAL, QStringLiteral("The scanner has no such unit."));
            } else {
                if (!it->second.isEmpty()) {
                    const int option = findOption(SANE_NAME_SCAN_SOURCE);
                    QByteArray value = it->second.toUtf8();
                    // SANE string options are passed as NUL-terminated buffers.
                    value.append('\0');
                    SANE_Status status = option > 0 ? sane_control_option(handle_, option, SANE_ACTION_SET_VALUE, value.data(), nullptr)
                                                    : SANE_STATUS_UNSUPPORTED;
                    if (status != SANE_STATUS_GOOD) error = saneError(status, QStringLiteral("The unit could not be selected"));
                }
                if (!error) {
                    unit = std::make_shared<Platform::ScannerFunctionalUnit>();
                    unit->type = type;
                    // Read after the source is set, because a driver can offer other sizes and
                    // resolutions for each source.
                    readGeometry(*unit);
                    // The delegate receives this same object, so the area and resolution it writes
                    // there are what the next requestScan uses. When a selection fails, the
                    // earlier unit stays selected.
                    selected_ = unit;
                }
            }
        }
        later([this, unit, error] {
            if (delegate_) delegate_->scannerDeviceDidSelectFunctionalUnit(this, unit, error);
        });
    }

    std::shared_ptr<Platform::ScannerFunctionalUnit> selectedFunctionalUnit() const override { return selected_; }

    // Sends the unit's settings to the driver on the calling thread, then starts the worker. All
    // driver options must be set before that point, since the worker has the handle from then on.
    void requestScan() override
    {
        if (!handle_ || !selected_ || scanning_ || downloadsDirectory_.isEmpty()) {
            fail(Error(errorDomain, SANE_STATUS_INVAL, QStringLiteral("The scanner is not ready to scan.")));
            return;
        }
        const Platform::ScannerFunctionalUnit unit = *selected_;
        setNumber(SANE_NAME_SCAN_RESOLUTION, unit.resolution);
        // Without an area of positive width and height the driver keeps its current one.
        if (unit.scanArea.isValid()) {
            setNumber(SANE_NAME_SCAN_TL_X, unit.scanArea.left());
            setNumber(SANE_NAME_SCAN_TL_Y, unit.scanArea.top());
            setNumber(SANE_NAME_SCAN_BR_X, unit.scanArea.right());
            setNumber(SANE_NAME_SCAN_BR_Y, unit.scanArea.bottom());
        }
        scanning_ = true;
        // A finished thread stays joinable, and assigning over a joinable std::thread ends the
        // program.
        if (worker_.joinable()) worker_.join();
        // The worker only carries this pointer along; it is tested on the main thread, where the
        // device is deleted.
        QPointer<SaneDevice> self(this);
        const SANE_Handle handle = handle_;
        const QString path = scanPath();
        worker_ = std::thread([self, handle, path] {
            Error error;
            QImage image = readImage(handle, &error);
            if (!error && !image.save(path, "PNG"))
                error = Error(errorDomain, SANE_STATUS_IO_ERROR, QStringLiteral("The scanned picture could not be written."));
            if (error) QFile::remove(path);
            // Queued to the application object rather than the device, so the call still arrives
            // when the device is gone and the unclaimed picture can be removed.
            QMetaObject::invokeMethod(qApp, [self, path, error] {
                if (self) self->finishScan(path, error);
                else QFile::remove(path);
            }, Qt::QueuedConnection);
        });
    }

private:
    // Reads one frame into an 8-bit grey or RGB image. It is static and given only the handle, so
    // it cannot touch members from the worker thread. On failure it sets the error and returns a
    // null image, and each path out calls sane_cancel, which SANE requires to end a scan that has
    // been started.
    static QImage readImage(SANE_Handle handle, Error* error)
    {
        SANE_Status status = sane_start(handle);
        if (status != SANE_STATUS_GOOD) {
            *error = saneError(status, QStringLiteral("The scan could not start"));
            sane_cancel(handle);
            return {};
        }
        SANE_Parameters p{};
        status = sane_get_parameters(handle, &p);
        // Grey or interleaved RGB only; scanners that send red, green and blue as separate frames
        // are refused here.
        const bool supported = status == SANE_STATUS_GOOD && p.pixels_per_line > 0 && p.bytes_per_line > 0
            && (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) && (p.depth == 1 || p.depth == 8 || p.depth == 16);
        if (!supported) {
            *error = status != SANE_STATUS_GOOD ? saneError(status, QStringLiteral("The scan could not start"))
                                                : Error(errorDomain, SANE_STATUS_UNSUPPORTED, QStringLiteral("The scanner sends pictures in a form this program cannot read."));
            sane_cancel(handle);
            return {};
        }
        std::vector<unsigned char> data;
        unsigned char buffer[32768];
        for (;;) {
            SANE_Int length = 0;
            status = sane_read(handle, buffer, sizeof buffer, &length);
            if (status == SANE_STATUS_EOF) break;
            if (status != SANE_STATUS_GOOD) {
                *error = saneError(status, QStringLiteral("The scan failed"));
                sane_cancel(handle);
                return {};
            }
            data.insert(data.end(), buffer, buffer + length);
        }
        sane_cancel(handle);
        const int width = p.pixels_per_line;
        // SANE gives -1 lines when the length is not known beforehand, as with hand-held or
        // sheet-fed devices. The height then follows from the data: 250 bytes at 100 per line make
        // 2 rows, and the unfinished third is dropped.
        const int height = p.lines > 0 ? p.lines : int(data.size() / size_t(p.bytes_per_line));
        if (height <= 0 || data.size() < size_t(height) * size_t(p.bytes_per_line)) {
            *error = Error(errorDomain, SANE_STATUS_IO_ERROR, QStringLiteral("The scanner sent an incomplete picture."));
            return {};
        }
        const bool rgb = p.format == SANE_FRAME_RGB;
        QImage image(width, height, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y) {
            // Source rows are bytes_per_line apart, which may include padding, and QImage pads its
            // own rows to 4 bytes, so each row is located separately on both sides.
            const unsigned char* row = data.data() + size_t(y) * size_t(p.bytes_per_line);
            uchar* out = image.scanLine(y);
            const int samples = width * (rgb ? 3 : 1);
            for (int i = 0; i < samples; ++i) {
                if (p.depth == 8) out[i] = row[i];
                else if (p.depth == 16) out[i] = row[2 * i + 1 - (QSysInfo::ByteOrder == QSysInfo::BigEndian)];
                else out[i] = (row[i / 8] & (0x80 >> (i % 8))) ? 0 : 255; // 1 means black
            }
        }
        return image;
    }

    // Runs on the main thread for each scan whose device still exists. With no delegate to take
    // the picture, the file is removed.
    void finishScan(const QString& path, const Error& error)
    {
        // Cleared before the callbacks, so a delegate may request the next scan from inside them.
        scanning_ = false;
        if (!delegate_) {
            QFile::remove(path);
            return;
        }
        if (error) {
            delegate_->deviceDidEncounterError(this, error);
        } else {
            delegate_->scannerDeviceDidScanToPath(this, path);
        }
        if (delegate_) delegate_->scannerDeviceDidCompleteScan(this, error);
    }

    // Reports a refused scan in the same order as a failed one, error first and completion second,
    // so the delegate sees an end to every request.
    void fail(const Error& error)
    {
        later([this, error] {
            if (delegate_) delegate_->deviceDidEncounterError(this, error);
            if (delegate_) delegate_->scannerDeviceDidCompleteScan(this, error);
        });
    }

    // Passing through the main loop, even without delay, is what keeps delegate calls out of the
    // request that caused them.
    void later(std::function<void()> fn) { Platform::RunLoop::main().performAfterDelay(this, 0, std::move(fn)); }

    // The order is essential: cancelling makes a blocked sane_read return, joining waits until the
    // worker has let go of the handle, and only then may it be closed. It can be called without an
    // open session, as the destructor may do.
    void closeHandle()
    {
        if (handle_ && worker_.joinable()) sane_cancel(handle_);
        if (worker_.joinable()) worker_.join();
        if (handle_) sane_close(handle_);
        handle_ = nullptr;
        scanning_ = false;
        sources_.clear();
        selected_.reset();
    }

    int findOption(const char* name) const
    {
        // Option 0 holds the number of options, so the search starts at 1; a null descriptor marks
        // the end. Callers treat any result that is not positive as missing.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i);
            if (!d) return -1;
            if (d->name && qstrcmp(d->name, name) == 0) return i;
        }
    }

    // Sets a numeric option if the device has it and it can be set now; otherwise the driver's
    // value stays. A refusal by the driver is only logged, so the scan goes ahead. Integer options
    // drop the fraction: 215.9 is sent as 215.
    void setNumber(const char* name, double value)
    {
        const int option = findOption(name);
        if (option <= 0) return;
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, option);
        if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) return;
        SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : SANE_Word(value);
        if (d->type != SANE_TYPE_FIXED && d->type != SANE_TYPE_INT) return;
        const SANE_Status status = sane_control_option(handle_, option, SANE_ACTION_SET_VALUE, &word, nullptr);
        if (status != SANE_STATUS_GOOD)
            Platform::log(QStringLiteral("scanner option %1 not set: %2").arg(QLatin1String(name), QString::fromLocal8Bit(sane_strstatus(status))));
    }

    // Pictures are scanned in colour where the driver offers it; its
    // default is often line art.
    void preferColour()
    {
        const int option = findOption(SANE_NAME_SCAN_MODE);
        const SANE_Option_Descriptor* d = option > 0 ? sane_get_option_descriptor(handle_, option) : nullptr;
        if (!d || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST || !SANE_OPTION_IS_SETTABLE(d->cap))
            return;
        // The list ends with a null pointer. If it has no colour entry, the mode is left as it
        // was.
        for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) {
            if (qstrcmp(*s, SANE_VALUE_SCAN_MODE_COLOR) != 0) continue;
            QByteArray value(*s);
            value.append('\0');
            sane_control_option(handle_, option, SANE_ACTION_SET_VALUE, value.data(), nullptr);
            return;
        }
    }

    // Gives each source of the driver a distinct type number, the key by which
    // requestSelectFunctionalUnit finds it again. For "Flatbed", "ADF Front" and "ADF Duplex" the
    // numbers are 0, 3 and 4: the third also maps to 3, which is taken, so it moves up.
    void readSources()
    {
        sources_.clear();
        const int option = findOption(SANE_NAME_SCAN_SOURCE);
        const SANE_Option_Descriptor* d = option > 0 ? sane_get_option_descriptor(handle_, option) : nullptr;
        if (d && d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST && SANE_OPTION_IS_ACTIVE(d->cap)) {
            for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) {
                const QString source = QString::fromUtf8(*s);
                int type = Platform::scannerFunctionalUnitTypeForSourceName(source);
                // Two sources of one kind (ADF front, ADF duplex) keep apart.
                while (std::any_of(sources_.begin(), sources_.end(), [type](const auto& e) { return e.first == type; }))
                    type = std::max(type + 1, 4);
                sources_.append({type, source});
            }
        }
        // A device without a source list still offers one unit, whose empty name tells the
        // selection to set nothing.
        if (sources_.isEmpty()) sources_.append({Platform::ScannerFunctionalUnitTypeFlatbed, QString()});
    }

    // Fills in the unit's size and resolutions from the driver's current options. The largest
    // bottom-right corner serves as the physical size; a side without a range becomes 0.
    void readGeometry(Platform::ScannerFunctionalUnit& unit) const
    {
        auto rangeMax = [this](const char* name) -> double {
            const int option = findOption(name);
            const SANE_Option_Descriptor* d = option > 0 ? sane_get_option_descriptor(handle_, option) : nullptr;
            if (!d || d->constraint_type != SANE_CONSTRAINT_RANGE) return 0;
            return fixedOrInt(d, d->constraint.range->max);
        };
        unit.physicalSize = QSizeF(rangeMax(SANE_NAME_SCAN_BR_X), rangeMax(SANE_NAME_SCAN_BR_Y));
        unit.supportedResolutions.clear();
        const int option = findOption(SANE_NAME_SCAN_RESOLUTION);
        const SANE_Option_Descriptor* d = option > 0 ? sane_get_option_descriptor(handle_, option) : nullptr;
        if (d && d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            // The first word of a SANE word list is its length, so the values start at index 1.
            for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
                unit.supportedResolutions.append(int(fixedOrInt(d, d->constraint.word_list[i])));
        } else if (d && d->constraint_type == SANE_CONSTRAINT_RANGE) {
            const SANE_Range* r = d->constraint.range;
            unit.supportedResolutions = Platform::scannerResolutionsInRange(int(fixedOrInt(d, r->min)), int(fixedOrInt(d, r->max)),
                                                                            int(fixedOrInt(d, r->quant)));
        }
        // Driver lists may be unordered, and unique drops only neighbouring duplicates, so sorting
        // comes first: 600, 150, 300, 150 becomes 150, 300, 600. The lowest is then preselected.
        std::sort(unit.supportedResolutions.begin(), unit.supportedResolutions.end());
        unit.supportedResolutions.erase(std::unique(unit.supportedResolutions.begin(), unit.supportedResolutions.end()),
                                        unit.supportedResolutions.end());
        unit.resolution = unit.supportedResolutions.isEmpty() ? 0 : unit.supportedResolutions.first();
    }

    QByteArray saneName_;
    QString title_;
    SANE_Handle handle_ = nullptr;
    // Type number and driver source name, in the driver's order.
    QList<std::pair<int, QString>> sources_;
    std::shared_ptr<Platform::ScannerFunctionalUnit> selected_;
    std::thread worker_;
    // Set when the worker starts and cleared by finishScan or closeHandle, not by the worker
    // itself.
    bool scanning_ = false;
};

// Probes once in its lifetime and owns the devices it announces, so their pointers are valid only
// as long as the browser.
class SaneBrowser : public Platform::ScannerDeviceBrowser {
public:
    ~SaneBrowser() override
    {
        // The probe cannot be interrupted, so destruction waits for it. An announcement still
        // queued then finds its pointer null and is dropped.
        if (lister_.joinable()) lister_.join();
        qDeleteAll(devices_);
    }

    void start() override
    {
        // The thread stays joinable after it ends, so a second start does nothing, even when the
        // first probe is long over.
        if (lister_.joinable()) return;
        QPointer<SaneBrowser> self(this);
        // Probing the buses can take seconds: off the main thread.
        lister_ = std::thread([self] {
            QList<std::pair<QByteArray, QString>> found;
            if (startSane()) {
                static QMutex listing;
                // SANE owns the returned list and may replace it on the next call, so the lock is
                // held until the names are copied. SANE_TRUE limits the search to local devices.
                QMutexLocker lock(&listing);
                const SANE_Device** list = nullptr;
                if (sane_get_devices(&list, SANE_TRUE) == SANE_STATUS_GOOD && list) {
                    for (const SANE_Device** d = list; *d; ++d) {
                        QString title = QStringLiteral("%1 %2").arg(QString::fromUtf8((*d)->vendor), QString::fromUtf8((*d)->model)).trimmed();
                        if (title.isEmpty()) title = QString::fromUtf8((*d)->name);
                        found.append({QByteArray((*d)->name), title});
                    }
                }
            }
            QMetaObject::invokeMethod(qApp, [self, found] {
                if (self) self->announce(found);
            }, Qt::QueuedConnection);
        });
    }

private:
    void announce(const QList<std::pair<QByteArray, QString>>& found)
    {
        for (int i = 0; i < found.size(); ++i) {
            auto* device = new SaneDevice(found[i].first, found[i].second, nullptr);
            devices_.append(device);
            // The last argument says whether more follow: three scanners give true, true, false.
            // When none is found there is no call at all.
            if (delegate_) delegate_->deviceBrowserDidAddDevice(this, device, i + 1 < found.size());
        }
    }

    std::thread lister_;
    QList<SaneDevice*> devices_;
};

// A local static is built on first use, so a factory can be installed even during static
// initialisation elsewhere.
Platform::ScannerDeviceBrowser::Factory& factory()
{
    static Platform::ScannerDeviceBrowser::Factory f;
    return f;
}

} // namespace ScannerDetail

namespace Platform {

std::unique_ptr<ScannerDeviceBrowser> ScannerDeviceBrowser::create()
{
    // An empty std::function tests false, which is how setFactory with an empty factory brings the
    // SANE browser back.
    if (ScannerDetail::factory()) return ScannerDetail::factory()();
    return std::make_unique<ScannerDetail::SaneBrowser>();
}

void ScannerDeviceBrowser::setFactory(Factory factory)
{
    ScannerDetail::factory() = std::move(factory);
}

bool ScannerDeviceBrowser::isAvailable()
{
    // The access library is linked in; whether a scanner is attached is only
    // known after probing, which the sheet does and shows.
    return true;
}

} // namespace Platform
