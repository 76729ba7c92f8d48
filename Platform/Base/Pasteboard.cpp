#include "Platform/Base/Pasteboard.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/PropertyList.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>


namespace Platform {

const QString Pasteboard::GeneralName = QStringLiteral("general");
const QString Pasteboard::StringType = QStringLiteral("public.utf8-plain-text");
const QString Pasteboard::URLType = QStringLiteral("public.url");
const QString Pasteboard::FileURLType = QStringLiteral("public.file-url");
const QString Pasteboard::PNGType = QStringLiteral("public.png");
const QString Pasteboard::PDFType = QStringLiteral("com.adobe.pdf");

namespace PasteboardDetail {

const QString textMime = QStringLiteral("text/plain");
const QString uriListMime = QStringLiteral("text/uri-list");
const QString pngMime = QStringLiteral("image/png");
const QString pdfMime = QStringLiteral("application/pdf");
const QString customPrefix = QStringLiteral("application/x-orvanta-");

void logLine(const QString& line)
{
    Platform::log(line);
}

// Custom MIME types -> the type names they were made from, so that types()
// answers the caller's own names even where sanitising changed characters.
struct CustomTypes {
    QMutex mutex;
    QHash<QString, QString> typeForMime;
};

CustomTypes& customTypes()
{
    static CustomTypes c;
    return c;
}

bool isTextMime(const QString& mime)
{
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

bool allFileURLs(const QByteArray& data)
{
    const QStringList entries = uriListEntries(data);
    if (entries.isEmpty())
        return false;
    for (const QString& entry : entries) {
        if (!QUrl(entry).isLocalFile())
            return false;
    }
    return true;
}

QString typeForMime(const QString& mime)
{
    if (isTextMime(mime))
        return Pasteboard::StringType;
    if (mime == pngMime)
        return Pasteboard::PNGType;
    if (mime == pdfMime)
        return Pasteboard::PDFType;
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
    Pasteboard*& board = (*named)[name];
    if (!board)
        board = new Pasteboard(name, false);
    return *board;
}

QString Pasteboard::mimeTypeForType(const QString& type)
{
    if (type == StringType) return PasteboardDetail::textMime;
    if (type == URLType || type == FileURLType) return PasteboardDetail::uriListMime;
    if (type == PNGType) return PasteboardDetail::pngMime;
    if (type == PDFType) return PasteboardDetail::pdfMime;
    if (type.isEmpty()) return QString();
    if (type.contains(QLatin1Char('/'))) return type;

    QString sanitised = type;
    for (QChar& c : sanitised) {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('+')
            || c == QLatin1Char('_') || c == QLatin1Char('-');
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
    if (!usesClipboard_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    QClipboard* clip = QGuiApplication::clipboard();
    if (clip && clip != connectedClipboard_) {
        connectedClipboard_ = clip;
        auto* self = const_cast<Pasteboard*>(this);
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
    if (settingClipboard_)
        return;
    QClipboard* clip = connectedClipboard_.data();
    if (clip && lastSet_ && clip->mimeData(QClipboard::Clipboard) == lastSet_.data())
        return; // our own data, announced late
    // Another program (or another part of this one, bypassing us) changed it.
    ++changeCount_;
    items_.clear();
    order_.clear();
}

qint64 Pasteboard::clearContents()
{
    items_.clear();
    order_.clear();
    if (QClipboard* clip = clipboard()) {
        // An empty item of our own rather than clear(): we keep ownership.
        auto* empty = new QMimeData();
        settingClipboard_ = true;
        clip->setMimeData(empty, QClipboard::Clipboard);
        settingClipboard_ = false;
        lastSet_ = empty;
    }
    ++changeCount_;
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
    bool owned = ownedChangeCount_ == changeCount_;
    if (owned) {
        if (QClipboard* clip = clipboard())
            owned = lastSet_ && clip->mimeData(QClipboard::Clipboard) == lastSet_.data();
    }
    if (!owned)
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: cannot write %2: the contents changed since the last clearContents")
                    .arg(name_, what));
    return owned;
}

bool Pasteboard::store(const QString& mimeType, const QByteArray& data)
{
    if (!items_.contains(mimeType))
        order_.append(mimeType);
    items_.insert(mimeType, data);
    if (QClipboard* clip = clipboard()) {
        // All representations written since clearContents travel as one item.
        auto* mime = new QMimeData();
        for (const QString& format : std::as_const(order_))
            mime->setData(format, items_.value(format));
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
    if (mime.isEmpty()) {
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: cannot write data without a type").arg(name_));
        return false;
    }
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
    QString error;
    const QByteArray json = PropertyList::encodeDocument(plist, &error);
    if (json.isEmpty()) {
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: cannot write %2: %3").arg(name_, type, error));
        return false;
    }
    return setData(json, type);
}

// --- reading

QStringList Pasteboard::types() const
{
    QStringList mimes;
    QHash<QString, QByteArray> uriLists; // only text/uri-list needs its data here
    if (usesClipboard_ && clipboard()) {
        if (const QMimeData* mime = currentMimeData()) {
            mimes = mime->formats();
            if (mimes.contains(PasteboardDetail::uriListMime))
                uriLists.insert(PasteboardDetail::uriListMime, mime->data(PasteboardDetail::uriListMime));
        }
    } else {
        mimes = order_;
        if (items_.contains(PasteboardDetail::uriListMime))
            uriLists.insert(PasteboardDetail::uriListMime, items_.value(PasteboardDetail::uriListMime));
    }

    QStringList result;
    for (const QString& mime : std::as_const(mimes)) {
        QStringList found;
        if (mime == PasteboardDetail::uriListMime) {
            if (PasteboardDetail::allFileURLs(uriLists.value(PasteboardDetail::uriListMime)))
                found << FileURLType;
            found << URLType;
        } else {
            found << PasteboardDetail::typeForMime(mime);
        }
        for (const QString& type : std::as_const(found))
            if (!result.contains(type)) result.append(type);
    }
    return result;
}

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
    QByteArray data;
    if (usesClipboard_ && clipboard()) {
        const QMimeData* mime = currentMimeData();
        if (!mime)
            return QByteArray();
        if (type == StringType) {
            // Other programs offer text under several charsets; QMimeData
            // picks the right one.
            if (!mime->hasText())
                return QByteArray();
            data = mime->hasFormat(PasteboardDetail::textMime) ? mime->data(PasteboardDetail::textMime) : mime->text().toUtf8();
        } else {
            if (!mime->hasFormat(mimeType))
                return QByteArray();
            data = mime->data(mimeType);
        }
    } else {
        data = items_.value(mimeType);
    }
    if (type == FileURLType && !PasteboardDetail::allFileURLs(data))
        return QByteArray();
    return data;
}

QString Pasteboard::stringForType(const QString& type) const
{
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
    const QVariant plist = PropertyList::decodeDocument(dataForType(type), &error);
    if (!plist.isValid())
        PasteboardDetail::logLine(QStringLiteral("Pasteboard %1: %2 does not hold a property list: %3").arg(name_, type, error));
    return plist;
}

} // namespace Platform
