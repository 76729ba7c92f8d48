/*
 * Manages a catalogue of backdrop pictures in two folders, shipped and user-added, and draws one
 * of them behind a chart. A backdrop object stores only a picture's file name; the path is looked
 * up in the catalogue when the name is set, and the pixels are read on first use and then kept.
 * Charts get their backdrop from a generator's settings through
 * addBackdropToDiagramObjectsContainer, or from an archive through readArchiveProperties, and both
 * go through the same setters. For archives, registerObjectKind must have run before one with a
 * backdrop is decoded. Adding or removing a user picture posts a notification.
 */
#include "OrvantaCore/Charts/DiagramBackdropObject.h"

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/GraphicsContext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace DiagramBackdropObjectDetail {

const QString kUserPrefix = QStringLiteral("UserBackdrop-");

// The only names the catalogue writes, and so the only ones it removes.
bool isUserIdentifier(const QString& identifier)
{
    // The 17 digits are the time stamp down to milliseconds (4+2+2+2+2+2+3), the 8 hex digits a
    // random number. Neither a slash nor a second dot fits, so a matching name cannot point to
    // another folder. The pattern must stay in step with the names built in
    // addPlattformImageToAvailableBackdropImages, or new pictures would be stored but not listed.
    static const QRegularExpression pattern(QStringLiteral("^UserBackdrop-[0-9]{17}-[0-9a-f]{8}(-[A-Za-z0-9]{1,40})?\\.png$"));
    return pattern.match(identifier).hasMatch();
}

// Case does not matter, so "Oak.JPG" counts. Only the ending is looked at, not the content.
bool isPictureFileName(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")
        || suffix == QLatin1String("svg") || suffix == QLatin1String("tiff");
}

// Names come sorted. The user folder is held to the catalogue's own name pattern, so a picture
// copied in by hand is not listed; the shipped folder goes by file ending.
QStringList pictureNamesIn(const QString& directory, bool userFolder)
{
    QDir dir(directory);
    // An empty path has to be caught here, because QDir takes it for the current directory and
    // would list whatever lies there.
    if (directory.isEmpty() || !dir.exists()) return {};
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
        if (userFolder ? !isUserIdentifier(name) : !isPictureFileName(name)) continue;
        names << name;
    }
    return names;
}

void postChange()
{
    Platform::NotificationCenter::defaultCenter().postNotificationName(DiagramBackdropObject::AvailableBackdropsChangedNotification);
}

// A picture read with a cap on its size (a large file is scaled down while
// being read, never decoded whole); SVG is drawn at the cap.
QImage readPicture(const QString& path, QString* errorText)
{
    // The file must outlive the reader, which works on it directly.
    QFile file;
    if (!Platform::SafeFile::open(file, path, {Platform::SafeFile::MaxPictureBytes, QString(), true}, errorText)) return QImage();
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    // The size comes from the picture's header, before any pixels are decoded. With a cap of 4000,
    // for example, a picture of 8000 by 2000 is read as 4000 by 1000, and smaller ones keep their
    // size. An SVG that states no valid size is drawn at 1200 by 900.
    QSize size = reader.size();
    const int cap = DiagramBackdropObject::maximumUserImageSide;
    if (size.isValid() && (size.width() > cap || size.height() > cap))
        reader.setScaledSize(size.scaled(cap, cap, Qt::KeepAspectRatio));
    else if (!size.isValid() && reader.format() == "svg")
        reader.setScaledSize(QSize(1200, 900));
    QImage image = reader.read();
    if (image.isNull() && errorText) *errorText = reader.errorString();
    return image;
}

} // namespace DiagramBackdropObjectDetail

DiagramBackdropObject::DiagramBackdropObject() = default;

// ---------------------------------------------------------------- catalogue

QString DiagramBackdropObject::shippedBackdropsDirectory()
{
    return Platform::AppPaths::resourcesDirectory() + QStringLiteral("/backdrops");
}

QString DiagramBackdropObject::userBackdropsDirectory()
{
    return Platform::AppPaths::applicationSupportDirectory() + QStringLiteral("/Backdrops");
}

// Reads both folders anew at each call, so the result reflects the disk at that moment. Shipped
// pictures come first, then the user's.
QList<QVariantMap> DiagramBackdropObject::availableBackdropImageDictionaries()
{
    using namespace DiagramBackdropObjectDetail;
    QList<QVariantMap> dictionaries;
    for (int pass = 0; pass < 2; ++pass) {
        const bool user = pass == 1;
        const QString directory = user ? userBackdropsDirectory() : shippedBackdropsDirectory();
        for (const QString& name : pictureNamesIn(directory, user))
            dictionaries << QVariantMap{{ImagePathKey, QDir(directory).filePath(name)}, {IdentifierKey, name}, {IsUserImageKey, user}};
    }
    return dictionaries;
}

