#ifndef STK_DRIVER_TEST_SUPPORT_H
#define STK_DRIVER_TEST_SUPPORT_H

// Stand-ins for the tests of the run driver: a propagations manager that lets a test watch the
// batches that workers hand back (and, from TestWait.h, the polling for conditions that other
// threads make true).

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "params/stkParameters.h"
#include "run/stkRunProgress.h"
#include "run/stkPropagationsManager.h"

namespace stktest {

// Writes down what a run tells of its progress, one line per tile: "tile 3/10: 2 areas",
// "tile 4/10: empty", "tile 5/10: failed"; "chunk 1-3 of 10" and "final export" on lines of their
// own. File progress is only counted.
class ProgressTranscript : public stkRunProgress {
  public:
    void ChunkStarted(int first, int last, int tilesNb) override {
        text += "chunk " + std::to_string(first + 1) + "-" + std::to_string(last + 1) + " of " +
                std::to_string(tilesNb) + "\n";
    }
    void TileStarted(int index, int tilesNb) override {
        text += "tile " + std::to_string(index + 1) + "/" + std::to_string(tilesNb) + ": ";
    }
    void TileEmpty() override { text += "empty\n"; }
    void TileFailed() override { text += "failed\n"; }
    void TileSourcesFound(int areasNb) override { text += std::to_string(areasNb) + " areas\n"; }
    void FinalExportStarted() override { text += "final export\n"; }
    void FileProgress(double done) override {
        ++fileProgressCalls;
        lastFileProgress = done;
    }

    std::string text;
    int fileProgressCalls = 0;
    double lastFileProgress = -1.0;
};

// A propagations manager that calls onBatch before it takes a finished batch and onLoadUp before
// it loads the tile above one of a propagation's tiles, both on the worker thread. onBatch may
// throw, like an export that runs out of memory.
class WatchedManager : public stkPropagationsManager {
  public:
    using stkPropagationsManager::stkPropagationsManager;

    void AddFinishedPropagations(std::vector<stkPropagation*>& batch) override {
        if (onBatch) onBatch(batch);
        stkPropagationsManager::AddFinishedPropagations(batch);
    }
    bool LoadNeighbourTile(stkPropagation* propagation, int tileIndex, stkTileSide side) override {
        if (side == stkTileSide::Up && onLoadUp) onLoadUp(propagation);
        return stkPropagationsManager::LoadNeighbourTile(propagation, tileIndex, side);
    }

    std::function<void(std::vector<stkPropagation*>&)> onBatch;
    std::function<void(stkPropagation*)> onLoadUp;
};

// A run named runName writing into the folder: sources are cells above 0, D8 spreading, the
// default persistence weights and a reach angle of 20 degrees; no output selected.
inline stkParameters D8Run(const wxString& folder, const wxString& runName) {
    stkParameters p;
    p.runName = runName;
    p.SetOutputDir(folder);
    p.sourceCondition = GT;
    p.sourceValue = 0.0;
    p.spreadingParameters.algorithm = "d8";
    p.persistenceParameters.algorithm = "weights";
    p.persistenceParameters.weightsOption = "default";
    p.frictionParameters.algorithm = "reach-angle";
    p.frictionParameters.reachAngle = 20.0;
    return p;
}


}  // namespace stktest

#endif
