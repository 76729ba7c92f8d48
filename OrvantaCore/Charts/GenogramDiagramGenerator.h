#pragma once

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/GenogramSymbolObject.h"

// The genogram of a person (the index person): the standard symbols, the
// parents as a couple with their own parents above them and their brothers
// and sisters beside them (the father's family to the left, the mother's to
// the right), the index person among their brothers and sisters with
// partners, and the children of every couple below, down to
// "numberOfDescendantGenerations" generations under the index person (2 by
// default, 0 to 10). "numberOfAncestorGenerations" (0 to 2, 2 by default)
// shows no one above the index person (0), the parents' couple (1), or the
// grandparents as well (2).
//
// A couple's bar joins the two symbols; one slash across it marks a
// separation (a divorce filed), two a divorce or annulment. Children hang
// from the middle of the bar.
class GenogramDiagramGenerator : public BaseDiagramGenerator {
    Q_OBJECT

public:
    GenogramDiagramGenerator();

    QStringList optionKeys() const override;
    QString diagramName() const override;
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;

    // The years below a symbol: "1850–1912", "b. 1850", "d. 1912"; empty
    // when neither year is known.
    static QString yearsText(int birthYear, int deathYear, const BaseDiagramGenerator& generator);

protected:
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