// Compares the identifier with listed names instead of joining it to a folder, so a string like
// "../x.png" finds nothing. Should both folders hold the same name, the shipped picture wins.
QString DiagramBackdropObject::imagePathForIdentifier(const QString& identifier)
{
    if (identifier.isEmpty()) return {};
    for (const QVariantMap& dictionary : availableBackdropImageDictionaries())
        if (dictionary.value(IdentifierKey).toString() == identifier) return dictionary.value(ImagePathKey).toString();
    return {};
}

// Returns the new identifier, or an empty string when the image is null, the folder cannot be had
// or writing fails. Observers are told only after the file is in place.
QString DiagramBackdropObject::addPlattformImageToAvailableBackdropImages(const QImage& image, const QString& name)
{
    using namespace DiagramBackdropObjectDetail;
    if (image.isNull()) return {};
    const QString directory = Platform::AppPaths::ensureDirectory(userBackdropsDirectory());
    if (directory.isEmpty()) return {};
    QImage picture = image;
    if (picture.width() > maximumUserImageSide || picture.height() > maximumUserImageSide)
        picture = picture.scaled(maximumUserImageSide, maximumUserImageSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A hint of the original name, letters and digits only: nothing of it can
    // leave the folder or clash with the pattern.
    QString hint = QFileInfo(name).completeBaseName();
    // "My Oak (2).jpeg" becomes "MyOak2". The cut at 40 matches the longest hint the pattern
    // allows.
    hint.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    hint.truncate(40);
    QString identifier;
    // A clash needs the same millisecond and the same random number, so the first attempt nearly
    // always ends the loop. The random part is padded with zeros, since the pattern wants exactly
    // 8 digits: 1a2b becomes 00001a2b.
    for (int attempt = 0; attempt < 8; ++attempt) {
        identifier = kUserPrefix + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('-')
            + QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0'))
            + (hint.isEmpty() ? QString() : QLatin1Char('-') + hint) + QStringLiteral(".png");
        if (!QFileInfo::exists(QDir(directory).filePath(identifier))) break;
    }
    // QSaveFile writes to a temporary file and puts it under its real name at commit, so a failed
    // write leaves no half picture in the catalogue.
    QSaveFile file(QDir(directory).filePath(identifier));
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        Platform::log(QStringLiteral("Backdrops: cannot write %1").arg(file.fileName()));
        return {};
    }
    postChange();
    return identifier;
}

// The file is decoded and stored again as PNG, whatever its format was, and the original stays
// untouched. On failure the result is empty and errorText, if given, says whether reading or
// storing failed.
QString DiagramBackdropObject::addUserBackdropFromFile(const QString& path, QString* errorText)
{
    QString error;
    const QImage image = DiagramBackdropObjectDetail::readPicture(path, &error);
    if (image.isNull()) {
        if (errorText) *errorText = error.isEmpty() ? QStringLiteral("no picture") : error;
        return {};
    }
    const QString identifier = addPlattformImageToAvailableBackdropImages(image, QFileInfo(path).fileName());
    if (identifier.isEmpty() && errorText) *errorText = QStringLiteral("the picture could not be stored");
    return identifier;
}

// Shipped pictures fail the name pattern, so they can never be removed. The pattern is tested
// before the name is joined to the folder.
bool DiagramBackdropObject::imageForNameCanBeRemovedFromAvailableBackdropImages(const QString& identifier)
{
    return DiagramBackdropObjectDetail::isUserIdentifier(identifier)
        && QFileInfo(QDir(userBackdropsDirectory()).filePath(identifier)).isFile();
}

// Repeats the check itself, so callers need not ask first. Objects already showing the picture are
// not touched here.
bool DiagramBackdropObject::removeImageFromAvailableBackdropImages(const QString& identifier)
{
    if (!imageForNameCanBeRemovedFromAvailableBackdropImages(identifier)) return false;
    if (!QFile::remove(QDir(userBackdropsDirectory()).filePath(identifier))) return false;
    DiagramBackdropObjectDetail::postChange();
    return true;
}

// ---------------------------------------------------------------- tint

QColor DiagramBackdropObject::tintColorFromStoredValue(const QVariant& value)
{
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?$"));
    if (value.typeId() != QMetaType::QString) return Qt::white;
    const QRegularExpressionMatch match = pattern.match(value.toString());
    if (!match.hasMatch()) return Qt::white;
    const uint rgb = match.captured(1).toUInt(nullptr, 16);
    const int alpha = match.captured(2).isEmpty() ? 255 : match.captured(2).toInt(nullptr, 16);
    return QColor(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff), alpha);
}

