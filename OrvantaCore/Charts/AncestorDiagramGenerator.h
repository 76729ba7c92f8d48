#pragma once

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"

// The ancestor chart: the person's box at the bottom, the parents above it,
// their parents above them, up to "numberOfGenerations" rows (the person's
// own included; 5 by default, 1 to 30). With "showNumbers" (on by default)
// each box carries its Kekule number: the person 1, a person n's father 2n,
// mother 2n + 1.
//
// An ancestor reached along several lines (cousins who married) has a box on
// each line, but their own ancestors are drawn above the first of them only
// (the lowest number); the later boxes carry "n = m", naming the box that
// continues. So the chart never repeats a branch and never loops, even when
// damaged data make a person their own ancestor.
//
// The double and fractal ancestor charts are drawn from the same ancestry
// with the same options, in shapes of their own.
class AncestorDiagramGenerator : public BaseDiagramGenerator {
    Q_OBJECT

public:
    // Drawn over a backdrop picture when the pane's settings ask for one.
    static bool supportsBackdrop() { return true; }
    static inline const QString NumberOfGenerationsKey = QStringLiteral("numberOfGenerations");
    static inline const QString ShowNumbersKey = QStringLiteral("showNumbers");

    AncestorDiagramGenerator();

    QStringList optionKeys() const override;
    QString diagramName() const override;
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;

protected:
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
