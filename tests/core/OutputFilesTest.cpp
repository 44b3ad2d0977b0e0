// The output files of a run: temporary result rasters, merges of aggregated tiles, the polygon
// file and the final copies.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include "DriverTestSupport.h"
#include "EngineTestSupport.h"
#include "TestHelpers.h"
#include "base/stkMemoryBudget.h"
#include "data/stkDatasetRaster.h"
#include "data/stkResultRaster.h"
#include "params/stkParameters.h"
#include "run/stkOutputFiles.h"
#include "run/stkPropagationOutput.h"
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

// Tiles (0, 0) and (1, 0) of a DEM of 1030 columns overlap on columns 1020 to 1023; each holds 0.4
// in DEM cell (5, 1021).
TEST_F(OutputFiles, OverlapOfNeighbouringTilesTakesTheMaximumOrTheSum) {
    MakeDem(1030, 10);
    OutputParameters outputs;
    outputs.Select(SusceptibilityMax);
    outputs.Select(SusceptibilitySum);
    std::unique_ptr<stkOutputFiles> files = Outputs();
    ASSERT_EQ(tiles->GetTilesNbX(), 2);
    ASSERT_TRUE(files->CreateTemporaryOutputs(Base(), outputs));
    RasterMatrix left = RasterMatrix::Zero(10, 1024);
    left(5, 1021) = 0.4;
    RasterMatrix right = RasterMatrix::Zero(10, 10);
    right(5, 1) = 0.4;
    for (int type : {SusceptibilityMax, SusceptibilitySum}) {
        stkPropagationOutput output(nullptr, type);
        output.StoreTile(0, 0, left);
        output.StoreTile(1, 0, right);
        EXPECT_TRUE(files->WriteOutput(output));
    }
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

// An output that its canvas holds whole goes from memory straight into its final file: its
// temporary raster is never written. One that spilled beyond its memory is written into its
// temporary raster before the final export, which copies it. The final cells are the same.
TEST_F(OutputFiles, FinalFileComesFromMemoryUnlessTheOutputSpilled) {
    struct Case {
        const char* name;
        size_t memoryBudget;  // 0: the machine's
        bool spilled;
    };
    const Case cases[] = {{"held in memory", 0, false}, {"spilled: room for no block", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMemoryBudget(c.memoryBudget);
        MakeDem(1030, 10);
        OutputParameters outputs;
        outputs.Select(SusceptibilitySum);
        std::unique_ptr<stkOutputFiles> files = Outputs();
        ASSERT_TRUE(files->CreateTemporaryOutputs(Base(), outputs));
        stktest::StoredPropagations stored;
        // DEM cells (5, 2) and (5, 1022): blocks 0 and 3 of the first row of blocks.
        ASSERT_TRUE(files->AddToOutputs({&stored.Stored(0, 0, 5, 2, 0.25), &stored.Stored(1, 0, 5, 2, 0.5)}));
        ASSERT_TRUE(files->FlushOutputs());
        SetMemoryBudget(0);

        RasterMatrix temporary;
        stkResultRaster* result = static_cast<stkResultRaster*>(files->GetResult(SusceptibilitySum));
        ASSERT_TRUE(result->LoadData(temporary, 1000.0, 5000.0, 1030, 10));
        EXPECT_EQ(temporary(5, 2), c.spilled ? 0.25 : 0.0);
        EXPECT_EQ(temporary(5, 1022), c.spilled ? 0.5 : 0.0);

        EXPECT_EQ(files->ExportFinalResults(Base(), outputs), stkOutputFiles::Written);
        const RasterMatrix final = stktest::ReadRaster(Base() + "_susceptibility_sum.tif");
        ASSERT_EQ(final.cols(), 1030);
        EXPECT_EQ(final(5, 2), 0.25);
        EXPECT_EQ(final(5, 1022), 0.5);
        EXPECT_EQ(final.sum(), 0.75);
        EXPECT_EQ(Files(), (std::vector<std::string>{"dem.tif", "run_susceptibility_sum.tif"}));
        wxRemoveFile(Base() + "_susceptibility_sum.tif");
        files.reset();
        tiles.reset();
    }
}
