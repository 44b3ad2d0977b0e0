#ifndef STK_ENGINE_TEST_SUPPORT_H
#define STK_ENGINE_TEST_SUPPORT_H

// Small grids, tiles and stand-in models made in memory for the engine tests.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ModelTestHelpers.h"
#include "engine/stkCellFlow.h"
#include "data/stkDataInterfaceRaster.h"
#include "data/stkDatasetRaster.h"
#include "engine/stkFriction.h"
#include "engine/stkNeighbourhoodMath.h"
#include "engine/stkNeighbourTileLoader.h"
#include "engine/stkPersistence.h"
#include "engine/stkPropagation.h"
#include "engine/stkSpreading.h"
#include "tiles/stkTileDem.h"
#include "tiles/stkTilesManager.h"

namespace stktest {

// An input dataset without a file: its geometry only, over the in-memory raster interface. With
// withData the raster holds zeros, so that windows can be read from it.
template <typename Dataset>
class MemoryDataset : public Dataset {
  public:
    template <typename... DatasetArguments>
    MemoryDataset(double cellSize, int nbCols, int nbRows, double originX, double originY, bool withData,
                  DatasetArguments... arguments)
        : Dataset(wxEmptyString, arguments...) {
        this->m_grid.cellSize = cellSize;
        this->m_cellDiagonal = cellSize * 1.4142135623730951;
        this->m_grid.nbCols = nbCols;
        this->m_grid.nbRows = nbRows;
        this->m_grid.originX = originX;
        this->m_grid.originY = originY;
        if (withData) this->m_dataInterface->Create(this->m_grid, wxEmptyString, stkRasterOutputOptions());
    }
};

class MemoryDem : public MemoryDataset<stkDatasetDem> {
  public:
    explicit MemoryDem(double cellSize, int nbCols = 0, int nbRows = 0, double originX = 0.0, double originY = 0.0,
                       bool withData = false)
        : MemoryDataset<stkDatasetDem>(cellSize, nbCols, nbRows, originX, originY, withData) {}
};

class MemoryReachAngles : public MemoryDataset<stkDatasetReachAngles> {
  public:
    MemoryReachAngles(double cellSize, int nbCols, int nbRows, double originX, double originY)
        : MemoryDataset<stkDatasetReachAngles>(cellSize, nbCols, nbRows, originX, originY, true,
                                               static_cast<stkDatasetRaster*>(nullptr), wxString()) {}
};

// A DEM held whole in memory and cut into tiles by the tile grid's arithmetic (tiles of tileSize
// cells overlapping by 4), with a neighbour loader that links them like the propagations manager
// does: no tile beyond the grid, and tiles listed in failing cannot be loaded.
class MemoryTileGrid : public stkNeighbourTileLoader {
  public:
    struct Load {
        stkTileSide side;
        int tileIndex;
    };

    MemoryTileGrid(const RasterMatrix& heights, double cellSize, int tileSize = 1024)
        : m_dem(cellSize, static_cast<int>(heights.cols()), static_cast<int>(heights.rows())), m_tileSize(tileSize) {
        nbX = stkTilesManager::ComputeTilesNb(static_cast<int>(heights.cols()), tileSize);
        nbY = stkTilesManager::ComputeTilesNb(static_cast<int>(heights.rows()), tileSize);
        for (int i = 0; i < nbX; ++i) {
            for (int j = 0; j < nbY; ++j) {
                const int width = stkTilesManager::ComputeTileExtent(i, nbX, static_cast<int>(heights.cols()), tileSize);
                const int height = stkTilesManager::ComputeTileExtent(j, nbY, static_cast<int>(heights.rows()), tileSize);
                std::unique_ptr<stkTileDem> tile(new stkTileDem(&m_dem));
                tile->SetData(heights.block((tileSize - kTileOverlap) * j, (tileSize - kTileOverlap) * i, height, width));
                m_tiles[std::make_pair(i, j)] = std::move(tile);
            }
        }
    }

    stkTileDem* Tile(int i, int j) { return m_tiles.at(std::make_pair(i, j)).get(); }
    stkDatasetDem* Dem() { return &m_dem; }

