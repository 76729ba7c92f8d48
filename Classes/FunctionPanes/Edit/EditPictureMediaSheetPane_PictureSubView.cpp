/*
 * Shows the picture of a medium in a scroll view and carries out the commands of its pane: zoom,
 * saving, viewing elsewhere and editing. The nib supplies the scroll view, in which the image view
 * is then made; without that image view the commands do nothing. Zoom is passed straight on to the
 * image view, while saving and viewing encode the image it holds as PNG. The editor answers
 * through a delegate call, which stores new PNG data in the medium and moves the regions within
 * the same undo group.
 */
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_PictureSubView.h"

#include "Classes/Application/MyDocumentController.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_PictureSubView_ImageView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/Media/PictureEditGeometry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/Workspace.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>

#include <array>
#include <cfloat>
#include <cmath>

namespace EditPictureMediaSheetPane_PictureSubViewDetail {

// Stands without the ".nib" ending that nibName gives.
const QString nibBaseName = QStringLiteral("EditPictureMediaSheetPane_PictureSubView");

// The CRC-32 that closes a PNG chunk, worked out byte by byte from a table. The usual check text
// "123456789" gives 0xCBF43926, which helps when this is changed.
quint32 crc32(const QByteArray& bytes)
{
    // Built at the first call and kept. Each entry is one byte value after eight shifts with the
    // lowest bit first, hence the bit-reversed polynomial; t[1], for instance, is 0x77073096.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register starts with all bits set and is inverted at the end, so leading zero bytes
    // change the result and empty input gives 0.
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes) c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// High byte first whatever the byte order of the machine: 0x8825 becomes 88 25.
void appendBigEndian16(QByteArray& out, quint16 value)
{
    out.append(char(value >> 8)).append(char(value & 0xFF));
}

void appendBigEndian32(QByteArray& out, quint32 value)
{
    appendBigEndian16(out, quint16(value >> 16));
    appendBigEndian16(out, quint16(value & 0xFFFF));
}

// Writes one directory entry of 12 bytes. The last field holds the value itself when it fits into
// four bytes, otherwise the offset of the values from the start of the TIFF data. TIFF wants the
// entries of a directory in ascending order of their tags, so the calls must keep that order.
void appendEntry(QByteArray& out, quint16 tag, quint16 type, quint32 count, quint32 value)
{
    appendBigEndian16(out, tag);
    appendBigEndian16(out, type);
    appendBigEndian32(out, count);
    appendBigEndian32(out, value);
}

// Degrees, minutes and seconds of an angle as three rationals; the seconds
// to a ten-thousandth.
void appendDegrees(QByteArray& out, double value)
{
    // The sign is dropped, as the reference letter carries it. An angle of 52.5125 gives 52
    // degrees; 0.5125 * 60 = 30.75 gives 30 minutes, and 0.75 * 60 = 45 seconds are stored as
    // 450000 / 10000.
    const double angle = std::fabs(value);
    const double degrees = std::floor(angle);
    const double minutes = std::floor((angle - degrees) * 60.0);
    const double seconds = ((angle - degrees) * 60.0 - minutes) * 60.0;
    appendBigEndian32(out, quint32(degrees));
    appendBigEndian32(out, 1);
    appendBigEndian32(out, quint32(minutes));
    appendBigEndian32(out, 1);
    appendBigEndian32(out, quint32(std::lround(seconds * 10000.0)));
    appendBigEndian32(out, 10000);
}

// A big-endian TIFF structure whose first directory points to a GPS
// directory with the latitude and longitude and their references.
QByteArray exifWithCoordinate(double latitude, double longitude)
{
    constexpr quint16 typeAscii = 2, typeLong = 4, typeRational = 5;
    // Offsets count from the first byte of the TIFF data. The first directory has a 2-byte count,
    // one 12-byte entry and a 4-byte link, so the GPS directory starts at 8 + 18 = 26. With four
    // entries it ends at 26 + 2 + 48 + 4 = 80, where the values begin. A further entry shifts
    // these offsets, so the constants, the counts and the append calls must change together.
    constexpr quint32 firstDirectory = 8;
    constexpr quint32 gpsDirectory = firstDirectory + 2 + 12 + 4;
    constexpr quint32 gpsValues = gpsDirectory + 2 + 4 * 12 + 4;
    // "MM" announces big-endian numbers and 42 is the fixed mark of TIFF; with the offset of the
    // first directory they make up the 8 header bytes.
    QByteArray tiff("MM", 2);
    appendBigEndian16(tiff, 42);
    appendBigEndian32(tiff, firstDirectory);
    appendBigEndian16(tiff, 1);
    appendEntry(tiff, 0x8825, typeLong, 1, gpsDirectory);
    // A link of 0 says that no further directory follows.
    appendBigEndian32(tiff, 0);
    appendBigEndian16(tiff, 4);
    // A one-letter reference and its terminator sit in the value field itself.
    appendEntry(tiff, 1, typeAscii, 2, quint32(latitude < 0 ? 'S' : 'N') << 24);
    // Three rationals take 24 bytes, too many for the value field, so the entry holds an offset:
    // 80 for the latitude and 104 for the longitude.
    appendEntry(tiff, 2, typeRational, 3, gpsValues);
    // The shift by 24 bits puts the letter into the first byte of the field: 'E' is written as 45
    // 00 00 00, the letter and its terminator.
    appendEntry(tiff, 3, typeAscii, 2, quint32(longitude < 0 ? 'W' : 'E') << 24);
    appendEntry(tiff, 4, typeRational, 3, gpsValues + 24);
    appendBigEndian32(tiff, 0);
    // Latitude must come first, as the entries above already point to it at 80 and to the
    // longitude at 104.
    appendDegrees(tiff, latitude);
    appendDegrees(tiff, longitude);
    return tiff;
}

// The PNG with a chunk inserted in front of its first image data chunk (as
// eXIf must come before it); the PNG unchanged when it has none.
QByteArray insertChunkBeforeImageData(const QByteArray& png, const QByteArray& type, const QByteArray& payload)
{
    // The chunks begin behind the 8-byte PNG signature.
    qsizetype pos = 8;
    // Length and type must still fit into the rest, so data that is cut off ends the loop instead
    // of being read past its end.
    while (pos + 8 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + pos);
        if (png.mid(pos + 4, 4) == "IDAT") {
            QByteArray chunk;
            // The length counts the payload alone, while the checksum covers type and payload. The
            // GPS data has 80 + 2 * 24 = 128 bytes, so the PNG grows by 140.
            appendBigEndian32(chunk, quint32(payload.size()));
            const QByteArray typed = type + payload;
            chunk.append(typed);
            appendBigEndian32(chunk, crc32(typed));
            QByteArray out = png;
            out.insert(pos, chunk);
            return out;
        }
        // Length, type and checksum take 12 bytes beside the data. The header chunk with its 13
        // data bytes thus leads from 8 to 33.
        pos += 12 + qsizetype(length);
    }
    return png;
}

