// The output files of a run: temporary result rasters, the outputs held in memory, the polygon
// file and the final files.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <unistd.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include "DriverTestSupport.h"
#include "EngineTestSupport.h"
#include "RasterTestTools.h"
#include "TestHelpers.h"
#include "base/stkMemoryBudget.h"
#include "data/stkDatasetRaster.h"
#include "data/stkResultRaster.h"
#include "params/stkParameters.h"
#include "run/stkOutputFiles.h"
#include "tiles/stkTilesManager.h"

using stktest::LogCapture;
using stktest::TempDir;

namespace {

// Output files on the grid of a tiles manager over a flat GeoTIFF DEM of cols x rows cells of
// size 2 in a projection; the outputs go to "<folder>run".
class OutputFiles : public testing::Test {
  protected:
    void MakeDem(int cols, int rows) {
        stktest::RasterSpec layout{1000.0, 5000.0, 2.0};
        layout.projectionEpsg = "EPSG:2056";
        ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("dem.tif"), RasterMatrix::Zero(rows, cols), layout));
    }
    // The tiles manager of the output files made last.
    std::unique_ptr<stkOutputFiles> Outputs() {
        stkDatasetDem* dem = new stkDatasetDem(dir.File("dem.tif"));
        EXPECT_TRUE(dem->IsLoaded());
        tiles = std::make_unique<stkTilesManager>(dem, nullptr, nullptr);
        return std::make_unique<stkOutputFiles>(*tiles);
    }
    std::vector<std::string> Files() const {
        wxArrayString files;
        wxDir::GetAllFiles(dir.Path(), &files, wxEmptyString, wxDIR_FILES);
        std::vector<std::string> names;
        for (const wxString& f : files) names.push_back(wxFileName(f).GetFullName().ToStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Base() const { return dir.File("run"); }

    TempDir dir;
    std::unique_ptr<stkTilesManager> tiles;
};

}  // namespace

TEST_F(OutputFiles, OnlyTheTotalExtentMakesOneByteFileAndASecondCreationIsRefused) {
    MakeDem(30, 20);
    OutputParameters outputs;
    outputs.Select(ExtentMax);
    std::unique_ptr<stkOutputFiles> files = Outputs();
    ASSERT_TRUE(files->CreateTemporaryOutputs(Base(), outputs));
    EXPECT_EQ(Files(), (std::vector<std::string>{"dem.tif", "run_extent_tot-tmp.tif"}));
    for (int type = SusceptibilityMax; type <= ExtentPolygons; ++type) {
        EXPECT_EQ(files->GetResult(type) != nullptr, type == ExtentMax) << type;
    }
    files.reset();  // closes the file
    GDALDataset* file = static_cast<GDALDataset*>(GDALOpen(dir.File("run_extent_tot-tmp.tif").c_str(), GA_ReadOnly));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetRasterBand(1)->GetRasterDataType(), GDT_Byte);
    GDALClose(file);

    // A second run on the same base path finds the first run's temporary file.
    LogCapture log;
    std::unique_ptr<stkOutputFiles> second = Outputs();
    EXPECT_FALSE(second->CreateTemporaryOutputs(Base(), outputs));
    EXPECT_TRUE(log.Has(wxLOG_Error, "The file " + dir.File("run_extent_tot-tmp.tif") + " already exists."))
        << log.Dump();
}

