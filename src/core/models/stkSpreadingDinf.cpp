#include "models/stkSpreadingDinf.h"

#include <cmath>
#include <limits>

#include "base/stkTypes.h"
#include "engine/stkCellFlow.h"

namespace {

const int kMaxPasses = 49;

// The eight facets, counter-clockwise from the right neighbour. Window indices:
//   0 1 2
//   3 4 5
//   6 7 8
struct Facet {
    int e1;  // cardinal neighbour
    int e2;  // diagonal neighbour
    int ac;  // quarter turns of the facet's base direction
    int af;  // +1 when the angle turns from e1 towards e2 counter-clockwise, -1 clockwise
};
const Facet kFacets[8] = {
    {5, 2, 0, 1}, {1, 2, 1, -1}, {1, 0, 1, 1}, {3, 0, 2, -1},
    {3, 6, 2, 1}, {7, 6, 3, -1}, {7, 8, 3, 1}, {5, 8, 4, -1},
};

// Neighbours counter-clockwise from the right one, once round and back to the right one.
const int kRing[9] = {5, 2, 1, 0, 3, 6, 7, 8, 5};

}  // namespace

Neighbourhood stkSpreadingDinf::GetWeights(stkCellFlow* cell, double raise) const {
    // The window is read from the cell's DEM tile around its position: its centre is the cell's
    // own height in that tile.
    const Neighbourhood heights = cell->GetHeightsArray();
    return Weights(heights, heights(4), cell->GetCellDistances()(5));
}

Neighbourhood stkSpreadingDinf::Weights(const Neighbourhood& heights, double cellHeight, double cellSize) {
    const double d = cellSize;
    const double diagonal = std::sqrt(std::pow(d, 2) + std::pow(d, 2));
    Neighbourhood h = heights;
    double e0 = h(4);
    double alpha = std::numeric_limits<double>::quiet_NaN();

    for (int pass = 0; pass < kMaxPasses; ++pass) {
        int best = -1;
        double bestSlope = -std::numeric_limits<double>::infinity();
        double bestAngle = 0.0;
        for (int f = 0; f < 8; ++f) {
            const int e1 = kFacets[f].e1;
            const int e2 = kFacets[f].e2;
            const bool lower1 = cellHeight - h(e1) > 0.0;
            const bool lower2 = cellHeight - h(e2) > 0.0;
            double a = 0.0;
            double s = 0.0;
            if (lower1 && lower2) {
                double s1 = (e0 - h(e1)) / d;
                if (s1 == 0.0) s1 = 0.01;
                const double s2 = (h(e1) - h(e2)) / d;
                a = std::atan(s2 / s1);
                s = std::sqrt(std::pow(s1, 2) + std::pow(s2, 2));
                if (a < 0.0) {
                    a = 0.0;
                    s = s1;
                }
                if (a > kPi / 4.0) {
                    a = kPi / 4.0;
                    s = (e0 - h(e2)) / diagonal;
                }
            } else if (lower1) {
                a = 0.0;
                s = (e0 - h(e1)) / d;
            } else if (lower2) {
                a = kPi / 4.0;
                s = (e0 - h(e2)) / diagonal;
            }
            // Strictly steeper only: on ties the lower facet number wins.
            if (s > bestSlope) {
                best = f;
                bestSlope = s;
                bestAngle = a;
            }
        }
        if (best >= 0) {
            alpha = kFacets[best].ac * kPi / 2.0 + kFacets[best].af * bestAngle;
            if (!std::isnan(alpha)) break;
        }

        // Heights that are not finite left no direction: retry from just above the lowest one.
        double lowest = std::numeric_limits<double>::infinity();
        for (int k = 0; k < 9; ++k) {
            if (h(k) < lowest) lowest = h(k);
        }
        e0 = lowest + 1.0;
        h(4) = e0;
        alpha = std::numeric_limits<double>::quiet_NaN();
    }
    return DirectionWeights(alpha);
}

Neighbourhood stkSpreadingDinf::DirectionWeights(double alpha) {
    Neighbourhood w = Neighbourhood::Zero();
    const double q = alpha / (kPi / 4.0);
    if (q == std::round(q) && q >= 0.0 && q <= 8.0) {
        w(kRing[static_cast<int>(q)]) = 1.0;
    } else if (q > 0.0 && q < 8.0) {
        const double k = std::floor(q);
        const double f = q - k;
        const int i = static_cast<int>(k);
        w(kRing[i]) = 1.0 - f;
        w(kRing[i + 1]) = f;
    }
    return w;
}
