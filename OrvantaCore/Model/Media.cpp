/*
 * Implements the media records of a tree (pictures, PDF documents, sounds, films and web links),
 * their relations to the records that show them, and the files behind them. A path is first sorted
 * into a kind by its web scheme or extension, its content is checked, the file is copied into the
 * media folder and checked again, and then a record and a relation are made in one undo step. A
 * file's name in that folder is the identifier the record keeps, and paths are built from it on
 * demand. Relations carry the display order that the listing, reordering and best-picture
 * functions share. Positions are read from EXIF data by a bounds-checked parser, and
 * registerMediaClasses publishes the derived values as computed keys with the keys they depend on.
 */
#include "OrvantaCore/Model/Media.h"

#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <limits>

namespace MediaFile {

// These strings reach the properties by key at run time, so the compiler does not notice one that
// no longer matches the model.
const QString titleKey = QStringLiteral("title");
const QString originalFileNameKey = QStringLiteral("originalFileName");
const QString mediaRelationsKey = QStringLiteral("mediaRelations");
const QString mediaContainerRelationsKey = QStringLiteral("mediaContainerRelations");
const QString baseMediaKey = QStringLiteral("baseMedia");
const QString mediaContainerKey = QStringLiteral("mediaContainer");
const QString orderKey = QStringLiteral("order");
const QString assignmentKey = QStringLiteral("mediaRelationAssignment");
const QString pictureDataKey = QStringLiteral("pictureData");
const QString pictureFileIdentifierKey = QStringLiteral("pictureFileIdentifier");
const QString thumbnailDataKey = QStringLiteral("thumbnailData");
// Dynamic property of a context holding its media folder when one was set.
const char* const mediaFolderProperty = "orvantaMediaFolder";

// Longest side, in pixels, of a thumbnail, both when it is stored as PNG data and when it is
// worked out on demand.
constexpr int thumbnailMaximum = 256;

// Narrows a record to its class. A null reference or a record of another class gives a null
// result, so callers test the result instead of the entity.
template <class T>
Platform::Ref<T> as(const Platform::ManagedObjectRef& object)
{
    return Platform::Ref<T>(dynamic_cast<T*>(object.get()));
}

// Shrinks to fit and does not enlarge: 1000x500 fitted into 256x256 becomes 256x128, while 100x50
// comes back unchanged. A null image or an empty size gives a null image.
QImage fitted(const QImage& image, const QSize& size)
{
    if (image.isNull() || size.isEmpty()) return QImage();
    if (image.width() <= size.width() && image.height() <= size.height()) return image;
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Reads a picture, turned upright, decoding no more than needed for the
// largest side asked for (0: full size). Null when unreadable.
QImage readPicture(QImageReader& reader, int largestSide)
{
    reader.setAutoTransform(true);
    // Asking the decoder for a smaller size saves memory and time on large photographs: with a
    // limit of 256, a 4000x3000 picture is requested as 256x192. The size has to be set before
    // read().
    if (largestSide > 0) {
        const QSize full = reader.size();
        // Rotated pictures report their stored size; scaling keeps proportions either way.
        if (full.isValid() && (full.width() > largestSide || full.height() > largestSide))
            reader.setScaledSize(full.scaled(largestSide, largestSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) return image;
    // A format that does not report its size in advance is decoded in full, so the limit is
    // applied once more to the result.
    return largestSide > 0 ? fitted(image, QSize(largestSide, largestSide)) : image;
}

QImage readPictureFile(const QString& path, int largestSide = 0)
{
    if (path.isEmpty()) return QImage();
    QImageReader reader(path);
    return readPicture(reader, largestSide);
}

// Same result as readPictureFile, for pictures held in the record itself. The buffer is declared
// before the reader because the reader uses it without owning it.
QImage readPictureData(const QByteArray& data, int largestSide = 0)
{
    if (data.isEmpty()) return QImage();
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer);
    return readPicture(reader, largestSide);
}

// Encodes as PNG, which is lossless and keeps transparency. A null image gives empty bytes, which
// applyValueForKey turns into a cleared thumbnail.
QByteArray pngData(const QImage& image)
{
    if (image.isNull()) return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Extensions by kind, lower case.
const QSet<QString>& pictureExtensions()
{
    static const QSet<QString> set{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                   QStringLiteral("jpe"), QStringLiteral("gif"),  QStringLiteral("bmp"),
                                   QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("webp"),
                                   QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("ppm"),
                                   QStringLiteral("pgm"), QStringLiteral("pbm"),  QStringLiteral("xpm")};
    return set;
}

const QSet<QString>& audioExtensions()
{
    static const QSet<QString> set{QStringLiteral("mp3"), QStringLiteral("m4a"),  QStringLiteral("aac"),
                                   QStringLiteral("wav"), QStringLiteral("aif"),  QStringLiteral("aiff"),
                                   QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("oga"),
                                   QStringLiteral("opus"), QStringLiteral("wma"), QStringLiteral("caf")};
    return set;
}

const QSet<QString>& videoExtensions()
{
    static const QSet<QString> set{QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"),
                                   QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("webm"),
                                   QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("wmv"),
                                   QStringLiteral("3gp"), QStringLiteral("ogv")};
    return set;
}

// Accepts mailto with something after the colon, and http, https or ftp with a host. A path such
// as C:/a.png parses with the scheme "c" and is therefore refused, which leaves it to be treated
// as a file.
bool isWebAddress(const QString& path)
{
    const QUrl url(path.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
           && !url.host().isEmpty();
}

// A "file:" URL becomes its local path; anything else stays as it is.
QString localPath(const QString& path)
{
    // QUrl also undoes percent encoding here, so "%20" in such a URL becomes a space in the path.
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return QUrl(path).toLocalFile();
    return path;
}

// What the first bytes of a sound or film file show of its container format.
enum class RecordingContent { Unknown, Sound, Film, SoundOrFilm };

// An MPEG audio frame header (layers I-III) or an ADTS header: eleven set
// bits, then fields none of which has its reserved value.
bool isAudioFrameHeader(uchar b1, uchar b2)
{
    // Worked through for the bytes FB 90 after FF: FB has its top three bits set, is not ADTS, has
    // version bits 3 and layer bits 1, and 90 gives bit rate index 9 and sample rate index 0, so
    // it is a frame header. D8 fails at this line because its top bits are 110.
    if ((b1 & 0xE0) != 0xE0) return false;
    if ((b1 & 0xF6) == 0xF0) return true;                   // ADTS: twelve set bits, layer 0
    if (((b1 >> 3) & 3) == 1 || ((b1 >> 1) & 3) == 0) return false; // reserved version or layer
    return (b2 >> 4) != 15 && ((b2 >> 2) & 3) != 3;          // bad bit rate, reserved sample rate
}

// Recognises a container by its signature and not by its extension. Formats that can hold either
// sound or film get an answer of their own, which unfitReason accepts for both kinds.
RecordingContent recordingContent(const QByteArray& head)
{
    // mid() past the end returns fewer bytes, so on a short file the comparison simply fails and
    // no length check is needed.
    const auto at = [&head](qsizetype offset, const QByteArray& magic) { return head.mid(offset, magic.size()) == magic; };
    // Bytes beyond the end read as zero, which matches none of the values tested below.
    const auto byte = [&head](qsizetype i) { return i < head.size() ? uchar(head.at(i)) : uchar(0); };
    // A JPEG's FF D8 is no frame header.
    if (at(0, "ID3") || (byte(0) == 0xFF && isAudioFrameHeader(byte(1), byte(2)))) return RecordingContent::Sound;
    // RIFF and FORM are general wrappers: bytes 4 to 7 hold a length and bytes 8 to 11 name the
    // content, so both places have to match.
    if (at(0, "RIFF") && at(8, "WAVE")) return RecordingContent::Sound;
    if (at(0, "RIFF") && at(8, "AVI ")) return RecordingContent::Film;
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return RecordingContent::Sound;
    if (at(0, "fLaC") || at(0, "caff") || at(0, "#!AMR")) return RecordingContent::Sound;
    // Containers that hold either: the MP4 family (M4A, MP4, MOV, 3GP), Ogg,
    // Matroska and WebM, and the Windows media format.
    if (at(4, "ftyp") || at(0, "OggS") || at(0, QByteArray("\x1A\x45\xDF\xA3", 4))
        || at(0, QByteArray("\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8)))
        return RecordingContent::SoundOrFilm;
    // Older QuickTime films start with a movie or data atom.
    if (at(4, "moov") || at(4, "mdat") || at(4, "wide") || at(4, "free") || at(4, "skip")) return RecordingContent::Film;
    // The lengths are given explicitly because these signatures begin with zero bytes, at which a
    // plain C string would end.
    if (at(0, QByteArray("\x00\x00\x01\xBA", 4)) || at(0, QByteArray("\x00\x00\x01\xB3", 4)) || at(0, "FLV"))
        return RecordingContent::Film;
    // Transport stream packets are 188 bytes long and start with the same sync byte. Testing two
    // packet starts avoids taking a file that merely begins with the letter G for a film.
    if (byte(0) == 0x47 && byte(188) == 0x47) return RecordingContent::Film;   // an MPEG transport stream
    return RecordingContent::Unknown;
}

// How much of a picture is decoded to tell that it is one: enough to run
// every decoder over the whole file, little enough to be quick.
constexpr int pictureCheckSide = 64;

// How thoroughly a file is looked at: the first bytes only (before copying,
// and while a drag hovers), or whole pictures decoded (the copy that stays).
enum class Depth { Head, Decode };

// Why the file cannot be taken as a medium of the entity; empty when it can.
// name is the file's name as the user knows it.
QString unfitReason(const QString& path, const QString& entity, const QString& name, Depth depth)
{
    // Entities without a file, MediaURL among them, have a bound of -1 and stop here. Below this
    // point the entity is one of the four kinds that have files.
    const qint64 bound = MediaStorage::maximumBytesForEntity(entity);
    if (bound < 0)
        return QStringLiteral("“%1” is neither a picture, a PDF document, a sound or film file nor a web address.").arg(name);
    // exists() follows links and is false for one whose target is gone. Such a link goes on to the
    // opener, which gives its own reason.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return QStringLiteral("The file “%1” does not exist.").arg(name);
    QFile file;
    QString why;
    if (!Platform::SafeFile::open(file, path, Platform::SafeFile::Rules{bound, QString(), true}, &why)) {
        // The opener names the file by the path's own name.
        const QString own = QFileInfo(path).fileName();
        // After copying, the path may end in "Photo 2.jpg" while the user chose "Photo.jpg".
        // Exchanging the quoted name keeps the message about the file the user knows.
        if (!own.isEmpty() && own != name) why.replace(QStringLiteral("“%1”").arg(own), QStringLiteral("“%1”").arg(name));
        return why;
    }
    // The signature tests would refuse an empty file anyway, but with a less helpful message.
    if (file.size() == 0) return QStringLiteral("The file “%1” is empty.").arg(name);
    if (entity == QLatin1String("MediaPicture")) {
        const QString notPicture = QStringLiteral("The file “%1” is not a picture that can be read.").arg(name);
        // The decoder reads the opened file, never the path again; the
        // reader's allocation limit refuses pictures too large to show.
        QImageReader reader(&file);
        // Only whether the picture decodes matters here, so turning it upright would be wasted
        // work.
        reader.setAutoTransform(false);
        // canRead() looks at the start of the data and does not decode the picture, so a file cut
        // off later can pass at Depth::Head and fail at Depth::Decode.
        if (!reader.canRead()) return notPicture;
        if (depth == Depth::Head) return QString();
        const QSize full = reader.size();
        // Very narrow pictures need expandedTo: 10000x10 scaled into 64x64 gives 64x0 in whole
        // numbers, an empty size, which is raised to 64x1.
        if (full.isValid() && (full.width() > pictureCheckSide || full.height() > pictureCheckSide))
            reader.setScaledSize(full.scaled(pictureCheckSide, pictureCheckSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        if (reader.read().isNull()) return notPicture;
        return QString();
    }
    // One kilobyte serves both the PDF header search and the recording signatures, the furthest of
    // which lies at byte 188.
    const QByteArray head = file.read(1024);
    if (entity == QLatin1String("MediaPDF")) {
        // Some writers put a few bytes before the header or after the end
        // marker; readers look within the first and the last kilobyte.
        const QString notPDF = QStringLiteral("The file “%1” is not a PDF document.").arg(name);
        if (!head.contains("%PDF-")) return notPDF;
        // For a file shorter than 1024 bytes the offset is clamped to 0 and the whole file is
        // searched for the end marker.
        if (!file.seek(std::max<qint64>(0, file.size() - 1024))) return notPDF;
        if (!file.read(1024).contains("%%EOF")) return notPDF;
        return QString();
    }
    // Unknown content is refused for both kinds. SoundOrFilm passes for both, so for those
    // containers the extension decides which kind the record becomes.
    const RecordingContent content = recordingContent(head);
    if (entity == QLatin1String("MediaAudio")
        && content != RecordingContent::Sound && content != RecordingContent::SoundOrFilm)
        return QStringLiteral("The file “%1” is not a sound file of a known format.").arg(name);
    if (entity == QLatin1String("MediaVideo")
        && content != RecordingContent::Film && content != RecordingContent::SoundOrFilm)
        return QStringLiteral("The file “%1” is not a film of a known format.").arg(name);
    return QString();
}

// A path that ends in a slash has no file name, so the whole path is shown rather than an empty
// pair of quotes.
QString displayName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// Opens a medium's file for reading as a regular file of at most maxBytes
// inside the tree's package (the folder holding the media folder), so that a
// link placed in a package made elsewhere reads nothing from outside it.
bool openInsideTree(QFile& file, const BaseMedia* media, qint64 maxBytes)
{
    const QString path = media->filePath();
    if (path.isEmpty()) return false;
    // The package is the parent of the media folder: with the media folder /x/Tree/Media the file
    // has to lie inside /x/Tree.
    const QString package = QFileInfo(MediaStorage::mediaFolder(media->managedObjectContext())).absolutePath();
    return Platform::SafeFile::open(file, path, Platform::SafeFile::Rules{maxBytes, package, true});
}

// Reasons are optional in this interface, so callers that do not want one pass null.
void setReason(QString* reason, const QString& text)
{
    if (reason) *reason = text;
}

// A file name that stays inside the folder it is joined to.
QString safeFileName(const QString& name)
{
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        // Separators and characters that some file systems refuse are replaced, one underscore for
        // each, so "a/b:c" becomes "a_b_c".
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('|'))
            result.append(QLatin1Char('_'));
        else
            result.append(c);
    }
    // Spaces go first so that dots behind them are also found. Removing leading dots avoids hidden
    // files and reduces ".." to an empty string, so callers have to be ready for an empty result.
    result = result.trimmed();
    while (result.startsWith(QLatin1Char('.'))) result.remove(0, 1);
    return result;
}

// Tests an identifier taken from a record before it is joined to the media folder. A name with a
// separator is refused and not repaired, since a repaired name would point to a different file.
bool isPlainFileName(const QString& identifier)
{
    return !identifier.isEmpty() && identifier != QLatin1String(".") && identifier != QLatin1String("..")
           && !identifier.contains(QLatin1Char('/')) && !identifier.contains(QLatin1Char('\\'))
           && !identifier.contains(QChar(0));
}

// A record in a context is compared with that context's own entity; a record without a context
// falls back on the shared model.
const Platform::EntityDescription* mediaContainerEntity(const Platform::ManagedObject* object)
{
    if (object->managedObjectContext()) return object->managedObjectContext()->entity(QStringLiteral("MediaContainer"));
    return orvantaModel()->entity(QStringLiteral("MediaContainer"));
}

// The precondition for functions that change a container's media: the container is not null, not
// deleted, belongs to a context and is of a container entity. Callers may use its context without
// a further check once this holds.
bool usable(const BaseObject* container)
{
    return container && !container->isDeleted() && container->managedObjectContext()
           && MediaContainer::isMediaContainer(container);
}

// One undo step for operations made of several changes.
class UndoGroup {
public:
    explicit UndoGroup(Platform::ManagedObjectContext* context)
        : undo_(context ? context->undoManager() : nullptr)
    {
        if (undo_) undo_->beginUndoGrouping();
    }
    ~UndoGroup()
    {
        if (undo_) undo_->endUndoGrouping();
    }
    // A copy would close the same group a second time.
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

private:
    // Not owned; the manager has to outlive the group.
    Platform::UndoManager* undo_;
};

} // namespace MediaFile

// --- BaseMedia

QList<MediaRelationRef> BaseMedia::mediaContainerRelations() const
{
    QList<MediaRelationRef> result;
    for (const Platform::ManagedObjectRef& o : objectsForKey(MediaFile::mediaContainerRelationsKey))
        if (MediaRelationRef r = MediaFile::as<MediaRelation>(o)) result.append(r);
    return result;
}

// A relation that has no container yet, or has lost it, is passed over, so this list can be
// shorter than mediaContainerRelations().
QList<BaseObjectRef> BaseMedia::allMediaContainers() const
{
    QList<BaseObjectRef> result;
    for (const MediaRelationRef& r : mediaContainerRelations())
        if (BaseObjectRef c = r->mediaContainer()) result.append(c);
    return result;
}

QString BaseMedia::objectDescriptionsForAllRelatedMediaContainers() const
{
    QStringList names;
    for (const BaseObjectRef& c : allMediaContainers()) names.append(c->objectDescription());
    return names.join(QStringLiteral(", "));
}

QString BaseMedia::fileIdentifier() const
{
    // The key differs by kind of medium. A kind that names no key has no file, and the empty
    // identifier then makes filePath() empty as well.
    const QString key = fileIdentifierKey();
    return key.isEmpty() ? QString() : stringValue(key);
}

QString BaseMedia::filePath() const
{
    const QString path = MediaStorage::pathForFileIdentifier(managedObjectContext(), fileIdentifier());
    // The path is returned only while a regular file is there, so an empty result covers a missing
    // identifier, an unknown media folder and a missing file alike.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QImage BaseMedia::thumbnailFromData() const
{
    const Platform::EntityDescription* e = entity();
    // The attribute is looked up in the entity first, because not every kind of medium need have
    // it.
    if (!e || !e->property(MediaFile::thumbnailDataKey)) return QImage();
    return MediaFile::readPictureData(valueForKey(MediaFile::thumbnailDataKey).toByteArray(), MediaFile::thumbnailMaximum);
}

QImage BaseMedia::thumbnail() const
{
    return thumbnailFromData();
}

QDateTime BaseMedia::dateForSearching() const
{
    const QString text = date();
    // The date is kept as free text, so a non-empty text may still give an invalid result; the
    // computed key turns that into a null value.
    return text.isEmpty() ? QDateTime() : DateParser::dateFromString(text);
}

QString BaseMedia::objectDescription() const
{
    // The first name that is not empty wins: title, original file name, the address of a link,
    // then the general description. The keys registered as affecting objectDescription have to
    // follow this list.
    const QString t = title();
    if (!t.isEmpty()) return t;
    const QString original = originalFileName();
    if (!original.isEmpty()) return original;
    if (const MediaURL* link = dynamic_cast<const MediaURL*>(this); link && !link->url().isEmpty()) return link->url();
    return BaseObject::objectDescription();
}

QString BaseMedia::objectIcon() const
{
    // One icon per kind, named after the kind's entity.
    return entity() ? entity()->name() + QLatin1String("Icon") : QStringLiteral("BaseMediaIcon");
}

// --- MediaPicture

QImage MediaPicture::picture() const
{
    // Data held in the record comes before the file, and the file is read only when that data is
    // missing or unreadable. Both are decoded at full size, so prefer thumbnail() for lists.
    QImage image = MediaFile::readPictureData(pictureData());
    if (image.isNull()) image = MediaFile::readPictureFile(filePath());
    return image;
}

QImage MediaPicture::thumbnail() const
{
    // The stored thumbnail is used when it can be read. Otherwise the full picture is decoded and
    // reduced on each call, since a const method does not store the result.
    QImage image = thumbnailFromData();
    if (image.isNull()) image = MediaFile::fitted(picture(), QSize(MediaFile::thumbnailMaximum, MediaFile::thumbnailMaximum));
    return image;
}

// Keeps the stored thumbnail in step with the picture: a change to the picture data or the file
// identifier decodes the new source at reduced size and saves it as PNG.
void MediaPicture::applyValueForKey(const QVariant& value, const QString& key)
{
    // The new value has to be in place first, because pictureData() and filePath() below read it
    // back from the record.
    BaseMedia::applyValueForKey(value, key);
    if (key != MediaFile::pictureDataKey && key != MediaFile::pictureFileIdentifierKey) return;
    QImage image = MediaFile::readPictureData(pictureData(), MediaFile::thumbnailMaximum);
    if (image.isNull()) image = MediaFile::readPictureFile(filePath(), MediaFile::thumbnailMaximum);
    const QByteArray thumbnail = MediaFile::pngData(image);
    // A picture that was removed or cannot be read stores a null value, so the thumbnail of the
    // previous picture does not stay behind.
    const QVariant stored = thumbnail.isEmpty() ? QVariant() : QVariant(thumbnail);
    changeValueForKey(MediaFile::thumbnailDataKey, [&] { setPrimitiveValue(stored, MediaFile::thumbnailDataKey); });
}

namespace MediaExif {

// A bounds-checked view of the TIFF block inside an EXIF segment. Every read
// says whether it stayed inside the block.
struct TiffReader {
    // Borrowed, not owned: the bytes have to outlive the reader. Offsets count from the first byte
    // of the block, as TIFF offsets do.
    const uchar* data = nullptr;
    qint64 size = 0;
    bool littleEndian = false;

    // Written as a subtraction so that a large offset cannot overflow the sum. With size 10 and
    // length 2, offset 8 fits and offset 9 does not.
    bool fits(qint64 offset, qint64 length) const { return offset >= 0 && length >= 0 && offset <= size - length; }

    // The result is widened to 32 bits so that shifts and comparisons stay unsigned. The bytes 2A
    // 00 read as 42 in little-endian order and as 10752 in big-endian order. On failure the output
    // is left as it was.
    bool u16(qint64 offset, quint32* out) const
    {
        if (!fits(offset, 2)) return false;
        const quint32 a = data[offset], b = data[offset + 1];
        *out = littleEndian ? (a | (b << 8)) : ((a << 8) | b);
        return true;
    }

    // Built from two 16-bit reads, each with its own bounds check. In little-endian order the
    // first half is the low one: 08 00 00 00 gives 8.
    bool u32(qint64 offset, quint32* out) const
    {
        quint32 first = 0, second = 0;
        if (!u16(offset, &first) || !u16(offset + 2, &second)) return false;
        *out = littleEndian ? (first | (second << 16)) : ((first << 16) | second);
        return true;
    }
};

// Field types as they stand in the third and fourth byte of a directory entry. A value of an
// unexpected type is refused and not converted.
constexpr quint32 typeAscii = 2;
constexpr quint32 typeLong = 4;
constexpr quint32 typeRational = 5;
constexpr quint32 typeIfd = 13;
// This tag is looked up in the main directory and leads to the GPS directory. The four small tag
// numbers after it have their meaning only inside that GPS directory.
constexpr quint32 gpsIfdTag = 0x8825;
constexpr quint32 gpsLatitudeRefTag = 1;
constexpr quint32 gpsLatitudeTag = 2;
constexpr quint32 gpsLongitudeRefTag = 3;
constexpr quint32 gpsLongitudeTag = 4;

struct IfdEntry {
    quint32 type = 0;
    quint32 count = 0;
    qint64 valueOffset = 0; // where the value (inline) or its offset field lies
};

// The entry of tag in the directory at offset.
bool findEntry(const TiffReader& tiff, qint64 ifdOffset, quint32 tag, IfdEntry* entry)
{
    quint32 count = 0;
    if (!tiff.u16(ifdOffset, &count)) return false;
    // Checked for the whole table before the loop, so a directory that claims more entries than
    // the block holds is refused outright. The count has 16 bits, which also limits the loop.
    if (!tiff.fits(ifdOffset + 2, qint64(count) * 12)) return false;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 at = ifdOffset + 2 + qint64(i) * 12;
        quint32 entryTag = 0;
        // The first entry with the tag is used; later duplicates are not looked at.
        if (!tiff.u16(at, &entryTag) || entryTag != tag) continue;
        if (!tiff.u16(at + 2, &entry->type) || !tiff.u32(at + 4, &entry->count)) return false;
        entry->valueOffset = at + 8;
        return true;
    }
    return false;
}

// A reference letter ('N', 'S', 'E', 'W') stored inline as ASCII.
bool readRef(const TiffReader& tiff, qint64 ifd, quint32 tag, char* letter)
{
    IfdEntry entry;
    if (!findEntry(tiff, ifd, tag, &entry)) return false;
    // ASCII text of up to four bytes lies in the value field itself, so the letter is read there
    // without following an offset.
    if (entry.type != typeAscii || entry.count < 1 || !tiff.fits(entry.valueOffset, 1)) return false;
    *letter = char(tiff.data[entry.valueOffset]);
    return true;
}

// Degrees, minutes and seconds as three rationals, combined into degrees.
bool readDegrees(const TiffReader& tiff, qint64 ifd, quint32 tag, double* degrees)
{
    IfdEntry entry;
    if (!findEntry(tiff, ifd, tag, &entry)) return false;
    // A rational takes eight bytes, so three of them need 24 and cannot lie in the four-byte value
    // field. That field holds their offset instead.
    if (entry.type != typeRational || entry.count < 3) return false;
    quint32 offset = 0;
    if (!tiff.u32(entry.valueOffset, &offset) || !tiff.fits(offset, 24)) return false;
    double parts[3];
    for (int i = 0; i < 3; ++i) {
        quint32 numerator = 0, denominator = 0;
        if (!tiff.u32(qint64(offset) + i * 8, &numerator) || !tiff.u32(qint64(offset) + i * 8 + 4, &denominator)) return false;
        // One zero denominator rejects the whole angle instead of producing an infinite value.
        if (denominator == 0) return false;
        // Combined below into decimal degrees: 48/1, 51/1 and 2950/100 give 48 + 0.85 + 0.00819,
        // about 48.8582.
        parts[i] = double(numerator) / double(denominator);
    }
    *degrees = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    return true;
}

// Reads one coordinate axis. The stored angle has no sign, so the reference letter supplies it:
// 33.5 with 'S' becomes -33.5. Any letter other than the two given refuses the axis.
bool readAxis(const TiffReader& tiff, qint64 ifd, quint32 refTag, quint32 valueTag, char positive, char negative,
              double limit, double* value)
{
    double degrees = 0;
    if (!readDegrees(tiff, ifd, valueTag, &degrees)) return false;
    char ref = positive;
    if (!readRef(tiff, ifd, refTag, &ref)) ref = positive; // writers that leave it out mean north and east
    if (ref != positive && ref != negative) return false;
    // The limit itself is allowed: a latitude of 90.0 passes and 90.5 does not. The value is
    // written only after this test.
    if (!(degrees <= limit)) return false;
    *value = ref == negative ? -degrees : degrees;
    return true;
}

bool coordinateFromTiff(const uchar* data, qint64 size, double* latitude, double* longitude)
{
    TiffReader tiff{data, size, false};
    // The header takes eight bytes: two for the byte order, two for the number 42 and four for the
    // offset of the first directory. The size has to be known before data[0] is touched.
    if (size < 8) return false;
    if (data[0] == 'I' && data[1] == 'I') tiff.littleEndian = true;
    else if (!(data[0] == 'M' && data[1] == 'M')) return false;
    // From here on reads depend on littleEndian. Finding 42 confirms that the byte order mark was
    // read correctly.
    quint32 magic = 0, ifd0 = 0;
    if (!tiff.u16(2, &magic) || magic != 42 || !tiff.u32(4, &ifd0)) return false;

    IfdEntry pointer;
    if (!findEntry(tiff, ifd0, gpsIfdTag, &pointer)) return false;
    if ((pointer.type != typeLong && pointer.type != typeIfd) || pointer.count != 1) return false;
    quint32 gps = 0;
    // The entry's value is an offset from the start of the block. It needs no check here, because
    // findEntry tests it before reading the GPS directory.
    if (!tiff.u32(pointer.valueOffset, &gps)) return false;

    // Both axes are collected in local variables, so a picture with only one usable axis leaves
    // the caller's values untouched.
    double lat = 0, lon = 0;
    if (!readAxis(tiff, gps, gpsLatitudeRefTag, gpsLatitudeTag, 'N', 'S', 90.0, &lat)) return false;
    if (!readAxis(tiff, gps, gpsLongitudeRefTag, gpsLongitudeTag, 'E', 'W', 180.0, &lon)) return false;
    *latitude = lat;
    *longitude = lon;
    return true;
}

// Walks the JPEG's marker segments up to the image data and reads the first
// EXIF segment that holds a position.
bool coordinateFromJpeg(const QByteArray& bytes, double* latitude, double* longitude)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    // A JPEG starts with the marker FF D8, which has no length field, so the walk begins right
    // after it.
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    qint64 pos = 2;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF) return false;
        while (pos + 1 < size && data[pos + 1] == 0xFF) ++pos; // fill bytes
        // Any number of FF bytes may stand before a marker. The loop above stops on the last of
        // them, and the marker code is the byte after it.
        if (pos + 1 >= size) return false;
        const uchar marker = data[pos + 1];
        pos += 2;
        if (marker == 0xDA || marker == 0xD9) return false; // image data or end: no EXIF before it
        // These markers stand alone, so reading a length after them would misplace every later
        // segment.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue; // no length
        if (pos + 2 > size) return false;
        // The length is big-endian and counts its own two bytes. For 00 10 the segment is 16 bytes
        // with a payload of 14, and pos moves on by 16 to the next marker.
        const qint64 length = (qint64(data[pos]) << 8) | data[pos + 1];
        // A length below 2 would give a negative payload, and a segment that runs past the end
        // belongs to a truncated file.
        if (length < 2 || pos + length > size) return false;
        const uchar* payload = data + pos + 2;
        const qint64 payloadSize = length - 2;
        // The same marker also carries other metadata, so the six-byte header is what identifies
        // EXIF. A segment without a usable position does not end the walk.
        static const char exifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && payloadSize >= 6 && std::equal(exifHeader, exifHeader + 6, payload)
            && coordinateFromTiff(payload + 6, payloadSize - 6, latitude, longitude))
            return true;
        pos += length;
    }
    return false;
}

// Walks the PNG's chunks up to the image data and reads its eXIf chunk
// (a TIFF structure, as in a JPEG's EXIF segment without its header).
bool coordinateFromPng(const QByteArray& bytes, double* latitude, double* longitude)
{
    static const char signature[8] = {char(0x89), 'P', 'N', 'G', '\r', '\n', char(0x1A), '\n'};
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 8 || !std::equal(signature, signature + 8, bytes.constData())) return false;
    qint64 pos = 8;
    while (pos + 8 <= size) {
        // PNG lengths are big-endian and may fill 32 bits. The casts keep the shifts and the later
        // additions in 64 bits, where they cannot overflow.
        const qint64 length = (qint64(data[pos]) << 24) | (qint64(data[pos + 1]) << 16) | (qint64(data[pos + 2]) << 8) | data[pos + 3];
        const QByteArray type = bytes.mid(pos + 4, 4);
        if (type == "IDAT" || type == "IEND") return false; // the position comes before the image data
        // Tested after the type, so that a head cut off within the image data still ends with the
        // plain answer above.
        if (pos + 8 + length > size) return false;
        if (type == "eXIf") return coordinateFromTiff(data + pos + 8, length, latitude, longitude);
        // A chunk is its data plus 12 bytes for length, type and checksum. An IHDR chunk at 8 with
        // 13 bytes of data leads to the next chunk at 33. The checksum is not verified.
        pos += 12 + length;
    }
    return false;
}

// APP segments come before the image data, so the head of a file suffices.
constexpr qint64 fileHeadLimit = 1 << 20;

} // namespace MediaExif

bool MediaPicture::coordinateFromExifData(const QByteArray& data, double* latitude, double* longitude)
{
    double lat = 0, lon = 0;
    // The two formats have different signatures, so bytes of one are turned away at once by the
    // reader of the other. Either output pointer may be null, and neither target changes on
    // failure.
    if (!MediaExif::coordinateFromJpeg(data, &lat, &lon) && !MediaExif::coordinateFromPng(data, &lat, &lon)) return false;
    if (latitude) *latitude = lat;
    if (longitude) *longitude = lon;
    return true;
}

namespace MediaExif {

bool pictureCoordinate(const MediaPicture* picture, double* latitude, double* longitude)
{
    QByteArray bytes = picture->pictureData();
    // Data held in the record decides alone when there is any; the file is read only when the
    // record holds none. In a file, a segment that crosses the head limit counts as truncated and
    // gives no position.
    if (bytes.isEmpty()) {
        QFile file;
        if (!MediaFile::openInsideTree(file, picture, MediaStorage::maximumPictureBytes)) return false;
        bytes = file.read(fileHeadLimit);
    }
    return MediaPicture::coordinateFromExifData(bytes, latitude, longitude);
}

} // namespace MediaExif

bool MediaPicture::hasCoordinateFromExif() const
{
    double lat = 0, lon = 0;
    return MediaExif::pictureCoordinate(this, &lat, &lon);
}

// Returns 0.0 when there is no position, which is also a real latitude. Call
// hasCoordinateFromExif() to tell them apart; each of these methods reads the picture data afresh.
double MediaPicture::latitudeFromExifData() const
{
    double lat = 0, lon = 0;
    return MediaExif::pictureCoordinate(this, &lat, &lon) ? lat : 0.0;
}

double MediaPicture::longitudeFromExifData() const
{
    double lat = 0, lon = 0;
    return MediaExif::pictureCoordinate(this, &lat, &lon) ? lon : 0.0;
}

// --- MediaPDF

QByteArray MediaPDF::pdfData() const
{
    QFile file;
    // Empty when the file is missing, lies outside the package or exceeds the size limit. The
    // limit also bounds what readAll() brings into memory.
    if (!MediaFile::openInsideTree(file, this, MediaStorage::maximumPDFBytes)) return QByteArray();
    return file.readAll();
}

// --- MediaRelation

BaseMediaRef MediaRelation::baseMedia() const
{
    return MediaFile::as<BaseMedia>(objectForKey(MediaFile::baseMediaKey));
}

BaseObjectRef MediaRelation::mediaContainer() const
{
    return MediaFile::as<BaseObject>(objectForKey(MediaFile::mediaContainerKey));
}

Platform::Ref<MediaRelationAssignmentPicture> MediaRelation::mediaRelationAssignment() const
{
    return MediaFile::as<MediaRelationAssignmentPicture>(objectForKey(MediaFile::assignmentKey));
}

void MediaRelation::applyValueForKey(const QVariant& value, const QString& key)
{
    // The container's list is sorted by order, so a new order changes that list although the
    // relationship itself holds the same objects. Observers of the container are told for this
    // reason.
    BaseObjectRef container = key == MediaFile::orderKey ? mediaContainer() : BaseObjectRef();
    // The announcement has to enclose the change: before it here, and after it below. Holding the
    // container in a reference makes both calls reach the same object.
    if (container) container->willChangeValueForKey(MediaFile::mediaRelationsKey);
    ManagedObject::applyValueForKey(value, key);
    if (container) container->didChangeValueForKey(MediaFile::mediaRelationsKey);
}

bool MediaRelation::hasMediaRelationAssignment() const
{
    return bool(objectForKey(MediaFile::assignmentKey));
}

// Adds or removes the marked region of a picture. Returns true when the relation ends up in the
// requested state, also if nothing had to change, and false for a deleted relation or a medium
// that is not a picture.
bool MediaRelation::setHasMediaRelationAssignment(bool flag)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || isDeleted()) return false;
    if (!flag) {
        if (Platform::ManagedObjectRef region = objectForKey(MediaFile::assignmentKey)) context->deleteObject(region.get());
        return true;
    }
    // An existing region is kept with its rectangle; switching on twice does not reset it.
    if (hasMediaRelationAssignment()) return true;
    if (!dynamic_cast<MediaPicture*>(baseMedia().get())) return false;
    Platform::Ref<MediaRelationAssignmentPicture> region =
        MediaFile::as<MediaRelationAssignmentPicture>(context->insertNewObject(QStringLiteral("MediaRelationAssignmentPicture")));
    if (!region) return false;
    // Starts as a centred rectangle of half the width and height, from 0.25 to 0.75 on both axes.
    region->setRect(QRectF(0.25, 0.25, 0.5, 0.5));
    setObjectForKey(region.get(), MediaFile::assignmentKey);
    return true;
}

