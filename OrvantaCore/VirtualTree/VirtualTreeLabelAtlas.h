#pragma once

// The names (and on cards the life years and the picture or silhouette) of
// the objects nearest the eye, drawn with the platform's string drawing into
// slots of one texture. A slot is drawn again only when its object's
// content changed (its revision); slots of objects no longer shown go to
// the next objects that need one, the longest unused first.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Platform::GL {
class Texture;
}

class VirtualTreeLabelAtlas {
public:
    static constexpr int slotWidth = 256;
    static constexpr int slotHeight = 128;
    static constexpr int columns = 8;
    static constexpr int rows = 16;
    static constexpr int slotCount = columns * rows;

    enum Style { Card, Label, Face };
    struct Content {
        Style style = Card;
        QString name;
        QString lifeYears;
        QImage picture; // cards only; null: no picture area
    };
    // The slot's picture (slotWidth × slotHeight, transparent where the
    // object's own colour shows), without OpenGL.
    static QImage rasterize(const Content& content);

    VirtualTreeLabelAtlas();
    ~VirtualTreeLabelAtlas();

    // Before the slots of a frame are asked for.
    void beginFrame();
    // The texture rectangle (s0, t0, s1, t1) of key's slot, drawing its content
    // when the slot is new or revision changed and budget allows (each drawing
    // takes one from budget). False when no slot is free this frame or the
    // budget is spent; needs the context current (the texture is made at the
    // first call).
    bool slotFor(qint64 key, quint64 revision, const std::function<Content()>& content, int& budget,
                 std::array<float, 4>* rect);
    // Forgets every slot (a setting changed what they show).
    void invalidate();
    const Platform::GL::Texture* texture() const { return texture_.get(); }
    // With the context current: drops the texture.
    void releaseResources();

    int rasterizationCount() const { return rasterizations_; }

private:
    struct Slot {
        qint64 key = 0;
        quint64 revision = 0;
        quint64 lastFrame = 0;
        bool used = false;
    };
    std::unique_ptr<Platform::GL::Texture> texture_;
    std::vector<Slot> slots_;
    QHash<qint64, int> slotOfKey_;
    quint64 frame_ = 0;
    int rasterizations_ = 0;
};
