/*
 * Shows a delegate's items as a grid of tiles and fills in their pictures step by step. reloadData
 * matches existing tiles to the items, sorts them, lays them out and then starts loading, in that
 * order, because loading prefers tiles in sight. Pictures with a file go from loadImages through
 * startThumbnailReads to worker threads and return by thumbnailRead, which fills a cache shared by
 * the viewers. Other pictures come from the delegate on a timer in loadNextImage, which also
 * fetches the titles and small icons. Clicks, reordering drags and dropped files are passed to the
 * delegate, which owns the data.
 */
#include "Classes/Media/TiledImagesViewer.h"

#include "Classes/Foundation/ImagePopUpButtons.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Services/Cloud/PackageFiles.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/ViewAnimation.h"

#include <QBuffer>
#include <QCache>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QImageReader>
#include <QPromise>
#include <QSaveFile>
#include <QSet>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <cmath>

#include <sched.h>

namespace TiledImagesViewerDetail {

// Thumbnails read from files, shared by every viewer, bounded by their bytes
// (QCache counts costs in kilobytes). Main thread only.
struct ThumbnailCache {
    // 48 * 1024 kilobytes make 48 megabytes. Past that, QCache drops the entries used least
    // recently.
    QCache<QString, QImage> images{48 * 1024};
};

ThumbnailCache& thumbnailCache()
{
    static ThumbnailCache cache;
    return cache;
}

qint64 imageCost(const QImage& image)
{
    // A 256 by 256 picture at four bytes a pixel has 262144 bytes and costs 256. One of 400 bytes
    // would round down to 0 and escape the limit, so the cost is at least 1.
    return std::max<qint64>(1, image.sizeInBytes() / 1024);
}

// The cache key names the file as it is now: a changed file is read again.
QString thumbnailKey(const QString& path, const QSize& size)
{
    const QFileInfo info(path);
    // The pixel size is part of the key, so one file shown at two tile sizes or screen scales has
    // two entries. Entries of a changed file are not removed here; they are no longer asked for
    // and leave the cache as others push them out.
    return QStringLiteral("%1|%2x%3|%4|%5")
        .arg(info.absoluteFilePath())
        .arg(size.width())
        .arg(size.height())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.size());
}

QThreadPool& thumbnailPool()
{
    static QThreadPool pool;
    // The initialiser of a local static runs once, even with several callers, so the pool is sized
    // on first use. Sixteen usable processors give 4 threads and one gives 1. If the affinity call
    // fails, Qt's own count is clamped in the same way.
    static const bool configured = [] {
        // The processors this process may run on (not all the machine has).
        int processors = QThread::idealThreadCount();
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0)
            processors = CPU_COUNT(&set);
        pool.setMaxThreadCount(std::clamp(processors, 1, 4));
        return true;
    }();
    (void)configured;
    return pool;
}

// The small picture a camera embeds in a JPEG file's Exif block (IFD1's
// JPEGInterchangeFormat), turned upright by the block's orientation; null
// when there is none or the block is malformed. Every offset is checked
// against the bytes read: the file comes from outside.
QImage exifThumbnail(const QString& path)
{
    QFile file;
    if (!Platform::SafeFile::open(file, path, {Platform::SafeFile::MaxPictureBytes, QString(), true}))
        return QImage();
    // The Exif block comes first after the start marker when there is one.
    const QByteArray head = file.read(4 + 4 + 65536);
    // This does no range check of its own, so positions have to be compared with the size of head
    // before they are read.
    const auto byte = [&](qsizetype at) { return quint8(head.at(at)); };
    if (head.size() < 12 || byte(0) != 0xFF || byte(1) != 0xD8)
        return QImage();
    // Walks the JPEG segments. Each has a two-byte marker and a big-endian length that counts its
    // own two bytes but not the marker. A segment at 2 with length 16 has its content from 6 and
    // ends at 20, where the next marker is expected.
    qsizetype at = 2;
    while (at + 4 <= head.size() && byte(at) == 0xFF) {
        const int marker = byte(at + 1);
        const qsizetype length = (qsizetype(byte(at + 2)) << 8) | byte(at + 3);
        // 0xDA begins the picture data and 0xD9 ends the file, so no Exif block can follow. A
        // length below 2 could not even cover its own field and is taken as malformed.
        if (marker == 0xDA || marker == 0xD9 || length < 2)
            return QImage();
        const qsizetype start = at + 4;
        const qsizetype end = at + 2 + length;
        if (end > head.size())
            return QImage();
        // The least length is made up of the length field (2), the Exif signature (6) and the TIFF
        // header (8). The signature is compared because other kinds of data use the same marker;
        // such a segment is stepped over.
        if (marker == 0xE1 && length >= 2 + 6 + 8 && head.mid(start, 6) == QByteArray("Exif\0\0", 6)) {
            // Offsets inside the block count from the TIFF header, so the block is cut out to
            // start there. Checks against its size then also keep reads from running into the
            // following segments.
            const QByteArray tiff = head.mid(start + 6, end - start - 6);
            const bool little = tiff.startsWith("II");
            if (!little && !tiff.startsWith("MM"))
                return QImage();
            // Reads two bytes in the block's byte order, or answers -1 when they lie outside it.
            // The wide return type keeps -1 apart from all real values. The bytes 01 02 give
            // 0x0201 in little-endian order and 0x0102 in big-endian order.
            const auto u16 = [&](qsizetype p) -> qint64 {
                if (p < 0 || p + 2 > tiff.size()) return -1;
                const quint8 a = quint8(tiff.at(p)), b = quint8(tiff.at(p + 1));
                return little ? (b << 8 | a) : (a << 8 | b);
            };
            // Built from two 16-bit reads so that the range check applies to both halves. The
            // little-endian bytes 08 00 00 00 have a low half of 8 and a high half of 0, which
            // gives 8.
            const auto u32 = [&](qsizetype p) -> qint64 {
                const qint64 lo = u16(p + (little ? 0 : 2)), hi = u16(p + (little ? 2 : 0));
                return lo < 0 || hi < 0 ? -1 : (hi << 16 | lo);
            };
            int orientation = 1;
            qint64 thumbnailOffset = -1;
            qint64 thumbnailLength = -1;
            // The header holds the offset of the first directory at byte 4. An offset of 0 ends
            // the chain, and -1 from a failed read ends it too. The walk covers two directories at
            // most, so a chain that loops cannot hold it up.
            qint64 ifd = u32(4);
            for (int index = 0; index < 2 && ifd > 0; ++index) {
                // A directory is a two-byte count, entries of 12 bytes and the offset of the next
                // directory. The cap of 512 limits the work a damaged count can cause.
                const qint64 count = u16(ifd);
                if (count < 0 || count > 512)
                    return QImage();
                for (qint64 entry = 0; entry < count; ++entry) {
                    // With a directory at 8 the entries begin at 10, 22, 34 and so on. Within an
                    // entry the tag is at 0, the type at 2 and the value at 8.
                    const qint64 p = ifd + 2 + entry * 12;
                    const qint64 tag = u16(p);
                    if (tag < 0)
                        return QImage();
                    const qint64 type = u16(p + 2);
                    // Type 3 is a 16-bit value in the first two bytes of a four-byte field. In
                    // big-endian order the bytes 00 06 00 00 have to give 6; read as 32 bits they
                    // would give 393216.
                    const qint64 value = type == 3 ? u16(p + 8) : u32(p + 8);
                    // The orientation is taken from the first directory, which describes the main
                    // picture, and the position of the thumbnail from the second.
                    if (index == 0 && tag == 0x0112)
                        orientation = int(value);
                    if (index == 1 && tag == 0x0201)
                        thumbnailOffset = value;
                    if (index == 1 && tag == 0x0202)
                        thumbnailLength = value;
                }
                ifd = u32(ifd + 2 + count * 12);
            }
            // Both values come from 32-bit fields and are added as 64-bit numbers, so the sum
            // cannot wrap around and pass the check. The initial -1 of a missing tag is refused
            // here as well.
            if (thumbnailOffset <= 0 || thumbnailLength <= 0 || thumbnailOffset + thumbnailLength > tiff.size())
                return QImage();
            QImage image = QImage::fromData(tiff.mid(thumbnailOffset, thumbnailLength), "JPEG");
            if (image.isNull())
                return image;
            // Orientation 6, for example, is turned 90 degrees clockwise, and 5 and 7 need a
            // mirroring after the turn. 1 and unknown values leave the picture as stored.
            switch (orientation) {
            case 2: return image.mirrored(true, false);
            case 3: return image.transformed(QTransform().rotate(180));
            case 4: return image.mirrored(false, true);
            case 5: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
            case 6: return image.transformed(QTransform().rotate(90));
            case 7: return image.transformed(QTransform().rotate(270)).mirrored(true, false);
            case 8: return image.transformed(QTransform().rotate(270));
            default: return image;
            }
        }
        // The length is at least 2 here, so the position moves forward and the loop comes to an
        // end.
        at = end;
    }
    return QImage();
}

