// Complete runs on DEMs written by the tests: from the parameter set to the final GeoTIFFs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include "DriverTestSupport.h"
#include "RasterTestTools.h"
#include "TestHelpers.h"
#include "base/stkConfig.h"
#include "base/stkHelpers.h"
#include "params/stkOutputTypes.h"
#include "engine/stkFriction.h"
#include "base/stkMemoryBudget.h"
#include "base/stkNumberFormat.h"
#include "params/stkParameters.h"
#include "run/stkRunProgress.h"
#include "run/stkPropagationsManager.h"
#include "run/stkRunAdmission.h"
#include "run/stkRunExecutor.h"
#include "run/stkThreadsManager.h"

using stktest::LogCapture;
using stktest::ReadRaster;
using stktest::RasterSpec;
using stktest::TempDir;
using stktest::WriteGeoTiff;

namespace {

const char* const kFinalSuffixes[6] = {"_susceptibility_max.tif", "_susceptibility_sum.tif", "_extent_tot.tif",
                                       "_nb_propagations.tif",    "_velocity.tif",           "_energy.tif"};

// Writes the DEM and the sources of a scene into the folder and returns a parameter set that
// reads them and writes every raster output into the folder's "out" sub-folder.
stkParameters MakeRun(const TempDir& dir, const RasterMatrix& dem, const RasterMatrix& sources, double cellSize,
                      const wxString& runName) {
    RasterSpec layout;
    layout.originX = 2600000.0;
    layout.originY = 1200000.0;
    layout.cellSize = cellSize;
    layout.projectionEpsg = "EPSG:2056";
    if (!wxFileName::FileExists(dir.File("dem.tif"))) {
        EXPECT_TRUE(WriteGeoTiff(dir.File("dem.tif"), dem, layout));
        EXPECT_TRUE(WriteGeoTiff(dir.File("sources.tif"), sources, layout));
    }
    stkParameters p = stktest::D8Run(dir.File("out"), runName);
    p.demPath = dir.File("dem.tif");
    p.sourcesPath = dir.File("sources.tif");
    OutputParameters& o = p.outputParameters;
    o.susceptibilityMax = o.susceptibilitySum = o.extentMax = o.extentSum = o.velocity = o.energy = true;
    return p;
}

// Checks the parameter set (creating its run folder) and runs it with the given number of workers.
stkRunExecutor::Result Execute(const stkParameters& parameters, int threads) {
    GetThreadsManager()->SetMaxThreadsNb(threads);
    EXPECT_TRUE(AdmitRun(parameters));
    stkRunExecutor executor(parameters, GetThreadsManager());
    return executor.Execute();
}

wxString FinalPath(const stkParameters& p, int type) {
    return stkPropagationsManager::GetBasePath(p) + kFinalSuffixes[type];
}

std::vector<wxString> FilesOf(const wxString& folder) {
    wxArrayString files;
    wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES);
    std::vector<wxString> names;
    for (const wxString& f : files) names.push_back(wxFileName(f).GetFullName());
    std::sort(names.begin(), names.end());
    return names;
}

// A plane falling towards the south-east (heights fall by `upper` per row and per column), that
// flattens to a fall of `lower` beyond the diagonal row + col = kink.
RasterMatrix DiagonalPlane(int size, double upper, double lower, int kink) {
    RasterMatrix z(size, size);
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const int k = r + c;
            z(r, c) = k <= kink ? 20000.0 - upper * k : 20000.0 - upper * kink - lower * (k - kink);
        }
    }
    return z;
}

// A 40 x 40 plane falling diagonally with one source cell near its top-left corner.
stkParameters OneSourceRun(const TempDir& dir, const wxString& runName) {
    RasterMatrix sources = RasterMatrix::Zero(40, 40);
    sources(5, 5) = 1.0;
    return MakeRun(dir, DiagonalPlane(40, 5.0, 1.0, 60), sources, 10.0, runName);
}

}  // namespace

// A D8 path on a plane falling diagonally: it runs down-right across the corner where four tiles
// meet (local row and column 1020) and stops where the energy line from the source meets the
// terrain. Each diagonal step of length d = cell size x sqrt 2 falling by dz changes the energy by
// g (dz - d tan phi): it gains on the steep part and loses on the gentle one.
TEST(RunEndToEnd, D8PathStopsWhereTheEnergyLineMeetsTheTerrain) {
    LogCapture log;
    TempDir dir;
    const int size = 1500;
    const double cellSize = 10.0;
    const double upper = 5.0;  // per row and per column: 10 m per diagonal step
    const double lower = 1.0;  // 2 m per diagonal step
    const int kink = 2000;
    const int source = 900;  // on the diagonal, 100 steps above the kink
    RasterMatrix sources = RasterMatrix::Zero(size, size);
    sources(source, source) = 1.0;
    stkParameters p = MakeRun(dir, DiagonalPlane(size, upper, lower, kink), sources, cellSize, "d8");

    ASSERT_EQ(Execute(p, 2), stkRunExecutor::Completed) << log.Dump();

    const double d = cellSize * 1.4142135623730951;
    const double tanPhi = std::tan(20.0 * M_PI / 180.0);
    const double gainUpper = kGravity * (2 * upper - d * tanPhi);
    const double gainLower = kGravity * (2 * lower - d * tanPhi);
    ASSERT_GT(gainUpper, 0.0);
    ASSERT_LT(gainLower, 0.0);

    // The path by the physics: 100 steps gaining, then steps losing until the next would leave
    // no energy.
    std::vector<double> energies = {0.0};
    for (int n = 1; n <= 100; ++n) energies.push_back(n * gainUpper);
    while (energies.back() + gainLower > 0.0) energies.push_back(energies.back() + gainLower);
    const int steps = static_cast<int>(energies.size()) - 1;
    ASSERT_GT(source + steps, 1021) << "the path must cross the corner of the four tiles";

    RasterMatrix energy = ReadRaster(FinalPath(p, Energy).ToStdString());
    RasterMatrix velocity = ReadRaster(FinalPath(p, Velocity).ToStdString());
    RasterMatrix extent = ReadRaster(FinalPath(p, ExtentMax).ToStdString());
    RasterMatrix suscept = ReadRaster(FinalPath(p, SusceptibilityMax).ToStdString());
    RasterMatrix count = ReadRaster(FinalPath(p, ExtentSum).ToStdString());
    ASSERT_EQ(energy.rows(), size);

    for (int n = 0; n <= steps; ++n) {
        SCOPED_TRACE(n);
        const int rc = source + n;
        EXPECT_NEAR(energy(rc, rc), energies[n], 1e-6 * std::max(1.0, energies[n]));
        EXPECT_NEAR(velocity(rc, rc), std::sqrt(2.0 * energies[n]), 1e-5 * std::max(1.0, velocity(rc, rc)));
        EXPECT_EQ(extent(rc, rc), 1.0);
        EXPECT_EQ(count(rc, rc), 1.0);
        EXPECT_EQ(suscept(rc, rc), 1.0);
    }
    // Nothing else was reached: the path is exactly the cells above.
    EXPECT_EQ(extent.sum(), steps + 1);
    EXPECT_EQ(extent(source + steps + 1, source + steps + 1), 0.0);
}

