/*
 * Draws styled text, with an optional box, border and shadow, as a textured OpenGL quad. The
 * setters only drop the texture; the next draw call rebuilds it through genTexture(), which paints
 * the bitmap with picture() at the size from frameSize(). A texture that cannot be deleted in the
 * current context is marked stale and is not drawn again until it has been replaced. Drawing
 * therefore needs a current context.
 */
#include "Classes/FunctionPanes/VirtualGlobe/GLEngineString.h"

#include "Platform/Base/Log.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/Shadow.h"

#include <QByteArray>
#include <QOpenGLContext>
#include <QPainter>

#include <cmath>

namespace GLEngineStringFile {

// The text with the text colour wherever it names no colour of its own.
Platform::AttributedString coloured(const Platform::AttributedString& text, const QColor& color)
{
    if (text.isEmpty()) return text;
    QList<Platform::AttributedString::Run> runs = text.runs();
    // Text without runs gets one over its whole length, so that the loop has a place to put the
    // colour.
    if (runs.isEmpty()) runs.append({0, text.length(), {}});
    for (auto& run : runs) {
        if (!run.attributes.contains(Platform::AttributeName::ForegroundColor))
            run.attributes.insert(Platform::AttributeName::ForegroundColor, color);
    }
    return Platform::AttributedString::attributedStringWithRuns(text.string(), runs);
}

} // namespace GLEngineStringFile

GLEngineString::GLEngineString(const Platform::AttributedString& string, const QColor& textColor,
                               const QColor& boxColor, const QColor& borderColor)
    : string_(string)
    , textColor_(textColor)
    , boxColor_(boxColor)
    , borderColor_(borderColor)
{
}

GLEngineString::GLEngineString(const QString& string, const QVariantMap& attributes, const QColor& textColor,
                               const QColor& boxColor, const QColor& borderColor)
    : GLEngineString(Platform::AttributedString(string, attributes), textColor, boxColor, borderColor)
{
}

// The defaults are opaque white text and a box and border of alpha 0, which picture() leaves out.
GLEngineString::GLEngineString(const Platform::AttributedString& string)
    : GLEngineString(string, Platform::Colors::colorWithDeviceRed(1, 1, 1, 1),
                     Platform::Colors::colorWithDeviceRed(1, 1, 1, 0), Platform::Colors::colorWithDeviceRed(1, 1, 1, 0))
{
}

GLEngineString::GLEngineString(const QString& string, const QVariantMap& attributes)
    : GLEngineString(Platform::AttributedString(string, attributes))
{
}

GLEngineString::~GLEngineString()
{
    // Without a current context the platform releases the name at the next frame.
    texture_.reset();
}

void GLEngineString::deleteTexture()
{
    if (!texture_) return;
    QOpenGLContext* current = QOpenGLContext::currentContext();
    // With no making context on record, any current context may delete the texture.
    auto* madeIn = qobject_cast<QOpenGLContext*>(context_.data());
    // The name belongs to the context it was made in and to every context
    // sharing with it (all views share one group); a context outside that
    // group, or none, cannot delete it: the next draw does.
    const bool canDelete = current && (!madeIn || madeIn == current || QOpenGLContext::areSharing(madeIn, current));
    if (!canDelete) {
        // The texture object is kept, so texName() still gives the old name while the stale mark
        // stands.
        stale_ = true;
        return;
    }
    texture_.reset();
    context_.clear();
    stale_ = false;
}

unsigned GLEngineString::texName() const { return texture_ ? texture_->name() : 0; }

QSizeF GLEngineString::frameSize()
{
    // A size of zero by zero means not yet measured. Text of 100 by 20 with margins of 4 and 2
    // gives 108 by 24, which is kept until a setter puts the size back to zero.
    if (!staticFrame_ && frameSize_.isNull()) {
        const QSizeF text = string_.size();
        frameSize_ = QSizeF(text.width() + 2 * marginSize_.width(), text.height() + 2 * marginSize_.height());
    }
    return frameSize_;
}

