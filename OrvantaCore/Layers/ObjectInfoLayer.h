#pragma once

#include "Platform/UI/Layer.h"

#include <QList>
#include <QString>

class BaseObject;

// An information balloon over a point of a layer tree: a rounded body with a
// small pointer to the point, listing objects each with its icon and
// description. An event shows its kind and date in bold and its place below;
// consecutive events of one person (or family) stand under one name. When the
// rows do not fit the maximum height the balloon shows those that fit and a
// last line "and N more". It keeps inside the rectangle it is presented in,
// above the point, or below when there is no room above; it fades in.
//
// Geometry is in the superlayer's space (y up).
class ObjectInfoLayer : public Platform::Layer {
public:
    // The balloon's measures, in points.
    static constexpr double kPadding = 8;
    static constexpr double kCornerRadius = 8;
    static constexpr double kPointerWidth = 14;
    static constexpr double kPointerHeight = 8;
    static constexpr double kIconSize = 16;
    static constexpr double kIconGap = 6;
    static constexpr double kRowGap = 3;
    static constexpr double kMinimumWidth = 120;
    static constexpr double kMaximumWidth = 300;

    // One line group of the balloon, from the top.
    struct Row {
        enum class Kind { Name, Event, Object, More };
        Kind kind = Kind::Object;
        QString title;    // bold for an event, the name for a name row
        QString subtitle; // an event's place; empty when none
        QString iconName; // empty: no icon
        double height = 0;
    };

    // objects: model objects in the order to list them (the same object
    // twice is listed once).
    explicit ObjectInfoLayer(const QList<Platform::Ref<BaseObject>>& objects);
    static Platform::Ref<ObjectInfoLayer> layerWithObjects(const QList<Platform::Ref<BaseObject>>& objects);

    const QList<Platform::Ref<BaseObject>>& objects() const { return objects_; }
    // The height of the body the rows may take, pointer excluded; 0 (the
    // default) means no limit. Lays the rows out anew.
    double maximumHeight() const { return maximumHeight_; }
    void setMaximumHeight(double height);

    // The rows shown (a name row before each run of one owner's events, a
    // More row last when objects were left out) and the objects left out.
    const QList<Row>& rows() const { return rows_; }
    int hiddenObjectCount() const { return hiddenObjectCount_; }
    // The body's size (the frame adds the pointer's height).
    QSizeF bodySize() const { return bodySize_; }
    // Whether the body stands above the point it points at (false: below).
    bool pointsDown() const { return pointsDown_; }
    // The pointer's tip in the layer's own space.
    QPointF pointerTip() const { return pointerTip_; }

    // Where the balloon goes for a point inside rect (the superlayer's
    // space): its frame, whether it stands above the point, and the tip's x
    // in the frame.
    struct Placement {
        QRectF frame;
        bool above = true;
        double tipX = 0;
    };
    Placement placementInRect(const QRectF& rect, const QPointF& position) const;
    // Places the balloon for position inside rect and adds it to superlayer,
    // fading in.
    void presentInfoLayerInSuperlayer(Platform::Layer* superlayer, const QRectF& rect, const QPointF& position);

    // The text of the last line when n objects are left out.
    static QString moreText(int n);

    QVariant actionForKey(const QString& key) override;
    void drawInContext(Platform::GraphicsContext& context) override;

private:
    void layoutRows();
    QRectF bodyRect() const;

    QList<Platform::Ref<BaseObject>> objects_;
    QList<Row> allRows_; // every object's rows, before the maximum height
    QList<int> objectOfRow_; // for each of allRows_, the object's index (−1: a name row)
    QList<Row> rows_;
    int hiddenObjectCount_ = 0;
    double maximumHeight_ = 0;
    double width_ = kMinimumWidth;
    QSizeF bodySize_;
    bool pointsDown_ = true;
    QPointF pointerTip_;
};