TEST(RunEndToEnd, OutputsHaveTheDemGridAndTheirCellTypes) {
    LogCapture log;
    TempDir dir;
    stkParameters p = OneSourceRun(dir, "types");
    ASSERT_EQ(Execute(p, 1), stkRunExecutor::Completed) << log.Dump();

    GDALDataset* reference = static_cast<GDALDataset*>(GDALOpen(dir.File("dem.tif").c_str(), GA_ReadOnly));
    ASSERT_NE(reference, nullptr);
    double referenceTransform[6];
    reference->GetGeoTransform(referenceTransform);
    const GDALDataType types[6] = {GDT_Float32, GDT_Float64, GDT_Byte, GDT_UInt32, GDT_Float32, GDT_Float32};
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(kFinalSuffixes[type]);
        GDALDataset* output = static_cast<GDALDataset*>(GDALOpen(FinalPath(p, type).utf8_str(), GA_ReadOnly));
        ASSERT_NE(output, nullptr);
        double transform[6];
        output->GetGeoTransform(transform);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(transform[k], referenceTransform[k]);
        EXPECT_EQ(output->GetRasterXSize(), 40);
        EXPECT_EQ(output->GetRasterYSize(), 40);
        EXPECT_TRUE(output->GetSpatialRef() && output->GetSpatialRef()->IsSame(reference->GetSpatialRef()));
        EXPECT_EQ(output->GetRasterBand(1)->GetRasterDataType(), types[type]);
        GDALClose(output);
    }
    GDALClose(reference);

    // The run folder holds the final files, the parameters and the run log, and no temporary file.
    std::vector<wxString> files = FilesOf(p.GetRunOutputDir());
    for (const wxString& f : files) EXPECT_FALSE(f.Contains("-tmp")) << f;
    EXPECT_NE(std::find(files.begin(), files.end(), "Stavik parameters.ini"), files.end());
    EXPECT_NE(std::find(files.begin(), files.end(), "Stavik.log"), files.end());
}

// gdalinfo and a GIS show what a final file holds and how it was made: the band's description
// and unit, the program, and the run's parameters under the parameter file's keys.
TEST(RunEndToEnd, OutputsSayWhatTheyHoldAndHowTheyWereMade) {
    LogCapture log;
    TempDir dir;
    stkParameters p = OneSourceRun(dir, "described");
    p.frictionParameters.maxVelocity = 35.5;
    ASSERT_EQ(Execute(p, 2), stkRunExecutor::Completed) << log.Dump();

    const char* const units[6] = {"", "", "", "count", "m/s", "J/kg"};
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(kFinalSuffixes[type]);
        GDALDataset* output = static_cast<GDALDataset*>(GDALOpen(FinalPath(p, type).utf8_str(), GA_ReadOnly));
        ASSERT_NE(output, nullptr);
        GDALRasterBand* band = output->GetRasterBand(1);
        EXPECT_STREQ(band->GetDescription(), FindOutputType(type)->bandDescription);
        EXPECT_STREQ(band->GetUnitType(), units[type]);
        auto item = [output](const char* name) {
            const char* value = output->GetMetadataItem(name);
            return std::string(value ? value : "(none)");
        };
        EXPECT_EQ(item("TIFFTAG_SOFTWARE"), "Stavik " + GetVersion().ToStdString());
        EXPECT_EQ(item("TIFFTAG_DATETIME").size(), 19u);
        EXPECT_EQ(item("RunName"), "described");
        EXPECT_EQ(item("DEM"), dir.File("dem.tif"));
        EXPECT_EQ(item("Spreading/algorithm"), "d8");
        EXPECT_EQ(item("Friction/algorithm"), "reach-angle");
        EXPECT_EQ(item("Friction/angle"), "20");
        EXPECT_EQ(item("Friction/limit"), "35.5");
        EXPECT_EQ(item("Output/energy"), "1");
        EXPECT_EQ(item("Output/polygonsEachPropagation"), "0");
        EXPECT_EQ(item("Chunks/number"), "(none)");
        GDALClose(output);
    }
}

// The run log says when and how a run was started (date and time, command line, worker threads,
// outputs), and how long it took before it says how it ended.
TEST(RunEndToEnd, RunLogSaysHowTheRunWasStartedAndHowLongItTook) {
    LogCapture log;
    TempDir dir;
    stkParameters p = OneSourceRun(dir, "logged");
    p.outputParameters = OutputParameters();
    p.outputParameters.extentMax = p.outputParameters.energy = true;
    GetThreadsManager()->SetMaxThreadsNb(3);
    ASSERT_TRUE(AdmitRun(p));
    {
        stkRunExecutor executor(p, GetThreadsManager());
        executor.SetCommandLine("stavik --dem 'a b.tif'");
        ASSERT_EQ(executor.Execute(), stkRunExecutor::Completed) << log.Dump();
    }
    const std::vector<std::string> messages = log.Texts(wxLOG_Message);
    auto at = [&messages](const std::string& pattern) {
        for (size_t i = 0; i < messages.size(); ++i) {
            if (wxRegEx(pattern, wxRE_ADVANCED).Matches(messages[i])) return static_cast<int>(i);
        }
        return -1;
    };
    const int version = at("^Stavik version ");
    const int started = at("^Run started on [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.$");
    const int command = at("^Command line: stavik --dem 'a b\\.tif'$");
    const int threads = at("^Worker threads: 3\\.$");
    const int outputs = at("^Outputs: Total extent, Energy\\.$");
    const int wallTime = at("^Wall time of the run: [0-9]+[.,][0-9]{2} (ms|s)\\.$");
    ASSERT_GE(version, 0) << log.Dump();
    EXPECT_EQ(started, version + 1) << log.Dump();
    EXPECT_EQ(command, version + 2) << log.Dump();
    EXPECT_EQ(threads, version + 3) << log.Dump();
    EXPECT_EQ(outputs, version + 4) << log.Dump();
    EXPECT_EQ(wallTime, static_cast<int>(messages.size()) - 2) << log.Dump();
    EXPECT_EQ(messages.back(), "Calculation over.");
}

// The parameter file that a run writes names its files absolutely, whatever the working directory
// was: it repeats the study from anywhere.
TEST(RunEndToEnd, RunParameterFileNamesItsFilesAbsolutely) {
    LogCapture log;
    TempDir dir;
    stkParameters p = OneSourceRun(dir, "relative");
    p.demPath = "dem.tif";
    p.sourcesPath = "./sub/../sources.tif";
    p.SetOutputDir("out");
    ASSERT_TRUE(wxFileName::Mkdir(dir.File("sub")));
    const wxString previous = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(dir.Path()));
    const stkRunExecutor::Result result = Execute(p, 1);
    wxSetWorkingDirectory(previous);
    ASSERT_EQ(result, stkRunExecutor::Completed) << log.Dump();

    stkParameters saved;
    ASSERT_TRUE(saved.LoadFromFile(dir.File("out/relative/Stavik parameters.ini"))) << log.Dump();
    EXPECT_EQ(saved.demPath, dir.File("dem.tif"));
    EXPECT_EQ(saved.sourcesPath, dir.File("sources.tif"));
    EXPECT_EQ(saved.outputDir, dir.File("out/"));
    EXPECT_EQ(saved.runName, "relative");
}