// Reads a picture no larger than size (proportions kept): the camera's
// embedded thumbnail when it is large enough for size and has the picture's
// proportions, else the picture itself, which JPEG readers decode at a
// reduced size directly. The full picture is never held.
QImage readThumbnail(const QString& path, const QSize& size)
{
    // A pipe or a device among the media is skipped, never waited on.
    QFile file;
    if (!Platform::SafeFile::open(file, path, {Platform::SafeFile::MaxPictureBytes, QString(), true}))
        return QImage();
    QImageReader reader(&file);
    if (reader.format() == "jpeg") {
        const QSize full = reader.size();
        const QImage embedded = exifThumbnail(path);
        if (!embedded.isNull() && full.isValid()) {
            // A 4000 by 3000 picture in a 200 by 200 box needs 200 by 150, for which an embedded
            // 160 by 120 is too small. In a 160 by 160 box it would just do. Bounding by the full
            // size keeps small pictures from being enlarged.
            const QSize wanted = full.scaled(size, Qt::KeepAspectRatio).boundedTo(full);
            const bool largeEnough = embedded.width() >= wanted.width() && embedded.height() >= wanted.height();
            // Some embedded pictures have bars added to fill another shape. 160 by 120 has a ratio
            // of 1.33 and a 6000 by 4000 original 1.5; the difference of 0.17 is over the
            // tolerance, so the original is decoded.
            const bool sameShape = std::abs(double(embedded.width()) / embedded.height()
                                            - double(full.width()) / full.height())
                                   < 0.02;
            if (largeEnough && sameShape)
                return embedded.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32);
        }
        // Read afresh after the probing.
        file.seek(0);
        // Setting the device again drops the decoder made while probing. It had already consumed
        // the file's header and would not fit the rewound file.
        reader.setDevice(nullptr);
        reader.setDevice(&file);
    }
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Asking the decoder for the reduced size avoids holding the full picture. A strip of 10000 by
    // 10 in a box 100 wide would get a height of 0, so both sides are kept at 1 or more.
    if (full.isValid() && (full.width() > size.width() || full.height() > size.height()))
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // The reduced size is applied before the picture is turned upright, so a turned one can still
    // exceed the box. In a 200 by 100 box, 4000 by 3000 is decoded as 133 by 100, becomes 100 by
    // 133 and is brought down to 75 by 100. Formats without scaled sizes known in advance are also
    // caught here.
    if (image.width() > size.width() || image.height() > size.height())
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Converting here leaves the cost with the thread that reads, not with the drawing of the
    // tile.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// Identity of an item for the lookup at reload: the object's address for
// objects, null for plain values (compared with isSameObject instead).
const void* identityOf(const QVariant& item)
{
    if (Platform::Object* object = Platform::objectFromVariant(item))
        return object;
    if (item.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return item.value<QObject*>();
    return nullptr;
}

// The format is found from the bytes themselves. Unrecognised data is called tiff, the pasteboard
// type from which performDragOperation takes its data.
QString extensionForImageData(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    return format.isEmpty() ? QStringLiteral("tiff") : QString::fromLatin1(format);
}

} // namespace TiledImagesViewerDetail

// ---------------------------------------------------------------- delegate defaults

QString TiledImagesViewerDelegateProtocol::imageFileForRepresentedObject(const QVariant&)
{
    // An empty name means there is no file: loadImages passes the tile over, and loadNextImage
    // asks the delegate for the picture itself.
    return QString();
}

