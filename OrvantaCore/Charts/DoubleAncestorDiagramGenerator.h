#pragma once

#include "OrvantaCore/Charts/AncestorDiagramGenerator.h"

// The double ancestor chart: the person's box in the middle, the father's
// ancestors spreading to the left and the mother's to the right, generation
// by generation in columns, so twice as many generations fit across a page
// as in the upright ancestor chart. The options are the ancestor chart's:
// "numberOfGenerations" (columns on each side, the person's own included; 5
// by default, 1 to 30) and "showNumbers" (Kekule numbers, on by default).
//
// As in the ancestor chart, a person reached along several lines has a box on
// each, their ancestors follow the first only, and the later boxes read
// "n = m".
class DoubleAncestorDiagramGenerator : public AncestorDiagramGenerator {
    Q_OBJECT

public:
    QString diagramName() const override;
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;
};