// The output preferences apply to the files of a run from its start; each key has its default.
TEST(RunEndToEnd, OutputOptionsComeFromThePreferences) {
    struct Case {
        const char* name;
        int nodata, sparse, compress;  // -1: key absent
        bool zeroIsNodata, sparseFiles, compressed;
    };
    const Case cases[] = {
        {"no key", -1, -1, -1, false, true, true},
        {"every key set against its default", 1, 0, 0, true, false, false},
        {"every key set to its default", 0, 1, 1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::ConfigStore config;
        if (c.nodata >= 0) stkConfig::WriteBool("/Output/nodata", c.nodata == 1);
        if (c.sparse >= 0) stkConfig::WriteBool("/Output/sparse", c.sparse == 1);
        if (c.compress >= 0) stkConfig::WriteBool("/Output/compress", c.compress == 1);
        const stkRasterOutputOptions options = stkRunExecutor::ReadOutputOptions();
        EXPECT_EQ(options.zeroIsNodata, c.zeroIsNodata);
        EXPECT_EQ(options.sparse, c.sparseFiles);
        EXPECT_EQ(options.compress, c.compressed);
        EXPECT_EQ(options.progress, nullptr);
    }
}

namespace {

// A valley running north to south over 3 x 2 tiles (2050 x 1030 cells): the floor falls by 6 m
// per row down to row 1010, then by 1 m; the sides rise as a parabola, rippled. Two rows of source
// cells above the border of the tile rows, in every tile column: the masses cross tile borders
// both ways.
struct ValleyScene {
    RasterMatrix dem;
    RasterMatrix sources;
    explicit ValleyScene(int sourceStep = 97) {
        const int cols = 2050;
        const int rows = 1030;
        dem.resize(rows, cols);
        sources = RasterMatrix::Zero(rows, cols);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const double across = (c - cols / 2.0) / 40.0;
                const double floor = r < 1010 ? 8000.0 - 6.0 * r : 8000.0 - 6.0 * 1010 - 1.0 * (r - 1010);
                dem(r, c) = floor + 0.5 * across * across + 8.0 * std::sin(c / 17.0);
            }
        }
        for (int r : {960, 990}) {
            for (int c = 10; c < cols - 10; c += sourceStep) sources(r, c) = 1.0;
        }
    }
};

stkParameters ValleyRun(const TempDir& dir, const ValleyScene& scene, const wxString& name) {
    stkParameters p = MakeRun(dir, scene.dem, scene.sources, 10.0, name);
    p.spreadingParameters.algorithm = "holmgren";
    p.spreadingParameters.holmgrenExponent = 2.0;
    p.spreadingParameters.holmgrenDh = 0.5;
    p.frictionParameters.reachAngle = 24.0;
    p.frictionParameters.maxVelocity = 40.0;
    return p;
}

// Every raster bit for bit. Rasters added up from chunk runs group the summed susceptibility
// differently (each chunk adds its own propagations into its own file): that one to 1e-12 relative.
void ExpectSameOutputs(const std::vector<RasterMatrix>& a, const std::vector<RasterMatrix>& b,
                       bool sumsGroupedAlike = true) {
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(kFinalSuffixes[type]);
        ASSERT_EQ(a[type].rows(), b[type].rows());
        ASSERT_EQ(a[type].cols(), b[type].cols());
        if (type == SusceptibilitySum && !sumsGroupedAlike) {
            const double scale = std::max(1.0, a[type].cwiseAbs().maxCoeff());
            EXPECT_LE((a[type] - b[type]).cwiseAbs().maxCoeff(), 1e-12 * scale);
        } else {
            EXPECT_TRUE(a[type] == b[type]) << "cells differ: " << (a[type] - b[type]).cwiseAbs().maxCoeff();
        }
    }
}

std::vector<RasterMatrix> ReadOutputs(const stkParameters& p) {
    std::vector<RasterMatrix> outputs;
    for (int type = 0; type < 6; ++type) outputs.push_back(ReadRaster(FinalPath(p, type).ToStdString()));
    return outputs;
}

}  // namespace

TEST(RunEndToEnd, ThreadCountsAndChunksGiveTheSameRasters) {
    LogCapture log;
    TempDir dir;
    ValleyScene scene;

    stkParameters single = ValleyRun(dir, scene, "threads-1");
    ASSERT_EQ(Execute(single, 1), stkRunExecutor::Completed) << log.Dump();
    const std::vector<RasterMatrix> reference = ReadOutputs(single);
    ASSERT_GT(reference[ExtentMax].sum(), 1000.0) << "the scene must spread over many cells";
    ASSERT_GT(reference[ExtentSum].maxCoeff(), 1.0) << "propagations must overlap";
    ASSERT_GT(reference[ExtentMax].bottomRows(1030 - 1022).sum(), 0.0) << "masses must cross into the lower tiles";

    for (int threads : {3, 8}) {
        SCOPED_TRACE(threads);
        stkParameters p = ValleyRun(dir, scene, wxString::Format("threads-%d", threads));
        ASSERT_EQ(Execute(p, threads), stkRunExecutor::Completed) << log.Dump();
        ExpectSameOutputs(reference, ReadOutputs(p));
    }

    // A memory budget so small that every tile nobody reads goes at once, and the finished
    // propagations are written after every batch: the same rasters.
    {
        SCOPED_TRACE("tiny memory budget");
        SetMemoryBudget(1);
        stkParameters p = ValleyRun(dir, scene, "tiny-budget");
        const stkRunExecutor::Result result = Execute(p, 3);
        SetMemoryBudget(0);
        ASSERT_EQ(result, stkRunExecutor::Completed) << log.Dump();
        ExpectSameOutputs(reference, ReadOutputs(p));
    }

    // The same run in 4 chunks, all in one run folder; the chunk rasters combine by the outputs'
    // own rules into the single run's rasters.
    std::vector<RasterMatrix> combined;
    for (int chunk = 1; chunk <= 4; ++chunk) {
        stkParameters p = ValleyRun(dir, scene, "chunks");
        p.chunksNb = 4;
        p.chunk = chunk;
        ASSERT_EQ(Execute(p, 3), stkRunExecutor::Completed) << log.Dump();
        std::vector<RasterMatrix> part = ReadOutputs(p);
        if (combined.empty()) {
            combined = part;
            continue;
        }
        for (int type = 0; type < 6; ++type) {
            if (type == SusceptibilitySum || type == ExtentSum) {
                combined[type] += part[type];
            } else {
                combined[type] = combined[type].cwiseMax(part[type]);
            }
        }
    }
    ExpectSameOutputs(reference, combined, false);
    EXPECT_TRUE(wxFileName::FileExists(single.GetRunOutputDir() + "Stavik.log"));
    // Each chunk keeps its own log and its own parameter file, so that the folder says how every
    // chunk that wrote into it was run.
    const wxString chunksDir = ValleyRun(dir, scene, "chunks").GetRunOutputDir();
    for (int chunk = 1; chunk <= 4; ++chunk) {
        EXPECT_TRUE(wxFileName::FileExists(chunksDir + wxString::Format("Stavik-chunk-%d.log", chunk))) << chunk;
        EXPECT_TRUE(wxFileName::FileExists(chunksDir + wxString::Format("Stavik parameters-chunk-%d.ini", chunk))) << chunk;
    }
    EXPECT_FALSE(wxFileName::FileExists(chunksDir + "Stavik parameters.ini"));
}

