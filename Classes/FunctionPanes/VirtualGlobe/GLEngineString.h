#pragma once

#include "Platform/UI/AttributedString.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace Platform::GL {
class Texture;
}

// A text drawn with an optional box, a one-point border and a drop shadow
// into a picture, kept as a texture and drawn as a quad (the engine view's
// hint in full screen). The texture is made lazily at the next draw and
// dropped by every change of text, colours, margins or frame.
//
// A change made while no OpenGL context is current cannot delete the
// texture there and then: the texture is marked stale instead, and the next
// draw (which runs with a context current) deletes it and makes it anew, so
// an old text is never drawn again.
class GLEngineString {
public:
    // Text colour, box colour and border colour; a box or border colour of
    // alpha 0 draws no box or no border.
    GLEngineString(const Platform::AttributedString& string, const QColor& textColor, const QColor& boxColor,
                   const QColor& borderColor);
    GLEngineString(const QString& string, const QVariantMap& attributes, const QColor& textColor,
                   const QColor& boxColor, const QColor& borderColor);
    // Opaque white text, no box, no border.
    explicit GLEngineString(const Platform::AttributedString& string);
    GLEngineString(const QString& string, const QVariantMap& attributes);
    ~GLEngineString();
    GLEngineString(const GLEngineString&) = delete;
    GLEngineString& operator=(const GLEngineString&) = delete;

    // With a context current: deletes the texture (in the context it was made
    // in) and forgets it. Without one: marks it stale for the next draw.
    void deleteTexture();

    unsigned texName() const;
    QSizeF texSize() const { return texSize_; }
    const Platform::AttributedString& string() const { return string_; }
    QColor textColor() const { return textColor_; }
    QColor boxColor() const { return boxColor_; }
    QColor borderColor() const { return borderColor_; }
    QSizeF marginSize() const { return marginSize_; }
    bool staticFrame() const { return staticFrame_; }
    bool hasShadow() const { return hasShadow_; }
    // A dynamic frame still (0, 0) becomes the text's size plus twice the margins.
    QSizeF frameSize();
    // Whether a texture is kept that a change made without a context left behind.
    bool isTextureStale() const { return stale_; }

    // Renders the texture (see picture()); without a current context logs the
    // failure and keeps none.
    void genTexture();
    // The texture as a quad into bounds, its top edge at bounds' y (upright
    // under a projection whose y axis points down). Draws nothing when no
    // texture can be made.
    void drawWithBounds(const QRectF& bounds);
    void drawAtPoint(const QPointF& point);

    void setMargins(const QSizeF& margins);
    void useStaticFrame(const QSizeF& frame);
    void useDynamicFrame();
    void setString(const Platform::AttributedString& string);
    void setString(const QString& string, const QVariantMap& attributes);
    void setTextColor(const QColor& color);
    void setBoxColor(const QColor& color);
    void setBorderColor(const QColor& color);

    // The picture the texture is made of: the frame's whole pixels, RGBA
    // premultiplied, row 0 at the top.
    QImage picture();

private:
    Platform::AttributedString string_;
    QColor textColor_;
    QColor boxColor_;
    QColor borderColor_;
    bool staticFrame_ = false;
    bool hasShadow_ = true;
    QSizeF marginSize_{4, 2};
    QSizeF frameSize_{0, 0};
    QSizeF texSize_{0, 0};
    bool stale_ = false;
    // The context current when the texture was made (a QOpenGLContext).
    QPointer<QObject> context_;
    std::unique_ptr<Platform::GL::Texture> texture_;
};
