#pragma once

#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Layer.h"

#include <QList>
#include <QPainterPath>

// A speech-bubble pop-up: a rounded box drawn by the layer itself with an
// arrow whose tip points at a target, holding one content layer and a column
// of small extra buttons in its top right corner.
//
// Opening chooses the arrow's edge so that the bubble stays inside a
// constraining rectangle: above the target first, then below, to its right,
// to its left; when nothing fits it opens above. Without a constraint the
// edge set before is kept. The bubble measures the content plus 10 points of
// margin round it and 20 points of arrow on the arrow's side; the anchor
// point puts the arrow's tip on the centre of the target.
//
// Edges: 0 left, 1 bottom, 2 right, 3 top. Colour modes: 0 dark, 1 light.
class BubbleLayer : public Platform::Layer {
public:
    static constexpr double cornerRadius = 10;
    static constexpr double arrowSize = 20;
    static constexpr double margin = 10;
    static constexpr double buttonSide = 24;
    static constexpr double messageWidth = 250;
    static constexpr double messageMaxHeight = 1000;
    static inline const QString OrderInKey = QStringLiteral("onOrderIn");

    BubbleLayer();
    ~BubbleLayer() override;
    static Platform::Ref<BubbleLayer> bubble() { return Platform::make<BubbleLayer>(); }

    Platform::Layer* contentLayer() const { return contentLayer_.get(); }
    // Takes the old content out of the bubble and adds the new one.
    void setContentLayer(Platform::Layer* layer);
    // A text layer 250 points wide and as high as the text needs (at most
    // 1000) becomes the content.
    void setMessageString(const Platform::AttributedString& string);
    // The content's text, or null when the content is no text layer.
    std::optional<Platform::AttributedString> messageString() const;

    int colorMode() const { return colorMode_; }
    void setColorMode(int mode);
    unsigned edgeForArrow() const { return edgeForArrow_; }
    void setEdgeForArrow(unsigned edge);

    const QList<Platform::Ref<Platform::Layer>>& buttons() const { return buttons_; }
    // Above the content (z 1001), placed when the bubble opens.
    void addButtonLayer(Platform::Layer* button);

    // Opens at the centre of target (cut to constraint when that has a
    // size) inside host; an empty constraint keeps the arrow's edge.
    void openAtPointInRect(const QRectF& target, Platform::Layer* host, const QRectF& constraint);
    void openAtPoint(const QPointF& point, Platform::Layer* host);
    void close();

    // The pop-up animation as the bubble is added; nothing else animates.
    QVariant actionForKey(const QString& key) override;
    void drawInContext(Platform::GraphicsContext& context) override;

    // The body (rect less the arrow on the arrow's side).
    QRectF bodyRectForRect(const QRectF& rect) const;
    // The outline: the body with rounded corners (radius at most half its
    // smaller side), clockwise from the left side, with the arrow's triangle
    // in the middle of its side. In the layer's space (y up).
    QPainterPath bubblePathWithRect(const QRectF& rect, double radius, double arrow) const;

private:
    Platform::Ref<Platform::Layer> contentLayer_;
    QList<Platform::Ref<Platform::Layer>> buttons_;
    unsigned edgeForArrow_ = 1;
    int colorMode_ = 0;
};