// Each output of a run must hold the cells it holds when it is the run's only output. A tiny
// memory budget leaves GDAL no block cache and makes the workers export after every batch while
// the others go on, so every block of the result rasters goes through GDAL's flushes: a cell
// lost or changed there, or one output written into another, shows here.
// With 0 as nodata, a cell that no propagation reached yet is nodata in the temporary rasters. The
// summed susceptibility, which adds each export to the cells it reads back, read those as missing
// values and lost every sum: the raster came out empty. Every output now holds the cells of the
// same run without nodata (the unreached ones are 0 in both, declared nodata in one), also when
// the results are written after every batch.
TEST(RunEndToEnd, ZeroAsNodataKeepsTheSumsOfEveryExport) {
    LogCapture log;
    TempDir dir;
    ValleyScene scene;
    stkParameters plain = ValleyRun(dir, scene, "plain");
    ASSERT_EQ(Execute(plain, 3), stkRunExecutor::Completed) << log.Dump();
    const std::vector<RasterMatrix> reference = ReadOutputs(plain);
    ASSERT_GT(reference[SusceptibilitySum].sum(), 0.0);

    for (size_t budget : {size_t(0), size_t(1)}) {
        SCOPED_TRACE(budget == 0 ? "default memory budget" : "tiny memory budget");
        SetMemoryBudget(budget);
        stkParameters p = ValleyRun(dir, scene, budget == 0 ? "nodata" : "nodata-tiny");
        p.processingParameters.zeroIsNodata = true;
        const stkRunExecutor::Result result = Execute(p, 3);
        SetMemoryBudget(0);
        ASSERT_EQ(result, stkRunExecutor::Completed) << log.Dump();
        ExpectSameOutputs(reference, ReadOutputs(p));
    }
}

TEST(RunEndToEnd, EachOutputOfARunHoldsTheCellsItHoldsWhenWrittenAlone) {
    LogCapture log;
    TempDir dir;
    ValleyScene scene(199);
    SetMemoryBudget(1);
    stkParameters all = ValleyRun(dir, scene, "all");
    all.outputParameters.polygonsEachPropagation = true;
    stkRunExecutor::Result result = Execute(all, 3);
    std::vector<RasterMatrix> alone;
    for (int type = 0; type < 6 && result == stkRunExecutor::Completed; ++type) {
        stkParameters p = ValleyRun(dir, scene, wxString::Format("alone-%d", type));
        p.outputParameters = OutputParameters();
        p.outputParameters.Select(type, true);
        result = Execute(p, 3);
        alone.push_back(ReadRaster(FinalPath(p, type).ToStdString()));
    }
    SetMemoryBudget(0);
    ASSERT_EQ(result, stkRunExecutor::Completed) << log.Dump();
    ASSERT_GT(alone[ExtentSum].maxCoeff(), 1.0) << "propagations must overlap";
    ExpectSameOutputs(alone, ReadOutputs(all));
    EXPECT_TRUE(wxFileName::FileExists(stkPropagationsManager::GetBasePath(all) + "_all_extents.shp"));
    for (const wxString& f : FilesOf(all.GetRunOutputDir())) EXPECT_FALSE(f.Contains("-tmp")) << f;
}

// More than 10000 finished propagations: a worker exports them while the run goes on.
TEST(RunEndToEnd, ManyPropagationsAreExportedWhileTheRunGoesOn) {
    LogCapture log;
    TempDir dir;
    const int size = 130;
    RasterMatrix dem = DiagonalPlane(size, 1.0, 1.0, 1000);
    RasterMatrix sources = RasterMatrix::Zero(size, size);
    // Every inner cell is a source (126 x 126 = 15876 propagations); a reach angle of 60 degrees
    // keeps each mass where it starts.
    sources.block(2, 2, size - 4, size - 4).setOnes();
    stkParameters p = MakeRun(dir, dem, sources, 10.0, "many");
    p.frictionParameters.reachAngle = 60.0;
    ASSERT_EQ(Execute(p, 4), stkRunExecutor::Completed) << log.Dump();

    RasterMatrix count = ReadRaster(FinalPath(p, ExtentSum).ToStdString());
    RasterMatrix suscept = ReadRaster(FinalPath(p, SusceptibilitySum).ToStdString());
    EXPECT_EQ(count.sum(), 126.0 * 126.0);
    EXPECT_EQ(count.maxCoeff(), 1.0);
    EXPECT_EQ(suscept.block(2, 2, size - 4, size - 4).minCoeff(), 1.0);
    EXPECT_FALSE(log.Contains("No result to export.")) << log.Dump();
}

