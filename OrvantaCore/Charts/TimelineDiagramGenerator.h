#pragma once

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/DiagramGridObject.h"
#include "OrvantaCore/Charts/TimelineDiagramPersonObject.h"

#include <QDateTime>
#include <QList>


// The lives of the tree's persons (the generator's managed object context)
// as bars on a grid of years, one row a person, sorted by birth (then by
// name). A person needs a readable birth date to be placed; the bar ends at
// the death date, at today for a living person, and otherwise at an
// estimated end (birth plus the "maxPersonAge" years, never after today),
// drawn as such. The grid runs from the decade of the first birth to the end
// of the decade of the last end.
class TimelineDiagramGenerator : public BaseDiagramGenerator {
    Q_OBJECT

public:
    TimelineDiagramGenerator();
    // The generator class by its name and the grid's and lives' archive kinds.
    static void registerClass();

    static constexpr qreal pointsPerYear = 8;
    static constexpr qreal rowPitch = 20;

    struct Life {
        Platform::Ref<Person> person;
        QString name;
        QDateTime start;
        QDateTime end;
        TimelineDiagramPersonObject::EndKind endKind = TimelineDiagramPersonObject::EndKind::Known;
        bool isFemale = false;
    };
    // The lives the chart shows, in its order; persons without a readable
    // birth date are counted in unplaced. Empty with error set when the tree
    // cannot be read.
    QList<Life> lives(qint64* unplaced = nullptr, Platform::Error* error = nullptr) const;

    // The first birth and the last end of the lives shown (as last built;
    // read from the tree when nothing is built yet). Invalid without lives.
    QDateTime startingDateOfPersons() const;
    QDateTime endingDateOfPersons() const;
    // The grid of the last build (null before one or without lives).
    DiagramGridObject* gridObject() const { return grid_.get(); }

    QString diagramName() const override;
    // Without a context: DiagramGeneratorNoPersonError's domain with code
    // DiagramGeneratorNoTreeError. A tree without dated births gets a chart
    // that says so.
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;

private:
    void rememberSpan(const QList<Life>& lives);

    Platform::Ref<DiagramGridObject> grid_;
    bool spanKnown_ = false;
    QDateTime start_;
    QDateTime end_;
};
