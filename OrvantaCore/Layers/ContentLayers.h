#pragma once

#include "Platform/UI/Layer.h"

#include <QColor>
#include <QFont>
#include <QImage>

// A layer showing one image, centred in its bounds and scaled by its image
// scaling, drawn again whenever its bounds change.
class ImageLayer : public Platform::Layer {
public:
    ImageLayer();
    static Platform::Ref<ImageLayer> layer() { return Platform::make<ImageLayer>(); }

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    // AppKit's image scaling values (Platform::ImageScaling): 0 shrunk to
    // fit, 1 stretched over the whole bounds on both axes, 2 its own size,
    // 3 (the default) shrunk or enlarged to fit, keeping its proportions.
    // Other values are logged and ignored.
    qint64 imageScaling() const { return imageScaling_; }
    void setImageScaling(qint64 scaling);
    // On: the image is drawn upside down (its top row at the bottom).
    bool shouldFlipImage() const { return shouldFlipImage_; }
    void setShouldFlipImage(bool flip);

    void drawInContext(Platform::GraphicsContext& context) override;

private:
    QImage image_;
    qint64 imageScaling_ = 3;
    bool shouldFlipImage_ = false;
};

// A layer of text drawn with the framework's string helper: alignment 0 left,
// 1 centred, 2 right; a line-break mode of AppKit's numbers (0 word wrap,
// 5 truncate in the middle); an optional shadow under the text; an optional
// maximum line height (0: none).
class AdvancedTextLayer : public Platform::Layer {
public:
    AdvancedTextLayer();
    static Platform::Ref<AdvancedTextLayer> layer() { return Platform::make<AdvancedTextLayer>(); }

    QString string() const { return string_; }
    void setString(const QString& string);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    int lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(int mode);
    int alignment() const { return alignment_; }
    void setAlignment(int alignment);
    double textShadowOpacity() const { return textShadowOpacity_; }
    void setTextShadowOpacity(double opacity);
    QColor textShadowColor() const { return textShadowColor_; }
    void setTextShadowColor(const QColor& color);
    double textShadowBlurRadius() const { return textShadowBlurRadius_; }
    void setTextShadowBlurRadius(double radius);
    QSizeF textShadowOffset() const { return textShadowOffset_; }
    void setTextShadowOffset(const QSizeF& offset);
    double maximumLineHeight() const { return maximumLineHeight_; }
    void setMaximumLineHeight(double height);

    // The size the text takes on one line.
    QSizeF requiredSize() const;
    // The height the text takes when wrapped at width.
    double calculateMinimumRequiredHeightForWidth(double width) const;

    void drawInContext(Platform::GraphicsContext& context) override;

private:
    QString string_;
    QFont font_;
    QColor color_ = Qt::black;
    int lineBreakMode_ = 0;
    int alignment_ = 0;
    double textShadowOpacity_ = 0;
    QColor textShadowColor_ = Qt::black;
    double textShadowBlurRadius_ = 1;
    QSizeF textShadowOffset_ = QSizeF(0, -1);
    double maximumLineHeight_ = 0;
};