    bool LoadNeighbourTile(stkPropagation* propagation, int t, stkTileSide side) override {
        loads.push_back({side, t});
        const int x = propagation->GetTileX(t) + SideStepX(side);
        const int y = propagation->GetTileY(t) + SideStepY(side);
        if (x < 0 || x >= nbX || y < 0 || y >= nbY || !Usable(x, y)) return false;
        propagation->LinkTile(t, side, x, y, Tile(x, y), nullptr);
        return true;
    }

    int nbX = 0;
    int nbY = 0;
    std::set<std::pair<int, int>> failing;
    std::vector<Load> loads;

  private:
    bool Usable(int i, int j) const { return failing.count(std::make_pair(i, j)) == 0; }

    MemoryDem m_dem;
    int m_tileSize;
    std::map<std::pair<int, int>, std::unique_ptr<stkTileDem>> m_tiles;
};

// Stand-in models driven by functions of the cell. Like the real friction models, the friction
// refreshes the cell's zigzag flags through GetDistances.
typedef std::function<Neighbourhood(stkCellFlow*)> CellFunction;

class StubFriction : public stkFriction {
  public:
    explicit StubFriction(CellFunction energies) : m_energies(std::move(energies)) {}
    Neighbourhood ComputeEnergies(stkCellFlow* cell) const override {
        cell->GetDistances();
        return m_energies(cell);
    }

  private:
    CellFunction m_energies;
};

class StubPersistence : public stkPersistence {
  public:
    explicit StubPersistence(CellFunction weights, bool usesDirMemory = false)
        : stkPersistence(usesDirMemory), m_weights(std::move(weights)) {}
    Neighbourhood GetPersistenceMatrix(stkCellFlow* cell) const override { return m_weights(cell); }

  private:
    CellFunction m_weights;
};

// Records the raise of every GetWeights call (the tests are single-threaded).
class StubSpreading : public stkSpreading {
  public:
    typedef std::function<Neighbourhood(stkCellFlow*, double)> WeightsFunction;

    explicit StubSpreading(WeightsFunction weights, bool avoidStraightPatterns = false)
        : stkSpreading(avoidStraightPatterns), m_weights(std::move(weights)) {}
    Neighbourhood GetWeights(stkCellFlow* cell, double raise) const override {
        raises.push_back(raise);
        return m_weights(cell, raise);
    }

    mutable std::vector<double> raises;

  private:
    WeightsFunction m_weights;
};

inline Neighbourhood Constant(double value) {
    return Neighbourhood::Constant(value);
}

// Weights proportional to the drop towards each neighbour, raised by raise: max(0, raise - dz).
inline Neighbourhood DropWeights(stkCellFlow* cell, double raise) {
    Neighbourhood weights = (raise - cell->GetHeightDifferences()).max(0.0);
    weights(4) = 0.0;
    return weights;
}

// Finished propagations made by hand for the outputs, which read only the records' tile positions
// and their stored cells: the records borrow one small flat tile.
class StoredPropagations {
  public:
    StoredPropagations() : m_dem(1.0), m_tile(&m_dem) { m_tile.SetData(RasterMatrix::Zero(6, 6)); }

    // A propagation with one stored cell at local (row, col) of a record of tile (x, y).
    stkPropagation& Stored(int x, int y, int row, int col, double proportion, double energy = 0.0) {
        m_propagations.push_back(std::make_unique<stkPropagation>(nullptr));
        stkPropagation* propagation = m_propagations.back().get();
        propagation->AddTile(x, y, &m_tile, nullptr);
        stkCellFlow* cell = new stkCellFlow(propagation, nullptr);
        cell->SetPosition(0, row, col);
        cell->proportion = proportion;
        cell->energy = energy;
        propagation->StoreCell(cell);
        return *propagation;
    }

  private:
    MemoryDem m_dem;
    stkTileDem m_tile;
    std::vector<std::unique_ptr<stkPropagation>> m_propagations;
};

}  // namespace stktest

#endif
