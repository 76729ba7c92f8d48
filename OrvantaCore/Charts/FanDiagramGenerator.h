#pragma once

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"

// The fan chart: the person at the centre, the parents in the first ring
// around them, each further generation a ring outside the last, every
// ancestor a sector of their ring (FanDiagramPersonObject). A person's
// sector spans the angle of the two parents' sectors above it, the father's
// on the left (clockwise first), the mother's on the right.
//
// Options: "fanAngle" (the fan's opening in degrees, 90 to 360: 180 a half
// circle, the default, 360 a full circle), "numberOfGenerations" (rings, the
// person's own included: 1 to 15, 5 by default) and "colorMode" (0 by
// generation, 1 by gender).
//
// An ancestor reached along several lines (pedigree collapse) has a sector
// on each line; their own ancestors stand above the first (lowest number)
// only, and the later sectors say "= n" with the number of the one that
// continues, so damaged data that make a person their own ancestor end there.
class FanDiagramGenerator : public BaseDiagramGenerator {
    Q_OBJECT

public:
    // Drawn over a backdrop picture when the pane's settings ask for one.
    static bool supportsBackdrop() { return true; }
    FanDiagramGenerator();
    // The generator class by its name and the sector's archive kind.
    static void registerClass();

    QStringList optionKeys() const override;
    QString diagramName() const override;
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;

    // The radii of the rings: ring g (0 the person) runs from
    // ringRadius(g - 1) to ringRadius(g); ringRadius(-1) is 0.
    static qreal ringRadius(int generation);

protected:
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