// A cancel in the middle of a run stops the workers. Ctrl-C said "no final file was written", but
// the polygon file stayed under its final name, partial, beside hundreds of megabytes of temporary
// rasters: a cancelled run now leaves no file of its outputs at all, and its log says how it
// ended. The next run in the same process is complete and correct.
TEST(RunEndToEnd, CancelLeavesNoOutputFileAndTheNextRunIsCorrect) {
    LogCapture log;
    TempDir dir;
    ValleyScene scene(41);

    stkParameters cancelled = ValleyRun(dir, scene, "cancelled");
    cancelled.outputParameters.polygonsEachPropagation = true;
    GetThreadsManager()->SetMaxThreadsNb(2);
    ASSERT_TRUE(AdmitRun(cancelled));
    stkRunExecutor executor(cancelled, GetThreadsManager());
    std::atomic<bool> sawWorkers(false);
    std::atomic<bool> ended(false);
    std::thread canceller([&]() {
        // Cancel once workers run, as the window's cancel button would. No time limit: under a
        // sanitizer on a loaded machine, opening the inputs alone can take seconds.
        while (!ended && GetThreadsManager()->GetRunningNb() == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        sawWorkers = GetThreadsManager()->GetRunningNb() > 0;
        executor.Cancel();
    });
    const stkRunExecutor::Result result = executor.Execute();
    ended = true;
    canceller.join();
    ASSERT_TRUE(sawWorkers.load());
    EXPECT_EQ(result, stkRunExecutor::Cancelled) << log.Dump();
    EXPECT_EQ(GetThreadsManager()->GetRunningNb(), 0);
    EXPECT_EQ(FilesOf(cancelled.GetRunOutputDir()), (std::vector<wxString>{"Stavik parameters.ini", "Stavik.log"}));
    EXPECT_TRUE(log.Has(wxLOG_Message, "Calculation cancelled: no final file was written.")) << log.Dump();
    EXPECT_FALSE(log.Contains("Calculation over."));
    EXPECT_FALSE(GetThreadsManager()->IsCancelRaised());

    // The same scene again, completed, against a reference run on one worker.
    stkParameters after = ValleyRun(dir, scene, "after");
    ASSERT_EQ(Execute(after, 2), stkRunExecutor::Completed) << log.Dump();
    stkParameters reference = ValleyRun(dir, scene, "reference");
    ASSERT_EQ(Execute(reference, 1), stkRunExecutor::Completed) << log.Dump();
    ExpectSameOutputs(ReadOutputs(reference), ReadOutputs(after));
    EXPECT_TRUE(log.Has(wxLOG_Message, "Calculation over."));
}

namespace {

// Cancels the run when the final export starts (the workers have all finished then), or at the
// given call of the copies' progress.
struct CancelDuringTheFinalExport : public stkRunProgress {
    stkRunExecutor* executor = nullptr;
    int cancelAtFileProgress = 0;  // 0: when the final export starts
    int fileProgressCalls = 0;
    void FinalExportStarted() override {
        if (cancelAtFileProgress == 0) executor->Cancel();
    }
    void FileProgress(double) override {
        if (++fileProgressCalls == cancelAtFileProgress) executor->Cancel();
    }
};

}  // namespace

// A cancel that came after the workers had finished was announced and then ignored: the run
// exited as completed with its results (12 of 112 random cancels). It is honoured as long as no
// final file has its name: no final file, no temporary file, and the log says so.
TEST(RunEndToEnd, CancelAfterTheWorkersFinishedIsHonoured) {
    RasterMatrix sources = RasterMatrix::Zero(40, 40);
    sources(5, 5) = 1.0;
    for (int cancelAt : {0, 1, 3}) {
        SCOPED_TRACE(cancelAt);
        LogCapture log;
        TempDir dir;
        stkParameters p = MakeRun(dir, DiagonalPlane(40, 5.0, 1.0, 60), sources, 10.0, "late");
        p.outputParameters.polygonsEachPropagation = true;
        ASSERT_TRUE(AdmitRun(p));
        CancelDuringTheFinalExport progress;
        progress.cancelAtFileProgress = cancelAt;
        {
            stkRunExecutor executor(p, GetThreadsManager());
            progress.executor = &executor;
            executor.SetProgress(&progress);
            EXPECT_EQ(executor.Execute(), stkRunExecutor::Cancelled) << log.Dump();
        }
        EXPECT_EQ(FilesOf(p.GetRunOutputDir()), (std::vector<wxString>{"Stavik parameters.ini", "Stavik.log"}));
        EXPECT_TRUE(log.Has(wxLOG_Message, "Calculation cancelled: no final file was written.")) << log.Dump();
        EXPECT_FALSE(log.Contains("Calculation over."));
        EXPECT_FALSE(GetThreadsManager()->IsCancelRaised());
    }
}

namespace {

// Cancels the run as soon as a record holding the text is logged (on the run's own thread).
class CancelWhenLogged : public LogCapture {
  public:
    CancelWhenLogged(stkRunExecutor& executor, const std::string& text) : m_executor(executor), m_text(text) {}

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        LogCapture::DoLogRecord(level, msg, info);
        if (msg.ToStdString(wxConvUTF8).find(m_text) != std::string::npos) m_executor.Cancel();
    }

  private:
    stkRunExecutor& m_executor;
    std::string m_text;
};

}  // namespace

// A cancel that comes once every final file has its name (here while the run writes its closing
// lines) is too late to be honoured: the run completes, and its log says that the cancel came
// after the results were complete instead of leaving the user to guess which it was.
TEST(RunEndToEnd, CancelAfterTheFinalFilesHaveTheirNamesIsReportedAsTooLate) {
    RasterMatrix sources = RasterMatrix::Zero(40, 40);
    sources(5, 5) = 1.0;
    TempDir dir;
    stkParameters p = MakeRun(dir, DiagonalPlane(40, 5.0, 1.0, 60), sources, 10.0, "toolate");
    ASSERT_TRUE(AdmitRun(p));
    stkRunExecutor::Result result = stkRunExecutor::Failed;
    std::vector<std::string> messages;
    {
        stkRunExecutor executor(p, GetThreadsManager());
        CancelWhenLogged log(executor, "Number of source cells");
        result = executor.Execute();
        messages = log.Texts(wxLOG_Message);
        EXPECT_EQ(result, stkRunExecutor::Completed) << log.Dump();
    }
    for (int type = 0; type < 6; ++type) EXPECT_TRUE(wxFileName::FileExists(FinalPath(p, type))) << type;
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "Calculation over.");
    EXPECT_EQ(messages.back(), "The cancel came after the run had completed: its results are complete.");
    GetThreadsManager()->ClearCancel();
}

// A Ctrl-C that came once the run had logged how it ended was shown as "Cancelling the run..." and
// then nothing: neither the console nor the log said it came too late. A cancel after the end of a
// completed run says so once; one after a run that did not complete says nothing.
TEST(RunEndToEnd, CancelAfterTheRunEndedIsReportedAsTooLateOnce) {
    const char* const late = "The cancel came after the run had completed: its results are complete.";
    for (bool completes : {true, false}) {
        SCOPED_TRACE(completes);
        TempDir dir;
        stkParameters p = OneSourceRun(dir, "ended");
        ASSERT_TRUE(AdmitRun(p));
        if (!completes) {
            // Refused when the model is built, once the run has started (the door would refuse it).
            p.spreadingParameters.algorithm = "holmgren";
            p.spreadingParameters.holmgrenExponent = 0.5;
        }
        LogCapture log;
        stkRunExecutor executor(p, GetThreadsManager());
        EXPECT_EQ(executor.Execute(), completes ? stkRunExecutor::Completed : stkRunExecutor::Failed) << log.Dump();
        EXPECT_FALSE(log.Contains(late));
        executor.Cancel();
        executor.Cancel();
        const std::vector<std::string> messages = log.Texts(wxLOG_Message);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), std::string(late)), completes ? 1 : 0);
        EXPECT_EQ(executor.WasCancelTooLate(), completes);
        GetThreadsManager()->ClearCancel();
    }
}

// Before its final files take their names the run has what it logged delivered to the run log, on
// the thread that delivers messages, so that a run log that could not be written stops it.
TEST(RunEndToEnd, MessagesAreDeliveredBeforeTheFinalFilesTakeTheirNames) {
    TempDir dir;
    stkParameters p = OneSourceRun(dir, "delivered");
    ASSERT_TRUE(AdmitRun(p));
    LogCapture log;
    int deliveries = 0;
    bool finalFileBefore = false;
    stkRunExecutor executor(p, GetThreadsManager());
    executor.SetMessageDelivery([&]() {
        ++deliveries;
        for (int type = 0; type < 6; ++type) finalFileBefore = finalFileBefore || wxFileName::FileExists(FinalPath(p, type));
    });
    EXPECT_EQ(executor.Execute(), stkRunExecutor::Completed) << log.Dump();
    EXPECT_EQ(deliveries, 1);
    EXPECT_FALSE(finalFileBefore);
}

