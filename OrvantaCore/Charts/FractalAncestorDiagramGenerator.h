#pragma once

#include "OrvantaCore/Charts/AncestorDiagramGenerator.h"

// The fractal ancestor chart, an H-tree: the person's box in the centre, the
// father to the left and the mother to the right, each parent's father above
// and mother below them, their parents again left and right, turning at
// every generation. The strokes between a person and their parents are the
// H's bars. All boxes of a generation have one size, and each generation's
// stroke is as long as the generation's boxes and everything beyond them
// need, so the figure never overlaps and stays as compact as it can.
// Options as the ancestor chart: "numberOfGenerations" (5 by default, 1 to
// 30, the person's included) and "showNumbers" (on); a repeated ancestor is
// marked "n = m" and not followed again.
class FractalAncestorDiagramGenerator : public AncestorDiagramGenerator {
    Q_OBJECT

public:
    QString diagramName() const override;
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;
};
