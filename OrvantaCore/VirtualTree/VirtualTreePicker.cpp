/*
 * Finds the nearest axis-aligned box that a ray hits, without testing every box. build sorts the
 * boxes into a uniform grid, with one flat array of box indices and an array of offsets saying
 * where each cell's run begins. pick then walks the ray from cell to cell, tests the boxes listed
 * there with hitDistance and stops once no later cell can hold a nearer hit. pick writes the visit
 * stamps although it is const, so two picks must not run at once on the same object.
 */
#include "OrvantaCore/VirtualTree/VirtualTreePicker.h"

#include <algorithm>
#include <cmath>
#include <limits>

void VirtualTreePicker::clear()
{
    boxes_.clear();
    cellStart_.clear();
    cellEntries_.clear();
    stamp_.clear();
    dims_[0] = dims_[1] = dims_[2] = 0;
}

// A box keeps the index of its input entry, and that index is what pick returns. Surplus entries
// of the longer vector are ignored; with no boxes the picker stays cleared.
void VirtualTreePicker::build(const std::vector<QVector3D>& centres, const std::vector<QVector3D>& halfExtents)
{
    clear();
    const size_t count = std::min(centres.size(), halfExtents.size());
    if (!count) return;
    boxes_.resize(count);
    QVector3D lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    QVector3D hi = -lo;
    for (size_t i = 0; i < count; ++i) {
        // Absolute values keep min at or below max even for a negative half extent.
        const QVector3D h(std::abs(halfExtents[i].x()), std::abs(halfExtents[i].y()), std::abs(halfExtents[i].z()));
        boxes_[i] = {centres[i] - h, centres[i] + h};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], boxes_[i].min[a]);
            hi[a] = std::max(hi[a], boxes_[i].max[a]);
        }
    }
    // About one cell per box, cells as cubic as the bounds allow.
    const QVector3D size = hi - lo;
    // The lower limits keep the volume above zero for flat bounds. Eight boxes in bounds of 4 × 4
    // × 4 give a side of cbrt(64 / 8) = 2 and so 2 × 2 × 2 cells.
    const double volume = std::max(1e-9, double(std::max(size.x(), 1e-3f)) * std::max(size.y(), 1e-3f) * std::max(size.z(), 1e-3f));
    const double side = std::cbrt(volume / double(count));
    for (int a = 0; a < 3; ++a) dims_[a] = std::clamp(int(std::ceil(size[a] / side)), 1, 128);
    gridMin_ = lo;
    for (int a = 0; a < 3; ++a) cellSize_[a] = std::max(size[a] / float(dims_[a]), 1e-6f);
    const size_t cells = size_t(dims_[0]) * dims_[1] * dims_[2];
    // Both ends are inclusive. A box touching the grid's far face would compute an index one past
    // the last cell, which the clamp pulls back.
    const auto cellRange = [&](const Box& b, int from[3], int to[3]) {
        for (int a = 0; a < 3; ++a) {
            from[a] = std::clamp(int((b.min[a] - gridMin_[a]) / cellSize_[a]), 0, dims_[a] - 1);
            to[a] = std::clamp(int((b.max[a] - gridMin_[a]) / cellSize_[a]), 0, dims_[a] - 1);
        }
    };
    // The first pass counts entries per cell and the second places them, so both have to visit the
    // same cells. Counts of 2, 0 and 3 become offsets 0, 2, 2, 5, and cell c owns the entries from
    // cellStart_[c] up to cellStart_[c + 1].
    std::vector<int> counts(cells + 1, 0);
    int from[3], to[3];
    for (const Box& b : boxes_) {
        cellRange(b, from, to);
        for (int z = from[2]; z <= to[2]; ++z)
            for (int y = from[1]; y <= to[1]; ++y)
                for (int x = from[0]; x <= to[0]; ++x) ++counts[(size_t(z) * dims_[1] + y) * dims_[0] + x];
    }
    cellStart_.assign(cells + 1, 0);
    for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] = cellStart_[c] + counts[c];
    cellEntries_.resize(size_t(cellStart_[cells]));
    // A copy serves as write positions, since advancing cellStart_ itself would destroy the
    // offsets.
    std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < boxes_.size(); ++i) {
        cellRange(boxes_[i], from, to);
        for (int z = from[2]; z <= to[2]; ++z)
            for (int y = from[1]; y <= to[1]; ++y)
                for (int x = from[0]; x <= to[0]; ++x) cellEntries_[size_t(fill[(size_t(z) * dims_[1] + y) * dims_[0] + x]++)] = int(i);
    }
    stamp_.assign(boxes_.size(), 0);
    currentStamp_ = 0;
}

