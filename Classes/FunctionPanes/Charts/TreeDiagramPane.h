#pragma once

#include "Classes/FunctionPanes/Charts/PersonChartPane.h"

// The whole family around the chosen person ("TreeDiagramGenerator"). Where a
// person is drawn twice, numbered badges on both boxes link the two ends: a
// click on a badge moves the view to the box at the other end, and pointing
// at a box lifts its badges above it (z 1001) until the pointer leaves (back
// to 20).
class TreeDiagramPane : public PersonChartPane<TreeDiagramPane> {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("TreeDiagramPane");
    static inline const QString GeneratorName = QStringLiteral("TreeDiagramGenerator");
    static inline const QString NameKey = QStringLiteral("_TopLevelList_TreeDiagramPaneName");
    static inline const QString IconName = QStringLiteral("TreeDiagramMaskIcon");
    static inline const QString& OptionsNibName = DiagramOptionsNibs::Tree;
    static inline const QString& OptionsPresenterName = DiagramOptionsPresenterWithEventSelectionName;
    static constexpr double liftedBadgeZPosition = 1001;
    static constexpr double badgeZPosition = 20;

    using PersonChartPane::PersonChartPane;

    void diagramObjectHasBeenClicked(BaseDiagramObject* object) override;
    void mouseHasEnteredDiagramObject(BaseDiagramObject* object) override;
    void mouseHasExitedDiagramObject(BaseDiagramObject* object) override;

private:
    void setBadgesZPositionOfBox(BaseDiagramObject* object, double z);
};