// --- MediaRelationAssignmentPicture

QRectF MediaRelationAssignmentPicture::rect() const
{
    return QRectF(valueForKey(QStringLiteral("x")).toDouble(), valueForKey(QStringLiteral("y")).toDouble(),
                  valueForKey(QStringLiteral("width")).toDouble(), valueForKey(QStringLiteral("height")).toDouble());
}

void MediaRelationAssignmentPicture::setRect(const QRectF& rect)
{
    // Keeps the region inside the unit square. A rectangle at 0.8 with width -0.5 is turned round
    // to start at 0.3 with width 0.5, and one at 0.9 with width 0.3 is cut to width 0.1. One
    // wholly outside becomes zero in all four values.
    const QRectF r = rect.normalized().intersected(QRectF(0.0, 0.0, 1.0, 1.0));
    setValueForKey(r.x(), QStringLiteral("x"));
    setValueForKey(r.y(), QStringLiteral("y"));
    setValueForKey(r.width(), QStringLiteral("width"));
    setValueForKey(r.height(), QStringLiteral("height"));
}

MediaRelationRef MediaRelationAssignmentPicture::mediaRelation() const
{
    return MediaFile::as<MediaRelation>(objectForKey(QStringLiteral("mediaRelation")));
}

// --- MediaContainer

