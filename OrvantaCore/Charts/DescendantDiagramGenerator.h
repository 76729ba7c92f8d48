#pragma once

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"

// The descendant chart: the person's box at the top, the children below,
// family by family, down to "numberOfGenerations" rows (the person's own
// included; 4 by default, 1 to 30). With "showPartners" (on by default) each
// person's partners stand beside them, one box per family in the family
// order (the first to the right, the second to the left, then alternating
// outwards), joined to the person by the family's bar, from whose middle
// that family's children hang; without partners the children hang from the
// person's box.
//
// A family reached twice (descendants who married each other) shows its
// children at the first place only, and a person met again as their own
// descendant (damaged data) is drawn but not followed, so the chart never
// loops.
class DescendantDiagramGenerator : public BaseDiagramGenerator {
    Q_OBJECT

public:
    // Drawn over a backdrop picture when the pane's settings ask for one.
    static bool supportsBackdrop() { return true; }
    DescendantDiagramGenerator();

    QStringList optionKeys() const override;
    QString diagramName() const override;
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;

protected:
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