// Writes the data to a temporary file and offers it as if a file had been dropped. The file is
// deleted when the call returns, so a delegate has to copy or read it within addNewImageFromFile.
// A random identifier in the name keeps drops from overwriting one another.
bool TiledImagesViewerDelegateProtocol::addNewImageFromData(const QByteArray& data, qint64 index)
{
    const QString folder = DatabasesManager::sharedDatabasesManager()->pathToOrvantaTempFolder();
    if (folder.isEmpty()) {
        Platform::log(QStringLiteral("Dropped image data not added: no temporary folder"));
        return false;
    }
    const QString path = folder + QStringLiteral("/Dropped Image ")
                         + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.')
                         + TiledImagesViewerDetail::extensionForImageData(data);
    QSaveFile file(path);
    // QSaveFile puts the file under its final name on commit, so a short or failed write does not
    // leave half a picture there.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        Platform::logf(QStringLiteral("Dropped image data not added: cannot write %@ (%@)"), path, file.errorString());
        QFile::remove(path);
        return false;
    }
    bool added = false;
    // The file is ours alone; it goes whatever the delegate did with it.
    struct Remover {
        QString path;
        ~Remover()
        {
            if (QFile::exists(path) && !QFile::remove(path))
                Platform::logf(QStringLiteral("Could not delete the temporary file %@"), path);
        }
    } remover{path};
    added = addNewImageFromFile(path, index);
    if (!added)
        Platform::logf(QStringLiteral("Dropped image data not added: %@ was refused"), path);
    return added;
}

// ---------------------------------------------------------------- item view

TiledImagesViewerItemView::TiledImagesViewerItemView(const QRectF& frame, const QVariant& representedObject,
                                                     TiledImagesViewer* viewer)
    : View(frame), tiledImagesViewer_(viewer), representedObject_(representedObject)
{
    setCursor(Qt::OpenHandCursor);
    TiledImagesViewerDelegateProtocol* delegate = viewer ? viewer->protocolDelegate() : nullptr;
    // Asked only whether there is a menu: the button asks for a fresh one
    // when pressed, so a grid of thousands of tiles keeps no menus.
    Platform::Menu* menu = delegate ? delegate->optionsMenuForRepresentedObject(representedObject) : nullptr;
    hasOptionsMenu_ = menu != nullptr;
    // A menu without a parent belongs to nobody else and would leak; one with a parent is left to
    // that parent.
    if (menu && !menu->parent()) delete menu;
}

void TiledImagesViewerItemView::makeOptionsPopUpButton()
{
    // Made when first needed: a grid of thousands of tiles is made at once,
    // and a button per tile would double its widgets.
    if (optionsPopUpButton_ || !hasOptionsMenu_)
        return;
    // The button starts in the tile's far corner and fully transparent, so that mouseEntered can
    // move it onto the picture and fade it in.
    const QSizeF size = frame().size();
    optionsPopUpButton_ = new ImagePopUpButton(
        QRectF(size.width() - 24, size.height() - 24, 24, 24),
        Platform::Images::imageNamed(QStringLiteral("EditSheetViewWhiteConfigurationButton")));
    optionsPopUpButton_->setAlphaValue(0);
    optionsPopUpButton_->setAutoresizingMask(Platform::ViewMinXMargin | Platform::ViewMinYMargin);
    optionsPopUpButton_->setImagePopUpButtonDelegate(this);
    addSubview(optionsPopUpButton_);
}

TiledImagesViewerItemView::~TiledImagesViewerItemView() = default;

Platform::Menu* TiledImagesViewerItemView::menuForImagePopUpButton(ImagePopUpButton*)
{
    TiledImagesViewer* viewer = tiledImagesViewer_.data();
    TiledImagesViewerDelegateProtocol* delegate = viewer ? viewer->protocolDelegate() : nullptr;
    if (!delegate)
        return nullptr;
    Platform::Menu* menu = delegate->optionsMenuForRepresentedObject(representedObject_);
    // A menu without a parent is adopted by the tile, which keeps one such menu at a time. The one
    // before it is deleted later, since it may still be closing when the button is pressed again.
    if (menu && !menu->parent()) {
        if (ownedMenu_ && ownedMenu_ != menu)
            ownedMenu_->deleteLater();
        menu->setParent(this);
        ownedMenu_ = menu;
    }
    return menu;
}

void TiledImagesViewerItemView::setImage(const QImage& image)
{
    // Equal cache keys mean that both images share the same pixels, so a reload that hands over
    // the same picture causes no redraw. Separate copies with equal content have different keys
    // and are drawn again.
    if (image.cacheKey() == image_.cacheKey() && image.isNull() == image_.isNull())
        return;
    image_ = image;
    setNeedsDisplay(true);
}

void TiledImagesViewerItemView::setTitle(const QString& title)
{
    if (title == title_)
        return;
    title_ = title;
    setNeedsDisplay(true);
}

void TiledImagesViewerItemView::setSmallIconNextToTitle(const QImage& image)
{
    if (image.cacheKey() == smallIconNextToTitle_.cacheKey() && image.isNull() == smallIconNextToTitle_.isNull())
        return;
    smallIconNextToTitle_ = image;
    setNeedsDisplay(true);
}

QRectF TiledImagesViewerItemView::rectForImage() const
{
    // drawRect and mouseEntered both use this rectangle, so the button stays on the visible
    // picture. A title takes 14 units at the top: a 100 by 100 tile leaves 100 by 86, into which
    // the picture is fitted.
    const QRectF b = bounds();
    if (image_.isNull())
        return b.adjusted(8, 8, -8, -8);
    QRectF area = b;
    if (!title_.isEmpty())
        area.adjust(0, 14, 0, 0);
    return VLDrawing_GeometryHelper::fittedRectInBounds(area, QSizeF(image_.size()));
}

