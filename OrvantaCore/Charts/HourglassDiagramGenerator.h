#pragma once

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"

// The hourglass chart: the person's box in the waist, the ancestors above it
// as in the ancestor chart (with Kekule numbers, a repeated ancestor marked
// "n = m") and the descendants below it as in the descendant chart (partners
// beside each person, children hanging from the family's bar), both halves
// sharing the person's box. "numberOfAncestorGenerations" (4 by default) and
// "numberOfDescendantGenerations" (3) count generations beyond the person,
// 1 to 30 each.
class HourglassDiagramGenerator : public BaseDiagramGenerator {
    Q_OBJECT

public:
    // Drawn over a backdrop picture when the pane's settings ask for one.
    static bool supportsBackdrop() { return true; }
    HourglassDiagramGenerator();

    QStringList optionKeys() const override;
    QString diagramName() const override;
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;

protected:
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
