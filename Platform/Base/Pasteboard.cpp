/*
 * Stores typed data as MIME representations and reads it back, from the system clipboard, a
 * presented QMimeData or in-process items. Writes go through setData, which maps the type to a
 * MIME type, asks canWrite for ownership and lets store republish everything written so far. Reads
 * pick a Source and derive file names, URLs and TIFF from what it carries. clearContents must come
 * before the first write, because it records the change count that canWrite compares.
 * clipboardChanged raises that count when the clipboard changes from elsewhere, which ends
 * ownership and drops the items.
 */
#include "Platform/Base/Pasteboard.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/PropertyList.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <algorithm>


namespace Platform {

const QString Pasteboard::GeneralName = QStringLiteral("general");
const QString Pasteboard::StringType = QStringLiteral("public.utf8-plain-text");
const QString Pasteboard::URLType = QStringLiteral("public.url");
const QString Pasteboard::FileURLType = QStringLiteral("public.file-url");
const QString Pasteboard::PNGType = QStringLiteral("public.png");
const QString Pasteboard::PDFType = QStringLiteral("com.adobe.pdf");
const QString Pasteboard::TIFFType = QStringLiteral("public.tiff");
const QString Pasteboard::TIFFPboardType = QStringLiteral("NSTIFFPboardType");
const QString Pasteboard::FilenamesPboardType = QStringLiteral("NSFilenamesPboardType");
const QString Pasteboard::FilesPromisePboardType = QStringLiteral("NSFilesPromisePboardType");
const QString Pasteboard::DragName = QStringLiteral("drag");

namespace PasteboardDetail {

const QString textMime = QStringLiteral("text/plain");
const QString uriListMime = QStringLiteral("text/uri-list");
const QString pngMime = QStringLiteral("image/png");
const QString pdfMime = QStringLiteral("application/pdf");
const QString tiffMime = QStringLiteral("image/tiff");
// The format under which QMimeData lists an image held as a QImage rather than as encoded bytes.
const QString qtImageMime = QStringLiteral("application/x-qt-image");
const QString customPrefix = QStringLiteral("application/x-orvanta-");

void logLine(const QString& line)
{
    Platform::log(line);
}

// Custom MIME types -> the type names they were made from, so that types()
// answers the caller's own names even where sanitising changed characters.
struct CustomTypes {
    QMutex mutex;
    // Filled by mimeTypeForType and read by typeForMime. When two names sanitise to one MIME type,
    // the latest one mapped wins.
    QHash<QString, QString> typeForMime;
};

CustomTypes& customTypes()
{
    static CustomTypes c;
    return c;
}

bool isTextMime(const QString& mime)
{
    // The second test accepts parameters, as in "text/plain;charset=utf-8", without matching
    // longer names such as "text/plainer".
    return mime == textMime || mime.startsWith(textMime + QLatin1Char(';'));
}

// The URLs of a URI list (RFC 2483): one per line, '#' starts a comment.
QStringList uriListEntries(const QByteArray& data)
{
    QStringList entries;
    for (const QByteArray& rawLine : data.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            entries.append(QString::fromUtf8(line));
    }
    return entries;
}

// The absolute local path a file URL names, or a null string: other
// schemes, other hosts and paths with NUL characters name no local file.
QString localPath(QUrl url)
{
    if (!url.isValid() || !url.isLocalFile())
        return QString();
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return QString();
    // With the host left in, toLocalFile would answer "//localhost/x", a network path.
    url.setHost(QString()); // "file://localhost/x" names /x
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return QString();
    return path;
}

bool validURL(const QString& entry)
{
    const QUrl url(entry);
    // The scheme is required because QUrl accepts a bare word such as "notes" as a valid relative
    // URL.
    return url.isValid() && !url.scheme().isEmpty();
}

bool anyValidURL(const QByteArray& data)
{
    const QStringList entries = uriListEntries(data);
    return std::any_of(entries.begin(), entries.end(), validURL);
}

// A list without entries, for instance one of comments only, answers false, so it is not offered
// as files. One remote URL is enough to make the whole list fail.
bool allFileURLs(const QByteArray& data)
{
    const QStringList entries = uriListEntries(data);
    if (entries.isEmpty())
        return false;
    for (const QString& entry : entries) {
        if (localPath(QUrl(entry)).isNull())
            return false;
    }
    return true;
}

// The paths of the local files in a URI list, in order.
QVariantList localPaths(const QByteArray& data)
{
    QVariantList paths;
    for (const QString& entry : uriListEntries(data)) {
        const QString path = localPath(QUrl(entry));
        if (!path.isNull())
            paths.append(path);
    }
    return paths;
}

bool isImageMime(const QString& mime)
{
    return mime.startsWith(QLatin1String("image/")) || mime == qtImageMime;
}

// Answers an empty array for a null image or when no TIFF writer is available; tiffData takes
// empty to mean no image.
QByteArray encodeTIFF(const QImage& image)
{
    if (image.isNull())
        return QByteArray();
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(image))
        return QByteArray();
    return tiff;
}

// A null image stands for empty or undecodable data. Without a format the reader works it out from
// the bytes.
QImage decodeImage(const QByteArray& data, const char* format = nullptr)
{
    if (data.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.read();
}

// The way back from mimeTypeForType. URI lists are not handled here, because types() derives up to
// three types from one list. A custom MIME type with no recorded name, such as one written by
// another process, answers what follows the prefix, with sanitised characters still as '_'.
QString typeForMime(const QString& mime)
{
    if (isTextMime(mime))
        return Pasteboard::StringType;
    if (mime == pngMime)
        return Pasteboard::PNGType;
    if (mime == pdfMime)
        return Pasteboard::PDFType;
    if (mime == tiffMime)
        return Pasteboard::TIFFType;
    if (mime.startsWith(customPrefix)) {
        CustomTypes& c = customTypes();
        QMutexLocker lock(&c.mutex);
        return c.typeForMime.value(mime, mime.mid(customPrefix.size()));
    }
    return mime;
}

} // namespace PasteboardDetail


// --- construction

Pasteboard::Pasteboard(QString name, bool usesClipboard)
    : name_(std::move(name))
    , usesClipboard_(usesClipboard)
    , connectionContext_(std::make_unique<QObject>())
{
}

Pasteboard::~Pasteboard() = default;

Pasteboard& Pasteboard::generalPasteboard()
{
    // Without a GUI application there is no clipboard: keep the data in process.
    static Pasteboard general(GeneralName, true);
    return general;
}

Pasteboard& Pasteboard::pasteboardWithName(const QString& name)
{
    if (name.isEmpty() || name == GeneralName)
        return generalPasteboard();
    // Never destroyed: callers keep references for the life of the program.
    static auto* named = new QHash<QString, Pasteboard*>();
    // A reference into the hash, null for a new name, so the assignment below also registers the
    // board. The boards live on the heap, so their addresses hold when the hash grows.
    Pasteboard*& board = (*named)[name];
    if (!board)
        board = new Pasteboard(name, false);
    return *board;
}

std::unique_ptr<Pasteboard> Pasteboard::pasteboardWithMimeData(const QMimeData* data, const QString& name)
{
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<Pasteboard> board(new Pasteboard(name, false));
    board->presenting_ = true;
    // Held through a QPointer: once the data is destroyed, source() yields neither mime nor items
    // and everything reads as absent.
    board->presented_ = data;
    return board;
}

// Several types share one MIME type, so they share one stored representation: writing URLType
// after FilenamesPboardType replaces the same URI list. Reading calls come through here too, so a
// custom name is recorded even when it is only asked for.
QString Pasteboard::mimeTypeForType(const QString& type)
{
    if (type == StringType) return PasteboardDetail::textMime;
    if (type == URLType || type == FileURLType) return PasteboardDetail::uriListMime;
    if (type == PNGType) return PasteboardDetail::pngMime;
    if (type == PDFType) return PasteboardDetail::pdfMime;
    if (type == TIFFType || type == TIFFPboardType) return PasteboardDetail::tiffMime;
    if (type == FilenamesPboardType) return PasteboardDetail::uriListMime;
    if (type == FilesPromisePboardType || type.isEmpty()) return QString();
    if (type.contains(QLatin1Char('/'))) return type;

    QString sanitised = type;
    for (QChar& c : sanitised) {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('+')
            || c == QLatin1Char('_') || c == QLatin1Char('-');
        // "my type:1" becomes "my_type_1"; the map below keeps the original spelling for types().
        if (!keep) c = QLatin1Char('_');
    }
    const QString mime = PasteboardDetail::customPrefix + sanitised;
    PasteboardDetail::CustomTypes& c = PasteboardDetail::customTypes();
    QMutexLocker lock(&c.mutex);
    c.typeForMime.insert(mime, type);
    return mime;
}

// --- the clipboard beneath the general pasteboard

QClipboard* Pasteboard::clipboard() const
{
    // Null for named boards, and for the general one when the application is not a
    // QGuiApplication; callers then fall back to items_.
    if (!usesClipboard_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    QClipboard* clip = QGuiApplication::clipboard();
    // Connects once for each clipboard object, however often this is called. The tracking pointer
    // is mutable and the cast below is needed because const readers such as changeCount() also get
    // here.
    if (clip && clip != connectedClipboard_) {
        connectedClipboard_ = clip;
        auto* self = const_cast<Pasteboard*>(this);
        // With connectionContext_ as context, the connection ends when the pasteboard is
        // destroyed, so the raw self pointer is not used after that.
        QObject::connect(clip, &QClipboard::dataChanged, connectionContext_.get(),
                         [self] { self->clipboardChanged(); });
    }
    return clip;
}

const QMimeData* Pasteboard::currentMimeData() const
{
    QClipboard* clip = clipboard();
    return clip ? clip->mimeData(QClipboard::Clipboard) : nullptr;
}

void Pasteboard::clipboardChanged()
{
    // setMimeData can emit dataChanged before it returns. Without this flag our own write would
    // count as a foreign change and wipe items_.
    if (settingClipboard_)
        return;
    QClipboard* clip = connectedClipboard_.data();
    if (clip && lastSet_ && clip->mimeData(QClipboard::Clipboard) == lastSet_.data())
        return; // our own data, announced late
    // Another program (or another part of this one, bypassing us) changed it.
    ++changeCount_;
    // Makes the cached TIFF stale. The raised change count no longer equals ownedChangeCount_, so
    // writes are refused until the next clearContents().
    ++generation_;
    items_.clear();
    order_.clear();
}

qint64 Pasteboard::clearContents()
{
    if (presenting_) {
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: cannot clear a dragged item's data").arg(name_));
        return changeCount_;
    }
    ++generation_;
    items_.clear();
    order_.clear();
    if (QClipboard* clip = clipboard()) {
        // An empty item of our own rather than clear(): we keep ownership.
        auto* empty = new QMimeData();
        // The flag spans the call alone, and lastSet_ is assigned after it; an announcement that
        // arrives later is recognised by that pointer instead.
        settingClipboard_ = true;
        clip->setMimeData(empty, QClipboard::Clipboard);
        settingClipboard_ = false;
        lastSet_ = empty;
    }
    ++changeCount_;
    // Taken after the increment, so the two counts are equal exactly until the next change from
    // elsewhere.
    ownedChangeCount_ = changeCount_;
    return changeCount_;
}

qint64 Pasteboard::changeCount() const
{
    clipboard(); // connect on first use, so that changes by others are counted
    return changeCount_;
}

bool Pasteboard::canWrite(const QString& what) const
{
    if (presenting_) {
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: cannot write %2: a dragged item's data is read-only")
                                      .arg(name_, what));
        return false;
    }
    // ownedChangeCount_ starts at -1 and changeCount_ at 0, so a write before the first
    // clearContents() is refused.
    bool owned = ownedChangeCount_ == changeCount_;
    if (owned) {
        // The counts can still agree when a change has not been announced yet, so the clipboard
        // must also hold the very object we set last.
        if (QClipboard* clip = clipboard())
            owned = lastSet_ && clip->mimeData(QClipboard::Clipboard) == lastSet_.data();
    }
    if (!owned)
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: cannot write %2: the contents changed since the last clearContents")
                    .arg(name_, what));
    return owned;
}

