#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class BaseDiagramGenerator;
class DiagramObjectsContainer;

// A picture drawn behind a whole chart, and the catalogue of pictures a
// chart can use.
//
// The catalogue holds the pictures shipped in the resources folder
// ("backdrops") followed by the user's own pictures, kept in the application
// support folder ("Backdrops"). A user picture is always a copy the catalogue
// wrote itself, as PNG, under a name it made ("UserBackdrop-...png"); the
// catalogue never keeps or opens a path it was handed, and it removes only
// files of that form from that folder. Every change posts
// AvailableBackdropsChangedNotification (no object).
//
// The object itself keeps the picture's identifier (its file name); reading
// a chart archive looks the identifier up in the catalogue, so an archive
// cannot point the chart at an arbitrary file. Drawing: the picture fills the
// frame (scaled to cover, centred, clipped), multiplied by the tint colour,
// at the opacity, then the border of the border mode.
class DiagramBackdropObject : public BaseDiagramObject {
public:
    static inline const QString AvailableBackdropsChangedNotification =
        QStringLiteral("DiagramBackdropObject_AvailableBackdropsChanged");
    static inline const QString ImagePathKey = QStringLiteral("imagePath");
    static inline const QString IdentifierKey = QStringLiteral("identifier");
    static inline const QString IsUserImageKey = QStringLiteral("isUserImage");
    // A user picture larger than this a side is scaled down when added.
    static constexpr int maximumUserImageSide = 4096;

    // Border modes: none, a thin line, a double frame.
    enum BorderMode { BorderModeNone = 0, BorderModeLine = 1, BorderModeDoubleFrame = 2 };

    DiagramBackdropObject();
    static Platform::Ref<DiagramBackdropObject> backdropObject() { return Platform::make<DiagramBackdropObject>(); }
    static QString kind() { return QStringLiteral("diagramBackdropObject"); }
    QString diagramObjectKind() const override { return kind(); }
    // The backdrop covers the whole chart behind everything: it takes no
    // clicks, has no handles and stays put when dragged with a selection
    // (select all, a rubber band), so only the objects on it move.
    int editHandlesCount() const override { return 0; }
    void editObjectDraggedFromPoint(const QPointF& from, const QPointF& to) override;

    // --- catalogue
    // One dictionary per picture ("imagePath", "identifier", "isUserImage"),
    // shipped pictures first, each group in file-name order (user pictures
    // are named in the order they were added).
    static QList<QVariantMap> availableBackdropImageDictionaries();
    // The picture's path for an identifier of the catalogue, else empty.
    static QString imagePathForIdentifier(const QString& identifier);
    // Writes image as a new user picture and answers its identifier; empty
    // (nothing written) for a null image or when the folder cannot be
    // written. name is only a hint for the user (its base name goes into the
    // generated file name, stripped to letters and digits).
    static QString addPlattformImageToAvailableBackdropImages(const QImage& image, const QString& name);
    // Reads the picture at path (a file the user chose) and adds it; empty
    // with *errorText set when the file holds no readable picture.
    static QString addUserBackdropFromFile(const QString& path, QString* errorText = nullptr);
    // Removes a user picture; false for shipped pictures, unknown or foreign
    // identifiers.
    static bool removeImageFromAvailableBackdropImages(const QString& identifier);
    static bool imageForNameCanBeRemovedFromAvailableBackdropImages(const QString& identifier);
    static QString shippedBackdropsDirectory();
    static QString userBackdropsDirectory();

    // --- the tint as it is stored: "#rrggbbaa" text. Reading accepts that
    // and "#rrggbb"; anything else (another type, other text) is the default
    // white.
    static QColor tintColorFromStoredValue(const QVariant& value);
    static QString storedValueForTintColor(const QColor& color);

    // --- behind a chart
    // When the generator has its backdrop on and a picture of the catalogue,
    // adds a backdrop object covering all objects of container plus the
    // generator's padding, behind all of them, and answers it; else null.
    static DiagramBackdropObject* addBackdropToDiagramObjectsContainer(const BaseDiagramGenerator& generator,
                                                                       DiagramObjectsContainer* container);

    QString backdropImageIdentifier() const { return identifier_; }
    // Takes the picture of that identifier from the catalogue (none when the
    // catalogue does not know it).
    void setBackdropImageIdentifier(const QString& identifier);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor& color);
    int borderMode() const { return borderMode_; }
    void setBorderMode(int mode);
    // Whether a picture was found and read.
    bool hasImage() const;

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;
    // Clicks go through the backdrop to nothing.
    bool containsPointInObjectSpace(const QPointF& point) const override { Q_UNUSED(point); return false; }
    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

    static void registerObjectKind();

private:
    const QImage& image() const;

    QString identifier_;
    QString imagePath_;
    double opacity_ = 0.5;
    QColor tint_ = Qt::white;
    int borderMode_ = BorderModeNone;
    mutable QImage image_;
    mutable bool imageRead_ = false;
};