// Null for a view that is in no Platform window; saving and the error alert then run modally
// instead of as a sheet.
Platform::Window* windowOf(const Platform::View* view)
{
    return view ? qobject_cast<Platform::Window*>(view->window()) : nullptr;
}

} // namespace EditPictureMediaSheetPane_PictureSubViewDetail

EditPictureMediaSheetPane_PictureSubView::EditPictureMediaSheetPane_PictureSubView(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

// The scroll view owns the image view.
EditPictureMediaSheetPane_PictureSubView::~EditPictureMediaSheetPane_PictureSubView() = default;

void EditPictureMediaSheetPane_PictureSubView::registerNib()
{
    using EditPictureMediaSheetPane_PictureSubViewDetail::nibBaseName;
    // A repeated call leaves the registered nib as it is.
    if (Platform::Nib::hasNib(nibBaseName)) return;
    Platform::Nib::registerNib(nibBaseName, [](Platform::NibContext& nib) {
        auto* content = nib.make<Platform::View>(QRectF(0, 0, 400, 400));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->setAutoresizesSubviews(true);
        auto* scroll = new Platform::ScrollView(content->bounds(), content);
        scroll->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        scroll->setHasVerticalScroller(true);
        scroll->setHasHorizontalScroller(true);
        nib.addTopLevelObject(content);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        // Without this outlet scrollView_ stays null and no image view is made.
        nib.connectOutlet(nib.owner(), QStringLiteral("scrollView"), scroll);
    });
}

QVariant EditPictureMediaSheetPane_PictureSubView::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(250, 300));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

void EditPictureMediaSheetPane_PictureSubView::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    // The base has to run first, because it loads the nib and the scroll view is only there
    // afterwards.
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
    MediaPicture* picture = mediaPicture();
    if (!picture || !scrollView_) return;
    // The image view makes itself the document view of the scroll view in its constructor, so
    // nothing more has to be connected here. The member is only a guarded pointer to it.
    imageView_ = new EditPictureMediaSheetPane_PictureSubView_ImageView(picture, scrollView_.data());
    imageView_->scaleToFit();
}

MediaPicture* EditPictureMediaSheetPane_PictureSubView::mediaPicture() const
{
    // Looked up at each call rather than kept. A medium of another kind gives null.
    return dynamic_cast<MediaPicture*>(BaseEditMediaSheetPane::mediaOf(functionPaneDescription()));
}