// Tiles (0, 0) and (1, 0) of a DEM of 1030 columns overlap on columns 1020 to 1023; a propagation
// stored 0.4 in DEM cell (5, 1021) in each.
TEST_F(OutputFiles, OverlapOfNeighbouringTilesTakesTheMaximumOrTheSum) {
    MakeDem(1030, 10);
    OutputParameters outputs;
    outputs.Select(SusceptibilityMax);
    outputs.Select(SusceptibilitySum);
    std::unique_ptr<stkOutputFiles> files = Outputs();
    ASSERT_EQ(tiles->GetTilesNbX(), 2);
    ASSERT_TRUE(files->CreateTemporaryOutputs(Base(), outputs));
    stktest::StoredPropagations stored;
    ASSERT_TRUE(files->AddToOutputs({&stored.Stored(0, 0, 5, 1021, 0.4), &stored.Stored(1, 0, 5, 1, 0.4)}));
    stktest::ProgressTranscript progress;
    EXPECT_EQ(files->ExportFinalResults(Base(), outputs, &progress), stkOutputFiles::Written);
    EXPECT_EQ(progress.text, "final export\n");
    // Each copy tells its progress up to its end.
    EXPECT_GE(progress.fileProgressCalls, 2);
    EXPECT_EQ(progress.lastFileProgress, 1.0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"dem.tif", "run_susceptibility_max.tif", "run_susceptibility_sum.tif"}));

    const RasterMatrix maximum = stktest::ReadRaster(Base() + "_susceptibility_max.tif");
    const RasterMatrix sum = stktest::ReadRaster(Base() + "_susceptibility_sum.tif");
    ASSERT_EQ(maximum.cols(), 1030);
    EXPECT_EQ(maximum(5, 1021), static_cast<double>(0.4f));  // a Float32 raster
    EXPECT_EQ(maximum.sum(), maximum(5, 1021));
    EXPECT_EQ(sum(5, 1021), 0.8);
    EXPECT_EQ(sum.sum(), sum(5, 1021));
}

