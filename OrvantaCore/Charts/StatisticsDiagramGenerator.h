#pragma once

#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/NameDistributionDiagramGenerator.h"

#include <QList>
#include <QStringList>

// One statistic of the whole tree (the generator's managed object context)
// as a chart: counts in bands or periods as bars over a value axis with a
// legend, a few shares as a pie with a legend.
//
// Option "type": one of allAvailableTypes (0 by default); any other value,
// from the settings or from another device, reads as the first type.
//
// Dates are the persons' and families' cached dates (birth, death,
// marriage); an age is in full years. Persons or families lacking what a
// statistic needs are left out and counted apart (the caption says how
// many). The tree is read in one pass a table, from the store while the
// context holds no unsaved changes, else from the objects themselves.
class StatisticsDiagramGenerator : public BaseDiagramGenerator {
    Q_OBJECT

public:
    enum StatisticType {
        AgeAtDeath = 0,
        AgeAtFirstMarriage = 1,
        ParentAgeAtChildBirth = 2,
        BirthsPerDecade = 3,
        DeathsPerDecade = 4,
        MarriagesPerDecade = 5,
        LifespanByBirthCentury = 6,
        ChildrenPerFamily = 7,
        FirstNames = 8,
        LastNames = 9,
        BirthPlaces = 10,
        BirthMonths = 11,
        DeathMonths = 12,
        GenderRatio = 13,
        LivingAndDeceased = 14,
    };

    StatisticsDiagramGenerator();
    // The generator class by its name and the archive kinds of its bars and slices.
    static void registerClass();

    // Every type, in the order the type list shows them.
    static QList<int> allAvailableTypes();
    // The type's name and a sentence or two on what it shows, in the chart's
    // language; null for a type not available.
    QString nameOfStatisticType(int type) const;
    QString longDescriptionOfStatisticType(int type) const;

    struct Category {
        QString label;
        QList<double> values; // one a series
    };
    struct Statistic {
        int type = 0;
        bool isPie = false;
        // Ranked lists (names, places) are drawn as horizontal bars.
        bool isRanking = false;
        QStringList seriesNames;
        QList<Category> categories;
        QString valueAxisTitle;
        QString categoryAxisTitle;
        qint64 counted = 0;    // persons, families or events that count
        qint64 notCounted = 0; // those lacking what the statistic needs
    };
    // The numbers of the current type; an empty statistic with error set
    // when the tree cannot be read.
    Statistic statistic(Platform::Error* error = nullptr) const;

    QStringList optionKeys() const override;
    QString diagramName() const override;
    // Without a context: DiagramGeneratorNoTreeError. A tree without the
    // numbers a type needs gets a chart that says so, not an error.
    Platform::Error buildDiagramInObjectsContainer(DiagramObjectsContainer* container) override;

protected:
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
