#pragma once

// Which object a ray meets first, among axis-aligned boxes. The boxes are
// filed in a uniform grid over their bounds, walked cell by cell along the
// ray (nearest cell first), so a pick tests only the boxes near the ray and
// stops at the first cell that holds a hit nearer than the cell's far side.

#include <QVector3D>

#include <vector>

class VirtualTreePicker {
public:
    // Box i: centre[i] ± halfExtents[i]. Boxes with no extent are never hit.
    void build(const std::vector<QVector3D>& centres, const std::vector<QVector3D>& halfExtents);
    void clear();
    bool isEmpty() const { return boxes_.empty(); }

    // The index of the nearest box the ray (unit direction) enters ahead of
    // its origin, -1 for none; its distance along the ray in *distance.
    int pick(const QVector3D& origin, const QVector3D& direction, float* distance = nullptr) const;

    // The ray's entry into box i, -1 when it misses (for a check without the grid).
    float hitDistance(int i, const QVector3D& origin, const QVector3D& direction) const;

private:
    struct Box {
        QVector3D min, max;
    };
    std::vector<Box> boxes_;
    QVector3D gridMin_, cellSize_;
    int dims_[3] = {0, 0, 0};
    std::vector<int> cellStart_; // per cell, the start of its entries in cellEntries_ (one more at the end)
    std::vector<int> cellEntries_;
    mutable std::vector<unsigned> stamp_;
    mutable unsigned currentStamp_ = 0;
};
