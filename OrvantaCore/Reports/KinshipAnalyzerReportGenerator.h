#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "OrvantaCore/Charts/RelationshipNamer.h"

// The relatives of one person, of the kinds its options choose, grouped by
// kind (partners, parents, ancestors, brothers and sisters, children,
// descendants, uncles and aunts, nephews and nieces, cousins, and the
// in-laws), each with a clickable name, the dates of birth and death and
// what the relative is to the person in the report's language
// ("great-grandmother", "second cousin once removed", "half-brother",
// "sister-in-law"), worked out from the generations to the nearest common
// ancestor. A relative of several kinds is listed once, under the nearest.
//
// Options (the kinship diagram of the options popover): the switches
// "showPartners", "showParents", "showParentsInLaw", "showChildren",
// "showChildrenInLaw", "showBrothersAndSisters",
// "showBrothersAndSistersInLaw", "showUnclesAndAuntsInLaw", and the depths
// in generations "grandparentsDepth", "grandparentsInLawDepth",
// "grandchildrenDepth", "grandchildrenInLawDepth", "nephewsAndNeicesDepth",
// "unclesAndAuntsDepth", "siblingsOfUnclesAndAuntsDepth" (0 to 48) and
// "nephewsAndNeicesInLawDepth" (0 to 12); "useTextualStyle". A kind is
// taken in under the same conditions as the diagram tints its box green
// (grandparents need "showParents" as well, and so on).
class KinshipAnalyzerReportGenerator : public BaseReportGenerator {
public:
    explicit KinshipAnalyzerReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("KinshipReportMaskIcon"); }
    static QString subjectEntityName() { return QStringLiteral("Person"); }

    QStringList optionKeys() const override;
    bool flag(const QString& key) const;
    int depth(const QString& key) const;

    // The kinds of relatives, in the report's order.
    enum class Group {
        Partners,
        Parents,
        Ancestors,
        Siblings,
        Children,
        Descendants,
        UnclesAndAunts,
        NephewsAndNieces,
        Cousins,
        ParentsInLaw,
        GrandparentsInLaw,
        SiblingsInLaw,
        ChildrenInLaw,
        GrandchildrenInLaw,
        NephewsAndNiecesInLaw,
        UnclesAndAuntsByMarriage,
    };
    struct Relative {
        Platform::Ref<Person> person;
        Kinship kinship;
        Group group = Group::Partners;
    };
    // The person's relatives of the chosen kinds, each once, group by group
    // in the report's order; within a group nearest first, then by birth.
    QList<Relative> relatives() const;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    Platform::ManagedObject* subjectObject() const override;
    QString missingSubjectErrorKey() const override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