// Callers must have passed canWrite. A type written twice keeps its first place in order_ and only
// its bytes are replaced.
bool Pasteboard::store(const QString& mimeType, const QByteArray& data)
{
    if (!items_.contains(mimeType))
        order_.append(mimeType);
    items_.insert(mimeType, data);
    ++generation_;
    if (QClipboard* clip = clipboard()) {
        // All representations written since clearContents travel as one item.
        auto* mime = new QMimeData();
        for (const QString& format : std::as_const(order_))
            mime->setData(format, items_.value(format));
        // The clipboard takes ownership of mime and drops the previous object, which is why the
        // item is rebuilt from items_ each time instead of being extended.
        settingClipboard_ = true;
        clip->setMimeData(mime, QClipboard::Clipboard);
        settingClipboard_ = false;
        lastSet_ = mime;
    }
    return true;
}

// --- writing

bool Pasteboard::setData(const QByteArray& data, const QString& type)
{
    const QString mime = mimeTypeForType(type);
    // Tested before the empty MIME type, because this type maps to a null string as well and would
    // otherwise get the message about a missing type.
    if (type == FilesPromisePboardType) {
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: cannot write %2: promised files have no counterpart here")
                                      .arg(name_, type));
        return false;
    }
    if (mime.isEmpty()) {
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: cannot write data without a type").arg(name_));
        return false;
    }
    // canWrite has already logged the reason for a refusal.
    if (!canWrite(type))
        return false;
    return store(mime, data);
}

