#pragma once

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/RelationshipNamer.h"

#include <QList>

class Person;

// The relationship chart: the shortest chain of relatives from the start
// person to the target person through parents, children and partners
// (a tie goes to the chain with fewer partners, so kin by blood wins over
// kin by marriage), drawn as boxes that climb a row for every step to a
// parent and drop one for every step to a child. Under each box stands what
// that person is to the start person; above the chain, the whole
// relationship in one sentence ("Anna is Paul's second cousin once removed").
// The names come from RelationshipNamer, as in the kinship report.
//
// Two persons with no such chain build nothing and answer an error of code
// DiagramGeneratorNoRelationError; a missing start or target person answers
// DiagramGeneratorNoPersonError.
class RelationshipDiagramGenerator : public BaseDiagramGenerator {
    Q_OBJECT

public:
    RelationshipDiagramGenerator();

    static void registerClass();

    QString diagramName() const override;
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;

    // The chain from start to target, both ends included; empty when there is
    // none or a person is missing; one person when start is target.
    static QList<Person*> shortestPath(Person* start, Person* target);
    // The steps and flags of a chain shortestPath answered.
    static RelationshipPath relationshipPathForPersons(const QList<Person*>& persons);
    // The whole relationship of target to start as one sentence; empty
    // without a chain.
    QString relationshipDescription() const;
};
