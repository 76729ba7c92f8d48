#include "Classes/FunctionPanes/VirtualGlobe/GLEngineTexture.h"

#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/OpenGL/GL.h"

#include <QByteArray>
#include <QOpenGLContext>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace GLEngineTextureFile {

// OpenGL's error numbers for what the platform refuses before OpenGL sees it.
constexpr int kInvalidValue = 0x0501;
constexpr int kInvalidOperation = 0x0502;

// The OpenGL error a failed upload names ("… (error 0x0501)"), else the
// invalid value OpenGL itself answers for the sizes the platform refuses.
int errorCodeOf(const QString& reason)
{
    static const QRegularExpression code(QStringLiteral("error 0x([0-9a-fA-F]+)"));
    const QRegularExpressionMatch match = code.match(reason);
    return match.hasMatch() ? match.captured(1).toInt(nullptr, 16) : kInvalidValue;
}

// 8-bit RGBA, premultiplied, rows from the picture's top: the whole image
// drawn into a bitmap of width × height by copying.
QImage rgbaBitmap(const QImage& image, int width, int height)
{
    QImage bitmap(width, height, QImage::Format_RGBA8888_Premultiplied);
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, width, height), image);
    }
    return bitmap;
}

} // namespace GLEngineTextureFile

GLEngineTexture::GLEngineTexture(unsigned textureMode)
    : textureMode_(textureMode)
{
}

GLEngineTexture::~GLEngineTexture() { deleteTexture(); }

std::unique_ptr<GLEngineTexture> GLEngineTexture::createWithFileName(const QString& fileName, unsigned textureMode)
{
    std::unique_ptr<GLEngineTexture> texture(new GLEngineTexture(textureMode));
    texture->fileName_ = fileName;
    // imageNamed answers a stand-in picture for a missing name: a texture of
    // it would hide the missing resource.
    const QImage image = Platform::Images::hasImageNamed(fileName) ? Platform::Images::imageNamed(fileName) : QImage();
    if (!texture->generateWithImage(image)) {
        Platform::logf(QStringLiteral("Could not load Texture %@"), fileName);
        return nullptr;
    }
    return texture;
}

std::unique_ptr<GLEngineTexture> GLEngineTexture::createWithImage(const QImage& image, unsigned textureMode)
{
    std::unique_ptr<GLEngineTexture> texture(new GLEngineTexture(textureMode));
    if (!texture->generateWithImage(image)) {
        Platform::log(QStringLiteral("Could not load custom Texture"));
        return nullptr;
    }
    return texture;
}

bool GLEngineTexture::generateWithImage(QImage image)
{
    using namespace Platform::GL;
    using namespace GLEngineTextureFile;
    if (image.isNull()) return false;
    if (!QOpenGLContext::currentContext()) {
        // Without a context there is no largest size to fit and no name to generate.
        Platform::logf(QStringLiteral("ERROR GEN TEXTURE: %d"), kInvalidOperation);
        return false;
    }

    const int maximum = maxTextureSize();
    if (!hasTextureRectangle()) textureMode_ = Texture2D;

    double w = image.width();
    double h = image.height();
    if (w > maximum || h > maximum || (textureMode_ == Texture2D && int(w) != int(h))) {
        // A 2-D texture is made square by stretching to its width.
        if (textureMode_ == Texture2D && w != h) h = w;
        if (w > maximum || h > maximum) {
            const QSizeF fitted = VLDrawing_GeometryHelper::proportionallyScaleSize(QSizeF(w, h), QSizeF(maximum, maximum));
            Platform::logf(QStringLiteral("Over Max Texture Size: %d %f %f"), maximum, double(image.width()),
                           double(image.height()));
            w = fitted.width();
            h = fitted.height();
        }
    }
    size_ = QSizeF(w, h);

    const bool rectangle = textureMode_ == TextureRectangle;
    enable(rectangle ? Capability::TextureRectangle : Capability::Texture2D);
    disable(rectangle ? Capability::Texture2D : Capability::TextureRectangle);

    const int width = int(w);
    const int height = int(h);
    const int savedAlignment = unpackAlignment();
    pixelStoreUnpackAlignment(4);
    QString reason;
    const QImage bitmap = width > 0 && height > 0 ? rgbaBitmap(image, width, height) : QImage();
    // Rows of 4-byte pixels carry no padding; the bytes are read in place.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(bitmap.constBits()),
                                                     qsizetype(bitmap.sizeInBytes()));
    std::unique_ptr<Texture> uploaded = Texture::createFromRGBA(bytes, width, height,
                                                                rectangle ? TextureTarget::Rectangle : TextureTarget::Texture2D,
                                                                &reason);
    pixelStoreUnpackAlignment(savedAlignment);
    if (!uploaded) {
        // Generating, binding and filling are one step of the platform; its
        // failure leaves no name behind.
        Platform::logf(QStringLiteral("ERROR TexImage TEXTURE: %d"), errorCodeOf(reason));
        return false;
    }
    if (!rectangle) {
        uploaded->setFilter(TextureFilter::Linear, TextureFilter::Linear);
        uploaded->setWrap(TextureWrap::Repeat, TextureWrap::Repeat);
    }
    texture_ = std::move(uploaded);
    hasBeenDeleted_ = false;
    return true;
}

void GLEngineTexture::deleteTexture()
{
    if (hasBeenDeleted_) return;
    hasBeenDeleted_ = true;
    fileName_.clear();
    texture_.reset();
}

unsigned GLEngineTexture::glTextureID() const { return texture_ ? texture_->name() : 0; }

void GLEngineTexture::setTexture() const { Platform::GL::bindTexture(texture_.get()); }

// --- The list ------------------------------------------------------------------

GLEngineTextureList::GLEngineTextureList() = default;
GLEngineTextureList::~GLEngineTextureList() = default;

GLEngineTexture* GLEngineTextureList::findTextureForFileName(const QString& name) const
{
    for (const auto& texture : textures_) {
        // Textures made from image objects have no name and match none.
        if (!texture->fileName().isEmpty() && texture->fileName() == name) return texture.get();
    }
    return nullptr;
}

GLEngineTexture* GLEngineTextureList::textureForFileName(const QString& name, unsigned textureMode)
{
    if (GLEngineTexture* found = findTextureForFileName(name)) return found;
    std::unique_ptr<GLEngineTexture> texture = GLEngineTexture::createWithFileName(name, textureMode);
    if (!texture) return nullptr;
    textures_.push_back(std::move(texture));
    return textures_.back().get();
}

GLEngineTexture* GLEngineTextureList::textureForFileName(const QString& name)
{
    return textureForFileName(name, GLEngineTexture::TextureRectangle);
}

GLEngineTexture* GLEngineTextureList::createTextureForImage(const QImage& image, unsigned textureMode)
{
    std::unique_ptr<GLEngineTexture> texture = GLEngineTexture::createWithImage(image, textureMode);
    if (!texture) return nullptr;
    textures_.push_back(std::move(texture));
    return textures_.back().get();
}

void GLEngineTextureList::removeTexture(GLEngineTexture* texture)
{
    const auto it = std::find_if(textures_.begin(), textures_.end(), [&](const auto& t) { return t.get() == texture; });
    if (it != textures_.end()) textures_.erase(it);
}

void GLEngineTextureList::removeAllTextures()
{
    while (!textures_.empty()) {
        textures_.front()->deleteTexture();
        textures_.erase(textures_.begin());
    }
}
