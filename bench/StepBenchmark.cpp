// Micro-benchmark of the per-cell step: one propagation from one source cell, on tiles held in
// memory, timed per step as the propagation grows from about 10^2 to 10^5 steps. A flat time per
// step means the step does not slow down with the size of its propagation.
//
// Each family is a terrain and a spreading model, with a reach angle of 22 degrees and a velocity
// limit of 40 m/s. The size of a propagation is set by its runout: the terrain is a concave slope
// (40 degrees at the top, easing to flat at the bottom) and the source row is chosen, once per
// size, so that the drop left before the slope eases below the reach angle stops the mass after
// about the wanted number of steps. Nothing cuts a propagation short.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include "base/stkTypes.h"
#include "BenchTileGrid.h"
#include "engine/stkCellFlow.h"
#include "models/stkFactory.h"
#include "engine/stkListCells.h"
#include "params/stkParameters.h"
#include "engine/stkPropagation.h"
#include "engine/stkSpreading.h"

namespace {

using stkbench::MemoryTileGrid;

const double kCellSize = 10.0;
const double kReachAngle = 22.0;
const double kMaxVelocity = 40.0;
const long long kSizes[] = {100, 1000, 10000, 100000};

struct Family {
    const char* name;
    const char* description;
    const char* spreading;
    double holmgrenX;
    double holmgrenDh;
    int cols;
    int rows;
};

// Wide: Holmgren's exponent 1 spreads the mass over a broad fan, with many cells queued at once.
// Narrow: a high exponent without raise keeps the mass in a tongue less than half as wide, which
// runs about three times further for the same number of steps. (Higher exponents and D8 make paths
// so thin that 10^5 steps would need a runout of over 100 km.)
const Family kFamilies[] = {
    {"wide", "holmgren x 1 dh 2 on a broad slope", "holmgren", 1.0, 2.0, 2044, 2044},
    {"narrow", "holmgren x 8 dh 0 on a long slope", "holmgren", 8.0, 0.0, 260, 4084},
};

// A slope falling to the south whose angle eases from 40 degrees at the top to 0 at the bottom
// row, with a gentle roughness across so that the mass does not move in perfectly straight lines.
RasterMatrix ConcaveSlope(int cols, int rows) {
    RasterMatrix heights(rows, cols);
    const double length = rows * kCellSize;
    const double topGradient = std::tan(40.0 * kPi / 180.0);
    for (int r = 0; r < rows; ++r) {
        const double y = r * kCellSize;
        const double along = 0.5 * topGradient * length * (1.0 - y / length) * (1.0 - y / length);
        for (int c = 0; c < cols; ++c) {
            const double x = c * kCellSize;
            heights(r, c) = along + 0.3 * std::sin(2.0 * kPi * x / 170.0) * std::cos(2.0 * kPi * y / 230.0);
        }
    }
    return heights;
}

stkParameters ModelParameters(const Family& family) {
    stkParameters p;
    p.spreadingParameters.algorithm = family.spreading;
    p.spreadingParameters.holmgrenExponent = family.holmgrenX;
    p.spreadingParameters.holmgrenDh = family.holmgrenDh;
    p.persistenceParameters.algorithm = "weights";
    p.persistenceParameters.weightsOption = "default";
    p.frictionParameters.algorithm = "reach-angle";
    p.frictionParameters.reachAngle = kReachAngle;
    p.frictionParameters.maxVelocity = kMaxVelocity;
    return p;
}

// The terrain and the spreading algorithm of a family, shared by all its sizes.
struct Terrain {
    explicit Terrain(const Family& family)
        : grid(ConcaveSlope(family.cols, family.rows), kCellSize), sourceCol(family.cols / 2) {
        bool success = false;
        spreading.reset(stkFactory::MakeSpreadingAlgorithm(ModelParameters(family), success));
        if (!success) spreading.reset();
    }
    MemoryTileGrid grid;
    int sourceCol;  // the middle column: on a wide slope, the border between two tile columns
    std::unique_ptr<stkSpreading> spreading;
};

struct Outcome {
    long long steps = 0;
    long long storedCells = 0;
    int runoutRows = 0;  // from the source row to the lowest row reached
};

// Propagates the mass of one source cell, in the middle column at the given DEM row, to its end.
// The propagation is returned so that its destruction stays out of any timing.
std::unique_ptr<stkPropagation> Propagate(Terrain& terrain, int sourceRow, Outcome& outcome,
                                          benchmark::State* timed = nullptr) {
    int tileX = 0, tileY = 0, row = 0, col = 0;
    terrain.grid.Locate(sourceRow, terrain.sourceCol, tileX, tileY, row, col);
    std::unique_ptr<stkPropagation> propagation(new stkPropagation(&terrain.grid));
    propagation->AddTile(tileX, tileY, terrain.grid.Tile(tileX, tileY), nullptr);
    stkCellFlow* source = new stkCellFlow(propagation.get(), terrain.spreading.get());
    source->SetPosition(0, row, col);
    propagation->GetQueue()->Push(source);
    if (timed) timed->ResumeTiming();
    propagation->Propagate();
    if (timed) timed->PauseTiming();

    outcome.steps = propagation->GetStepsNb();
    outcome.storedCells = 0;
    int lowest = sourceRow;
    for (int t = 0; t < propagation->GetTilesNb(); ++t) {
        const stkPropagationTile& tile = propagation->GetTile(t);
        outcome.storedCells += static_cast<long long>(tile.cells.size());
        for (size_t c = 0; c < tile.cells.size(); ++c) {
            if (tile.cells[c].proportion > 0.0) {
                lowest = std::max(lowest, tile.tileY * kTileStep + UnpackRow(tile.positions[c]));
            }
        }
    }
    outcome.runoutRows = lowest - sourceRow;
    return propagation;
}

// The source row whose propagation comes nearest the wanted number of steps. A source lower on
// the slope has less drop left before the slope eases below the reach angle, so its mass stops
// sooner: a bisection on the row.
struct Case {
    int sourceRow = 0;
    Outcome outcome;
};

Case Calibrate(Terrain& terrain, int rows, long long wanted) {
    int high = 8;          // top of the slope: the longest runout
    int low = rows - 8;    // where the slope has eased to nothing: no runout
    Case best;
    double bestError = 1e300;
    while (low - high > 1) {
        const int middle = (low + high) / 2;
        Outcome outcome;
        Propagate(terrain, middle, outcome);
        const double error = std::fabs(std::log(static_cast<double>(std::max(outcome.steps, 1LL)) / wanted));
        if (error < bestError) {
            bestError = error;
            best.sourceRow = middle;
            best.outcome = outcome;
        }
        if (outcome.steps > wanted) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return best;
}

// Terrains and calibrated cases are made on first use and kept for the whole process.
Terrain& TerrainOf(int family) {
    static std::map<int, std::unique_ptr<Terrain>> terrains;
    std::unique_ptr<Terrain>& terrain = terrains[family];
    if (!terrain) terrain.reset(new Terrain(kFamilies[family]));
    return *terrain;
}

const Case& CaseOf(int family, long long wanted) {
    static std::map<std::pair<int, long long>, Case> cases;
    const std::pair<int, long long> key(family, wanted);
    auto found = cases.find(key);
    if (found == cases.end()) {
        found = cases.emplace(key, Calibrate(TerrainOf(family), kFamilies[family].rows, wanted)).first;
    }
    return found->second;
}

void StepBenchmark(benchmark::State& state, int family, long long wanted) {
    Terrain& terrain = TerrainOf(family);
    if (!terrain.spreading) {
        state.SkipWithError("the spreading algorithm could not be built");
        return;
    }
    const Case& c = CaseOf(family, wanted);
    Outcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<stkPropagation> done = Propagate(terrain, c.sourceRow, outcome, &state);
        done.reset();
        state.ResumeTiming();
    }
    state.counters["steps"] = static_cast<double>(outcome.steps);
    state.counters["cells"] = static_cast<double>(outcome.storedCells);
    state.counters["runout"] = outcome.runoutRows;
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(outcome.steps),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// The console table, then per family the time per step of the largest propagation over that of
// the smallest.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    explicit SummaryReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            auto perStep = run.counters.find("per_step");
            if (perStep != run.counters.end()) m_perStep[run.benchmark_name()] = perStep->second.value;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const Family& family : kFamilies) {
            const std::string prefix = std::string("Step/") + family.name + "/";
            auto smallest = m_perStep.find(prefix + std::to_string(kSizes[0]));
            auto largest = m_perStep.find(prefix + std::to_string(kSizes[3]));
            if (smallest == m_perStep.end() || largest == m_perStep.end() || smallest->second <= 0.0) continue;
            if (!header) {
                std::printf("\nTime per cell step, largest propagation over smallest (flat: 1.0):\n");
                header = true;
            }
            std::printf("  %-7s %6.2f   (%s)\n", family.name, largest->second / smallest->second, family.description);
        }
    }

  private:
    std::map<std::string, double> m_perStep;
};

}  // namespace

int main(int argc, char** argv) {
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        std::fprintf(stderr, "Failed to initialise wxWidgets.\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr());

    for (int family = 0; family < static_cast<int>(sizeof kFamilies / sizeof kFamilies[0]); ++family) {
        for (long long size : kSizes) {
            const std::string name = std::string("Step/") + kFamilies[family].name + "/" + std::to_string(size);
            benchmark::RegisterBenchmark(name.c_str(), StepBenchmark, family, size)->Unit(benchmark::kMillisecond);
        }
    }
    // Our table with its summary replaces the console table only; other formats stay as asked.
    bool console = true;
    bool colour = isatty(STDOUT_FILENO) != 0;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument.rfind("--benchmark_format=", 0) == 0 && argument != "--benchmark_format=console") console = false;
        if (argument == "--benchmark_color=false" || argument == "--benchmark_color=no") colour = false;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    SummaryReporter reporter(colour);
    benchmark::RunSpecifiedBenchmarks(console ? &reporter : nullptr);
    benchmark::Shutdown();
    return 0;
}
