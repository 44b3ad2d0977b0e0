// One source area propagated cell by cell with the real models, on a DEM held in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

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

namespace {

// A 48 x 48 slope falling south, cut by gullies, within a 2-cell frame without heights.
RasterMatrix GulliedScene() {
    const int size = 48;
    RasterMatrix heights = RasterMatrix::Constant(size, size, std::nan(""));
    for (int r = 2; r < size - 2; ++r) {
        for (int c = 2; c < size - 2; ++c) {
            heights(r, c) = 1000.0 - 7.0 * r + 0.04 * r * r + 4.0 * std::cos(c / 3.0) + 0.01 * r * c;
        }
    }
    return heights;
}

// What a propagation stored, by DEM cell: row, column, proportion and energy.
typedef std::tuple<int, int, double, double> StoredAt;

// The cells stored by a propagation from the DEM cell (row, col), on tiles of tileSize cells.
std::vector<StoredAt> StoredCells(const RasterMatrix& heights, int tileSize, int row, int col,
                                  const stkParameters& parameters, stkSpreading* spreading) {
    MemoryTileGrid grid(heights, 10.0, tileSize);
    const int step = tileSize - kTileOverlap;
    const int i = std::min((col - kTileMargin) / step, grid.nbX - 1);
    const int j = std::min((row - kTileMargin) / step, grid.nbY - 1);
    stkPropagation propagation(&grid);
    propagation.AddTile(i, j, grid.Tile(i, j), nullptr);
    stkCellFlow* source = nullptr;
    if (parameters.persistenceParameters.algorithm == "memory") {
        stkCellFlowDirMemory* memory = new stkCellFlowDirMemory(&propagation, spreading);
        memory->SetMemoryLength(parameters.persistenceParameters.memoryLength);
        memory->ResetMemory();
        source = memory;
    } else {
        source = new stkCellFlow(&propagation, spreading);
    }
    source->SetPosition(0, row - j * step, col - i * step);
    propagation.GetQueue()->Push(source);
    propagation.Propagate();

    std::vector<StoredAt> stored;
    for (int t = 0; t < propagation.GetTilesNb(); ++t) {
        const stkPropagationTile& tile = propagation.GetTile(t);
        for (size_t k = 0; k < tile.cells.size(); ++k) {
            stored.emplace_back(tile.tileY * step + UnpackRow(tile.positions[k]),
                                tile.tileX * step + UnpackCol(tile.positions[k]), tile.cells[k].proportion,
                                tile.cells[k].energy);
        }
    }
    std::sort(stored.begin(), stored.end());
    return stored;
}

}  // namespace

// A propagation behaves as on one tile as large as the DEM, whatever the tile grid: the same scene
// placed at several places of a larger DEM without heights, cut into tiles of 32 cells, gives the
// same cells with the same values, bit for bit, as alone on one tile, wherever it crosses tile
// borders and corners, up to the grid's last, narrow tiles.
TEST(ModelRunOut, PropagationCrossingTileBordersStoresWhatItStoresOnOneTile) {
    struct Model {
        const char* name;
        const char* spreading;
        const char* friction;
        const char* persistence;
    };
    const Model models[] = {
        {"holmgren, weights", "holmgren", "reach-angle", "weights"},
        {"dinf, perla, memory", "dinf", "perla", "memory"},
    };
    const RasterMatrix scene = GulliedScene();
    const int sources[][2] = {{4, 9}, {4, 24}, {6, 37}};
    const int placements[][2] = {{5, 5}, {20, 30}, {44, 41}, {72, 72}};
    for (const Model& model : models) {
        SCOPED_TRACE(model.name);
        stktest::LogCapture log;
        stkParameters parameters;
        parameters.spreadingParameters.algorithm = model.spreading;
        parameters.spreadingParameters.holmgrenExponent = 4;
        parameters.spreadingParameters.holmgrenDh = 2;
        parameters.frictionParameters.algorithm = model.friction;
        parameters.frictionParameters.reachAngle = 22.0;
        parameters.frictionParameters.maxVelocity = 40.0;
        parameters.frictionParameters.perlaMu = 0.25;
        parameters.frictionParameters.perlaMd = 150.0;
        parameters.persistenceParameters.algorithm = model.persistence;
        parameters.persistenceParameters.weightsOption = "default";
        parameters.persistenceParameters.memoryLength = 6;
        parameters.persistenceParameters.memoryOpening = 120.0;
        bool ok = false;
        std::unique_ptr<stkSpreading> spreading(stkFactory::MakeSpreadingAlgorithm(parameters, ok));
        ASSERT_TRUE(ok) << log.Dump();

        for (const auto& source : sources) {
            const std::vector<StoredAt> alone =
                StoredCells(scene, kTileSize, source[0], source[1], parameters, spreading.get());
            // Down the scene, across several tile rows of the placed runs.
            ASSERT_FALSE(alone.empty());
            ASSERT_GE(std::get<0>(alone.back()) - source[0], 30) << "the mass must run out";
            for (const auto& at : placements) {
                SCOPED_TRACE(testing::Message() << "source " << source[0] << ", " << source[1] << " at " << at[0]
                                                << ", " << at[1]);
                RasterMatrix heights = RasterMatrix::Constant(120, 120, std::nan(""));
                heights.block(at[0], at[1], scene.rows(), scene.cols()) = scene;
                std::vector<StoredAt> placed =
                    StoredCells(heights, 32, at[0] + source[0], at[1] + source[1], parameters, spreading.get());
                for (StoredAt& cell : placed) {
                    std::get<0>(cell) -= at[0];
                    std::get<1>(cell) -= at[1];
                }
                EXPECT_EQ(placed, alone);
            }
        }
        EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
    }
}
