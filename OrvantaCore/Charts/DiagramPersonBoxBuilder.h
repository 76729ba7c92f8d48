#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Base/Ref.h"

#include <QList>
#include <QString>
#include <QPointF>
#include <QVariant>
#include <QVariantMap>

class BaseDiagramGenerator;
class DiagramObjectsContainer;
class DiagramPersonObject;
class Family;
class Person;

// Makes the person boxes of one build in a generator's style and language:
// the full name, the gender, one line per enabled event ("label", then
// "date, place"), the picture when the style shows pictures, and a number.
// What every box shares (the event types, labels, style, place format) is
// worked out once, so a chart of thousands of boxes reads only each person's
// own events.
class DiagramPersonBoxBuilder {
public:
    explicit DiagramPersonBoxBuilder(const BaseDiagramGenerator& generator);

    // A sized box (sizeToFit done) at the origin. family gives the family
    // events (a marriage) the box shows: the family the chart shows the
    // person in; null for none.
    Platform::Ref<DiagramPersonObject> boxForPerson(Person* person, Family* family, const QString& numberText) const;

private:
    struct EventLine {
        bool family = false;
        qint64 type = 0;
        QString key;
        QString label;
    };

    QVariantMap eventInfo(const EventLine& line, const class Event* event) const;

    const BaseDiagramGenerator& generator_;
    QVariantMap style_;
    QList<EventLine> lines_;
    bool needsPersonEvents_ = false;
    bool showPictures_ = false;
    qreal pictureSize_ = 0;
    bool completeLocations_ = true;
    QString unknownName_;
};

// What the person charts' generators share besides boxes.
namespace DiagramGeneratorSupport {
// value as a whole number in min...max, else an invalid QVariant.
QVariant integerOption(const QVariant& value, int min, int max);
// value as a flag (a bool or a number), else an invalid QVariant.
QVariant boolOption(const QVariant& value);
// The error of a person chart built without a person, in the chart's language.
Platform::Error noPersonError(const BaseDiagramGenerator& generator);
// Style and z of the chart's lines, which lie under the boxes.
void addLine(const BaseDiagramGenerator& generator, DiagramObjectsContainer* container, const QList<QPointF>& points);
} // namespace DiagramGeneratorSupport