void TiledImagesViewerItemView::drawRect(const QRectF&)
{
    const QRectF b = bounds();
    if (image_.isNull()) {
        // The 3 wide line is centred on an inset of 2.5 and so covers 1 to 4 units from the edge,
        // which keeps it on whole units and inside the tile. A tile without a picture shows this
        // frame and no title.
        Platform::BezierPath frame =
            Platform::BezierPath::bezierPathWithRoundedRect(b.adjusted(2.5, 2.5, -2.5, -2.5), 10, 10);
        frame.setLineWidth(3);
        Platform::Colors::setStroke(QColor::fromRgbF(0.8, 0.8, 0.8));
        frame.stroke();
        return;
    }
    Platform::Images::drawInRect(image_, rectForImage());
    if (title_.isEmpty())
        return;

    const QFont font = Platform::Fonts::systemFontOfSize(10);
    const bool hasIcon = !smallIconNextToTitle_.isNull();
    const qreal iconSpace = hasIcon ? 16 : 0;
    // The icon and its gap count towards the width, so both are centred together. In a tile 100
    // wide, a 40 wide title with an icon takes 56 and starts at 22, with its text at 38. Longer
    // titles are held to the tile's width.
    const qreal width =
        std::min(VLDrawing_StringDrawingHelper::sizeOfString(title_, font).width() + iconSpace, b.width());
    const QRectF titleRect(b.x() + std::round((b.width() - width) / 2), b.y(), width, 12);
    if (hasIcon)
        Platform::Images::drawInRect(smallIconNextToTitle_,
                                     VLDrawing_GeometryHelper::fittedRectInBounds(
                                         QRectF(titleRect.x(), titleRect.y(), 12, 12),
                                         QSizeF(smallIconNextToTitle_.size())));
    const QRectF textRect = titleRect.adjusted(iconSpace, 0, 0, 0);
    // Shortening in the middle keeps both ends of a title readable, which helps when names differ
    // in a number at the end.
    const QString shown = Platform::StringDrawing::truncatedString(title_, font, textRect.width(),
                                                                  Platform::LineBreakMode::TruncatingMiddle);
    QVariantMap attributes;
    attributes.insert(Platform::AttributeName::Font, font);
    attributes.insert(Platform::AttributeName::ForegroundColor, QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3));
    attributes.insert(Platform::AttributeName::ParagraphStyle,
                      Platform::StringDrawing::paragraphStyle(Platform::TextAlignment::Center,
                                                              Platform::LineBreakMode::Clipping));
    Platform::StringDrawing::drawInRect(shown, textRect, attributes);
}

void TiledImagesViewerItemView::updateTrackingAreas()
{
    View::updateTrackingAreas();
    // Not before the viewer has placed the tile: all new tiles start in one
    // corner, and the pointer there is over none of them.
    if (!placed_)
        return;
    // A tile that only moved (a scroll, a new slot) keeps its area, which the
    // platform judges against the pointer anyway; renewing every tile's area
    // on each scroll step would cost a grid of thousands dearly.
    if (boundsTrackingArea_ && boundsTrackingArea_->rect() == bounds())
        return;
    replaceBoundsTrackingArea(boundsTrackingArea_);
}

void TiledImagesViewerItemView::mouseEntered(const Platform::Event&)
{
    // After this the button can still be null, namely for a tile whose delegate gave no menu.
    makeOptionsPopUpButton();
    if (!optionsPopUpButton_)
        return;
    const QRectF picture = rectForImage();
    const QSizeF size = optionsPopUpButton_->frame().size();
    optionsPopUpButton_->setFrameOrigin(QPointF(std::round(picture.right() - size.width() - 2),
                                                std::round(picture.bottom() - size.height() - 2)));
    // Also while a fade-out runs; a button already opaque stays as it is.
    optionsPopUpButton_->animator().setAlphaValue(1);
}

void TiledImagesViewerItemView::mouseExited(const Platform::Event&)
{
    // Also while a fade-in runs, so that a tile the pointer only crossed ends hidden.
    if (optionsPopUpButton_)
        optionsPopUpButton_->animator().setAlphaValue(0);
}

void TiledImagesViewerItemView::mouseDown(const Platform::Event& event)
{
    // The grab point is kept in the tile's own coordinates. The index of -1 matches no slot,
    // because indexForPoint does not go below 0, so the first drag event reports its slot even if
    // that is the tile's own.
    draggingStartPoint_ = convertPointFromView(event.locationInWindow(), nullptr);
    mouseIsDown_ = true;
    lastDragIndex_ = -1;
}

void TiledImagesViewerItemView::mouseDragged(const Platform::Event& event)
{
    TiledImagesViewer* viewer = tiledImagesViewer_.data();
    if (!mouseIsDown_ || !viewer)
        return;
    // There is no least distance: a single drag event makes the press a drag, and its release no
    // longer counts as a click.
    isCurrentlyDragging_ = true;
    const QPointF p = viewer->convertPointFromView(event.locationInWindow(), nullptr);
    const QRectF f = frame();
    const QRectF limits = viewer->bounds();
    qreal x = p.x() - draggingStartPoint_.x();
    qreal y = p.y() - (f.height() - draggingStartPoint_.y());
    // Keeps the whole tile inside the viewer. If the viewer is narrower than the tile, the left
    // edge wins because its limit is applied last.
    x = std::max(limits.left(), std::min(x, limits.right() - f.width()));
    y = std::max(limits.top(), std::min(y, limits.bottom() - f.height()));
    setFrame(QRectF(std::round(x), std::round(y), std::round(f.width()), std::round(f.height())));

    // Moves within the slot change nothing but the tile's own frame.
    const qint64 index = viewer->indexForPoint(p);
    if (index == lastDragIndex_) return;
    lastDragIndex_ = index;
    // The delegate may react by reloading or by closing the viewer, so the tile and the viewer are
    // both checked before they are used again. The reload then moves the other tiles around the
    // one being dragged.
    QPointer<TiledImagesViewerItemView> alive = this;
    if (TiledImagesViewerDelegateProtocol* delegate = viewer->protocolDelegate())
        delegate->reorderItemWithRepresentedObject(representedObject_, index);
    if (alive && tiledImagesViewer_)
        tiledImagesViewer_->reloadData();
}