bool Pasteboard::setString(const QString& string, const QString& type)
{
    if (type != URLType && type != FileURLType)
        return setData(string.toUtf8(), type);

    // A URI list: one URL per line, CRLF-terminated. Plain absolute paths are
    // accepted for file URLs.
    QByteArray list;
    for (const QString& rawLine : string.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        QUrl url = line.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(line) : QUrl(line, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty() || (type == FileURLType && !url.isLocalFile())) {
            PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: \"%2\" is not a %3 URL")
                        .arg(name_, line, type == FileURLType ? QStringLiteral("file") : QStringLiteral("valid")));
            // One bad line refuses the whole string. Nothing has been stored by then, so the
            // earlier contents stay as they were.
            return false;
        }
        list += url.toEncoded() + "\r\n";
    }
    if (list.isEmpty()) {
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: no URL to write for %2").arg(name_, type));
        return false;
    }
    return setData(list, type);
}

bool Pasteboard::setPropertyList(const QVariant& plist, const QString& type)
{
    // A plist that is not a list converts to an empty one and is refused below for having no file
    // names.
    if (type == FilenamesPboardType) {
        // Stored as what other programs read: a URI list of file URLs.
        const QVariantList paths = plist.toList();
        QByteArray list;
        for (const QVariant& value : paths) {
            const QString path = value.toString();
            // The type is checked as well as the text, because toString() would also turn a number
            // into a string.
            if (value.typeId() != QMetaType::QString || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) {
                PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: cannot write %2: \"%3\" is not an absolute path")
                                              .arg(name_, type, path));
                return false;
            }
            list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
        }
        if (list.isEmpty()) {
            PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: no file name to write for %2").arg(name_, type));
            return false;
        }
        return setData(list, type);
    }
    QString error;
    const QByteArray json = PropertyList::encodeDocument(plist, &error);
    // An empty document signals failure, with the reason in error.
    if (json.isEmpty()) {
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: cannot write %2: %3").arg(name_, type, error));
        return false;
    }
    return setData(json, type);
}

