#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"
#include "OrvantaCore/Model/Person.h"

#include <QString>

// One life on the timeline: the name right-aligned in the grid's label margin
// and a bar from the birth to the end of the life. The frame spans the row
// from the chart's left edge to the bar's end; barStart is the bar's left
// edge in the frame. A living person's bar runs to today and stays open at
// its end; an estimated end (death unknown) fades out and its years end in
// "?". Style "timelinePersonObject": "maleColor", "femaleColor",
// "textColor", "font".
class TimelineDiagramPersonObject : public BaseDiagramObject {
public:
    enum class EndKind { Known = 0, Living = 1, Estimated = 2 };

    TimelineDiagramPersonObject();
    static Platform::Ref<TimelineDiagramPersonObject> personObject() { return Platform::make<TimelineDiagramPersonObject>(); }

    static QString kind() { return QStringLiteral("timelinePersonObject"); }
    QString diagramObjectKind() const override { return kind(); }
    // A life's length stands for its dates on the grid's scale: it moves
    // (to another row, say) but is not resized.
    int editHandlesCount() const override { return 0; }
    QVariantMap styleDefaults() const override { return defaultStyle(); }
    QString classForInspectorView() const override { return QStringLiteral("DiagramEditViewInspectorTimelinePersonObject"); }
    static QVariantMap defaultStyle();
    static constexpr qreal barHeight = 12;

    // The person the row shows (a click opens the person bubble); not kept
    // in the archive.
    Person* person() const override { return person_.get(); }
    void setPerson(Person* person) { person_ = person; }

    QString name() const { return name_; }
    void setName(const QString& name);
    // "1850–1920", "1950–" (living), "1850–1912?" (estimated).
    QString yearsText() const { return yearsText_; }
    void setYearsText(const QString& text);
    qreal barStart() const { return barStart_; }
    void setBarStart(qreal x);
    // Width of the name column (right-aligned, ends a little before barStart's margin).
    qreal labelWidth() const { return labelWidth_; }
    void setLabelWidth(qreal width);
    EndKind endKind() const { return endKind_; }
    void setEndKind(EndKind kind);
    bool isFemale() const { return isFemale_; }
    void setIsFemale(bool female);

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;
    // The name and the bar only: the grid's years between them and beyond
    // stay within reach of the pointer.
    bool containsPointInObjectSpace(const QPointF& point) const override;

    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

private:
    Platform::Ref<Person> person_;
    QString name_;
    QString yearsText_;
    qreal barStart_ = 0;
    qreal labelWidth_ = 0;
    EndKind endKind_ = EndKind::Known;
    bool isFemale_ = false;
};