void TiledImagesViewerItemView::mouseUp(const Platform::Event& event)
{
    if (!mouseIsDown_)
        return;
    mouseIsDown_ = false;
    TiledImagesViewer* viewer = tiledImagesViewer_.data();
    // The flag is cleared before the layout, because layoutItemViews passes over a tile that is
    // being dragged and this one has to drop into its slot.
    if (isCurrentlyDragging_) {
        isCurrentlyDragging_ = false;
        if (viewer)
            viewer->layoutItemViews();
        return;
    }
    // A release outside the tile cancels the click. The delegate's call comes last, as it may
    // remove this tile.
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    if (viewer && bounds().contains(point))
        if (TiledImagesViewerDelegateProtocol* delegate = viewer->protocolDelegate())
            delegate->itemViewHasBeenClicked(this, representedObject_);
}

// ---------------------------------------------------------------- viewer

TiledImagesViewer::TiledImagesViewer(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
    setPostsFrameChangedNotifications(true);
    // The viewer observes its own frame, with itself as the notification's object, so that a new
    // width from any source leads to a new layout. The destructor removes the observer, whose
    // callback uses this.
    frameObserver_ = Platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("NSViewFrameDidChangeNotification"), QVariant::fromValue(static_cast<QObject*>(this)),
        [this](const auto&) { frameDidChange(); });
    registerForDraggedTypes({Platform::Pasteboard::FilenamesPboardType, Platform::Pasteboard::TIFFPboardType,
                             Platform::Pasteboard::FilesPromisePboardType});
}

TiledImagesViewer::~TiledImagesViewer()
{
    // The timer and the delayed calls for promised files hold a bare pointer to the viewer and
    // have to be stopped before it goes.
    if (loadImagesTimer_)
        loadImagesTimer_->invalidate();
    Platform::RunLoop::main().cancelPreviousPerformRequests(this);
    Platform::NotificationCenter::defaultCenter().removeObserver(frameObserver_);
}

TiledImagesViewerDelegateProtocol* TiledImagesViewer::protocolDelegate() const
{
    // The delegate is held as a QObject and cast on each request. The result is null without a
    // delegate, or with one that does not implement the protocol, so callers check it.
    return dynamic_cast<TiledImagesViewerDelegateProtocol*>(delegate_.data());
}

void TiledImagesViewer::frameDidChange()
{
    // The slots depend on the width only; a scrolled or taller viewer keeps them.
    const qreal width = frame().width();
    if (width == laidOutWidth_)
        return;
    layoutItemViews();
}

TiledImagesViewerItemView* TiledImagesViewer::findItemViewForRepresentedObject(const QVariant& item) const
{
    // Goes through all tiles. reloadData uses it for plain values, so the cost of reloading them
    // grows with the square of their number; objects are found by hash instead.
    for (TiledImagesViewerItemView* view : itemViews_)
        if (Platform::isSameObject(view->representedObject(), item))
            return view;
    return nullptr;
}

TiledImagesViewerItemView* TiledImagesViewer::createItemViewForRepresentedObject(const QVariant& item)
{
    // The size and place are provisional until layoutItemViews runs. New tiles go to the end of
    // itemViews_.
    auto* view = new TiledImagesViewerItemView(QRectF(0, 0, 50, 50), item, this);
    addSubview(view);
    itemViews_.append(view);
    return view;
}

void TiledImagesViewer::removeItemView(TiledImagesViewerItemView* itemView)
{
    if (!itemView)
        return;
    itemViews_.removeOne(itemView);
    itemView->removeFromSuperview();
    // Later: the tile may be the one whose mouse handler led here.
    itemView->deleteLater();
}

void TiledImagesViewer::reloadData()
{
    TiledImagesViewerDelegateProtocol* delegate = protocolDelegate();
    const qint64 count = delegate ? std::max<qint64>(0, delegate->numberOfImages()) : 0;

    // Tiles of objects are found by address, the others by comparison.
    QHash<const void*, TiledImagesViewerItemView*> byIdentity;
    for (TiledImagesViewerItemView* view : itemViews_)
        if (const void* identity = TiledImagesViewerDetail::identityOf(view->representedObject()))
            byIdentity.insert(identity, view);
    // A tile can stand for one item per reload. If the delegate lists the same object at 0 and 3,
    // the second finds its tile already taken and gets a new one.
    QSet<TiledImagesViewerItemView*> collected;
    for (qint64 index = 0; index < count; ++index) {
        const QVariant item = delegate->representedObjectForImageAtIndex(index);
        TiledImagesViewerItemView* view = nullptr;
        if (const void* identity = TiledImagesViewerDetail::identityOf(item))
            view = byIdentity.value(identity);
        else
            view = findItemViewForRepresentedObject(item);
        if (!view || collected.contains(view))
            view = createItemViewForRepresentedObject(item);
        collected.insert(view);
    }
    // Iterates over a copy because removeItemView takes tiles out of itemViews_.
    const QList<TiledImagesViewerItemView*> current = itemViews_;
    for (TiledImagesViewerItemView* view : current)
        if (!collected.contains(view))
            removeItemView(view);

    // The sort key decides the order on screen. Without one, tiles that stay keep their places in
    // itemViews_ and new ones follow at the end, whatever index the delegate gave them.
    const QString key = delegate ? delegate->keyOfRepresentedObjectForSorting() : QString();
    if (!key.isEmpty()) {
        // Values are read once per tile before sorting, so the comparison sees the same value
        // throughout and does not call into the objects. Objects without key access get an empty
        // value.
        QHash<TiledImagesViewerItemView*, QVariant> values;
        for (TiledImagesViewerItemView* view : itemViews_) {
            const Platform::KeyValueCoding* object = Platform::kvcFromVariant(view->representedObject());
            values.insert(view, object ? object->valueForKeyPath(key) : QVariant());
        }
        std::stable_sort(itemViews_.begin(), itemViews_.end(), [&](auto* a, auto* b) {
            return Platform::SortDescriptor::compareValues(values.value(a), values.value(b),
                                                           Platform::SortDescriptor::Compare)
                   < 0;
        });
    }

    itemViewsToCheckForImages_.clear();
    for (TiledImagesViewerItemView* view : itemViews_) {
        // A picture that did not come may come now (one being read will come).
        if (view->image().isNull() && !view->thumbnailPending_)
            view->imageFile_.clear();
        itemViewsToCheckForImages_.append(view);
    }
    // Laid out first, so that the tiles in sight are known when loading starts.
    layoutItemViews();
    loadImages();
}