// ---------------------------------------------------------------- zoom

void EditPictureMediaSheetPane_PictureSubView::magnifyPlus(QObject*)
{
    // The scaling is clamped in the image view, so near the limit plus followed by minus need not
    // lead back to the earlier size. Setting it also ends the automatic fitting.
    if (imageView_) imageView_->setScaling(imageView_->scaling() * 2.0);
}

void EditPictureMediaSheetPane_PictureSubView::magnifyMinus(QObject*)
{
    if (imageView_) imageView_->setScaling(imageView_->scaling() / 2.0);
}

void EditPictureMediaSheetPane_PictureSubView::scaleToFit(QObject*)
{
    if (imageView_) imageView_->scaleToFit();
}

// ---------------------------------------------------------------- files

QByteArray EditPictureMediaSheetPane_PictureSubView::pngData(const QImage& image)
{
    // A null image and a failed write both give empty data, so that is the one thing callers have
    // to test.
    if (image.isNull()) return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? bytes : QByteArray();
}

QByteArray EditPictureMediaSheetPane_PictureSubView::pngDataWithCoordinate(const QImage& image, double latitude, double longitude)
{
    using namespace EditPictureMediaSheetPane_PictureSubViewDetail;
    // Encoding comes first, since the place for the chunk is found by walking through the finished
    // PNG.
    const QByteArray png = pngData(image);
    if (png.isEmpty()) return png;
    return insertChunkBeforeImageData(png, QByteArrayLiteral("eXIf"), exifWithCoordinate(latitude, longitude));
}

bool EditPictureMediaSheetPane_PictureSubView::writePictureToPath(const QString& path, Platform::Error* error) const
{
    // Fills the error if the caller wants one and returns false, so that each failure below is a
    // single return.
    auto fail = [error, &path](qint64 code, const QString& reason) {
        if (error)
            *error = Platform::Error(Platform::CocoaErrorDomain, code, reason, QString(),
                                     {{Platform::FilePathErrorKey, path}, {Platform::LocalizedFailureReasonErrorKey, reason}});
        return false;
    };
    // A missing image view counts as a null image and ends in the same error as an empty picture.
    const QByteArray png = pngData(imageView_ ? imageView_->image() : QImage());
    if (png.isEmpty()) return fail(Platform::FileWriteUnknownError, QStringLiteral("There is no picture to save."));
    // Written beside the target and renamed over it at the end, so a failure
    // never leaves half a file in place of the earlier one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(Platform::FileWriteNoPermissionError, file.errorString());
    // A write that takes fewer bytes than given counts as failed. The reason is read before
    // cancelling, so that it is still the one of the write.
    if (file.write(png) != png.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(Platform::FileWriteOutOfSpaceError, reason);
    }
    // Success is known only after this step, as putting the new file in place can fail too.
    if (!file.commit()) return fail(Platform::FileWriteUnknownError, file.errorString());
    return true;
}

void EditPictureMediaSheetPane_PictureSubView::presentError(const QString& messageKey, const Platform::Error& error) const
{
    Platform::Alert* alert = Platform::Alert::alertWithMessageText(BaseEditMediaSheetPane::text(messageKey), QString(), QString(),
                                                                   QString(), error.localizedDescription());
    if (Platform::Window* window = EditPictureMediaSheetPane_PictureSubViewDetail::windowOf(contentView()))
        alert->beginSheetModalForWindow(window, [](int) {});
    else
        alert->runModal();
}

void EditPictureMediaSheetPane_PictureSubView::saveAsFile(QObject*)
{
    if (!imageView_) return;
    Platform::SavePanel* panel = Platform::SavePanel::savePanel();
    panel->setAllowedFileTypes({QStringLiteral("png")});
    // The title is only a suggestion for the file name; an untitled medium leaves the panel's own.
    if (MediaPicture* picture = mediaPicture(); picture && !picture->title().isEmpty())
        panel->setNameFieldStringValue(picture->title() + QStringLiteral(".png"));
    // A plain this could dangle by the time the panel is answered; the guarded pointer turns null
    // instead.
    QPointer<EditPictureMediaSheetPane_PictureSubView> self(this);
    auto finish = [self, panel](int response) {
        // Cancel (or a pane gone meanwhile) writes nothing.
        if (!self || response != Platform::ModalResponseOK || panel->URL().isEmpty()) return;
        Platform::Error error;
        if (!self->writePictureToPath(panel->URL(), &error)) {
            Platform::log(QStringLiteral("Saving the picture failed: ") + error.description());
            self->presentError(QStringLiteral("_SavePictureFailedMessage"), error);
        }
    };
    // Sheet and modal run share the same closure, so its checks hold for both.
    if (Platform::Window* window = EditPictureMediaSheetPane_PictureSubViewDetail::windowOf(contentView()))
        panel->beginSheetModalForWindow(window, finish);
    else
        finish(panel->runModal());
}