// --- reading

QStringList Pasteboard::Source::formats() const
{
    // mime wins over items. With both null, as after presented data is destroyed, all three
    // readers answer empty or false.
    if (mime)
        return mime->formats();
    return items ? items->order_ : QStringList();
}

bool Pasteboard::Source::has(const QString& mimeType) const
{
    if (mime)
        return mime->hasFormat(mimeType);
    return items && items->items_.contains(mimeType);
}

QByteArray Pasteboard::Source::data(const QString& mimeType) const
{
    if (mime)
        return mime->hasFormat(mimeType) ? mime->data(mimeType) : QByteArray();
    return items ? items->items_.value(mimeType) : QByteArray();
}

// The result holds plain pointers and owns nothing, so it is meant for use within one reading
// call. A clipboard board reads the clipboard itself, not items_, and so sees what other programs
// put there.
Pasteboard::Source Pasteboard::source() const
{
    Source source;
    if (presenting_)
        source.mime = presented_.data();
    else if (usesClipboard_ && clipboard())
        source.mime = currentMimeData();
    else
        source.items = this;
    return source;
}

QByteArray Pasteboard::tiffData(const Source& source) const
{
    const void* identity = source.mime ? static_cast<const void*>(source.mime) : static_cast<const void*>(source.items);
    // Both keys are needed: the pointer tells sources apart, and the generation catches new
    // contents behind the same pointer, as with in-process items. valid lets an empty result be
    // cached too, so images that do not decode are not tried again.
    if (tiffCache_.valid && tiffCache_.source == identity && tiffCache_.generation == generation_)
        return tiffCache_.tiff;

    QByteArray tiff;
    const QStringList formats = source.formats();
    // TIFF as it is, when it is one.
    if (formats.contains(PasteboardDetail::tiffMime)) {
        const QByteArray raw = source.data(PasteboardDetail::tiffMime);
        // Bytes labelled TIFF that do not decode leave tiff empty, so the loop below tries the
        // other images.
        if (!PasteboardDetail::decodeImage(raw, "tiff").isNull())
            tiff = raw;
    }
    // Else the first other image that decodes, in the order offered.
    for (qsizetype i = 0; tiff.isEmpty() && i < formats.size(); ++i) {
        const QString& format = formats[i];
        if (format == PasteboardDetail::tiffMime || !PasteboardDetail::isImageMime(format))
            continue;
        QImage image;
        // This format carries an image object instead of encoded bytes, so it is fetched as a
        // variant.
        if (format == PasteboardDetail::qtImageMime && source.mime)
            image = qvariant_cast<QImage>(source.mime->imageData());
        else
            image = PasteboardDetail::decodeImage(source.data(format));
        tiff = PasteboardDetail::encodeTIFF(image);
    }

    tiffCache_.source = identity;
    tiffCache_.generation = generation_;
    tiffCache_.valid = true;
    tiffCache_.tiff = tiff;
    return tiff;
}