qint64 TiledImagesViewer::numberOfColumnsForWidth(qreal width) const
{
    const qreal w = itemViewSize_.width();
    const qreal s = qreal(itemViewSpacing_);
    if (w + s <= 0)
        return 1;
    // A column takes its width plus one gap, and one more gap stands at the left edge. With tiles
    // 100 wide and a spacing of 10, a width of 450 gives 440 / 110 = 4 columns and 449 gives 3. A
    // very narrow viewer still gets one.
    return std::max<qint64>(1, qint64(std::floor((width - s) / (w + s))));
}

qint64 TiledImagesViewer::requiredHeightForWidth(qint64 width) const
{
    const qint64 s = itemViewSpacing_;
    if (itemViews_.isEmpty())
        return s;
    const qint64 columns = numberOfColumnsForWidth(qreal(width));
    // Rounds up to whole rows: 9 tiles in 4 columns give (9 + 3) / 4 = 3. With a height of 100 and
    // a spacing of 10 that makes 3 * 110 + 10 = 340.
    const qint64 rows = (qint64(itemViews_.size()) + columns - 1) / columns;
    return qint64((itemViewSize_.height() + qreal(s)) * qreal(rows) + qreal(s));
}

qint64 TiledImagesViewer::indexForPoint(const QPointF& point) const
{
    const QRectF b = bounds();
    // Points outside the viewer count as lying on its nearest edge, so a drag beyond the border
    // still gives a slot.
    const qreal x = std::clamp(point.x(), b.left(), b.right()) - b.left();
    const qreal y = std::clamp(point.y(), b.top(), b.bottom()) - b.top();
    const qreal s = qreal(itemViewSpacing_);
    const qint64 columns = numberOfColumnsForWidth(b.width());
    const qint64 row = qint64(std::floor(y / (itemViewSize_.height() + s)));
    // The gap before a tile belongs to that tile's slot. With 100 by 100 tiles, a spacing of 10
    // and 4 columns, the point (250, 120) gives column 2, row 1 and index 6. In leftover space at
    // the right the column can be 4, which means the first slot of the next row.
    const qint64 column = std::min(columns, qint64(std::floor(x / (itemViewSize_.width() + s))));
    const qint64 index = row * columns + column;
    const qint64 count = itemViews_.size();
    // Behind the last tile the answer is the number of tiles, an insertion at the end.
    return index >= count ? count : index;
}

void TiledImagesViewer::layoutItemViews()
{
    const qreal w = itemViewSize_.width();
    const qreal h = itemViewSize_.height();
    const qreal s = qreal(itemViewSpacing_);
    // Remembered so that frameDidChange can skip changes that leave the width alone.
    laidOutWidth_ = frame().width();
    const qint64 columns = numberOfColumnsForWidth(bounds().width());
    qint64 c = 0;
    qint64 r = 0;
    for (TiledImagesViewerItemView* view : itemViews_) {
        view->placed_ = true;
        // A dragged tile stays under the pointer while its slot is counted and left empty.
        // Elsewhere column 2 with tiles 100 wide and a spacing of 10 begins at 3 * 10 + 2 * 100 =
        // 230.
        if (!view->isCurrentlyDragging())
            view->setFrame(QRectF(s * qreal(c + 1) + qreal(c) * w, s * qreal(r + 1) + qreal(r) * h, w, h));
        if (c + 1 >= columns) {
            c = 0;
            ++r;
        } else {
            ++c;
        }
    }
    reorderImageViewsForDragging();
}

int TiledImagesViewer::itemViewDraggingOrderComparator(Platform::View* a, Platform::View* b)
{
    // Sorts the dragged tile behind all others in the list of subviews, where later ones are drawn
    // on top. Other pairs, and views that are not tiles, count as equal.
    auto* first = qobject_cast<TiledImagesViewerItemView*>(a);
    auto* second = qobject_cast<TiledImagesViewerItemView*>(b);
    if (!first || !second)
        return 0;
    if (first->isCurrentlyDragging())
        return 1;
    if (second->isCurrentlyDragging())
        return -1;
    return 0;
}

void TiledImagesViewer::reorderImageViewsForDragging()
{
    // Sorting is only needed while a tile is on the move.
    const bool anyDragging = std::any_of(itemViews_.begin(), itemViews_.end(),
                                         [](auto* view) { return view->isCurrentlyDragging(); });
    if (anyDragging)
        sortSubviewsUsingFunction(&TiledImagesViewer::itemViewDraggingOrderComparator);
}

bool TiledImagesViewer::isLoadingTimerRunning() const
{
    return loadImagesTimer_ && loadImagesTimer_->isValid();
}

QSize TiledImagesViewer::thumbnailPixelSize() const
{
    // A 150 by 100 tile on a screen with a ratio of 2 asks for 300 by 200 pixels. Neither side
    // falls below 1, so a reader is not asked for an empty picture.
    const qreal ratio = std::max<qreal>(1, devicePixelRatioF());
    return QSize(qMax(1, qRound(itemViewSize_.width() * ratio)), qMax(1, qRound(itemViewSize_.height() * ratio)));
}

void TiledImagesViewer::loadImages()
{
    // Pictures read from files start at once (they cost the main thread
    // nothing); the rest waits for the timer.
    if (TiledImagesViewerDelegateProtocol* delegate = protocolDelegate()) {
        const QSize size = thumbnailPixelSize();
        for (const QPointer<TiledImagesViewerItemView>& view : itemViewsToCheckForImages_) {
            // Leaves out tiles that are gone, that have a picture, or whose file is already known
            // and therefore read, being read or found unreadable.
            if (!view || !view->image().isNull() || !view->imageFile_.isEmpty())
                continue;
            const QString file = delegate->imageFileForRepresentedObject(view->representedObject());
            if (file.isEmpty())
                continue;
            // From here on the tile counts as one with a file, which keeps loadNextImage from
            // asking the delegate for its picture.
            view->imageFile_ = file;
            if (const QImage* cached =
                    TiledImagesViewerDetail::thumbnailCache().images.object(TiledImagesViewerDetail::thumbnailKey(file, size)))
                view->setImage(*cached);
            else {
                // While this is set, reloadData keeps the file name, so the check above stops the
                // tile from being queued twice.
                view->thumbnailPending_ = true;
                itemViewsWaitingForThumbnails_.append(view);
            }
        }
        startThumbnailReads();
    }
    // Tiles with files also stay in this list, because the timer brings their titles and icons. A
    // timer already running picks up the new entries.
    if (itemViewsToCheckForImages_.isEmpty() || isLoadingTimerRunning())
        return;
    loadImagesTimer_ =
        Platform::RunLoop::main().scheduleTimer(this, 0.1, true, [this](Platform::Timer&) { loadNextImage(); });
}