// The polygon file holds one feature per region that a propagation reached, with the
// propagation's number in "id", and nothing for the background.
TEST(RunEndToEnd, ExtentPolygonsCarryThePropagationId) {
    LogCapture log;
    TempDir dir;
    const int size = 60;
    RasterMatrix sources = RasterMatrix::Zero(size, size);
    sources(5, 5) = 1.0;
    sources(5, 40) = 1.0;
    stkParameters p = MakeRun(dir, DiagonalPlane(size, 5.0, 1.0, 60), sources, 10.0, "polygons");
    p.outputParameters.polygonsEachPropagation = true;
    ASSERT_EQ(Execute(p, 2), stkRunExecutor::Completed) << log.Dump();

    GDALDataset* shp = static_cast<GDALDataset*>(
        GDALOpenEx((stkPropagationsManager::GetBasePath(p) + "_all_extents.shp").utf8_str(), GDAL_OF_VECTOR, nullptr,
                   nullptr, nullptr));
    ASSERT_NE(shp, nullptr);
    OGRLayer* layer = shp->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetFeatureCount(), 2);
    std::set<int> ids;
    double area = 0.0;
    for (auto& feature : *layer) {
        ids.insert(feature->GetFieldAsInteger("id"));
        // A D8 path of diagonal steps touches only by corners, which 8-connectedness joins into
        // one feature: a valid multipolygon of squares that meet at their corners.
        OGRGeometry* geometry = feature->GetGeometryRef();
        EXPECT_EQ(wkbFlatten(geometry->getGeometryType()), wkbMultiPolygon);
        EXPECT_TRUE(geometry->IsValid());
        EXPECT_GT(OGR_G_Area(OGRGeometry::ToHandle(geometry)), 100.0 * 10);
        area += OGR_G_Area(OGRGeometry::ToHandle(geometry));
    }
    EXPECT_EQ(ids, (std::set<int>{1, 2}));
    GDALClose(shp);
    // The features cover the cells that the propagations reached, each once.
    EXPECT_EQ(area, ReadRaster(FinalPath(p, ExtentSum).ToStdString()).sum() * 100.0);
}

namespace {

void SetProcessingPreferences(const char* precision, bool avoidStraightPatterns, bool nodata) {
    stkConfig::WriteString("/Processing/Precision", precision);
    stkConfig::WriteBool("/Processing/AvoidStraightPatterns", avoidStraightPatterns);
    stkConfig::WriteBool("/Output/nodata", nodata);
}

// Whether band 1 declares a nodata value, and which.
std::pair<bool, double> NodataOf(const wxString& path) {
    GDALDataset* raster = static_cast<GDALDataset*>(GDALOpen(path.utf8_str(), GA_ReadOnly));
    if (!raster) return {false, -1.0};
    int declared = 0;
    const double nodata = raster->GetRasterBand(1)->GetNoDataValue(&declared);
    GDALClose(raster);
    return {declared != 0, nodata};
}

}  // namespace

// A study repeated from the parameter file that its run wrote, under other preferences: the
// settings that change the results come from the file, and every raster is the study's, bit for
// bit, nodata included. Without them (a file of an earlier version) the preferences apply, and
// the rasters differ: the settings do matter here.
TEST(RunEndToEnd, StudyRepeatedFromItsFileUnderOtherPreferencesGivesTheSameRasters) {
    LogCapture log;
    TempDir dir;
    stktest::ConfigStore config;
    RasterMatrix sources = RasterMatrix::Zero(80, 80);
    sources(4, 6) = sources(6, 30) = 1.0;
    stkParameters study = MakeRun(dir, DiagonalPlane(80, 4.0, 1.0, 90), sources, 10.0, "study");
    study.spreadingParameters.algorithm = "holmgren";
    study.spreadingParameters.holmgrenExponent = 1.5;
    SetProcessingPreferences("0.01", true, true);
    ASSERT_EQ(Execute(study, 3), stkRunExecutor::Completed) << log.Dump();
    EXPECT_TRUE(log.Has(wxLOG_Message, "Settings that change the results: precision 0.01 (preferences), avoid straight "
                                       "patterns yes (preferences), 0 as nodata yes (preferences)."))
        << log.Dump();

    SetProcessingPreferences("0.0003", false, false);
    stkParameters repeat;
    ASSERT_TRUE(repeat.LoadFromFile(study.GetRunOutputDir() + "Stavik parameters.ini")) << log.Dump();
    repeat.runName = "repeat";
    stkParameters earlier = repeat;
    earlier.runName = "earlier";
    earlier.processingParameters = ProcessingParameters();
    log.Clear();
    ASSERT_EQ(Execute(repeat, 1), stkRunExecutor::Completed) << log.Dump();
    EXPECT_TRUE(log.Has(wxLOG_Message, "Settings that change the results: precision 0.01 (parameters), avoid straight "
                                       "patterns yes (parameters), 0 as nodata yes (parameters)."))
        << log.Dump();
    ASSERT_EQ(Execute(earlier, 1), stkRunExecutor::Completed) << log.Dump();

    ExpectSameOutputs(ReadOutputs(study), ReadOutputs(repeat));
    EXPECT_NE(ReadOutputs(study)[ExtentMax].sum(), ReadOutputs(earlier)[ExtentMax].sum());
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(kFinalSuffixes[type]);
        EXPECT_EQ(NodataOf(FinalPath(repeat, type)), std::make_pair(true, 0.0));
        EXPECT_EQ(NodataOf(FinalPath(earlier, type)).first, false);
        // The rasters say which settings made them, with the run's other parameters.
        GDALDataset* raster = static_cast<GDALDataset*>(GDALOpen(FinalPath(repeat, type).utf8_str(), GA_ReadOnly));
        ASSERT_NE(raster, nullptr);
        EXPECT_STREQ(raster->GetMetadataItem("Processing/precision"), "0.01");
        EXPECT_STREQ(raster->GetMetadataItem("Processing/avoidStraightPatterns"), "1");
        EXPECT_STREQ(raster->GetMetadataItem("Processing/nodata"), "1");
        GDALClose(raster);
    }
    // The run of the file without the settings records those of the preferences it used.
    stkParameters earlierSaved;
    ASSERT_TRUE(earlierSaved.LoadFromFile(earlier.GetRunOutputDir() + "Stavik parameters.ini"));
    EXPECT_TRUE(earlierSaved.processingParameters == (ProcessingParameters{0.0003, false, false}));
}

// A final file cannot be made (a folder stands where its copy or its final name goes): the run
// fails. The files before it used to stay final and the later ones temporary, as if part of the
// run were a result; now no file of the run's outputs remains.
TEST(RunEndToEnd, FailedFinalCopyLeavesNoOutputFile) {
    RasterMatrix sources = RasterMatrix::Zero(40, 40);
    sources(5, 5) = 1.0;
    for (const char* blocked : {"_susceptibility_sum-final-tmp.tif", "_susceptibility_sum.tif"}) {
        SCOPED_TRACE(blocked);
        LogCapture log;
        TempDir dir;
        stkParameters p = MakeRun(dir, DiagonalPlane(40, 5.0, 1.0, 60), sources, 10.0, "copy");
        ASSERT_TRUE(AdmitRun(p));
        ASSERT_TRUE(wxFileName::Mkdir(stkPropagationsManager::GetBasePath(p) + blocked));
        {
            stkRunExecutor executor(p, GetThreadsManager());
            EXPECT_EQ(executor.Execute(), stkRunExecutor::Failed) << log.Dump();
        }
        EXPECT_EQ(FilesOf(p.GetRunOutputDir()), (std::vector<wxString>{"Stavik parameters.ini", "Stavik.log"}));
        EXPECT_TRUE(log.Has(wxLOG_Message, "Calculation failed: no final file was written.")) << log.Dump();
    }
}