void EditPictureMediaSheetPane_PictureSubView::openInPreview(QObject*)
{
    // The viewer gets a copy encoded from the picture shown. Nothing here reads that copy back, so
    // changes made to it elsewhere do not reach the medium.
    const QByteArray png = pngData(imageView_ ? imageView_->image() : QImage());
    MyDocumentController* documents = MyDocumentController::shared();
    if (png.isEmpty() || !documents) return;
    const QString path = documents->createTemporaryFileForData(png, QStringLiteral("png"));
    if (path.isEmpty()) {
        Platform::log(QStringLiteral("The picture could not be written to a temporary file for the viewer."));
        return;
    }
    // Kept before the file is opened, so the path is known even when the viewer fails.
    lastTemporaryFilePath_ = path;
    if (!Platform::Workspace::sharedWorkspace().openFile(path))
        Platform::log(QStringLiteral("The desktop's viewer could not open ") + path);
}

// ---------------------------------------------------------------- picture editor

void EditPictureMediaSheetPane_PictureSubView::editPicture(QObject*)
{
    if (!imageView_ || imageView_->image().isNull()) return;
    const std::shared_ptr<EditPictureSheet> sheet = BaseSheet::create<EditPictureSheet>(imageView_->image());
    // Must be set before the sheet opens, because the result comes back through
    // pictureSheetDidAlterPicture.
    sheet->setDelegate(this);
    // A guarded pointer only, which does not prolong the life of the sheet.
    editPictureSheet_ = sheet.get();
    // The sheet keeps itself alive while it is open.
    sheet->openAsSheetModalForWindow(EditPictureMediaSheetPane_PictureSubViewDetail::windowOf(contentView()));
}

void EditPictureMediaSheetPane_PictureSubView::pictureSheetDidAlterPicture(const QImage& picture, const PictureEdit& edit)
{
    MediaPicture* medium = mediaPicture();
    if (!medium || picture.isNull()) return;
    // The stored data is replaced by PNG, which keeps the position only if it is written into it again.
    const QByteArray png = medium->hasCoordinateFromExif()
                               ? pngDataWithCoordinate(picture, medium->latitudeFromExifData(), medium->longitudeFromExifData())
                               : pngData(picture);
    if (png.isEmpty()) {
        Platform::log(QStringLiteral("The edited picture could not be converted to PNG; the picture stays as it was."));
        return;
    }
    Platform::ManagedObjectContext* context = medium->managedObjectContext();
    Platform::UndoManager* undo = context ? context->undoManager() : nullptr;
    // Regions are stored as fractions of the picture, so picture and regions must be undone
    // together; one without the other would leave the regions in the wrong place.
    if (undo) undo->beginUndoGrouping();
    // The image view observes "pictureData" and reloads from there, so it is not told here.
    medium->setPictureData(png);
    moveRegionsWithEdit(medium, edit);
    if (undo) undo->endUndoGrouping();
    // A crop or a turn changes the sides of the picture, so the scale is fitted again, after the
    // new data is in place.
    scaleToFit();
}

void EditPictureMediaSheetPane_PictureSubView::moveRegionsWithEdit(MediaPicture* picture, const PictureEdit& edit)
{
    // The picture covers the same area as before, so the stored fractions still hold.
    if (edit.isIdentity()) return;
    for (const MediaRelationRef& relation : picture->mediaContainerRelations()) {
        const Platform::Ref<MediaRelationAssignmentPicture> region = relation ? relation->mediaRelationAssignment() : nullptr;
        if (!region) continue;
        // No value means that nothing of the region is left within the edited picture. A value is
        // already in fractions of the new picture and can be stored as it is.
        if (const std::optional<QRectF> moved = PictureEditGeometry::regionAfterEdit(region->rect(), edit)) {
            region->setRect(*moved);
            continue;
        }
        const BaseObjectRef record = relation->mediaContainer();
        Platform::log(QStringLiteral("The region of \"%1\" lies outside the edited picture \"%2\" and was removed.")
                          .arg(record ? record->objectDescription() : QString(), picture->objectDescription()));
        // Takes away the region alone; the relation between record and picture is not deleted
        // here.
        relation->setHasMediaRelationAssignment(false);
    }
}

#include "moc_EditPictureMediaSheetPane_PictureSubView.cpp"
