#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"

#include <QColor>
#include <QString>

// A bar of a statistics chart, or a swatch of its legend: a filled rectangle
// of its own colour covering the frame, with the value it stands for.
class StatisticsBarObject : public BaseDiagramObject {
public:
    StatisticsBarObject() = default;
    static Platform::Ref<StatisticsBarObject> barObject() { return Platform::make<StatisticsBarObject>(); }

    static QString kind() { return QStringLiteral("statisticsBarObject"); }
    QString diagramObjectKind() const override { return kind(); }
    // Its size stands for its value: it moves but is not resized.
    int editHandlesCount() const override { return 0; }

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double value() const { return value_; }
    void setValue(double value);

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;
    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

private:
    QColor color_ = QColor(0x5b, 0x8f, 0xc7);
    double value_ = 0;
};

// A slice of a pie chart: the part of the circle inscribed in the frame
// from startAngle over spanAngle (degrees, counter-clockwise from three
// o'clock), filled with its colour and edged in white.
class StatisticsPieSliceObject : public BaseDiagramObject {
public:
    StatisticsPieSliceObject() = default;
    static Platform::Ref<StatisticsPieSliceObject> sliceObject() { return Platform::make<StatisticsPieSliceObject>(); }

    static QString kind() { return QStringLiteral("statisticsPieSliceObject"); }
    QString diagramObjectKind() const override { return kind(); }
    // Its size stands for its value: it moves but is not resized.
    int editHandlesCount() const override { return 0; }

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double startAngle() const { return startAngle_; }
    double spanAngle() const { return spanAngle_; }
    // The span is kept within 0 to 360 degrees.
    void setAngles(double startAngle, double spanAngle);
    double value() const { return value_; }
    void setValue(double value);

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;
    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

private:
    QColor color_ = QColor(0x5b, 0x8f, 0xc7);
    double startAngle_ = 0;
    double spanAngle_ = 0;
    double value_ = 0;
};