namespace MediaContainer {

bool isMediaContainer(const Platform::ManagedObject* object)
{
    // Null and a record without an entity are simply not containers, which lets the list functions
    // below accept null.
    if (!object || !object->entity()) return false;
    const Platform::EntityDescription* container = MediaFile::mediaContainerEntity(object);
    return container && object->entity()->isKindOfEntity(container);
}

// The relations in display order, on which the other functions here rely. A record that is not a
// container gives an empty list.
QList<MediaRelationRef> mediaRelations(const BaseObject* container)
{
    QList<MediaRelationRef> result;
    if (!isMediaContainer(container)) return result;
    for (const Platform::ManagedObjectRef& o : container->objectsForKey(MediaFile::mediaRelationsKey))
        if (MediaRelationRef r = MediaFile::as<MediaRelation>(o)) result.append(r);
    // Equal order values can occur, so the object identifier breaks the tie and the result does
    // not depend on the order in which the relationship delivers its objects.
    std::stable_sort(result.begin(), result.end(), [](const MediaRelationRef& a, const MediaRelationRef& b) {
        const qint64 oa = a->order(), ob = b->order();
        return oa != ob ? oa < ob : a->objectID() < b->objectID();
    });
    return result;
}

QList<BaseMediaRef> allMedia(const BaseObject* container)
{
    QList<BaseMediaRef> result;
    for (const MediaRelationRef& r : mediaRelations(container))
        if (BaseMediaRef m = r->baseMedia()) result.append(m);
    return result;
}

// Compares by identity, not by content: two records of the same file are different media. Null
// media is refused first, since otherwise it would match a relation without a medium.
MediaRelationRef relationForMedia(const BaseObject* container, const BaseMedia* media)
{
    if (!media) return {};
    for (const MediaRelationRef& r : mediaRelations(container))
        if (r->baseMedia().get() == media) return r;
    return {};
}

MediaRelationRef addMedia(BaseObject* container, BaseMedia* media)
{
    // Both records have to live in the same context, because a relation is made there to join
    // them.
    if (!MediaFile::usable(container) || !media || media->isDeleted()
        || media->managedObjectContext() != container->managedObjectContext())
        return {};
    const QList<MediaRelationRef> relations = mediaRelations(container);
    // A medium is shown at most once per container, so adding it again returns the relation it
    // already has, before any undo step is opened.
    for (const MediaRelationRef& r : relations)
        if (r->baseMedia().get() == media) return r;
    MediaFile::UndoGroup group(container->managedObjectContext());
    MediaRelationRef relation =
        MediaFile::as<MediaRelation>(container->managedObjectContext()->insertNewObject(QStringLiteral("MediaRelation")));
    if (!relation) return {};
    // The list is sorted, so its last relation has the highest order. Orders 0, 1 and 5 give 6;
    // gaps do no harm, as only the sequence counts.
    relation->setOrder(relations.isEmpty() ? 0 : relations.last()->order() + 1);
    relation->setObjectForKey(media, MediaFile::baseMediaKey);
    relation->setObjectForKey(container, MediaFile::mediaContainerKey);
    return relation;
}

// Takes the medium off this container and leaves the medium's record and its file. A relation that
// belongs to another container is refused.
bool removeMediaRelation(BaseObject* container, MediaRelation* relation)
{
    if (!MediaFile::usable(container) || !relation || relation->isDeleted()
        || relation->mediaContainer().get() != container)
        return false;
    return container->managedObjectContext()->deleteObject(relation);
}

bool removeMedia(BaseObject* container, BaseMedia* media)
{
    MediaRelationRef relation = relationForMedia(container, media);
    return relation && removeMediaRelation(container, relation.get());
}

bool removeMediaRelationAndMediaIfEmpty(BaseObject* container, MediaRelation* relation)
{
    if (!MediaFile::usable(container) || !relation || relation->isDeleted()
        || relation->mediaContainer().get() != container)
        return false;
    // The reference is taken, and the other relations are looked through, before the deletion,
    // while the relation still leads to its medium.
    BaseMediaRef media = relation->baseMedia();
    bool shownElsewhere = false;
    if (media)
        for (const MediaRelationRef& r : media->mediaContainerRelations())
            if (r.get() != relation) shownElsewhere = true;
    Platform::ManagedObjectContext* context = container->managedObjectContext();
    MediaFile::UndoGroup group(context);
    if (!context->deleteObject(relation)) return false;
    // With a medium shown by two containers, removing it from the first keeps it and removing it
    // from the second deletes its record as well. The file in the media folder is not touched
    // here.
    if (media && !shownElsewhere) context->deleteObject(media.get());
    return true;
}

// Moves a medium to a place in the display order and numbers the relations from 0 without gaps. A
// medium the container does not show changes nothing.
void orderMedia(BaseObject* container, BaseMedia* media, qint64 toIndex)
{
    QList<MediaRelationRef> relations = mediaRelations(container);
    qsizetype from = -1;
    for (qsizetype i = 0; i < relations.size(); ++i)
        if (relations[i]->baseMedia().get() == media) from = i;
    if (from < 0) return;
    // An index out of range goes to the nearest end. The list is not empty at this point, since
    // the medium was found in it.
    const qsizetype to = qBound<qsizetype>(0, qsizetype(toIndex), relations.size() - 1);
    relations.move(from, to);
    MediaFile::UndoGroup group(container->managedObjectContext());
    // Only relations whose number changes are written, which keeps the undo step small. Moving D
    // to place 1 in A, B, C, D writes D, B and C and leaves A alone.
    for (qsizetype i = 0; i < relations.size(); ++i)
        if (relations[i]->order() != i) relations[i]->setOrder(i);
}

void orderMediaToFront(BaseObject* container, BaseMedia* media)
{
    orderMedia(container, media, 0);
}

// Relies on orderMedia to clamp the index, so the number of media need not be known here.
void orderMediaToBack(BaseObject* container, BaseMedia* media)
{
    orderMedia(container, media, std::numeric_limits<qint64>::max());
}

bool isMediaFrontMedia(const BaseObject* container, const BaseMedia* media)
{
    const QList<MediaRelationRef> relations = mediaRelations(container);
    return media && !relations.isEmpty() && relations.first()->baseMedia().get() == media;
}

// The best picture is the first one in display order. Other kinds before it are passed over, so
// the user chooses the picture by reordering.
Platform::Ref<MediaPicture> findBestMediaPictureRepresentation(const BaseObject* container)
{
    for (const MediaRelationRef& r : mediaRelations(container))
        if (auto picture = MediaFile::as<MediaPicture>(r->objectForKey(MediaFile::baseMediaKey))) return picture;
    return {};
}

QImage bestThumbnailImageWithSize(const BaseObject* container, const QSize& size)
{
    if (size.isEmpty()) return QImage();
    Platform::Ref<MediaPicture> best = findBestMediaPictureRepresentation(container);
    if (!best) return QImage();
    QImage image = best->thumbnail();
    // If one side of the thumbnail reaches the size asked for, fitting can only shrink it: 256x128
    // into 200x200 gives 200x100. Only when both sides are too small, as for 512x512, is the full
    // picture decoded.
    if (image.isNull() || (image.width() < size.width() && image.height() < size.height())) {
        const QImage full = best->picture();
        if (!full.isNull()) image = full;
    }
    if (image.isNull()) return QImage();
    // Unlike fitted(), this also enlarges, so a small picture fills the size asked for as far as
    // its proportions allow.
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A quick test without changes to the tree. A yes is provisional: creating the medium decodes a
// copied picture completely and can still refuse it.
bool canCreateNewMediaWithPath(const BaseObject* container, const QString& path, QString* reason)
{
    if (!MediaFile::usable(container)) {
        MediaFile::setReason(reason, QStringLiteral("This record cannot hold media."));
        return false;
    }
    const QString entity = MediaStorage::mediaEntityForPath(path);
    if (entity.isEmpty()) {
        MediaFile::setReason(reason, QStringLiteral("“%1” is neither a picture, a PDF document, a sound or film file "
                                                    "nor a web address.")
                                         .arg(QFileInfo(MediaFile::localPath(path)).fileName()));
        return false;
    }
    // A web address is stored as text and has no file to look at. The reason is left untouched
    // here, so callers should go by the return value.
    if (entity == QLatin1String("MediaURL")) return true;
    // Pictures are decoded once they are copied; a hovering drag asks often.
    const QString local = MediaFile::localPath(path);
    const QString why = MediaFile::unfitReason(local, entity, MediaFile::displayName(local), MediaFile::Depth::Head);
    MediaFile::setReason(reason, why);
    return why.isEmpty();
}

} // namespace MediaContainer

namespace MediaFile {

// The step shared by files, links and empty records: insert the record, then join it to the
// container. The caller must have checked usable() and opened the undo group, so that both changes
// undo together.
template <class T>
Platform::Ref<T> insertLinkedMedia(BaseObject* container, const QString& entity)
{
    Platform::ManagedObjectContext* context = container->managedObjectContext();
    Platform::Ref<T> media = as<T>(context->insertNewObject(entity));
    if (!media) return {};
    MediaContainer::addMedia(container, media.get());
    return media;
}

// Makes a medium of the entity from a file; null when the file does not fit.
template <class T>
Platform::Ref<T> createFromFile(BaseObject* container, const QString& path, const QString& entity, QString* reason)
{
    if (!usable(container)) {
        setReason(reason, QStringLiteral("This record cannot hold media."));
        return {};
    }
    const QString local = localPath(path);
    Platform::ManagedObjectContext* context = container->managedObjectContext();
    QString why;
    // The file comes first and the records after it, so a file that is refused leaves neither a
    // record nor an undo step behind.
    const QString identifier = MediaStorage::copyFileIntoMediaFolder(context, local, entity, &why);
    if (identifier.isEmpty()) {
        setReason(reason, !why.isEmpty() ? why
                                         : QStringLiteral("The file “%1” could not be copied into the tree's media folder.")
                                               .arg(displayName(local)));
        return {};
    }
    // Opened only after the copy succeeded. The copied file is not part of the step, so undoing
    // takes back the records and leaves the file in the folder.
    UndoGroup group(context);
    Platform::Ref<T> media = insertLinkedMedia<T>(container, entity);
    if (!media) {
        // Without a record nothing would name the copied file, so it is removed again.
        QFile::remove(MediaStorage::pathForFileIdentifier(context, identifier));
        return {};
    }
    const QFileInfo info(local);
    media->setOriginalFileName(info.fileName());
    // completeBaseName() cuts only the last suffix: "Trip.May.jpg" gives the title "Trip.May". The
    // original name is kept apart because the copy may have been given another one.
    media->setTitle(info.completeBaseName());
    // When the identifier of a picture is applied, MediaPicture builds its thumbnail from that
    // file, so the copy has to be in the folder by now.
    media->setValueForKey(identifier, media->fileIdentifierKey());
    return media;
}

} // namespace MediaFile

namespace MediaContainer {

Platform::Ref<MediaPicture> createNewMediaPictureWithPath(BaseObject* container, const QString& path, QString* reason)
{
    return MediaFile::createFromFile<MediaPicture>(container, path, QStringLiteral("MediaPicture"), reason);
}

Platform::Ref<MediaPDF> createNewMediaPDFWithPath(BaseObject* container, const QString& path, QString* reason)
{
    return MediaFile::createFromFile<MediaPDF>(container, path, QStringLiteral("MediaPDF"), reason);
}

Platform::Ref<MediaAudio> createNewMediaAudioWithPath(BaseObject* container, const QString& path, QString* reason)
{
    return MediaFile::createFromFile<MediaAudio>(container, path, QStringLiteral("MediaAudio"), reason);
}

Platform::Ref<MediaVideo> createNewMediaVideoWithPath(BaseObject* container, const QString& path, QString* reason)
{
    return MediaFile::createFromFile<MediaVideo>(container, path, QStringLiteral("MediaVideo"), reason);
}

// Chooses the kind from the path and hands files to the matching function above. Web addresses are
// dealt with here, as they need no copy.
BaseMediaRef createNewMediaWithPath(BaseObject* container, const QString& path, QString* reason)
{
    const QString entity = MediaStorage::mediaEntityForPath(path);
    if (entity == QLatin1String("MediaPicture"))
        return BaseMediaRef(createNewMediaPictureWithPath(container, path, reason).get());
    if (entity == QLatin1String("MediaPDF")) return BaseMediaRef(createNewMediaPDFWithPath(container, path, reason).get());
    if (entity == QLatin1String("MediaAudio"))
        return BaseMediaRef(createNewMediaAudioWithPath(container, path, reason).get());
    if (entity == QLatin1String("MediaVideo"))
        return BaseMediaRef(createNewMediaVideoWithPath(container, path, reason).get());
    if (entity != QLatin1String("MediaURL") || !MediaFile::usable(container)) {
        // Called only for the reason it writes: in both cases that lead here it finds the same
        // obstacle. Its answer is not needed.
        canCreateNewMediaWithPath(container, path, reason);
        return {};
    }
    MediaFile::UndoGroup group(container->managedObjectContext());
    Platform::Ref<MediaURL> link = MediaFile::insertLinkedMedia<MediaURL>(container, entity);
    if (!link) return {};
    const QString address = path.trimmed();
    link->setUrl(address);
    const QUrl url(address);
    // The host makes a short title. A mailto address has no host, so there the whole address
    // serves as the title.
    link->setTitle(url.host().isEmpty() ? address : url.host());
    return BaseMediaRef(link.get());
}

// Makes a picture record without any content, linked to the container, for the caller to fill.
// Null when the container cannot hold media.
Platform::Ref<MediaPicture> createNewMediaPicture(BaseObject* container)
{
    if (!MediaFile::usable(container)) return {};
    MediaFile::UndoGroup group(container->managedObjectContext());
    return MediaFile::insertLinkedMedia<MediaPicture>(container, QStringLiteral("MediaPicture"));
}

Platform::Ref<MediaURL> createNewMediaURL(BaseObject* container)
{
    if (!MediaFile::usable(container)) return {};
    MediaFile::UndoGroup group(container->managedObjectContext());
    return MediaFile::insertLinkedMedia<MediaURL>(container, QStringLiteral("MediaURL"));
}

} // namespace MediaContainer

// --- MediaStorage

namespace MediaStorage {

QString mediaEntityForPath(const QString& path)
{
    if (path.trimmed().isEmpty()) return QString();
    // Asked before the extension, so a web address that ends in ".jpg" becomes a link and not a
    // picture file.
    if (MediaFile::isWebAddress(path)) return QStringLiteral("MediaURL");
    // Judges by the last suffix alone, in any case: "scan.old.PDF" counts as a PDF. The file is
    // not opened here; unfitReason compares the content with the kind.
    const QString suffix = QFileInfo(MediaFile::localPath(path)).suffix().toLower();
    if (suffix.isEmpty()) return QString();
    if (MediaFile::pictureExtensions().contains(suffix)) return QStringLiteral("MediaPicture");
    if (suffix == QLatin1String("pdf")) return QStringLiteral("MediaPDF");
    if (MediaFile::audioExtensions().contains(suffix)) return QStringLiteral("MediaAudio");
    if (MediaFile::videoExtensions().contains(suffix)) return QStringLiteral("MediaVideo");
    return QString();
}

QString mediaFolder(const Platform::ManagedObjectContext* context)
{
    if (!context) return QString();
    // A folder set on the context comes first. Otherwise it is "Media" beside the store:
    // /x/Tree/data.db leads to /x/Tree/Media. A context without a store path has no media folder,
    // and the result is empty.
    const QString set = context->property(MediaFile::mediaFolderProperty).toString();
    if (!set.isEmpty()) return QDir::cleanPath(set);
    const QString store = context->storePath();
    if (store.isEmpty()) return QString();
    return QFileInfo(store).absoluteDir().filePath(QStringLiteral("Media"));
}

void setMediaFolder(Platform::ManagedObjectContext* context, const QString& path)
{
    if (!context) return;
    // An empty path stores an invalid value, which removes the dynamic property and brings back
    // the default folder. Other paths are made absolute so that a later change of the working
    // directory does not move the folder.
    context->setProperty(MediaFile::mediaFolderProperty,
                         path.isEmpty() ? QVariant() : QVariant(QFileInfo(path).absoluteFilePath()));
}

QString pathForFileIdentifier(const Platform::ManagedObjectContext* context, const QString& identifier)
{
    // Every path built from an identifier here passes this test, so the result names an entry
    // directly inside the media folder or is empty.
    if (!MediaFile::isPlainFileName(identifier)) return QString();
    const QString folder = mediaFolder(context);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(identifier);
}

qint64 maximumBytesForEntity(const QString& entity)
{
    if (entity == QLatin1String("MediaPicture")) return maximumPictureBytes;
    if (entity == QLatin1String("MediaPDF")) return maximumPDFBytes;
    if (entity == QLatin1String("MediaAudio") || entity == QLatin1String("MediaVideo")) return maximumRecordingBytes;
    // Marks an entity that has no file. unfitReason tests for a negative bound, so 0 would not do
    // in its place.
    return -1;
}

QString contentReason(const QString& path, const QString& entity)
{
    // Decodes a picture fully at small size, so this takes longer than the test used while a drag
    // hovers.
    return MediaFile::unfitReason(path, entity, MediaFile::displayName(path), MediaFile::Depth::Decode);
}

// Copies a file under a free name and returns that name, which becomes the record's file
// identifier. An empty result means nothing was kept, and the reason says why. The source itself
// is not changed.
QString copyFileIntoMediaFolder(const Platform::ManagedObjectContext* context, const QString& sourcePath,
                                const QString& entity, QString* reason)
{
    // An entity given by the caller takes precedence over the extension, and the content then has
    // to fit that entity.
    const QString kind = entity.isEmpty() ? mediaEntityForPath(sourcePath) : entity;
    const QString shown = MediaFile::displayName(sourcePath);
    // The first bytes first, so that a file of another kind is not copied at all.
    const QString unfit = MediaFile::unfitReason(sourcePath, kind, shown, MediaFile::Depth::Head);
    if (!unfit.isEmpty()) {
        MediaFile::setReason(reason, unfit);
        return QString();
    }
    const QString folder = mediaFolder(context);
    const QFileInfo source(sourcePath);
    // mkpath() also succeeds when the folder already exists, so the first medium of a tree creates
    // it and later ones find it.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        MediaFile::setReason(reason, QStringLiteral("The tree's media folder cannot be written."));
        return QString();
    }
    // The parts are cut to 100 and 16 characters, which leaves room for a number and the dot. A
    // name made only of dots is empty after cleaning and becomes "Media".
    QString base = MediaFile::safeFileName(source.completeBaseName()).left(100);
    const QString suffix = MediaFile::safeFileName(source.suffix()).left(16);
    if (base.isEmpty()) base = QStringLiteral("Media");
    const QDir dir(folder);
    const Platform::SafeFile::Rules rules{maximumBytesForEntity(kind), QString(), true};
    // Tries "Photo.jpg", then "Photo 2.jpg", "Photo 3.jpg" and so on, so files already in the
    // folder are not overwritten. The bound ends the search with a general message.
    for (int n = 1; n < 10000; ++n) {
        QString name = n == 1 ? base : QStringLiteral("%1 %2").arg(base).arg(n);
        if (!suffix.isEmpty()) name += QLatin1Char('.') + suffix;
        const QString target = dir.filePath(name);
        // A link whose target is gone does not count as existing, yet it occupies the name, so it
        // is tested separately.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
        QString why;
        if (Platform::SafeFile::copy(source.absoluteFilePath(), target, rules, &why)) {
            // The copy is what stays, so the copy is what must be of the kind,
            // whatever the source became since it was looked at.
            const QString copied = MediaFile::unfitReason(target, kind, shown, MediaFile::Depth::Decode);
            if (copied.isEmpty()) return name;
            // A copy that fails the full check is deleted at once, as no record will ever name it.
            QFile::remove(target);
            MediaFile::setReason(reason, copied);
            return QString();
        }
        // A name taken meanwhile is skipped; any other failure is the source's or the folder's.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
        MediaFile::setReason(reason, why);
        return QString();
    }
    MediaFile::setReason(reason, QStringLiteral("The file “%1” could not be copied into the tree's media folder.").arg(shown));
    return QString();
}

// Lists files in the media folder that no medium names, as absolute paths sorted by name. It
// deletes nothing and does not look into subfolders; hidden files are included.
QStringList unusedMediaFiles(Platform::ManagedObjectContext* context)
{
    const QString folder = mediaFolder(context);
    if (folder.isEmpty()) return {};
    // The identifiers of all media are gathered first, so each file needs only one lookup in the
    // set.
    QSet<QString> named;
    for (const Platform::ManagedObjectRef& o : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("BaseMedia"))))
        if (const BaseMedia* media = dynamic_cast<const BaseMedia*>(o.get())) {
            const QString identifier = media->fileIdentifier();
            if (!identifier.isEmpty()) named.insert(identifier);
        }
    QStringList unused;
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        if (!named.contains(file.fileName())) unused.append(file.absoluteFilePath());
    return unused;
}

} // namespace MediaStorage

