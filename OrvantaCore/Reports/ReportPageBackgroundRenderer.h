#pragma once

#include "Platform/Base/Object.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

// An ornament of the catalogue: answers "identifier" and "name" by key.
class ReportOrnament : public Platform::Object {
public:
    ReportOrnament(QString identifier, QString name) : identifier_(std::move(identifier)), name_(std::move(name)) {}
    QString identifier() const { return identifier_; }
    QString name() const { return name_; }
    QVariant valueForKey(const QString& key) const override;

private:
    QString identifier_;
    QString name_;
};

// What every page carries besides the content: border, ornaments, watermark
// and page number (docs/reports.md for the meaning of the integers).
class ReportPageBackgroundRenderer : public Platform::Object {
public:
    ReportPageBackgroundRenderer() = default;

    static QList<Platform::Ref<ReportOrnament>> allAvailableOrnaments();

    // The language of the page numbers ("en", "de", "fr", "es").
    QString localizationIdentifier() const { return localizationIdentifier_; }
    void setLocalizationIdentifier(const QString& identifier) { localizationIdentifier_ = identifier; }

    int pageBorder() const { return pageBorder_; }
    void setPageBorder(int border) { pageBorder_ = border; }
    QColor pageBorderColor() const { return pageBorderColor_; }
    void setPageBorderColor(const QColor& color) { pageBorderColor_ = color; }
    QString topOrnamentIdentifier() const { return topOrnament_; }
    void setTopOrnamentIdentifier(const QString& identifier) { topOrnament_ = identifier; }
    QString bottomOrnamentIdentifier() const { return bottomOrnament_; }
    void setBottomOrnamentIdentifier(const QString& identifier) { bottomOrnament_ = identifier; }
    double topOrnamentOpacity() const { return topOrnamentOpacity_; }
    void setTopOrnamentOpacity(double opacity) { topOrnamentOpacity_ = opacity; }
    double bottomOrnamentOpacity() const { return bottomOrnamentOpacity_; }
    void setBottomOrnamentOpacity(double opacity) { bottomOrnamentOpacity_ = opacity; }
    double watermarkOpacity() const { return watermarkOpacity_; }
    void setWatermarkOpacity(double opacity) { watermarkOpacity_ = opacity; }
    double watermarkSize() const { return watermarkSize_; }
    void setWatermarkSize(double size) { watermarkSize_ = size; }
    int watermarkPosition() const { return watermarkPosition_; }
    // Spelled as the callers spell it.
    void setWatermarkPositon(int position) { watermarkPosition_ = position; }
    QImage watermarkImage() const { return watermarkImage_; }
    void setWatermarkImage(const QImage& image) { watermarkImage_ = image; }
    bool showPageNumber() const { return showPageNumber_; }
    void setShowPageNumber(bool show) { showPageNumber_ = show; }
    double pageNumberOpacity() const { return pageNumberOpacity_; }
    void setPageNumberOpacity(double opacity) { pageNumberOpacity_ = opacity; }
    int pageNumberAlignment() const { return pageNumberAlignment_; }
    void setPageNumberAlignment(int alignment) { pageNumberAlignment_ = alignment; }

    // Draws into the current Platform::GraphicsContext, in page space (top
    // left origin, y down; an unflipped context is drawn on as the same
    // page). pageNumber is the number shown; borderWidths are the page's
    // margins (top, right, bottom, left).
    void drawBackgroundOfPage(int pageNumber, const QSizeF& pageSize, const QList<double>& borderWidths) const;
    // The page number as shown, in the renderer's language ("Page 3").
    QString pageNumberString(int pageNumber) const;

    // The settings as plain values (the archive) and back; unknown keys and
    // ill-typed values are ignored.
    QVariantMap settings() const;
    void applySettings(const QVariantMap& settings);

private:
    QString localizationIdentifier_ = QStringLiteral("en");
    int pageBorder_ = 0;
    QColor pageBorderColor_ = QColor::fromRgbF(0.35f, 0.35f, 0.35f, 1.0f);
    QString topOrnament_;
    QString bottomOrnament_;
    double topOrnamentOpacity_ = 0.5;
    double bottomOrnamentOpacity_ = 0.5;
    double watermarkOpacity_ = 0.25;
    double watermarkSize_ = 0.5;
    int watermarkPosition_ = 5;
    QImage watermarkImage_;
    bool showPageNumber_ = false;
    double pageNumberOpacity_ = 0.5;
    int pageNumberAlignment_ = 1;
};