QStringList Pasteboard::types() const
{
    const Source from = source();
    QStringList result;
    // Keeps the first position of a type that several formats lead to, such as text/plain with and
    // without a charset.
    auto add = [&result](const QString& type) {
        if (!result.contains(type)) result.append(type);
    };
    bool imagesSeen = false;
    for (const QString& mime : from.formats()) {
        if (mime == PasteboardDetail::uriListMime) {
            const QByteArray list = from.data(mime);
            if (!PasteboardDetail::anyValidURL(list))
                continue; // nothing usable in it
            // A list of one file URL and one web URL fails here, but still adds
            // FilenamesPboardType for the file and then URLType.
            if (PasteboardDetail::allFileURLs(list))
                add(FileURLType);
            if (!PasteboardDetail::localPaths(list).isEmpty())
                add(FilenamesPboardType);
            add(URLType);
        } else if (PasteboardDetail::isImageMime(mime)) {
            // The TIFF types go in at the first image format, once, whichever image they are made
            // from. For text/plain and a decodable image/png the result is StringType, TIFFType,
            // TIFFPboardType, PNGType.
            if (!imagesSeen) {
                imagesSeen = true;
                if (!tiffData(from).isEmpty()) {
                    add(TIFFType);
                    add(TIFFPboardType);
                }
            }
            // image/tiff adds nothing by itself, since its type counts only if tiffData found a
            // decodable image.
            if (mime != PasteboardDetail::tiffMime)
                add(PasteboardDetail::typeForMime(mime));
        } else {
            add(PasteboardDetail::typeForMime(mime));
        }
    }
    return result;
}