// --- registration

namespace MediaFile {

// Publishes a read-only value under a key. An object of another class gets a null value, and the
// dependencies name the key paths whose change also changes the answer.
template <class T, class F>
void addKey(Platform::ClassObject* cls, const QString& key, F answer, QStringList dependencies = {})
{
    cls->addComputedKey(
        key,
        [answer](const Platform::KeyValueCoding* object) -> QVariant {
            const T* o = dynamic_cast<const T*>(object);
            return o ? answer(o) : QVariant();
        },
        std::move(dependencies));
}

} // namespace MediaFile

// Adds computed keys and ties entity names to the classes above. BaseObject and MediaContainer are
// only looked up, so they have to be registered before this runs; if one is missing, its key is
// left out.
void registerMediaClasses()
{
    using namespace MediaFile;
    using Platform::ClassObject;

    // Every record: the image name of the has-media mark, empty without media.
    if (ClassObject* base = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("BaseObject")))
        addKey<BaseObject>(base, QStringLiteral("hasMediaIcon"),
                           [](const BaseObject* r) { return QVariant(r->hasMedia() ? QStringLiteral("HasMediaIcon") : QString()); },
                           {QStringLiteral("hasMedia")});

    // The relationship alone is not enough: the best picture also changes when the media are
    // reordered or when a relation gets another medium.
    const QStringList order{mediaRelationsKey, QStringLiteral("mediaRelations.order"), QStringLiteral("mediaRelations.baseMedia")};
    if (ClassObject* container = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("MediaContainer")))
        addKey<BaseObject>(container, QStringLiteral("findBestMediaPictureRepresentation"),
                           [](const BaseObject* r) {
                               Platform::Ref<MediaPicture> best = MediaContainer::findBestMediaPictureRepresentation(r);
                               return best ? Platform::toVariant(best) : QVariant();
                           },
                           order);

    ClassObject* media = registerModelClass<BaseMedia>(QStringLiteral("BaseMedia"));
    media->setKeyPathsForValuesAffectingKey(QStringLiteral("objectDescription"),
                                            {titleKey, originalFileNameKey});
    // The picture keys are listed beside the stored thumbnail, because without stored data a
    // picture works its thumbnail out from them.
    addKey<BaseMedia>(media, QStringLiteral("thumbnail"), [](const BaseMedia* m) { return QVariant::fromValue(m->thumbnail()); },
                      {thumbnailDataKey, pictureDataKey, pictureFileIdentifierKey});
    addKey<BaseMedia>(media, QStringLiteral("picture"), [](const BaseMedia* m) { return QVariant::fromValue(m->picture()); },
                      {pictureDataKey, pictureFileIdentifierKey});
    addKey<BaseMedia>(media, QStringLiteral("dateForSearching"), [](const BaseMedia* m) {
        const QDateTime d = m->dateForSearching();
        // An unreadable date becomes a null value, so a search sees no date at all instead of an
        // invalid one.
        return d.isValid() ? QVariant(d) : QVariant();
    }, {QStringLiteral("date")});
    addKey<BaseMedia>(media, QStringLiteral("objectDescriptionsForAllRelatedMediaContainers"),
                      [](const BaseMedia* m) { return QVariant(m->objectDescriptionsForAllRelatedMediaContainers()); },
                      {mediaContainerRelationsKey, QStringLiteral("mediaContainerRelations.mediaContainer")});

    registerModelClass<MediaPicture>(QStringLiteral("MediaPicture"));
    registerModelClass<MediaPDF>(QStringLiteral("MediaPDF"));
    registerModelClass<MediaAudio>(QStringLiteral("MediaAudio"));
    registerModelClass<MediaVideo>(QStringLiteral("MediaVideo"));
    // A link without title and file name is described by its address, so a change of address has
    // to refresh the description too.
    registerModelClass<MediaURL>(QStringLiteral("MediaURL"))
        ->setKeyPathsForValuesAffectingKey(QStringLiteral("objectDescription"), {QStringLiteral("url")});

    ClassObject* relation = registerModelClass<MediaRelation>(QStringLiteral("MediaRelation"));
    // This key can also be written, which addKey does not offer, so it is put together by hand.
    Platform::ComputedKey hasRegion;
    hasRegion.getter = [](const Platform::KeyValueCoding* object) -> QVariant {
        const MediaRelation* r = dynamic_cast<const MediaRelation*>(object);
        return r ? QVariant(r->hasMediaRelationAssignment()) : QVariant();
    };
    hasRegion.setter = [](Platform::KeyValueCoding* object, const QVariant& value) {
        // The result is dropped: setting true on a relation whose medium is not a picture leaves
        // the key false and reports nothing.
        if (MediaRelation* r = dynamic_cast<MediaRelation*>(object)) r->setHasMediaRelationAssignment(value.toBool());
    };
    hasRegion.dependentKeyPaths = {assignmentKey};
    relation->addComputedKey(QStringLiteral("hasMediaRelationAssignment"), std::move(hasRegion));

    ClassObject* region = registerModelClass<MediaRelationAssignmentPicture>(QStringLiteral("MediaRelationAssignmentPicture"));
    // The rectangle is stored as four separate numbers, so a change to any one of them has to
    // refresh it. Writing goes through setRect, which does the clipping.
    addKey<MediaRelationAssignmentPicture>(region, QStringLiteral("rect"),
                                           [](const MediaRelationAssignmentPicture* r) { return QVariant(r->rect()); },
                                           {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                                            QStringLiteral("height")});
}
