#pragma once

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"

#include <QList>

// How the names of the whole tree (the generator's managed object context)
// are distributed: the most frequent names as horizontal bars, longest on
// top, each with its count and share, then one bar for all other names.
//
// Options: "numberOfNames" (bars of their own, 1 to 200, 30 by default) and
// "nameType" (0 last names, the default; 1 first names of men; 2 first
// names of women). A first name is the first of a person's given names.
// Names are compared as written, blanks at either end aside; persons
// without the name are not counted (the caption says how many there are).
//
// Counts come from the store in one grouped query while the persons have no
// unsaved changes, else from the persons themselves.
class NameDistributionDiagramGenerator : public BaseDiagramGenerator {
    Q_OBJECT

public:
    NameDistributionDiagramGenerator();
    // The generator class by its name and the bar's archive kind.
    static void registerClass();

    struct NameCount {
        QString name;
        qint64 count = 0;
    };
    struct Distribution {
        QList<NameCount> names; // every name, most frequent first, ties by name
        qint64 personsWithName = 0;
        qint64 personsWithoutName = 0;
    };
    // The distribution of the chosen name type in the context; an empty one
    // with error set when the tree cannot be read.
    Distribution nameDistribution(Platform::Error* error = nullptr) const;

    QStringList optionKeys() const override;
    QString diagramName() const override;
    // Without a context: DiagramGeneratorNoPersonError's domain with code
    // DiagramGeneratorNoTreeError. A tree without names gets a chart that
    // says so, not an error.
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;

protected:
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};