void TiledImagesViewer::loadNextImage()
{
    TiledImagesViewerDelegateProtocol* delegate = protocolDelegate();
    bool askedForPicture = false;
    // A tick goes on until it has asked the delegate for one picture, the costly part. Tiles that
    // need just a title and an icon are all handled along the way, so a long list of file pictures
    // can be done in one tick.
    while (delegate && !askedForPicture && !itemViewsToCheckForImages_.isEmpty()) {
        QPointer<TiledImagesViewerItemView> view = itemViewsToCheckForImages_.takeFirst();
        if (!view)
            continue;
        const QVariant item = view->representedObject();
        if (view->image().isNull() && view->imageFile_.isEmpty()) {
            view->setImage(delegate->imageForRepresentedObject(item));
            askedForPicture = true;
        }
        // The tile is checked again because the delegate's call for the picture may have removed
        // it.
        if (!view)
            continue;
        view->setTitle(delegate->titleForRepresentedObject(item));
        view->setSmallIconNextToTitle(delegate->smallImageNextToTitleForRepresentedObject(item));
    }
    // A tick that asked for no picture has emptied the list or found no delegate, so the timer
    // ends. After the last picture this takes one more tick.
    if (!askedForPicture && loadImagesTimer_) {
        loadImagesTimer_->invalidate();
        loadImagesTimer_.reset();
    }
}

void TiledImagesViewer::startThumbnailReads()
{
    // With 4 threads at most 8 reads are handed out. The others wait here and not in the pool, so
    // that the choice can follow the user's scrolling each time a read ends.
    const int limit = TiledImagesViewerDetail::thumbnailPool().maxThreadCount() * 2;
    if (thumbnailsInFlight_ >= limit || itemViewsWaitingForThumbnails_.isEmpty())
        return;
    // The tiles in sight first, then the others in order.
    const QRectF visible = visibleRect();
    QList<QPointer<TiledImagesViewerItemView>> chosen;
    QList<QPointer<TiledImagesViewerItemView>> rest;
    for (const QPointer<TiledImagesViewerItemView>& view : std::as_const(itemViewsWaitingForThumbnails_)) {
        if (!view)
            continue;
        // The tile got a picture in another way or has left this viewer; the flag is cleared so
        // that a later reload may ask again.
        if (!view->image().isNull() || view->superview() != this) {
            view->thumbnailPending_ = false;
            continue;
        }
        if (qint64(chosen.size()) + thumbnailsInFlight_ < limit && view->frame().intersects(visible))
            chosen.append(view);
        else
            rest.append(view);
    }
    // Places not taken by visible tiles go to the others, so the rest of the grid loads ahead of
    // scrolling.
    while (qint64(chosen.size()) + thumbnailsInFlight_ < limit && !rest.isEmpty())
        chosen.append(rest.takeFirst());
    itemViewsWaitingForThumbnails_ = rest;

    const QSize size = thumbnailPixelSize();
    for (const QPointer<TiledImagesViewerItemView>& view : std::as_const(chosen)) {
        const QString file = view->imageFile_;
        // The key is made before the read. If the file changes in between, the picture is stored
        // under the old state, and the next lookup reads the file again.
        const QString key = TiledImagesViewerDetail::thumbnailKey(file, size);
        // A QPromise cannot be copied, so it is shared with the worker. The worker holds the
        // promise, the file name and the size but nothing of the viewer, and may finish after the
        // viewer has gone.
        auto promise = std::make_shared<QPromise<QImage>>();
        auto* watcher = new QFutureWatcher<QImage>(this);
        // Connected before the future is set, so that a quick finish is not missed. With the
        // viewer as context the handler runs on its thread and is dropped when the viewer goes.
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, view, key] {
            const QImage image = watcher->future().resultCount() > 0 ? watcher->future().result() : QImage();
            watcher->deleteLater();
            thumbnailRead(view, key, image);
        });
        watcher->setFuture(promise->future());
        ++thumbnailsInFlight_;
        TiledImagesViewerDetail::thumbnailPool().start([promise, file, size] {
            promise->start();
            promise->addResult(TiledImagesViewerDetail::readThumbnail(file, size));
            promise->finish();
        });
    }
}

void TiledImagesViewer::thumbnailRead(const QPointer<TiledImagesViewerItemView>& itemView, const QString& key,
                                      const QImage& image)
{
    // Counted down first, for failures too, because the call at the end compares this number with
    // the limit; a missed count would take one reading place away for good.
    --thumbnailsInFlight_;
    if (itemView)
        itemView->thumbnailPending_ = false;
    if (!image.isNull()) {
        // The cache owns the copy and may delete it at once if it costs more than the limit. The
        // tile therefore gets the image passed in, not one fetched back from the cache. The
        // picture is kept even if its tile has gone, for the next viewer that asks.
        TiledImagesViewerDetail::thumbnailCache().images.insert(key, new QImage(image),
                                                                TiledImagesViewerDetail::imageCost(image));
        if (itemView)
            itemView->setImage(image);
    } else if (itemView) {
        // The tile keeps its file name after a failure, so nothing retries until reloadData clears
        // it.
        Platform::logf(QStringLiteral("No picture could be read from %@"), itemView->imageFile_);
    }
    startThumbnailReads();
}

qint64 TiledImagesViewer::thumbnailCacheLimit()
{
    return TiledImagesViewerDetail::thumbnailCache().images.maxCost() * 1024;
}

void TiledImagesViewer::setThumbnailCacheLimit(qint64 bytes)
{
    // Rounded down to whole kilobytes: 1500000 bytes become 1464. Negative limits and those under
    // 1024 become 0, which keeps nothing, since a picture costs at least 1. Lowering the limit
    // drops entries at once.
    TiledImagesViewerDetail::thumbnailCache().images.setMaxCost(std::max<qint64>(0, bytes / 1024));
}

