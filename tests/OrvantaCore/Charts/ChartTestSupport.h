#pragma once

// Shared by the chart generator tests: trees from GEDCOM text, persons by
// xref or name, a chart built, its boxes, and a built chart as readable text.

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <QStringList>

namespace ChartTestSupport {

// The head every test tree starts with.
inline const QByteArray kHead = "0 HEAD\n1 CHAR UTF-8\n";

// A line of fathers and sons, <prefix>1 the eldest, each the only child.
inline QByteArray lineOfGenerations(int count, const QByteArray& prefix = "I")
{
    QByteArray g = kHead;
    for (int i = 1; i <= count; ++i) {
        g += "0 @" + prefix + QByteArray::number(i) + "@ INDI\n1 NAME Son" + QByteArray::number(i) + " /Line/\n1 SEX M\n";
        if (i > 1) g += "1 FAMC @F" + QByteArray::number(i - 1) + "@\n";
        if (i < count) g += "1 FAMS @F" + QByteArray::number(i) + "@\n";
    }
    for (int i = 1; i < count; ++i)
        g += "0 @F" + QByteArray::number(i) + "@ FAM\n1 HUSB @" + prefix + QByteArray::number(i) + "@\n1 CHIL @" + prefix
            + QByteArray::number(i + 1) + "@\n";
    return g + "0 TRLR\n";
}

// The chart the generator builds into a new container (error: its answer).
inline Platform::Ref<DiagramObjectsContainer> build(BaseDiagramGenerator& generator, Platform::Error* error = nullptr)
{
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    container->beginChanges();
    const Platform::Error result = generator.buildDiagramInObjectsContainer(container.get());
    container->endChanges();
    if (error) *error = result;
    return container;
}

inline QList<DiagramPersonObject*> boxesOf(const DiagramObjectsContainer& container)
{
    QList<DiagramPersonObject*> boxes;
    for (const Platform::Ref<BaseDiagramObject>& object : container.objects()) {
        if (auto* box = dynamic_cast<DiagramPersonObject*>(object.get())) boxes.append(box);
    }
    return boxes;
}

inline QStringList boxNames(const DiagramObjectsContainer& container)
{
    QStringList names;
    for (DiagramPersonObject* box : boxesOf(container)) names.append(box->name());
    return names;
}

// Imports GEDCOM text into context; empty on success, else the error.
inline QString importGedcom(Platform::ManagedObjectContext& context, const QByteArray& gedcom)
{
    GedcomImporter importer(context);
    importer.setSaveWhileImporting(false);
    importer.setShouldImportMedia(false);
    const Platform::Error error = importer.importData(gedcom, Testing::testRoot());
    return error.isNull() ? QString() : error.localizedDescription();
}

// The person with the xref ("@I1@" or "I1") or, failing that, the full name.
// A reference: a context keeps the objects it read from its file only while
// someone holds them.
inline Platform::Ref<Person> findPerson(Platform::ManagedObjectContext& context, const QString& xrefOrName)
{
    QString xref = xrefOrName;
    xref.remove(QLatin1Char('@'));
    Platform::Ref<Person> byName;
    for (const Platform::ManagedObjectRef& object : context.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")))) {
        auto* person = dynamic_cast<Person*>(object.get());
        if (!person) continue;
        QString id = person->stringValue(QStringLiteral("gedcomID"));
        id.remove(QLatin1Char('@'));
        if (!xref.isEmpty() && id == xref) return Platform::Ref<Person>(person);
        if (!byName && person->fullName() == xrefOrName) byName = person;
    }
    return byName;
}

inline QString number(qreal value)
{
    return QString::number(qRound(value));
}

inline QString rectText(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(number(r.x()), number(r.y()), number(r.width()), number(r.height()));
}

// The chart as text: boxes (name, number, rounded frame, event lines), lines
// (their points), texts and, for the container's page setup, the pages.
inline QString chartText(DiagramObjectsContainer& container, const BaseDiagramObject* root)
{
    QStringList boxes, lines, texts;
    for (const Platform::Ref<BaseDiagramObject>& object : container.objects()) {
        if (auto* box = dynamic_cast<DiagramPersonObject*>(object.get())) {
            QString head = QStringLiteral("  ") + (object.get() == root ? QStringLiteral("* ") : QString()) + box->name();
            if (!box->numberText().isEmpty()) head += QStringLiteral(" [") + box->numberText() + QLatin1Char(']');
            boxes.append(head + QLatin1Char(' ') + rectText(box->frame()));
            for (const QVariant& entry : box->eventInfoDictionaries()) {
                const QVariantMap info = entry.toMap();
                boxes.append(QStringLiteral("      ") + info.value(QStringLiteral("localizedEventTypeString")).toString()
                             + QLatin1Char(' ') + info.value(QStringLiteral("text")).toString());
            }
        } else if (auto* line = dynamic_cast<DiagramLineObject*>(object.get())) {
            QStringList points;
            for (const QPointF& p : line->points()) points.append(QStringLiteral("(%1, %2)").arg(number(p.x()), number(p.y())));
            lines.append(QStringLiteral("  ") + points.join(QLatin1Char(' ')));
        } else if (auto* text = dynamic_cast<DiagramTextObject*>(object.get())) {
            texts.append(QStringLiteral("  \"") + text->text() + QStringLiteral("\" ") + rectText(text->frame()));
        }
    }
    QStringList out;
    out << QStringLiteral("boxes") << boxes << QStringLiteral("lines") << lines;
    if (!texts.isEmpty()) out << QStringLiteral("texts") << texts;
    out << QStringLiteral("pages");
    for (int i = 0; i < container.requiredPagesCount(); ++i) out << QStringLiteral("  ") + rectText(container.rectOfPageAtIndex(i));
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Whether the segment from a to b runs through r's interior (more than
// half a point in); touching an edge is not entering.
inline bool segmentEntersRect(QPointF a, QPointF b, const QRectF& r)
{
    const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (inner.isEmpty()) return false;
    // Clip the segment to the inner rectangle (Liang-Barsky).
    const qreal dx = b.x() - a.x();
    const qreal dy = b.y() - a.y();
    qreal t0 = 0;
    qreal t1 = 1;
    const qreal p[] = {-dx, dx, -dy, dy};
    const qreal q[] = {a.x() - inner.x(), inner.x() + inner.width() - a.x(), a.y() - inner.y(), inner.y() + inner.height() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] <= 0) return false;
            continue;
        }
        const qreal t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    return t0 < t1;
}

