#pragma once

#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Layer.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace Platform {

// Alignment modes of a text layer.
inline const QString kCAAlignmentNatural = QStringLiteral("natural");
inline const QString kCAAlignmentLeft = QStringLiteral("left");
inline const QString kCAAlignmentRight = QStringLiteral("right");
inline const QString kCAAlignmentCenter = QStringLiteral("center");
inline const QString kCAAlignmentJustified = QStringLiteral("justified");

// A layer that draws text from the top of its bounds: a plain string in the
// layer's font, size and colour, or an attributed string whose runs keep
// their own fonts and colours (the layer's apply where a run has none).
// Wrapped, the text breaks into lines at the bounds' width; unwrapped, it is
// one line per paragraph, cut at the tail with "…" when too wide. Every
// change redraws.
class TextLayer : public Layer {
public:
    TextLayer() = default;
    static Ref<TextLayer> layer() { return make<TextLayer>(); }

    // Setting either kind of string replaces the other.
    QString string() const { return attributed_.string(); }
    void setString(const QString& string);
    const AttributedString& attributedString() const { return attributed_; }
    void setAttributedString(const AttributedString& string);
    bool isAttributed() const { return isAttributed_; }

    // Family of the plain string's font ("Helvetica" 36 by default, as the
    // system's text layer).
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    double fontSize() const { return fontSize_; }
    void setFontSize(double size);
    QColor foregroundColor() const { return foregroundColor_; }
    void setForegroundColor(const QColor& color);
    QString alignmentMode() const { return alignmentMode_; }
    void setAlignmentMode(const QString& mode);
    bool isWrapped() const { return wrapped_; }
    void setWrapped(bool wrapped);

    void drawInContext(GraphicsContext& context) override;

private:
    AttributedString attributed_;
    bool isAttributed_ = false;
    QFont font_{QStringLiteral("Helvetica")};
    double fontSize_ = 36;
    QColor foregroundColor_{Qt::white};
    QString alignmentMode_ = kCAAlignmentNatural;
    bool wrapped_ = false;
};

} // namespace Platform