qint64 TiledImagesViewer::thumbnailCacheSize()
{
    return TiledImagesViewerDetail::thumbnailCache().images.totalCost() * 1024;
}

void TiledImagesViewer::clearThumbnailCache()
{
    TiledImagesViewerDetail::thumbnailCache().images.clear();
}

// ---------------------------------------------------------------- drops

bool TiledImagesViewer::canAcceptPasteboard(const Platform::Pasteboard& pasteboard) const
{
    using Platform::Pasteboard;
    // Image data is accepted without asking the delegate. File names are accepted as a whole, so
    // one unwanted file refuses the drop, and promised files are accepted by their type alone.
    if (!pasteboard.availableTypeFromArray({Pasteboard::TIFFPboardType}).isEmpty())
        return true;
    const QVariantList files = pasteboard.propertyListForType(Pasteboard::FilenamesPboardType).toList();
    if (!files.isEmpty()) {
        TiledImagesViewerDelegateProtocol* delegate = protocolDelegate();
        if (!delegate)
            return false;
        for (const QVariant& file : files)
            if (!delegate->canAddNewImageFromFile(file.toString()))
                return false;
        return true;
    }
    return pasteboard.types().contains(Pasteboard::FilesPromisePboardType);
}

Platform::DragOperation TiledImagesViewer::draggingEntered(Platform::DraggingInfo& info)
{
    return canAcceptPasteboard(info.draggingPasteboard()) ? Platform::DragOperationCopy
                                                           : Platform::DragOperationNone;
}

bool TiledImagesViewer::prepareForDragOperation(Platform::DraggingInfo& info)
{
    return canAcceptPasteboard(info.draggingPasteboard());
}

bool TiledImagesViewer::performDragOperation(Platform::DraggingInfo& info)
{
    using Platform::Pasteboard;
    const Pasteboard& pasteboard = info.draggingPasteboard();
    // Fixed once for the whole drop, so several files are all offered with the same index and the
    // delegate settles their order.
    const qint64 index = indexForPoint(info.draggingLocationInView(this));
    TiledImagesViewerDelegateProtocol* delegate = protocolDelegate();
    if (!delegate)
        return true;
    // File names come before image data here, so a pasteboard with both adds the files and not the
    // picture. Failures are logged, and the drop still answers true.
    const QVariantList files = pasteboard.propertyListForType(Pasteboard::FilenamesPboardType).toList();
    if (!files.isEmpty()) {
        // Adding a file runs the delegate's code, which may close the viewer, so its existence is
        // checked before the next round uses it.
        QPointer<TiledImagesViewer> alive = this;
        for (const QVariant& file : files) {
            // Asked again for every file: adding one may have ended the delegate.
            delegate = protocolDelegate();
            if (!delegate)
                break;
            if (!delegate->addNewImageFromFile(file.toString(), index))
                Platform::logf(QStringLiteral("Dropped file not added: %@"), file.toString());
            if (!alive)
                break;
        }
        return true;
    }
    // Promised files have no counterpart on this platform (programs offer
    // files as file names); a host that writes promised files itself hands
    // their names to addPromisedFileNamed.
    const QByteArray data = pasteboard.dataForType(Pasteboard::TIFFPboardType);
    if (!data.isEmpty())
        delegate->addNewImageFromData(data, index);
    return true;
}

void TiledImagesViewer::concludeDragOperation(Platform::DraggingInfo&)
{
}

bool TiledImagesViewer::addPromisedFileNamed(const QString& name, qint64 index)
{
    const QString folder = DatabasesManager::sharedDatabasesManager()->pathToOrvantaTempFolder();
    const QString path = folder + QLatin1Char('/') + name;
    // A promised name is a plain file name: no folders, no way up, no link.
    if (name.isEmpty() || name.contains(QChar(0)) || !Platform::PackageFiles::isDirectChildOfFolder(path, folder)) {
        Platform::logf(QStringLiteral("Promised file refused: %@ lies outside the temporary folder"), name);
        return false;
    }
    // Answering true below means that the attempt is scheduled, not that the file was added. The
    // first look comes after 0.25 seconds to give the host time to write.
    QVariantMap dictionary;
    dictionary.insert(QStringLiteral("filePath"), path);
    dictionary.insert(QStringLiteral("index"), index);
    Platform::RunLoop::main().performAfterDelay(this, 0.25,
                                                [this, dictionary] { delayedAddPromisedFileFromDictionary(dictionary); });
    return true;
}

void TiledImagesViewer::delayedAddPromisedFileFromDictionary(const QVariantMap& dictionary)
{
    const QString path = dictionary.value(QStringLiteral("filePath")).toString();
    const qint64 index = dictionary.value(QStringLiteral("index")).toLongLong();
    // The folder is asked for again and the path tested a second time, since either may have
    // changed during the delay.
    const QString folder = DatabasesManager::sharedDatabasesManager()->pathToOrvantaTempFolder();
    if (!Platform::PackageFiles::isInsideFolder(path, folder)) {
        Platform::logf(QStringLiteral("Promised file refused: %@ lies outside the temporary folder"), path);
        return;
    }
    addPromisedFileAttempt(path, index, 50);
}

void TiledImagesViewer::addPromisedFileAttempt(const QString& path, qint64 index, int attemptsLeft)
{
    // Looks for the file every 0.1 seconds. Starting from 50 this makes 50 waits, about 5 seconds.
    // When they are used up the path goes to the delegate even if the file is missing, and a
    // refusal is logged.
    if (!QFileInfo::exists(path) && attemptsLeft > 0) {
        Platform::RunLoop::main().performAfterDelay(
            this, 0.1, [this, path, index, attemptsLeft] { addPromisedFileAttempt(path, index, attemptsLeft - 1); });
        return;
    }
    TiledImagesViewerDelegateProtocol* delegate = protocolDelegate();
    if (delegate && !delegate->addNewImageFromFile(path, index))
        Platform::logf(QStringLiteral("Promised file not added: %@"), path);
}

#include "moc_TiledImagesViewer.cpp"