// Intersects the ray's ranges between the box's three pairs of faces. The result is in multiples
// of direction's length, 0 when the origin is inside, -1 for a miss or a box without any extent.
float VirtualTreePicker::hitDistance(int i, const QVector3D& origin, const QVector3D& direction) const
{
    const Box& b = boxes_[size_t(i)];
    if (b.min == b.max) return -1;
    // Starting at 0 rules out boxes behind the origin. Along x with direction 1, a box from 2 to 4
    // gives 2 from origin 0, and 0 from origin 3.
    float tNear = 0, tFar = std::numeric_limits<float>::max();
    for (int a = 0; a < 3; ++a) {
        if (std::abs(direction[a]) < 1e-12f) {
            if (origin[a] < b.min[a] || origin[a] > b.max[a]) return -1;
            continue;
        }
        float t0 = (b.min[a] - origin[a]) / direction[a], t1 = (b.max[a] - origin[a]) / direction[a];
        if (t0 > t1) std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return -1;
    }
    return tNear;
}

int VirtualTreePicker::pick(const QVector3D& origin, const QVector3D& direction, float* distance) const
{
    if (boxes_.empty()) return -1;
    // Where the ray enters the grid.
    const QVector3D gridMax = gridMin_ + QVector3D(cellSize_[0] * dims_[0], cellSize_[1] * dims_[1], cellSize_[2] * dims_[2]);
    float tEnter = 0, tExit = std::numeric_limits<float>::max();
    for (int a = 0; a < 3; ++a) {
        if (std::abs(direction[a]) < 1e-12f) {
            if (origin[a] < gridMin_[a] || origin[a] > gridMax[a]) return -1;
            continue;
        }
        float t0 = (gridMin_[a] - origin[a]) / direction[a], t1 = (gridMax[a] - origin[a]) / direction[a];
        if (t0 > t1) std::swap(t0, t1);
        tEnter = std::max(tEnter, t0);
        tExit = std::min(tExit, t1);
    }
    if (tEnter > tExit) return -1;
    // A new stamp marks all boxes as unvisited without touching them. When the counter comes round
    // to 0, old stamps could match again, so they are wiped.
    if (++currentStamp_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        currentStamp_ = 1;
    }
    const QVector3D start = origin + direction * tEnter;
    int cell[3], step[3];
    float tMax[3], tDelta[3];
    // tMax is the ray parameter at the next cell boundary on an axis, tDelta the parameter needed
    // to cross one cell. With cells of 2 from 0, start 3, tEnter 0 and direction 0.5, the cell is
    // 1, tMax is (4 - 3) / 0.5 = 2 and tDelta is 4.
    for (int a = 0; a < 3; ++a) {
        cell[a] = std::clamp(int((start[a] - gridMin_[a]) / cellSize_[a]), 0, dims_[a] - 1);
        if (direction[a] > 0) {
            step[a] = 1;
            tMax[a] = tEnter + ((gridMin_[a] + (cell[a] + 1) * cellSize_[a]) - start[a]) / direction[a];
            tDelta[a] = cellSize_[a] / direction[a];
        } else if (direction[a] < 0) {
            step[a] = -1;
            tMax[a] = tEnter + ((gridMin_[a] + cell[a] * cellSize_[a]) - start[a]) / direction[a];
            tDelta[a] = -cellSize_[a] / direction[a];
        } else {
            step[a] = 0;
            tMax[a] = std::numeric_limits<float>::max();
            tDelta[a] = std::numeric_limits<float>::max();
        }
    }
    int best = -1;
    float bestT = std::numeric_limits<float>::max();
    while (true) {
        const size_t c = (size_t(cell[2]) * dims_[1] + cell[1]) * dims_[0] + cell[0];
        for (int e = cellStart_[c]; e < cellStart_[c + 1]; ++e) {
            const int i = cellEntries_[size_t(e)];
            // A box spanning several cells is tested once per pick; its distance has already been
            // weighed against best.
            if (stamp_[size_t(i)] == currentStamp_) continue;
            stamp_[size_t(i)] = currentStamp_;
            const float t = hitDistance(i, origin, direction);
            if (t >= 0 && (t < bestT || (t == bestT && i < best))) {
                bestT = t;
                best = i;
            }
        }
        // The axis whose boundary comes first. A box listed here may be hit only beyond this cell,
        // with a nearer one still ahead, hence the comparison with tMax before stopping.
        const int axis = tMax[0] < tMax[1] ? (tMax[0] < tMax[2] ? 0 : 2) : (tMax[1] < tMax[2] ? 1 : 2);
        // A hit inside this cell is nearer than anything the next cells hold.
        if (best >= 0 && bestT <= tMax[axis]) break;
        if (tMax[axis] > tExit) break;
        cell[axis] += step[axis];
        if (cell[axis] < 0 || cell[axis] >= dims_[axis]) break;
        tMax[axis] += tDelta[axis];
    }
    // On a miss the caller's distance is left as it was.
    if (best >= 0 && distance) *distance = bestT;
    return best;
}