// A run split into more chunks than its DEM has tiles: the propagations manager refuses it
// (TriggerSources returns false). The run used to end as if it had completed, with "Calculation
// over."; a failed step is a failure, and the log says so.
TEST(RunEndToEnd, RunWithMoreChunksThanTilesFails) {
    RasterMatrix sources = RasterMatrix::Zero(40, 40);
    sources(5, 5) = 1.0;
    LogCapture log;
    TempDir dir;
    stkParameters p = MakeRun(dir, DiagonalPlane(40, 5.0, 1.0, 60), sources, 10.0, "chunks");
    p.chunksNb = 2;
    p.chunk = 2;
    EXPECT_EQ(Execute(p, 2), stkRunExecutor::Failed) << log.Dump();
    EXPECT_TRUE(log.Has(wxLOG_Error, "Too many chunks (2) relatively to the number of tiles (1)")) << log.Dump();
    EXPECT_TRUE(log.Has(wxLOG_Message, "Calculation failed: no final file was written.")) << log.Dump();
    EXPECT_FALSE(log.Contains("Calculation over."));
    for (int type = 0; type < 6; ++type) EXPECT_FALSE(wxFileName::FileExists(FinalPath(p, type))) << type;
}

// A parameter file or a run log that could not be written was logged and ignored: the run went on,
// exited as completed and left a stray temporary file of the parameter file's. The run now fails
// before it computes anything, and leaves nothing but what stood in the way.
TEST(RunEndToEnd, RunWhoseParameterFileOrLogCannotBeWrittenFails) {
    RasterMatrix sources = RasterMatrix::Zero(40, 40);
    sources(5, 5) = 1.0;
    struct Case {
        const char* blocked;  // a folder stands where this file goes
        std::vector<wxString> files;
        const char* message;
    };
    const Case cases[] = {
        {"Stavik parameters.ini", {"Stavik.log"}, "The parameter file %R could not be written."},
        {"Stavik.log", {}, "The run log could not be written in %F."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        LogCapture log;
        TempDir dir;
        stkParameters p = MakeRun(dir, DiagonalPlane(40, 5.0, 1.0, 60), sources, 10.0, "blocked");
        ASSERT_TRUE(AdmitRun(p));
        const wxString runDir = p.GetRunOutputDir();
        wxRemoveFile(runDir + c.blocked);
        ASSERT_TRUE(wxFileName::Mkdir(runDir + c.blocked));
        {
            stkRunExecutor executor(p, GetThreadsManager());
            EXPECT_EQ(executor.Execute(), stkRunExecutor::Failed) << log.Dump();
        }
        EXPECT_EQ(FilesOf(runDir), c.files);
        wxString expected = c.message;
        expected.Replace("%R", runDir + c.blocked);
        expected.Replace("%F", runDir);
        EXPECT_TRUE(log.Has(wxLOG_Error, expected.ToStdString())) << log.Dump();
        EXPECT_FALSE(log.Contains("Simulation starting."));
    }
}

// Source cells where the DEM has no height, or a height that no terrain has (an undeclared nodata
// value: -32768 in an integer DEM gave velocities of 10^15 and 825 m/s), ran without a word. They
// are reported with their count and the likely cause; the results stay what they were. A source
// value that is not finite, taken as susceptibility, was written as NaN: it is skipped with a
// warning.
TEST(RunEndToEnd, DoubtfulSourceCellsAreReportedWithTheirCount) {
    LogCapture log;
    TempDir dir;
    RasterMatrix dem = (DiagonalPlane(40, 5.0, 1.0, 100).array() - 18000.0).matrix();  // about 2000 m
    dem(10, 10) = -9999.0;  // declared nodata
    dem(10, 20) = -9999.0;
    dem(20, 10) = -32768.0;  // an integer DEM's nodata, undeclared
    dem(20, 20) = -32768.0;
    dem(20, 30) = -1e30;
    dem(30, 30) = 8800.0;  // high, but terrain
    RasterMatrix sources = RasterMatrix::Zero(40, 40);
    const std::pair<int, int> cells[] = {{10, 10}, {10, 20}, {20, 10}, {20, 20}, {20, 30}, {30, 30}, {5, 5}};
    for (const auto& cell : cells) sources(cell.first, cell.second) = 1.0;
    sources(5, 30) = HUGE_VAL;
    sources(5, 35) = 1e300;  // summed into 1.6e300 with the source values as susceptibility
    RasterSpec layout;
    layout.originX = 2600000.0;
    layout.originY = 1200000.0;
    layout.cellSize = 10.0;
    layout.projectionEpsg = "EPSG:2056";
    RasterSpec demLayout = layout;
    demLayout.hasNodata = true;
    demLayout.nodata = -9999.0;
    ASSERT_TRUE(WriteGeoTiff(dir.File("dem.tif"), dem, demLayout));
    ASSERT_TRUE(WriteGeoTiff(dir.File("sources.tif"), sources, layout));

    for (bool useSourceValue : {false, true}) {
        SCOPED_TRACE(useSourceValue);
        log.Clear();
        stkParameters p = MakeRun(dir, dem, sources, 10.0, useSourceValue ? "values" : "ones");
        p.useSourceValue = useSourceValue;
        ASSERT_EQ(Execute(p, 2), stkRunExecutor::Completed) << log.Dump();
        std::vector<std::string> warnings = {
            "2 source cells lie where the DEM has no height: nothing moves from them. The sources may lie beyond the "
            "DEM's data, or the DEM declares as nodata what are heights.",
            "3 source cells lie on heights that no terrain has (below -11000 m or above 9000 m, such as -32768): the "
            "DEM likely holds a nodata value that it does not declare."};
        if (useSourceValue) {
            warnings.push_back(
                "1 source cells have a value that is not a finite number: with the source values as their "
                "susceptibility, they were skipped. The sources raster likely holds a nodata value that it does not "
                "declare.");
            warnings.push_back(
                "1 source cells have a value above 1e+06 (such as 1e+300): with the source values as their "
                "susceptibility, they were skipped. The sources raster likely holds a nodata value that it does not "
                "declare, or values that are no susceptibility.");
        }
        // The holes themselves, wherever they are: the masses fall into them.
        warnings.push_back(
            "3 cells of the DEM hold heights that mark cells without data (such as -32768) but that the DEM does not "
            "declare as its nodata value: they were taken as heights, and the masses fall into them. Declare the "
            "DEM's nodata value.");
        EXPECT_EQ(log.Texts(wxLOG_Warning), warnings);
        // Nothing written is NaN or infinite, nor beyond what the sources started with.
        for (const RasterMatrix& output : ReadOutputs(p)) {
            EXPECT_TRUE(output.array().isFinite().all());
            EXPECT_LT(output.maxCoeff(), 1e6);
        }
    }
}

// Undeclared holes of -9999 in a DEM (the nodata value of many DEMs, among the heights of terrain)
// drew the masses into them without a word. They are counted, each cell once, wherever they lie.
TEST(RunEndToEnd, UndeclaredNodataHolesOfTheDemAreReported) {
    LogCapture log;
    TempDir dir;
    RasterMatrix dem = (DiagonalPlane(40, 5.0, 1.0, 100).array() - 18000.0).matrix();  // about 2000 m
    dem.block(20, 20, 2, 3).setConstant(-9999.0);
    RasterMatrix sources = RasterMatrix::Zero(40, 40);
    sources(5, 5) = 1.0;
    stkParameters p = MakeRun(dir, dem, sources, 10.0, "holes");
    ASSERT_EQ(Execute(p, 2), stkRunExecutor::Completed) << log.Dump();
    EXPECT_EQ(log.Texts(wxLOG_Warning),
              std::vector<std::string>{
                  "6 cells of the DEM hold heights that mark cells without data (such as -9999) but that the DEM does "
                  "not declare as its nodata value: they were taken as heights, and the masses fall into them. "
                  "Declare the DEM's nodata value."});
}

// A raster of variable reach angles of NaN, 95, -10 or 0 degrees everywhere ran to its end without a
// word, and nothing moved beyond the sources. Such a raster is refused before the run computes
// anything; one with some unusable cells runs, and the cells where the DEM has heights are counted.
TEST(RunEndToEnd, ReachAnglesThatNoMassCanUseAreReported) {
    struct Case {
        const char* name;
        double angle;        // everywhere
        bool someUsable;     // the left half holds 25 degrees
    };
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {{"not a number", NaN, false}, {"95", 95.0, false}, {"-10", -10.0, false},
                          {"0", 0.0, false},            {"90", 90.0, false}, {"half 95", 95.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        TempDir dir;
        RasterMatrix sources = RasterMatrix::Zero(40, 40);
        sources(5, 5) = 1.0;
        const RasterMatrix dem = (DiagonalPlane(40, 5.0, 1.0, 100).array() - 18000.0).matrix();  // about 2000 m
        stkParameters p = MakeRun(dir, dem, sources, 10.0, "angles");
        RasterMatrix angles = RasterMatrix::Constant(40, 40, c.angle);
        if (c.someUsable) angles.leftCols(20).setConstant(25.0);
        RasterSpec layout;
        layout.originX = 2600000.0;
        layout.originY = 1200000.0;
        layout.cellSize = 10.0;
        layout.projectionEpsg = "EPSG:2056";
        ASSERT_TRUE(WriteGeoTiff(dir.File("angles.tif"), angles, layout));
        p.frictionParameters.algorithm = "variable-reach-angle";
        p.reachAnglesPath = dir.File("angles.tif");
        if (!c.someUsable) {
            EXPECT_EQ(Execute(p, 2), stkRunExecutor::Failed);
            EXPECT_EQ(log.Texts(wxLOG_Error),
                      std::vector<std::string>{"The reach-angle raster " + dir.File("angles.tif") +
                                               " holds no usable reach angle: every cell lies outside 0 to 90 degrees "
                                               "(both excluded) or is not a number (such as " +
                                               FormatDouble(c.angle).ToStdString() +
                                               "). Nothing would move beyond the sources."});
            EXPECT_EQ(FilesOf(p.GetRunOutputDir()), std::vector<wxString>{"Stavik.log"});
            continue;
        }
        // The tile's inner cells are counted (rows and columns 2 to 37): 36 rows of the 18 columns 20 to 37.
        ASSERT_EQ(Execute(p, 2), stkRunExecutor::Completed) << log.Dump();
        EXPECT_EQ(log.Texts(wxLOG_Warning),
                  std::vector<std::string>{"648 cells of the reach-angle raster hold no usable reach angle where the "
                                           "DEM has heights (outside 0 to 90 degrees, both excluded, or not a number, "
                                           "such as 95): the masses stop there."});
    }
}

namespace {

// A GeoTIFF of 1100 x 40 cells in deflated 256 x 256 blocks, falling eastwards; the block holding
// the columns 1024 and beyond is overwritten with bytes that do not inflate, so that the second
// tile column cannot be read while the first one can.
void WriteDamagedGeoTiff(const std::string& path, const RasterMatrix& values) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    char** options = CSLSetNameValue(nullptr, "TILED", "YES");
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    GDALDataset* ds = driver->Create(path.c_str(), static_cast<int>(values.cols()), static_cast<int>(values.rows()),
                                     1, GDT_Float64, options);
    CSLDestroy(options);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {0.0, 10.0, 0.0, 400.0, 0.0, -10.0};
    ds->SetGeoTransform(gt);
    RasterMatrix copy = values;
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, static_cast<int>(values.cols()),
                                             static_cast<int>(values.rows()), copy.data(),
                                             static_cast<int>(values.cols()), static_cast<int>(values.rows()),
                                             GDT_Float64, 0, 0),
              CE_None);
    GDALClose(ds);

    ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    ASSERT_NE(ds, nullptr);
    const char* offset = ds->GetRasterBand(1)->GetMetadataItem("BLOCK_OFFSET_4_0", "TIFF");
    const char* size = ds->GetRasterBand(1)->GetMetadataItem("BLOCK_SIZE_4_0", "TIFF");
    ASSERT_TRUE(offset && size);
    const long blockOffset = std::atol(offset);
    const long blockSize = std::atol(size);
    GDALClose(ds);
    std::string bytes = stktest::ReadFileBytes(path);
    for (long k = blockOffset + 2; k < blockOffset + blockSize; ++k) bytes[static_cast<size_t>(k)] = '\xff';
    ASSERT_TRUE(stktest::WriteFileBytes(path, bytes));
}

}  // namespace