TEST_F(OutputFiles, PolygonFileWithoutPropagationIsCreatedAndClosedEmpty) {
    MakeDem(30, 20);
    OutputParameters outputs;
    outputs.Select(ExtentPolygons);
    std::unique_ptr<stkOutputFiles> files = Outputs();
    ASSERT_TRUE(files->CreateTemporaryOutputs(Base(), outputs));
    EXPECT_TRUE(files->ExportIndividualPolygons({}));
    EXPECT_EQ(files->ExportFinalResults(Base(), outputs), stkOutputFiles::Written);
    EXPECT_EQ(Files(), (std::vector<std::string>{"dem.tif", "run_all_extents.dbf", "run_all_extents.prj",
                                                 "run_all_extents.shp", "run_all_extents.shx"}));

    GDALDataset* shp = static_cast<GDALDataset*>(
        GDALOpenEx((Base() + "_all_extents.shp").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    ASSERT_NE(shp, nullptr);
    ASSERT_EQ(shp->GetLayerCount(), 1);
    OGRLayer* layer = shp->GetLayer(0);
    EXPECT_STREQ(layer->GetName(), "run_all_extents");  // a Shapefile's layer is named after its file
    EXPECT_EQ(layer->GetFeatureCount(), 0);
    EXPECT_GE(layer->GetLayerDefn()->GetFieldIndex("id"), 0);
    GDALClose(shp);
}

namespace {

// Names every file of the folder that has a final output's name, each time the export tells its
// progress: a run killed at that moment would leave them.
struct FinalNamesWatcher : public stkRunProgress {
    explicit FinalNamesWatcher(const TempDir& folder) : dir(folder) {}
    void FileProgress(double) override { Look(); }
    void FinalExportStarted() override { Look(); }
    void Look() {
        ++looks;
        wxArrayString files;
        wxDir::GetAllFiles(dir.Path(), &files, wxEmptyString, wxDIR_FILES);
        for (const wxString& f : files) {
            const wxString name = wxFileName(f).GetFullName();
            if (ClassifyOutputFile("run", name) == stkOutputFileKind::Final) seen.push_back(name.ToStdString());
        }
        if (onLook) onLook();
    }
    const TempDir& dir;
    int looks = 0;
    std::vector<std::string> seen;
    std::function<void()> onLook;
};

}  // namespace

// The final copies were written under their final names: a run killed, or stopped by a second
// Ctrl-C, during the copies left files that opened without error and held wrong cells, and the
// polygon file had its final name from the start. No file has a final name before it is complete.
TEST_F(OutputFiles, NoFinalNameBeforeEveryFinalFileIsComplete) {
    MakeDem(1030, 10);
    OutputParameters outputs;
    outputs.Select(SusceptibilityMax);
    outputs.Select(ExtentSum);
    outputs.Select(Energy);
    outputs.Select(ExtentPolygons);
    std::unique_ptr<stkOutputFiles> files = Outputs();
    ASSERT_TRUE(files->CreateTemporaryOutputs(Base(), outputs));
    FinalNamesWatcher watcher(dir);
    EXPECT_EQ(files->ExportFinalResults(Base(), outputs, &watcher), stkOutputFiles::Written);
    EXPECT_GE(watcher.looks, 4);
    EXPECT_EQ(watcher.seen, std::vector<std::string>{});
    EXPECT_EQ(Files(), (std::vector<std::string>{"dem.tif", "run_all_extents.dbf", "run_all_extents.prj",
                                                 "run_all_extents.shp", "run_all_extents.shx", "run_energy.tif",
                                                 "run_nb_propagations.tif", "run_susceptibility_max.tif"}));
}

// A cancel while the final files are made, or a copy or a rename that fails: no file takes a final
// name, and every temporary file goes with DiscardTemporaryFiles.
TEST_F(OutputFiles, CancelledOrFailedFinalExportLeavesNoFinalFile) {
    struct Case {
        const char* name;
        int cancelAtLook;        // 0: never
        const char* blockedName;  // a folder stands there; null: none
        stkOutputFiles::FinalExport result;
    };
    const Case cases[] = {
        {"cancel as the export starts", 1, nullptr, stkOutputFiles::Cancelled},
        {"cancel during the copies", 3, nullptr, stkOutputFiles::Cancelled},
        {"copy name taken", 0, "run_energy-final-tmp.tif", stkOutputFiles::Failed},
        {"final name taken", 0, "run_energy.tif", stkOutputFiles::Failed},
        {"final name of the polygon file taken", 0, "run_all_extents.dbf", stkOutputFiles::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDem(40, 10);
        OutputParameters outputs;
        outputs.Select(SusceptibilityMax);
        outputs.Select(Energy);
        outputs.Select(ExtentPolygons);
        std::unique_ptr<stkOutputFiles> files = Outputs();
        ASSERT_TRUE(files->CreateTemporaryOutputs(Base(), outputs));
        if (c.blockedName) {
            ASSERT_TRUE(wxFileName::Mkdir(dir.File(c.blockedName)));
        }
        bool cancel = false;
        FinalNamesWatcher watcher(dir);
        watcher.onLook = [&]() { cancel = cancel || watcher.looks == c.cancelAtLook; };
        LogCapture log;
        EXPECT_EQ(files->ExportFinalResults(Base(), outputs, &watcher, [&]() { return cancel; }), c.result)
            << log.Dump();
        files->DiscardTemporaryFiles();
        // Each case leaves the folder as it found it.
        EXPECT_EQ(Files(), std::vector<std::string>{"dem.tif"});
        if (c.blockedName) wxFileName::Rmdir(dir.File(c.blockedName));
        files.reset();
        tiles.reset();
    }
}

namespace {

// The final cells of every raster output of the outputs, by output type, read from the files.
std::vector<RasterMatrix> ReadFinals(const std::string& base, const OutputParameters& outputs) {
    std::vector<RasterMatrix> finals(kOutputTypesNb);
    for (int type : GetRasterOutputTypes()) {
        if (outputs.IsSelected(type)) {
            finals[type] = stktest::ReadRaster(FinalOutputPath(base, *FindOutputType(type)).ToStdString());
        }
    }
    return finals;
}

}  // namespace

// Every output goes from memory into its final file, block by block; the blocks that spilled
// beyond its memory are read back from its spill, which goes with the export. The
// final files read the same, to the bit, whatever spilled: 60 propagations of one cell each, added
// twice, over the 5 by 3 blocks of a DEM of 1030 by 600 cells and both of its tiles.
TEST_F(OutputFiles, FinalFilesReadTheSameWhateverSpilled) {
    struct Case {
        const char* name;
        size_t memoryBudget;  // 0: the machine's
        bool spilled;
    };
    // A quarter of the budget, shared in proportion to the cells' bytes (25 over the six outputs),
    // gives each output room for two blocks of 256 by 256 cells.
    const size_t twoBlocks = 2 * 256 * 256 * 25 * 4;
    const Case cases[] = {{"held in memory", 0, false},
                          {"spilled: room for two blocks", twoBlocks, true},
                          {"spilled: room for no block", 1, true}};
    std::vector<RasterMatrix> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMemoryBudget(c.memoryBudget);
        MakeDem(1030, 600);
        const OutputParameters outputs = stktest::EveryOutput(false);
        std::unique_ptr<stkOutputFiles> files = Outputs();
        ASSERT_TRUE(files->CreateTemporaryOutputs(Base(), outputs));
        stktest::StoredPropagations stored;
        std::vector<stkPropagation*> list;
        for (int i = 0; i < 60; ++i) {
            // Tile (1, 0) starts at DEM column 1020: its local columns 0 to 9 are on the DEM.
            const bool right = i % 7 == 0;
            list.push_back(&stored.Stored(right ? 1 : 0, 0, (i * 97) % 600, right ? i % 10 : (i * 211) % 1024,
                                          0.05 + 0.01 * i, 0.5 * i));
        }
        ASSERT_TRUE(files->AddToOutputs(list));
        ASSERT_TRUE(files->AddToOutputs(list));
        SetMemoryBudget(0);

        const std::vector<std::string> before = Files();
        EXPECT_EQ(std::count(before.begin(), before.end(), "run_susceptibility_sum-tmp.spill"), c.spilled ? 1 : 0);

        stktest::LogCapture log;
        ASSERT_EQ(files->ExportFinalResults(Base(), outputs), stkOutputFiles::Written) << log.Dump();
        for (const std::string& name : Files()) EXPECT_EQ(name.find(".spill"), std::string::npos) << name;
        const std::vector<RasterMatrix> finals = ReadFinals(Base(), outputs);
        if (reference.empty()) {
            reference = finals;
            // By hand: the first propagation's cell (row 0, column 0 of tile 1) is DEM cell
            // (0, 1020), which holds 0.05 twice; the 8th's (97 * 7 % 600, 7 of tile 1) = (79, 1027)
            // was reached twice.
            EXPECT_EQ(finals[SusceptibilitySum](0, 1020), 0.05 + 0.05);
            EXPECT_EQ(finals[ExtentSum](79, 1027), 2.0);
            EXPECT_EQ(finals[ExtentSum].sum(), 120.0);
        }
        for (int type : GetRasterOutputTypes()) {
            SCOPED_TRACE(FindOutputType(type)->fileSuffix);
            ASSERT_EQ(finals[type].cols(), 1030);
            stktest::ExpectSameCells(finals[type], reference[type]);
        }
        files.reset();
        tiles.reset();
        wxArrayString made;
        wxDir::GetAllFiles(dir.Path(), &made, wxEmptyString, wxDIR_FILES);
        for (const wxString& path : made) wxRemoveFile(path);
    }
}

// A spill that lost its blocks (a disk error, a file cut short) fails the export: the final file
// is not written from the blocks that remain, no file takes a final name, and the failure names
// the spill.
TEST_F(OutputFiles, SpillThatCannotBeReadBackFailsTheExport) {
    SetMemoryBudget(1);
    MakeDem(600, 300);
    OutputParameters outputs;
    outputs.Select(SusceptibilitySum);
    outputs.Select(Energy);
    std::unique_ptr<stkOutputFiles> files = Outputs();
    ASSERT_TRUE(files->CreateTemporaryOutputs(Base(), outputs));
    stktest::StoredPropagations stored;
    std::vector<stkPropagation*> list{&stored.Stored(0, 0, 10, 10, 0.5, 2.0), &stored.Stored(0, 0, 290, 590, 0.5, 2.0)};
    ASSERT_TRUE(files->AddToOutputs(list));
    SetMemoryBudget(0);
    const std::string spill = Base() + "_susceptibility_sum-tmp.spill";
    ASSERT_TRUE(wxFileName::FileExists(spill));
    ASSERT_EQ(truncate(spill.c_str(), 0), 0);

    LogCapture log;
    EXPECT_EQ(files->ExportFinalResults(Base(), outputs), stkOutputFiles::Failed);
    EXPECT_TRUE(log.Has(wxLOG_Error, "The cells of block 0 could not be read back from " + spill + ".")) << log.Dump();
    EXPECT_TRUE(log.Has(wxLOG_Error, "The raster " + Base() + "_susceptibility_sum-final-tmp.tif could not be written."))
        << log.Dump();
    files->DiscardTemporaryFiles();
    EXPECT_EQ(Files(), std::vector<std::string>{"dem.tif"});
}
