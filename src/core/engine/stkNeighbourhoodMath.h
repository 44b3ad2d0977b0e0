#ifndef STK_NEIGHBOURHOOD_MATH_H
#define STK_NEIGHBOURHOOD_MATH_H

#include <cmath>

#include "base/stkTypes.h"

// Small computations on 3 x 3 windows shared by the spreading, friction and persistence models.

// 1.0 for the eight neighbours, 0 at the centre: every direction equally open.
inline Neighbourhood EightNeighbours() {
    Neighbourhood n = Neighbourhood::Ones();
    n(4) = 0.0;
    return n;
}

// The drop from the centre, raised by raise, to each neighbour over the distance:
// (raise - dz) / d, positive towards lower neighbours; 0 at the centre (its distance is 0).
inline Neighbourhood DropSlopes(const Neighbourhood& dz, const Neighbourhood& d, double raise) {
    Neighbourhood s;
    for (int k = 0; k < 9; ++k) {
        s(k) = (k == 4) ? 0.0 : (raise - dz(k)) / d(k);
    }
    return s;
}

// w(0) + w(1) + ... + w(8), added in index order. Eigen's sum() adds pairwise in an order that
// depends on the vector width of the build, which changes the last bits of the weights.
inline double SumInOrder(const Neighbourhood& w) {
    double sum = 0.0;
    for (int k = 0; k < 9; ++k) sum += w(k);
    return sum;
}

// Every entry divided by the sum of the nine. A sum that is 0 or not finite (no positive weight,
// or an overflow) gives no weight at all rather than NaN.
inline Neighbourhood NormaliseWeights(const Neighbourhood& w) {
    const double sum = SumInOrder(w);
    if (!(sum > 0.0) || !std::isfinite(sum)) return Neighbourhood::Zero();
    return w / sum;
}

#endif