// Faults of a layout: boxes that overlap, and line segments that run
// through a box (a line may only touch a box's edge, where it ends).
inline QStringList layoutFaults(const DiagramObjectsContainer& container)
{
    QStringList faults;
    QList<DiagramPersonObject*> boxes;
    QList<DiagramLineObject*> lines;
    for (const Platform::Ref<BaseDiagramObject>& object : container.objects()) {
        if (auto* box = dynamic_cast<DiagramPersonObject*>(object.get())) boxes.append(box);
        if (auto* line = dynamic_cast<DiagramLineObject*>(object.get())) lines.append(line);
    }
    for (int i = 0; i < boxes.size(); ++i) {
        for (int j = i + 1; j < boxes.size(); ++j) {
            const QRectF overlap = boxes[i]->frame().intersected(boxes[j]->frame());
            if (overlap.width() > 0.01 && overlap.height() > 0.01)
                faults.append(QStringLiteral("boxes overlap: %1 %2 and %3 %4")
                                  .arg(boxes[i]->name(), rectText(boxes[i]->frame()), boxes[j]->name(), rectText(boxes[j]->frame())));
        }
    }
    for (DiagramLineObject* line : lines) {
        const QList<QPointF> points = line->points();
        for (int k = 1; k < points.size(); ++k) {
            for (DiagramPersonObject* box : boxes) {
                if (segmentEntersRect(points[k - 1], points[k], box->frame()))
                    faults.append(QStringLiteral("a line runs through %1 %2").arg(box->name(), rectText(box->frame())));
            }
        }
    }
    return faults;
}

} // namespace ChartTestSupport
