#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

namespace Platform::GL {
class Texture;
}

// One OpenGL texture made from a picture: loaded by name from the
// application's images or handed over, fitted to the largest size the
// current context accepts. Made and deleted with an engine view's context
// current (the texture itself lives in the share group every view's context
// belongs to).
class GLEngineTexture {
public:
    // The targets, by OpenGL's numbers.
    static constexpr unsigned Texture2D = 3553;        // GL_TEXTURE_2D
    static constexpr unsigned TextureRectangle = 34037; // GL_TEXTURE_RECTANGLE_ARB

    // The image of that name from the application's images, uploaded for
    // target; null (and "Could not load Texture <name>" logged) when there is
    // no such image or it cannot be uploaded.
    static std::unique_ptr<GLEngineTexture> createWithFileName(const QString& fileName, unsigned textureMode);
    // The same for an image object, without a file name; null (and "Could not
    // load custom Texture" logged) on failure.
    static std::unique_ptr<GLEngineTexture> createWithImage(const QImage& image, unsigned textureMode);
    ~GLEngineTexture();
    GLEngineTexture(const GLEngineTexture&) = delete;
    GLEngineTexture& operator=(const GLEngineTexture&) = delete;

    // Uploads image into a new texture name: false for no image and whenever
    // the name cannot be generated, bound or filled (no current context, a
    // picture OpenGL refuses), leaving no texture.
    bool generateWithImage(QImage image);
    // Once only: forgets the file name and deletes the OpenGL name (now in
    // the current context, else when a view next begins a frame).
    void deleteTexture();

    unsigned textureMode() const { return textureMode_; }
    // 0 once deleted or while nothing was uploaded.
    unsigned glTextureID() const;
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }
    // The size uploaded (after fitting).
    QSizeF size() const { return size_; }
    bool hasBeenDeleted() const { return hasBeenDeleted_; }
    // Binds the texture to its target for what is drawn next.
    void setTexture() const;

private:
    explicit GLEngineTexture(unsigned textureMode);

    unsigned textureMode_;
    QString fileName_;
    QSizeF size_;
    bool hasBeenDeleted_ = false;
    std::unique_ptr<Platform::GL::Texture> texture_;
};

// An engine view's textures: each image name is loaded once and kept until
// removed. The view owns one and answers its texture operations with it;
// every call needs the view's context current, as the uploads do.
class GLEngineTextureList {
public:
    GLEngineTextureList();
    ~GLEngineTextureList();
    GLEngineTextureList(const GLEngineTextureList&) = delete;
    GLEngineTextureList& operator=(const GLEngineTextureList&) = delete;

    // The first texture whose file name is name, else null.
    GLEngineTexture* findTextureForFileName(const QString& name) const;
    // The texture of that name, loaded and appended when not yet in the list;
    // null (the list unchanged) when it cannot be made. The list owns it.
    GLEngineTexture* textureForFileName(const QString& name, unsigned textureMode);
    GLEngineTexture* textureForFileName(const QString& name); // a rectangle texture
    // A new texture from an image object, appended (never found by name);
    // null and the list unchanged when it cannot be made.
    GLEngineTexture* createTextureForImage(const QImage& image, unsigned textureMode);
    // Takes the texture out of the list and destroys it (deleting its name).
    void removeTexture(GLEngineTexture* texture);
    // Deletes every texture's name and empties the list.
    void removeAllTextures();

    qsizetype count() const { return qsizetype(textures_.size()); }
    GLEngineTexture* at(qsizetype index) const { return textures_.at(size_t(index)).get(); }

private:
    std::vector<std::unique_ptr<GLEngineTexture>> textures_;
};
