#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Base/Ref.h"
#include "Platform/Store/ManagedObject.h"

#include <QHash>
#include <QFont>
#include <QList>
#include <QString>
#include <QPointF>
#include <QVariant>
#include <QVariantMap>

namespace Platform {
class ManagedObjectContext;
}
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
    // The same for a box made elsewhere (a subclass of person box).
    void fillBox(DiagramPersonObject* box, Person* person, Family* family, const QString& numberText) const;

private:
    struct EventLine {
        bool family = false;
        qint64 type = 0;
        QString key;
        QString label;
    };

    // The event's "date, place" text; empty when it has neither.
    QString eventText(const class Event* event) const;

    const BaseDiagramGenerator& generator_;
    QVariantMap style_;
    QList<EventLine> lines_;
    bool needsPersonEvents_ = false;
    bool showPictures_ = false;
    qreal pictureSize_ = 0;
    bool completeLocations_ = true;
    QString unknownName_;
    // Dates repeat across a tree ("1850", "ABT 1900"): each text is read once per build.
    mutable QHash<QString, QString> localizedDates_;
};

// What the person charts' generators share besides boxes.
namespace DiagramGeneratorSupport {

// Reads a tree's persons, families and events in a few bulk queries once a
// chart turns out to cover a good part of the tree, instead of one query per
// person and relationship as they are first touched. A small chart of a large
// tree reads nothing in bulk. Keeps what it read until it goes away (the
// context holds its objects only while someone does).
class TreePrefetcher {
public:
    explicit TreePrefetcher(Platform::ManagedObjectContext* context) : context_(context) {}
    // The walk through the tree has reached boxes boxes: families and
    // children are read in bulk when that is worthwhile.
    void walkReached(int boxes);
    // Before the boxes are filled: events and pictures likewise.
    void boxesWillBeFilled(int boxes);

private:
    bool worthwhile(int boxes);
    void fetch(const QString& entity, const QStringList& prefetchedKeys);

    Platform::ManagedObjectContext* context_;
    qint64 persons_ = -1;
    bool walkRead_ = false;
    bool boxesRead_ = false;
    QList<Platform::ManagedObjectRef> kept_;
};

// value as a whole number in min...max, else an invalid QVariant.
QVariant integerOption(const QVariant& value, int min, int max);
// value as a flag (a bool or a number), else an invalid QVariant.
QVariant boolOption(const QVariant& value);
// The error of a person chart built without a person, in the chart's language.
Platform::Error noPersonError(const BaseDiagramGenerator& generator);
// The error of a chart of the whole tree built without a tree.
Platform::Error noTreeError(const BaseDiagramGenerator& generator);
// A label font of the text style's family at size points (unhinted, so a
// text measures the same at every zoom and in print).
QFont labelFont(const QVariantMap& textStyle, int size, bool bold);
// Adds a line through points in style (the generator's line style), under
// the boxes.
void addLine(DiagramObjectsContainer* container, const QList<QPointF>& points, const QVariantMap& style);
} // namespace DiagramGeneratorSupport
