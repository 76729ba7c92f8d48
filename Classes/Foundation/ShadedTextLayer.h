#pragma once

#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Layer.h"

#include <QColor>
#include <QFont>
#include <QString>

// A layer showing a string as glyph outlines filled with a vertical gradient
// (fromColor at the bottom, toColor at the top), vertically centred, with the
// layer's own shadow as the text's drop shadow.
class ShadedTextLayer : public Platform::Layer {
public:
    ShadedTextLayer();
    static Platform::Ref<ShadedTextLayer> layer() { return Platform::make<ShadedTextLayer>(); }

    QString string() const { return string_; }
    void setString(const QString& string);
    QColor fromColor() const { return fromColor_; }
    void setFromColor(const QColor& color);
    QColor toColor() const { return toColor_; }
    void setToColor(const QColor& color);
    QFont font() const { return font_; }
    void setFont(const QFont& font);

    // The size of the string drawn with the font alone.
    QSizeF requiredSize() const;

    void drawInContext(Platform::GraphicsContext& context) override;

private:
    QString string_; // null: nothing drawn
    QColor fromColor_;
    QColor toColor_;
    QFont font_;
};

