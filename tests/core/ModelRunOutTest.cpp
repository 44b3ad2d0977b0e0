// One source area propagated cell by cell with the real models, on a DEM held in memory.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "EngineTestSupport.h"
#include "TestHelpers.h"
#include "engine/stkCellFlow.h"
#include "models/stkFactory.h"
#include "engine/stkListCells.h"
#include "params/stkParameters.h"
#include "engine/stkPropagation.h"
#include "engine/stkSpreading.h"

using stktest::MemoryTileGrid;

// D8 down an inclined plane: 6 m per 10 m cell down to row 100, then 1 m per cell. With a reach
// angle of 20 degrees each step changes the energy by g (dz - 10 tan 20deg): it gains on the steep
// part and loses on the gentle one, and the mass stops where the energy line from the source meets
// the terrain. Tiles of 64 cells make the path cross two tile borders.
TEST(ModelRunOut, D8StopsWhereTheEnergyLineMeetsTheTerrain) {
    stktest::LogCapture log;
    const int rows = 400, cols = 40;
    RasterMatrix heights(rows, cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) heights(r, c) = r <= 100 ? 5000.0 - 6.0 * r : 4400.0 - 1.0 * (r - 100);
    }
    MemoryTileGrid grid(heights, 10.0, 64);

    stkParameters parameters;
    parameters.spreadingParameters.algorithm = "d8";
    parameters.frictionParameters.algorithm = "reach-angle";
    parameters.frictionParameters.reachAngle = 20.0;
    parameters.persistenceParameters.algorithm = "weights";
    parameters.persistenceParameters.weightsOption = "default";
    bool ok = false;
    std::unique_ptr<stkSpreading> spreading(stkFactory::MakeSpreadingAlgorithm(parameters, ok));
    ASSERT_TRUE(ok) << log.Dump();

    const int sourceRow = 10, sourceCol = 20;
    stkPropagation propagation(&grid);
    propagation.AddTile(0, 0, grid.Tile(0, 0), nullptr);
    stkCellFlow* source = new stkCellFlow(&propagation, spreading.get());
    source->SetPosition(0, sourceRow, sourceCol);
    propagation.GetQueue()->Push(source);
    propagation.Propagate();

    // The path by the physics.
    const double loss = 10.0 * std::tan(20.0 * M_PI / 180.0);
    std::vector<double> energies = {0.0};
    for (int row = sourceRow + 1;; ++row) {
        const double drop = row <= 100 ? 6.0 : 1.0;
        const double next = energies.back() + kGravity * (drop - loss);
        if (!(next > 0.0)) break;
        energies.push_back(next);
    }
    const int lastRow = sourceRow + static_cast<int>(energies.size()) - 1;
    ASSERT_GT(lastRow, 2 * 60 + 2) << "the path must cross several tile rows";

    // Every cell of the path is stored once, in the record of the tile whose inner area holds it.
    std::vector<double> found(energies.size(), -1.0);
    size_t stored = 0;
    for (int t = 0; t < propagation.GetTilesNb(); ++t) {
        const stkPropagationTile& tile = propagation.GetTile(t);
        EXPECT_EQ(tile.tileX, 0);
        for (size_t k = 0; k < tile.cells.size(); ++k) {
            const int row = tile.tileY * 60 + UnpackRow(tile.positions[k]);
            EXPECT_EQ(UnpackCol(tile.positions[k]), sourceCol);
            ASSERT_GE(row, sourceRow);
            ASSERT_LE(row, lastRow);
            found[row - sourceRow] = tile.cells[k].energy;
            EXPECT_EQ(tile.cells[k].proportion, 1.0);
            ++stored;
        }
    }
    EXPECT_EQ(stored, energies.size());
    for (size_t n = 0; n < energies.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(found[n], energies[n], 1e-9 * std::max(1.0, energies[n]));
    }
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
}