// A tile that the masses reach but that cannot be read would stop them as the edge of the grid
// does: the results would not be those of the DEM. The run fails instead, and so does one whose
// sources window over the raster cannot be read (its sources would be lost).
TEST(RunEndToEnd, UnreadableTilesFailTheRun) {
    RasterMatrix dem(40, 1100);
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 1100; ++c) dem(r, c) = 9000.0 - 6.0 * c;
    }
    RasterMatrix sources = RasterMatrix::Zero(40, 1100);
    sources(20, 990) = 1.0;

    for (const char* damaged : {"dem", "sources"}) {
        SCOPED_TRACE(damaged);
        LogCapture log;
        TempDir dir;
        RasterSpec layout;
        layout.originY = 400.0;
        layout.cellSize = 10.0;
        if (std::string(damaged) == "dem") {
            WriteDamagedGeoTiff(dir.File("dem.tif"), dem);
            ASSERT_TRUE(WriteGeoTiff(dir.File("sources.tif"), sources, layout));
        } else {
            ASSERT_TRUE(WriteGeoTiff(dir.File("dem.tif"), dem, layout));
            WriteDamagedGeoTiff(dir.File("sources.tif"), sources);
        }
        stkParameters p = MakeRun(dir, dem, sources, 10.0, "damaged");
        CPLPushErrorHandler(CPLQuietErrorHandler);
        const stkRunExecutor::Result result = Execute(p, 2);
        CPLPopErrorHandler();
        EXPECT_EQ(result, stkRunExecutor::Failed) << log.Dump();
        const std::string expected = std::string(damaged) == "dem"
                                         ? "A tile of the DEM could not be read: the final files are not made."
                                         : "The sources of tile 2 could not be read: the final files are not made.";
        EXPECT_TRUE(log.Has(wxLOG_Error, expected)) << log.Dump();
        for (int type = 0; type < 6; ++type) EXPECT_FALSE(wxFileName::FileExists(FinalPath(p, type)));
    }
}