// Always writes eight digits, so tintColorFromStoredValue gets the alpha back as well. An invalid
// colour is stored as opaque white.
QString DiagramBackdropObject::storedValueForTintColor(const QColor& color)
{
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(Qt::white);
    return QStringLiteral("#%1%2%3%4")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .arg(rgb.alpha(), 2, 16, QLatin1Char('0'));
}

// ---------------------------------------------------------------- behind a chart

DiagramBackdropObject* DiagramBackdropObject::addBackdropToDiagramObjectsContainer(const BaseDiagramGenerator& generator,
                                                                                   DiagramObjectsContainer* container)
{
    if (!container || !generator.enableBackdrop() || container->objects().isEmpty()) return nullptr;
    // The generator's path must be one of the catalogue's pictures.
    const QString identifier = QFileInfo(generator.pathToBackdropImage()).fileName();
    const QString path = imagePathForIdentifier(identifier);
    // The lookup went by file name alone, so the full paths are compared too: a file of the same
    // name in another folder is refused. Canonical paths make links and ".." parts compare equal.
    if (path.isEmpty() || QFileInfo(path).canonicalFilePath() != QFileInfo(generator.pathToBackdropImage()).canonicalFilePath())
        return nullptr;
    Platform::Ref<DiagramBackdropObject> backdrop = backdropObject();
    backdrop->setBackdropImageIdentifier(identifier);
    // This reads the picture now, so one that cannot be decoded never gets into the chart.
    if (!backdrop->hasImage()) return nullptr;
    backdrop->setOpacity(generator.backdropOpacity());
    backdrop->setTintColor(generator.backdropTintingPlatformColor());
    backdrop->setBorderMode(generator.backdropBorderMode());
    const double padding = std::max(0.0, generator.backdropPadding());
    // Measured before the backdrop is added, so it does not count itself. Bounds of 400 by 300
    // with a padding of 20 give a frame of 440 by 340.
    const QRectF bounds = container->boundsForAllObjects().adjusted(-padding, -padding, padding, padding);
    backdrop->setFrame(bounds);
    // Starting from 0 keeps the backdrop at -1 or below: depths 3 and 5 give -1, a lowest depth of
    // -4 gives -5.
    double lowest = 0;
    for (const Platform::Ref<BaseDiagramObject>& object : container->objects()) lowest = std::min(lowest, object->zPosition());
    backdrop->setZPosition(lowest - 1);
    container->addDiagramObject(backdrop.get());
    container->sendObjectToBack(backdrop.get());
    return backdrop.get();
}

// ---------------------------------------------------------------- the object

void DiagramBackdropObject::setBackdropImageIdentifier(const QString& identifier)
{
    identifier_ = identifier;
    imagePath_ = imagePathForIdentifier(identifier);
    image_ = QImage();
    imageRead_ = false;
    objectPropertiesDidChange();
}

void DiagramBackdropObject::setOpacity(double opacity)
{
    // NaN would pass through std::clamp unchanged, so non-finite values are caught first and
    // become 0.5.
    opacity_ = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.5;
    objectPropertiesDidChange();
}

void DiagramBackdropObject::setTintColor(const QColor& color)
{
    tint_ = color.isValid() ? color : QColor(Qt::white);
    objectPropertiesDidChange();
}

void DiagramBackdropObject::setBorderMode(int mode)
{
    borderMode_ = std::clamp(mode, int(BorderModeNone), int(BorderModeDoubleFrame));
    objectPropertiesDidChange();
}

// Marks the picture as read before trying, so a missing or broken file is not tried again at each
// drawing.
const QImage& DiagramBackdropObject::image() const
{
    if (!imageRead_) {
        imageRead_ = true;
        if (!imagePath_.isEmpty()) image_ = DiagramBackdropObjectDetail::readPicture(imagePath_, nullptr);
    }
    return image_;
}

bool DiagramBackdropObject::hasImage() const
{
    return !image().isNull();
}