// The caller's order decides, not the order on the pasteboard.
QString Pasteboard::availableTypeFromArray(const QStringList& wanted) const
{
    const QStringList present = types();
    for (const QString& type : wanted) {
        if (present.contains(type))
            return type;
    }
    return QString();
}

QByteArray Pasteboard::dataForType(const QString& type) const
{
    const QString mimeType = mimeTypeForType(type);
    if (mimeType.isEmpty())
        return QByteArray();
    const Source from = source();
    // Answered before looking for the MIME type, because the TIFF may have to be converted from
    // another image.
    if (type == TIFFType || type == TIFFPboardType)
        return tiffData(from);
    if (type == FilenamesPboardType) {
        const QVariantList paths = PasteboardDetail::localPaths(from.data(mimeType));
        return paths.isEmpty() ? QByteArray() : PropertyList::encodeDocument(paths);
    }
    QByteArray data;
    if (from.mime && type == StringType) {
        // Other programs offer text under several charsets; QMimeData
        // picks the right one.
        if (!from.mime->hasText())
            return QByteArray();
        // Plain text/plain is passed on byte for byte; a variant with a charset is decoded by
        // text() and encoded again as UTF-8.
        data = from.has(PasteboardDetail::textMime) ? from.data(PasteboardDetail::textMime) : from.mime->text().toUtf8();
    } else {
        if (!from.has(mimeType))
            return QByteArray();
        data = from.data(mimeType);
    }
    // The URI list is shared by the URL types, so its presence alone does not prove this one; the
    // tests match those in types().
    if (type == FileURLType && !PasteboardDetail::allFileURLs(data))
        return QByteArray();
    if (type == URLType && !PasteboardDetail::anyValidURL(data))
        return QByteArray();
    return data;
}

QMimeData* Pasteboard::copyMimeData() const
{
    auto* copy = new QMimeData();
    const Source from = source();
    for (const QString& format : from.formats()) {
        // An image object has to be copied as a variant, like the one tiffData reads.
        if (format == PasteboardDetail::qtImageMime && from.mime)
            copy->setImageData(from.mime->imageData());
        else
            copy->setData(format, from.data(format));
    }
    return copy;
}

QString Pasteboard::stringForType(const QString& type) const
{
    // dataForType answers empty both for an absent type and for empty data, so presence is settled
    // here first.
    if (!types().contains(type))
        return QString();
    const QByteArray data = dataForType(type);
    if (type == URLType || type == FileURLType)
        return PasteboardDetail::uriListEntries(data).join(QLatin1Char('\n'));
    QString text = QString::fromUtf8(data);
    if (text.isNull())
        text = QLatin1String(""); // present but empty: not null
    return text;
}

QVariant Pasteboard::propertyListForType(const QString& type) const
{
    if (!types().contains(type))
        return QVariant();
    QString error;
    // This works for FilenamesPboardType too, because dataForType encodes the paths as such a
    // document. On failure the invalid value is logged and returned.
    const QVariant plist = PropertyList::decodeDocument(dataForType(type), &error);
    if (!plist.isValid())
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: %2 does not hold a property list: %3").arg(name_, type, error));
    return plist;
}

} // namespace Platform
