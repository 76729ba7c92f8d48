#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"

#include <QString>

class TreeDiagramBox;

// A small numbered disc on a tree chart box, where the chart draws a person
// a second time: the two boxes of the person carry badges of the same
// number, each naming the box at the other end (nextBoxToFocus), so a click
// takes the reader across. Badges sit above the boxes (z 20).
//
// Style ("treeDiagramBranchLinkNumberBadge"): fillColor, borderColor,
// textColor ("#rrggbb").
class TreeDiagramBranchLinkNumberBadge : public BaseDiagramObject {
public:
    static constexpr double kZPosition = 20;
    static constexpr double kDiameter = 18;

    TreeDiagramBranchLinkNumberBadge();
    ~TreeDiagramBranchLinkNumberBadge() override;
    static Platform::Ref<TreeDiagramBranchLinkNumberBadge> badge() { return Platform::make<TreeDiagramBranchLinkNumberBadge>(); }
    static QString kind() { return QStringLiteral("treeDiagramBranchLinkNumberBadge"); }

    QString diagramObjectKind() const override { return kind(); }
    // A badge has the size of its number: it moves, without handles.
    int editHandlesCount() const override { return 0; }
    QVariantMap styleDefaults() const override;

    // The number the pair shares, as drawn.
    QString numberText() const { return numberText_; }
    void setNumberText(const QString& text);

    // The box the badge sits on (not held), or null.
    TreeDiagramBox* ownerBox() const { return owner_; }
    void setOwnerBox(TreeDiagramBox* box) { owner_ = box; }
    // The box at the other end: the box the paired badge sits on; null
    // when unpaired or that box is gone (a chart read from an archive).
    TreeDiagramBox* nextBoxToFocus() const;
    TreeDiagramBranchLinkNumberBadge* pairedBadge() const { return paired_; }
    // Joins two badges both ways (ending earlier pairings).
    static void pair(TreeDiagramBranchLinkNumberBadge* a, TreeDiagramBranchLinkNumberBadge* b);

    // The frame a badge with the number takes, its centre at point.
    static QRectF frameForNumber(const QString& text, const QPointF& centre);

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;

    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

private:
    QString numberText_;
    TreeDiagramBox* owner_ = nullptr;
    TreeDiagramBranchLinkNumberBadge* paired_ = nullptr;
};
