#include "models/stkPersistenceMemory.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <wx/intl.h>
#include <wx/log.h>

#include "base/stkTypes.h"
#include "params/stkOptionChecks.h"
#include "engine/stkCellFlow.h"
#include "engine/stkNeighbourhoodMath.h"

namespace {

// 45-degree sectors of azimuth (clockwise from the up neighbour) centred on the neighbours, laid
// out from -157.5 to 517.5 degrees so that any cone of an accepted opening fits without wrapping.
const int kNbBins = 15;
const double kFirstEdge = -157.5;
const double kBinWidth = 45.0;
// The neighbour of each sector, by its centre azimuth modulo 360 (-135 and 225 are down-left, ...).
const int kBinNeighbour[kNbBins] = {6, 3, 0, 1, 2, 5, 8, 7, 6, 3, 0, 1, 2, 5, 8};

// The sector holding an azimuth; a value on an edge belongs to the lower sector. -1 outside.
int BinOf(double azimuth) {
    for (int j = 0; j < kNbBins; ++j) {
        const double lower = kFirstEdge + j * kBinWidth;
        if (azimuth > lower && azimuth <= lower + kBinWidth) return j;
    }
    return -1;
}

}  // namespace

Neighbourhood stkPersistenceMemory::GetPersistenceMatrix(stkCellFlow* cell) const {
    if (!cell->HasDirMemory()) {
        const double none = std::numeric_limits<double>::quiet_NaN();
        return Cone(none, none, 0, m_memoryLength, m_opening, cell->lastMove);
    }
    const stkCellFlowDirMemory* memoryCell = static_cast<const stkCellFlowDirMemory*>(cell);
    return Cone(memoryCell->GetMeanSlopeX(), memoryCell->GetMeanSlopeY(), memoryCell->GetMemoryCount(), m_memoryLength,
                m_opening, cell->lastMove);
}

Neighbourhood stkPersistenceMemory::Cone(double meanSlopeX, double meanSlopeY, int count, int memoryLength,
                                         double opening, const stkMove& lastMove) {
    const double X = meanSlopeX;
    const double Y = meanSlopeY;
    if ((X == 0.0 && Y == 0.0) || std::isnan(X) || std::isnan(Y)) return EightNeighbours();

    // Mean downhill direction, counter-clockwise from the right neighbour (up at +90), then as an
    // azimuth clockwise from the up neighbour in [0, 360).
    const double beta = std::atan2(Y, -X) * 180.0 / kPi;
    double f = (beta <= 90.0) ? 90.0 - beta : 450.0 - beta;
    if (f < 0.0) f += 360.0;

    // Triangular density of half-width a around f, integrated over each 45-degree sector.
    const double a = opening / 2.0;
    const double g = f - a;
    const double h = f + a;
    const int jg = BinOf(g);
    const int jf = BinOf(f);
    const int jh = BinOf(h);
    if (jg < 0 || jh < 0 || !(jg < jf && jf < jh)) return EightNeighbours();

    const double a2 = std::pow(a, 2);
    Neighbourhood w = Neighbourhood::Zero();
    for (int j = jg; j <= jh; ++j) {
        const double e = kFirstEdge + j * kBinWidth;
        double v;
        if (j == jg) {
            v = std::pow(e + 45 - g, 2) / (2 * a2);
        } else if (j < jf) {
            v = 22.5 * (2 * e + 45 - 2 * g) / a2;
        } else if (j == jf) {
            v = ((e - g + a) * (f - e) + (h - e - 45 + a) * (e + 45 - f)) / (2 * a2);
        } else if (j < jh) {
            v = 22.5 * (2 * h - 2 * e - 45) / a2;
        } else {
            v = std::pow(h - e, 2) / (2 * a2);
        }
        w(kBinNeighbour[j]) += v;
    }
    w(4) = 0.0;

    // A path shorter than the memory: blend towards uniform weights, then close the centre and the
    // cell the mass came from.
    if (count < memoryLength) {
        const double M = static_cast<double>(count) / memoryLength;
        for (int k = 0; k < 9; ++k) {
            w(k) = M * w(k) + (1 - M) / 8;
        }
        w(4) = 0.0;
        if (std::abs(lastMove.dRow) <= 1 && std::abs(lastMove.dCol) <= 1) {
            w(NeighbourIndex(-lastMove.dRow, -lastMove.dCol)) = 0.0;
        }
    }
    return w;
}

bool stkPersistenceMemory::Init(int memoryLength, double opening) {
    // Every moving cell carries two rings of that many values.
    const stkModelOption& length = GetOption(stkOptionId::MemoryLength);
    if (!length.range.Contains(memoryLength)) {
        LogOutOfRange(length, memoryLength);
        return false;
    }
    if (std::isnan(opening)) {
        wxLogError(_("The opening is not a number."));
        return false;
    }
    const stkModelOption& option = GetOption(stkOptionId::MemoryOpening);
    if (!option.range.Contains(opening)) {
        LogOutOfRange(option, opening);
        return false;
    }
    m_memoryLength = memoryLength;
    m_opening = opening;
    return true;
}
