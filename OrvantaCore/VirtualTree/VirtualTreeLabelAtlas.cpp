/*
 * Keeps rasterized labels in one shared texture, so that objects can be drawn by texture rectangle
 * instead of each needing a texture. A request goes through slotFor, which finds the key's slot or
 * claims one, has rasterize paint the content as an image, uploads it and returns the slot's
 * rectangle. The slot records and the map from key to slot index describe the same assignment and
 * have to change together. beginFrame has to come before a frame's requests, since its counter
 * tells slots already shown in this frame from those that may be taken over.
 */
#include "OrvantaCore/VirtualTree/VirtualTreeLabelAtlas.h"

#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/OpenGL/GLInstancedMesh.h"

#include <QVariantMap>

using namespace Platform;

QImage VirtualTreeLabelAtlas::rasterize(const Content& content)
{
    ImageFocus focus(QSize(slotWidth, slotHeight), true);
    GraphicsContext& context = focus.context();
    // Copy replaces the pixels outright; blending a fill of alpha 0 over them would change
    // nothing. Source-over has to return before the text and panels are drawn.
    context.setCompositingOperation(CompositingOperation::Copy);
    Colors::setFill(Colors::colorWithCalibratedRed(1, 1, 1, 0));
    Drawing::rectFill(QRectF(0, 0, slotWidth, slotHeight));
    context.setCompositingOperation(CompositingOperation::SourceOver);
    // Names wrap at words onto a second line, which ends in an ellipsis when
    // even that is too short: a name cut after its first word says little.
    const auto attributes = [](const QFont& font, const QColor& color, TextAlignment alignment,
                               LineBreakMode mode = LineBreakMode::WordWrapping) {
        return QVariantMap{{AttributeName::Font, font},
                           {AttributeName::ForegroundColor, color},
                           {AttributeName::ParagraphStyle, StringDrawing::paragraphStyle(alignment, mode)}};
    };
    switch (content.style) {
    case Card: {
        // The text starts at 10 without a picture and at 112 with one (the area ends at 104, plus
        // 8). The panel's right edge is x = 246 in both cases.
        double textLeft = 10;
        if (!content.picture.isNull()) {
            // The picture keeps its proportions and is centred in a 96 × 112 area: one of 200 ×
            // 100 shrinks to 96 × 48 and lands at (8, 40).
            const QRectF area(8, 8, 96, slotHeight - 16);
            const QSizeF fitted = QSizeF(content.picture.size()).scaled(area.size(), Qt::KeepAspectRatio);
            const QRectF at(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            Images::drawInRect(content.picture, at);
            textLeft = area.right() + 8;
        }
        // A light panel under the text keeps it legible on every card colour.
        const QRectF panel(textLeft - 4, 10, slotWidth - textLeft - 6, slotHeight - 20);
        Colors::setFill(Colors::colorWithCalibratedRed(1, 1, 1, 0.55));
        Drawing::rectFill(panel);
        // The largest size at which the name fits its two lines; a longer
        // one is cut at the box.
        const QRectF nameBox(textLeft, 14, panel.width() - 8, 54);
        // Declared outside the loop so that the last size tried, 14, stays in force when no size
        // fits. The measuring height of 1e4 lets the name wrap freely, and the height it needs is
        // then compared with the box's 54.
        QVariantMap nameAttributes;
        for (const double size : {20.0, 18.0, 16.0, 14.0}) {
            nameAttributes = attributes(Fonts::boldSystemFontOfSize(size), QColor(20, 20, 24), TextAlignment::Left);
            const QRectF needed = StringDrawing::boundingRectWithSize(content.name, QSizeF(nameBox.width(), 1e4),
                                                                      UsesLineFragmentOrigin, nameAttributes);
            if (needed.height() <= nameBox.height()) break;
        }
        StringDrawing::drawInRect(content.name, nameBox, nameAttributes);
        if (!content.lifeYears.isEmpty())
            StringDrawing::drawWithRect(content.lifeYears, QRectF(textLeft, 82, panel.width() - 8, 28),
                                        UsesLineFragmentOrigin | TruncatesLastVisibleLine,
                                        attributes(Fonts::systemFontOfSize(18), QColor(40, 40, 48), TextAlignment::Left,
                                                   LineBreakMode::TruncatingTail));
        break;
    }
    case Label: {
        Colors::setFill(Colors::colorWithCalibratedRed(0, 0, 0, 0.55));
        Drawing::rectFill(QRectF(4, 30, slotWidth - 8, 68));
        StringDrawing::drawWithRect(content.name, QRectF(10, 44, slotWidth - 20, 44),
                                    UsesLineFragmentOrigin | TruncatesLastVisibleLine,
                                    attributes(Fonts::boldSystemFontOfSize(26), Qt::white, TextAlignment::Center));
        break;
    }
    case Face:
        StringDrawing::drawWithRect(content.name, QRectF(8, 36, slotWidth - 16, 60),
                                    UsesLineFragmentOrigin | TruncatesLastVisibleLine,
                                    attributes(Fonts::boldSystemFontOfSize(26), QColor(20, 20, 24), TextAlignment::Center));
        break;
    }
    return focus.image();
}

VirtualTreeLabelAtlas::VirtualTreeLabelAtlas()
    : slots_(slotCount)
{
}

VirtualTreeLabelAtlas::~VirtualTreeLabelAtlas() = default;

void VirtualTreeLabelAtlas::beginFrame() { ++frame_; }

// The texture and its old pixels stay, but each key has to claim a slot and spend budget again
// before it gets a rectangle.
void VirtualTreeLabelAtlas::invalidate()
{
    slots_.assign(slotCount, Slot());
    slotOfKey_.clear();
}

// The slots have to go with the texture: a key still on record would otherwise get a rectangle in
// the new, blank texture without being drawn.
void VirtualTreeLabelAtlas::releaseResources()
{
    texture_.reset();
    invalidate();
}

// On false, neither rect nor budget has been changed.
bool VirtualTreeLabelAtlas::slotFor(qint64 key, quint64 revision, const std::function<Content()>& content, int& budget,
                                    std::array<float, 4>* rect)
{
    if (!texture_) {
        QImage empty(columns * slotWidth, rows * slotHeight, QImage::Format_RGBA8888);
        empty.fill(Qt::transparent);
        texture_ = GL::Texture::create(empty, GL::TextureTarget::Texture2D);
        if (!texture_) return false;
        texture_->setFilter(GL::TextureFilter::Linear, GL::TextureFilter::Linear);
        texture_->setWrap(GL::TextureWrap::ClampToEdge, GL::TextureWrap::ClampToEdge);
    }
    int index = slotOfKey_.value(key, -1);
    // A changed content is drawn again into its slot when the budget allows;
    // until then the slot shows it as it was.
    const bool stale = index >= 0 && slots_[size_t(index)].revision != revision && budget > 0;
    if (index < 0 || stale) {
        // Only a new key can fail here, because a stale one counts as stale only while budget is
        // left.
        if (budget <= 0) return false;
        if (index < 0) {
            // A free slot, else the longest unused one not shown this frame.
            quint64 oldest = frame_;
            // The first free slot ends the search. Otherwise the strict comparison with the
            // current frame passes over slots already handed out in it: in frame 7, slots last
            // shown in 7, 5 and 6 yield the one from 5. If all were shown in this frame, index
            // stays -1.
            for (int i = 0; i < slotCount; ++i) {
                const Slot& slot = slots_[size_t(i)];
                if (!slot.used) {
                    index = i;
                    break;
                }
                if (slot.lastFrame < oldest) {
                    oldest = slot.lastFrame;
                    index = i;
                }
            }
            if (index < 0) return false;
            // The previous owner loses its entry, or two keys would lead to the same slot.
            if (slots_[size_t(index)].used) slotOfKey_.remove(slots_[size_t(index)].key);
        }
        // Slots run row by row: index 19 is column 3, row 2, so its corner is at (768, 256).
        const int x = (index % columns) * slotWidth, y = (index / columns) * slotHeight;
        // The content callback runs only here, so an up-to-date slot costs neither building nor
        // drawing its content.
        if (!GL::replaceTextureRegion(*texture_, x, y, rasterize(content()))) return false;
        --budget;
        ++rasterizations_;
        slots_[size_t(index)] = Slot{key, revision, frame_, true};
        slotOfKey_.insert(key, index);
    }
    Slot& slot = slots_[size_t(index)];
    // Stamped on reuse as well, which keeps the slot from being taken over later in the same
    // frame.
    slot.lastFrame = frame_;
    const float w = float(columns * slotWidth), h = float(rows * slotHeight);
    const int x = (index % columns) * slotWidth, y = (index / columns) * slotHeight;
    // Half a texel in, so that linear filtering never reaches the next slot.
    *rect = {(x + 0.5f) / w, (y + 0.5f) / h, (x + slotWidth - 0.5f) / w, (y + slotHeight - 0.5f) / h};
    return true;
}