QImage GLEngineString::picture()
{
    using namespace Platform;
    const QSizeF frame = frameSize();
    // Fractions are cut off, so 108.6 by 24.2 gives 108 by 24 pixels. A side below 1 leaves no
    // pixels and a null image.
    const QSize pixels(int(frame.width()), int(frame.height()));
    if (pixels.isEmpty()) return QImage();
    const QRectF whole(QPointF(0, 0), frame);
    ImageFocus focus(pixels);
    GraphicsContext& context = focus.context();
    // Copying replaces pixels instead of blending, so the clear background and a translucent box
    // land with exactly their own alpha.
    context.setCompositingOperation(CompositingOperation::Copy);
    Colors::setFill(Colors::colorWithCalibratedRed(1, 1, 1, 0));
    Drawing::rectFill(whole);
    if (boxColor_.alphaF() != 0) {
        Colors::setFill(boxColor_);
        Drawing::rectFill(whole);
    }
    // The border follows the box because the box's fill covers the whole frame.
    if (borderColor_.alphaF() != 0) {
        Colors::setFill(borderColor_);
        Drawing::frameRect(whole);
    }
    // Text blends over the box: copying would cut its antialiased edges out of it.
    context.setCompositingOperation(CompositingOperation::SourceOver);
    Colors::set(textColor_);
    Shadow shadow;
    shadow.setShadowColor(Colors::colorWithCalibratedWhite(0, 0.7));
    shadow.setShadowBlurRadius(3);
    shadow.setShadowOffset(QSizeF(3, -3));
    if (hasShadow_) shadow.set();
    // Only the near margin is taken off the size: in a frame 108 wide with a margin of 4, the
    // rectangle starts at 4 and is 104 wide, reaching the far edge.
    GLEngineStringFile::coloured(string_, textColor_)
        .drawInRect(QRectF(marginSize_.width(), marginSize_.height(), frame.width() - marginSize_.width(),
                           frame.height() - marginSize_.height()));
    // Cleared whether or not it was set, so that no shadow carries over into later drawing.
    Shadow::clear();
    // The bytes lie in the order red, green, blue, alpha on every machine. The colours are already
    // multiplied by alpha, so blending them correctly takes a source factor of one.
    return focus.image().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

void GLEngineString::genTexture()
{
    using namespace Platform::GL;
    deleteTexture();
    if (texture_) return; // stale, and no context to delete it in
    const QImage bitmap = picture();
    const QSizeF frame = frameSize();
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current) {
        Platform::log(QStringLiteral("StringTexture -genTexture: Failure to get current OpenGL context\n"));
    } else if (!bitmap.isNull()) {
        // The unpack alignment is state of the whole context, so the caller's value is put back
        // after the upload. Rows of four-byte pixels meet an alignment of 4 without padding.
        const int savedAlignment = unpackAlignment();
        pixelStoreUnpackAlignment(4);
        // fromRawData() copies nothing, so bitmap has to stay alive and unchanged until the
        // texture is created.
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(bitmap.constBits()),
                                                         qsizetype(bitmap.sizeInBytes()));
        // Where rectangles are missing the platform makes a 2-D texture.
        texture_ = Texture::createFromRGBA(bytes, bitmap.width(), bitmap.height(), TextureTarget::Rectangle);
        pixelStoreUnpackAlignment(savedAlignment);
        if (texture_) {
            // A 2-D texture would repeat its far edge into the first row and column.
            texture_->setWrap(TextureWrap::ClampToEdge, TextureWrap::ClampToEdge);
            texture_->setFilter(TextureFilter::Linear, TextureFilter::Linear);
            // Remembered so that deleteTexture() can tell whether a later context may delete the
            // name.
            context_ = current;
        }
    }
    // Cut to whole pixels just as picture() does, so rectangle texture coordinates end at the
    // bitmap's edge.
    texSize_ = QSizeF(int(frame.width()), int(frame.height()));
}

void GLEngineString::drawWithBounds(const QRectF& bounds)
{
    using namespace Platform::GL;
    // The first test makes a missing or outdated texture; the second gives up without drawing when
    // that failed, for example with no current context or an empty frame.
    if (!texture_ || stale_) genTexture();
    if (!texture_ || stale_) return;
    enable(Capability::TextureRectangle);
    enable(Capability::Texture2D);
    bindTexture(texture_.get());
    // Rectangle textures take texels, 2-D ones the unit square.
    const bool rectangle = texture_->target() == TextureTarget::Rectangle;
    // For a bitmap of 108 by 24 the far corner is (108, 24) in a rectangle texture and (1, 1) in a
    // 2-D one. Bounds of another size stretch the picture.
    const float tw = rectangle ? float(texSize_.width()) : 1.0f;
    const float th = rectangle ? float(texSize_.height()) : 1.0f;
    const float x = float(bounds.x());
    const float y = float(bounds.y());
    const float w = float(bounds.width());
    const float h = float(bounds.height());
    begin(Primitive::Quads);
    texCoord2f(0, 0);
    vertex2f(x, y);
    texCoord2f(0, th);
    vertex2f(x, y + h);
    texCoord2f(tw, th);
    vertex2f(x + w, y + h);
    texCoord2f(tw, 0);
    vertex2f(x + w, y);
    end();
}

void GLEngineString::drawAtPoint(const QPointF& point)
{
    // The texture is made here, before drawWithBounds() would do it, because texSize_ is passed on
    // as the size and is current only after genTexture().
    if (!texture_ || stale_) genTexture();
    if (!texture_ || stale_) return;
    drawWithBounds(QRectF(point, texSize_));
}

void GLEngineString::setMargins(const QSizeF& margins)
{
    deleteTexture();
    marginSize_ = margins;
    // Margins change the measured size, so it is reset; a static frame keeps its size and only the
    // text inside it moves.
    if (!staticFrame_) frameSize_ = QSizeF(0, 0);
}

void GLEngineString::useStaticFrame(const QSizeF& frame)
{
    deleteTexture();
    frameSize_ = frame;
    // From here on frameSize() returns the given size unmeasured, whatever the text or margins
    // become.
    staticFrame_ = true;
}

void GLEngineString::useDynamicFrame()
{
    // An already dynamic frame returns early and so keeps its texture and measured size.
    if (!staticFrame_) return;
    deleteTexture();
    staticFrame_ = false;
    frameSize_ = QSizeF(0, 0);
}

void GLEngineString::setString(const Platform::AttributedString& string)
{
    deleteTexture();
    string_ = string;
    // Zero makes frameSize() measure the new text at the next call.
    if (!staticFrame_) frameSize_ = QSizeF(0, 0);
}

void GLEngineString::setString(const QString& string, const QVariantMap& attributes)
{
    setString(Platform::AttributedString(string, attributes));
}

void GLEngineString::setTextColor(const QColor& color)
{
    // A colour does not affect the measured size, so this and the other colour setters drop the
    // texture but leave frameSize_ alone.
    deleteTexture();
    textColor_ = color;
}

void GLEngineString::setBoxColor(const QColor& color)
{
    deleteTexture();
    boxColor_ = color;
}

void GLEngineString::setBorderColor(const QColor& color)
{
    deleteTexture();
    borderColor_ = color;
}