void DiagramBackdropObject::drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context)
{
    Q_UNUSED(mode);
    Q_UNUSED(zoomFactor);
    QPainter* painter = context.painter();
    const QImage& picture = image();
    const QRectF own(QPointF(0, 0), frame().size());
    if (!painter || picture.isNull() || own.isEmpty()) return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Cover the frame, centred; the rest of the picture is clipped.
    const QSizeF covered = QSizeF(picture.size()).scaled(own.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(own.center().x() - covered.width() / 2, own.center().y() - covered.height() / 2, covered.width(),
                        covered.height());
    // The picture is tinted on its own first, so the tint never darkens what lies behind the chart.
    QImage tinted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (tint_.isValid() && tint_ != QColor(Qt::white)) {
        QPainter tintPainter(&tinted);
        tintPainter.setCompositionMode(QPainter::CompositionMode_Multiply);
        QColor multiply = tint_;
        tintPainter.fillRect(tinted.rect(), multiply);
        // Multiply also puts colour into transparent pixels. Drawing the untinted picture with
        // DestinationIn cuts the result back to the picture's own alpha.
        tintPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tintPainter.drawImage(0, 0, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    painter->setClipRect(own);
    painter->setOpacity(opacity_);
    // Object space is y up; the picture is drawn upright.
    painter->translate(0, own.height());
    painter->scale(1, -1);
    // The target's y is mirrored to suit the flipped axes set up just above.
    painter->drawImage(QRectF(target.x(), own.height() - target.bottom(), target.width(), target.height()), tinted);
    painter->restore();
    if (borderMode_ == BorderModeNone) return;
    // The border is drawn after the restore, so neither the clip nor the picture's opacity applies
    // to it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QColor line = tint_.isValid() && tint_ != QColor(Qt::white) ? tint_.darker(180) : QColor(0x6b, 0x5a, 0x45);
    // Opacity 0.5 gives the line an alpha of 0.7, and opacity 0 still leaves 0.4, so the border
    // shows even when the picture does not.
    line.setAlphaF(std::clamp(0.4 + opacity_ * 0.6, 0.0, 1.0));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(line, 1.5));
    // Half the pen's width of 1.5, so the outer edge of the line falls on the frame's edge.
    painter->drawRect(own.adjusted(0.75, 0.75, -0.75, -0.75));
    if (borderMode_ == BorderModeDoubleFrame) {
        painter->setPen(QPen(line, 0.75));
        painter->drawRect(own.adjusted(5, 5, -5, -5));
    }
    painter->restore();
}

// Stores the picture's name, not its pixels. The keys and types must match what
// readArchiveProperties expects.
QVariantMap DiagramBackdropObject::archiveProperties() const
{
    return QVariantMap{{QStringLiteral("backdropImageIdentifier"), identifier_},
                       {QStringLiteral("opacity"), opacity_},
                       {QStringLiteral("tintColor"), storedValueForTintColor(tint_)},
                       {QStringLiteral("borderMode"), borderMode_}};
}

// Checks name, opacity and border mode before setting anything, so a refused archive leaves the
// object's own values unchanged. All three are required; a missing or malformed tint merely
// becomes white.
bool DiagramBackdropObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    const auto fail = [error](const QString& reason) {
        if (error) *error = DiagramArchive::damagedError(reason);
        return false;
    };
    const QVariant identifier = properties.value(QStringLiteral("backdropImageIdentifier"));
    if (identifier.typeId() != QMetaType::QString || identifier.toString().size() > 255)
        return fail(QStringLiteral("a backdrop's picture is not a name"));
    double opacity = 0;
    if (!DiagramArchive::finiteNumber(properties.value(QStringLiteral("opacity")), &opacity) || opacity < 0 || opacity > 1)
        return fail(QStringLiteral("a backdrop's opacity is not between 0 and 1"));
    double border = 0;
    // Numbers may arrive as doubles, so 1.0 is accepted and 1.5 refused. After this test the cast
    // to int below loses nothing.
    if (!DiagramArchive::finiteNumber(properties.value(QStringLiteral("borderMode")), &border) || border < BorderModeNone
        || border > BorderModeDoubleFrame || border != std::floor(border))
        return fail(QStringLiteral("a backdrop's border mode is unknown"));
    // A name the catalogue does not know draws nothing; it is never a path.
    setBackdropImageIdentifier(identifier.toString());
    setOpacity(opacity);
    setTintColor(tintColorFromStoredValue(properties.value(QStringLiteral("tintColor"))));
    setBorderMode(int(border));
    return true;
}

// Until this has run, decode rejects a chart with a backdrop as holding an unknown kind.
void DiagramBackdropObject::registerObjectKind()
{
    DiagramArchive::registerObjectKind(kind(), [] { return Platform::Ref<BaseDiagramObject>(backdropObject()); });
}

// Dragging does nothing: the frame stays as set from the chart's bounds or the archive.
void DiagramBackdropObject::editObjectDraggedFromPoint(const QPointF& from, const QPointF& to)
{
    Q_UNUSED(from);
    Q_UNUSED(to);
}
