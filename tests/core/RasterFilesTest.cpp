#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <gdal_priv.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <wx/filename.h>

#include "RasterTestTools.h"
#include "TestHelpers.h"
#include "data/stkDataInterfaceRasterGdal.h"
#include "data/stkDatasetRaster.h"
#include "data/stkResultRaster.h"

using stktest::ExpectSameCells;
using stktest::QuietGdal;
using stktest::Rows;

namespace {

struct FileInfo {
    int cols = 0;
    int rows = 0;
    double gt[6] = {0, 0, 0, 0, 0, 0};
    std::string projection;
    GDALDataType type = GDT_Unknown;
    std::string compression;
    bool hasNodata = false;
    double nodata = 0;
};

FileInfo Inspect(const std::string& path) {
    FileInfo info;
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    if (!ds) return info;
    info.cols = ds->GetRasterXSize();
    info.rows = ds->GetRasterYSize();
    ds->GetGeoTransform(info.gt);
    info.projection = ds->GetProjectionRef();
    GDALRasterBand* band = ds->GetRasterBand(1);
    info.type = band->GetRasterDataType();
    const char* compression = ds->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE");
    info.compression = compression ? compression : "";
    int has = 0;
    info.nodata = band->GetNoDataValue(&has);
    info.hasNodata = has != 0;
    GDALClose(ds);
    return info;
}

// Whether every block of band 1 is written in the file: a sparse file leaves blocks of zeros out.
// Columns and rows of a block of band 1; (0, 0) when the file cannot be opened.
std::pair<int, int> BlockSize(const std::string& path) {
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    if (!ds) return {0, 0};
    int blockCols = 0, blockRows = 0;
    ds->GetRasterBand(1)->GetBlockSize(&blockCols, &blockRows);
    GDALClose(ds);
    return {blockCols, blockRows};
}

// What gdalinfo tells of a file, with the checksum and every metadata domain, the file's own path
// taken out; empty when the file cannot be opened.
std::string Gdalinfo(const std::string& path) {
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    if (!ds) return "";
    char checksum[] = "-checksum", mdd[] = "-mdd", all[] = "all", oneFile[] = "-nofl";
    char* args[] = {checksum, mdd, all, oneFile, nullptr};
    GDALInfoOptions* options = GDALInfoOptionsNew(args, nullptr);
    char* text = GDALInfo(ds, options);
    std::string info = text ? text : "";
    CPLFree(text);
    GDALInfoOptionsFree(options);
    GDALClose(ds);
    for (size_t at = info.find(path); at != std::string::npos; at = info.find(path)) info.replace(at, path.size(), "<file>");
    return info;
}

// Runs the write with the files of the process limited to that many bytes (a full disk), GDAL's
// messages kept quiet.
void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& write) {
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    limit.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    {
        QuietGdal quiet;
        write();
    }
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
}

bool AllBlocksWritten(const std::string& path) {
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    if (!ds) return false;
    GDALRasterBand* band = ds->GetRasterBand(1);
    int blockCols = 0, blockRows = 0;
    band->GetBlockSize(&blockCols, &blockRows);
    bool all = true;
    for (int by = 0; by * blockRows < ds->GetRasterYSize(); ++by) {
        for (int bx = 0; bx * blockCols < ds->GetRasterXSize(); ++bx) {
            const char* offset = band->GetMetadataItem(CPLSPrintf("BLOCK_OFFSET_%d_%d", bx, by), "TIFF");
            if (!offset || std::string(offset) == "0") all = false;
        }
    }
    GDALClose(ds);
    return all;
}

// A DEM of 3 rows by 5 columns in a projection, origin (2600000, 1200000), cell size 25.
class RasterFiles : public testing::Test {
  protected:
    void SetUp() override {
        stktest::RasterSpec layout{2600000.0, 1200000.0, 25.0};
        layout.projectionEpsg = "EPSG:2056";
        ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("dem.tif"), RasterMatrix::Constant(3, 5, 800.0), layout));
        m_dem = std::make_unique<stkDatasetDem>(m_dir.File("dem.tif"));
        ASSERT_TRUE(m_dem->IsLoaded());
    }

    stktest::TempDir m_dir;
    std::unique_ptr<stkDatasetDem> m_dem;
};

}  // namespace

TEST_F(RasterFiles, CreatedFileLiesOnTheDemGrid) {
    struct Case {
        const char* name;
        bool zeroIsNodata;
        bool demClosed;  // the grid is a value: the DEM's file need not be open
    };
    const Case cases[] = {{"default", false, false}, {"zero is nodata", true, false}, {"DEM closed", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.demClosed) m_dem->GetDataInterface()->Close();
        stkRasterOutputOptions options;
        options.zeroIsNodata = c.zeroIsNodata;
        const std::string path = m_dir.File(std::string("result-") + c.name + ".tif");
        GDALDataset* created = nullptr;
        ASSERT_TRUE(stkDataInterfaceRasterGdal::CreateFile(m_dem->GetGrid(), path, &created, RasterFloat32, options));
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->GetAccess(), GA_Update);
        GDALClose(created);

        const FileInfo info = Inspect(path);
        const FileInfo dem = Inspect(m_dir.File("dem.tif"));
        EXPECT_EQ(info.cols, 5);
        EXPECT_EQ(info.rows, 3);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(info.gt[i], dem.gt[i]) << i;
        EXPECT_FALSE(dem.projection.empty());
        EXPECT_EQ(info.projection, dem.projection);
        EXPECT_EQ(info.type, GDT_Float32);
        EXPECT_EQ(info.hasNodata, c.zeroIsNodata);
        if (c.zeroIsNodata) {
            EXPECT_EQ(info.nodata, 0.0);
        }
        ExpectSameCells(stktest::ReadRaster(path), RasterMatrix::Zero(3, 5));
    }
}

TEST_F(RasterFiles, CellTypesOfCreatedFiles) {
    const std::pair<int, GDALDataType> cases[] = {{RasterByte, GDT_Byte},       {RasterUInt32, GDT_UInt32},
                                                  {RasterInt32, GDT_Int32},     {RasterFloat32, GDT_Float32},
                                                  {RasterFloat64, GDT_Float64}, {17, GDT_Float64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string path = m_dir.File("type-" + std::to_string(c.first) + ".tif");
        stkDataInterfaceRasterGdal raster(path, c.first);
        ASSERT_TRUE(raster.Create(m_dem->GetGrid(), path, stkRasterOutputOptions()));
        raster.Close();
        EXPECT_EQ(Inspect(path).type, c.second);
    }
}

TEST_F(RasterFiles, NoCreationOverwritesAFile) {
    const std::string path = m_dir.File("taken.tif");
    const std::string content = "not a raster, and it must stay so";
    ASSERT_TRUE(stktest::WriteFileBytes(path, content));
    const std::string message = "The file " + path + " already exists.";

    {
        stktest::LogCapture log;
        GDALDataset* slot = reinterpret_cast<GDALDataset*>(0x1);
        EXPECT_FALSE(
            stkDataInterfaceRasterGdal::CreateFile(m_dem->GetGrid(), path, &slot, RasterFloat32, stkRasterOutputOptions()));
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{message});
    }
    {
        stktest::LogCapture log;
        stkResultRaster result(path, RasterFloat32);
        EXPECT_FALSE(result.Create(m_dem->GetGrid()));
        EXPECT_EQ(result.GetGrid().nbCols, 0);
        EXPECT_EQ(result.GetGrid().cellSize, 0.0);
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{message});
    }
    {
        stkResultRaster temporary(m_dir.File("run-tmp.tif"), RasterFloat32);
        ASSERT_TRUE(temporary.Create(m_dem->GetGrid()));
        ASSERT_TRUE(temporary.CombineDataSum(RasterMatrix::Constant(3, 5, 4.0), 2600000.0, 1200000.0));
        stkResultRaster final(path, RasterFloat32);
        stktest::LogCapture log;
        EXPECT_FALSE(final.CopyFinalRaster(&temporary));
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{message});
        RasterMatrix kept;
        ASSERT_TRUE(temporary.GetDataInterface()->LoadData(kept, 0, 0, 0, 0));
        ExpectSameCells(kept, RasterMatrix::Constant(3, 5, 4.0));
    }
    EXPECT_EQ(stktest::ReadFileBytes(path), content);
}

TEST_F(RasterFiles, FinalCopyOptions) {
    struct Case {
        const char* name;
        int sparse;    // -1 the default, else the value set
        int compress;  // -1 the default, else the value set
        bool compressed;
        bool sparseFile;
    };
    const Case cases[] = {
        {"defaults", -1, -1, true, true},
        {"both off", 0, 0, false, false},
        {"sparse only", 1, 0, false, true},
        {"compress only", 0, 1, true, false},
    };
    // 300 by 300 cells of which only the top row holds values: the copies are written in blocks of
    // 256 x 256 cells, and the two lower blocks are all zeros.
    const int size = 300;
    stktest::RasterSpec layout{0.0, 3000.0, 10.0};
    ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("big-dem.tif"), RasterMatrix::Zero(size, size), layout));
    stkDatasetDem dem(m_dir.File("big-dem.tif"));
    ASSERT_TRUE(dem.IsLoaded());
    RasterMatrix topRow(1, size);
    for (int c = 0; c < size; ++c) topRow(0, c) = c + 0.5;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stkRasterOutputOptions options;
        options.zeroIsNodata = true;
        if (c.sparse >= 0) options.sparse = c.sparse == 1;
        if (c.compress >= 0) options.compress = c.compress == 1;

        const std::string name = c.name;
        stkResultRaster temporary(m_dir.File(name + "-tmp.tif"), RasterFloat32);
        ASSERT_TRUE(temporary.Create(dem.GetGrid(), options));
        ASSERT_TRUE(temporary.CombineDataMax(topRow, 0.0, 3000.0));
        stkResultRaster final(m_dir.File(name + ".tif"), RasterFloat32);
        stktest::LogCapture log;
        ASSERT_TRUE(final.CopyFinalRaster(&temporary, options)) << log.Dump();
        EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();

        const FileInfo info = Inspect(m_dir.File(name + ".tif"));
        EXPECT_EQ(info.compression, c.compressed ? "ZSTD" : "");
        EXPECT_EQ(AllBlocksWritten(m_dir.File(name + ".tif")), !c.sparseFile);
        // The blocks of the temporary file, not strips one row high.
        EXPECT_EQ(BlockSize(m_dir.File(name + ".tif")), std::make_pair(256, 256));
        // Size, cell type, georeferencing and nodata come from the temporary file.
        EXPECT_EQ(info.type, GDT_Float32);
        EXPECT_TRUE(info.hasNodata);
        EXPECT_EQ(info.gt[0], 0.0);
        EXPECT_EQ(info.gt[3], 3000.0);
        RasterMatrix expected = RasterMatrix::Zero(size, size);
        expected.row(0) = topRow;
        ExpectSameCells(stktest::ReadRaster(m_dir.File(name + ".tif")), expected);
    }
}

TEST_F(RasterFiles, FinalCopyIntoAMissingFolderFails) {
    stkResultRaster temporary(m_dir.File("run-tmp.tif"), RasterFloat32);
    ASSERT_TRUE(temporary.Create(m_dem->GetGrid()));
    const std::string path = m_dir.File("no-such-folder/run.tif");
    stkResultRaster final(path, RasterFloat32);
    stktest::LogCapture log;
    QuietGdal quiet;
    EXPECT_FALSE(final.CopyFinalRaster(&temporary));
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"The raster " + path + " could not be written."});
    EXPECT_TRUE(wxFileName::FileExists(m_dir.File("run-tmp.tif")));
}

TEST_F(RasterFiles, FinalCopyFailingWhenClosedIsReported) {
    // A full disk: GDAL accepts the copy and only fails to write its blocks when the copy is
    // closed. The copy must then report false, so that the temporary file is kept.
    const int size = 512;
    stktest::RasterSpec layout{0.0, size * 10.0, 10.0};
    ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("big-dem.tif"), RasterMatrix::Zero(size, size), layout));
    stkDatasetDem dem(m_dir.File("big-dem.tif"));
    ASSERT_TRUE(dem.IsLoaded());
    stkResultRaster temporary(m_dir.File("run-tmp.tif"), RasterFloat64);
    ASSERT_TRUE(temporary.Create(dem.GetGrid()));
    std::mt19937 random(42);
    std::uniform_real_distribution<double> values(1.0, 2.0);
    const RasterMatrix data = RasterMatrix::NullaryExpr(size, size, [&]() { return values(random); });
    ASSERT_TRUE(temporary.CombineDataSum(data, 0.0, size * 10.0));
    temporary.Close();
    ASSERT_TRUE(temporary.GetDataInterface()->Open());
    const std::string before = stktest::ReadFileBytes(m_dir.File("run-tmp.tif"));

    stkRasterOutputOptions options;
    options.compress = false;
    options.sparse = false;
    const std::string path = m_dir.File("run.tif");
    stkResultRaster final(path, RasterFloat64);

    // Files may grow to 1 MB only, a little less than half the copy.
    bool copied = false;
    stktest::LogCapture log;
    WithFileSizeLimit(1000000, [&]() { copied = final.CopyFinalRaster(&temporary, options); });

    EXPECT_FALSE(copied);
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"The raster " + path + " could not be written."});
    // The broken copy is gone, the temporary file is whole.
    EXPECT_FALSE(wxFileName::Exists(path));
    temporary.Close();
    EXPECT_EQ(stktest::ReadFileBytes(m_dir.File("run-tmp.tif")), before);
}

TEST(RasterResampling, NamesAreReadWithoutRegardToCase) {
    struct Case {
        const char* name;
        GDALResampleAlg code;
    };
    const Case cases[] = {
        {"near", GRA_NearestNeighbour}, {"bilinear", GRA_Bilinear}, {"cubic", GRA_Cubic},
        {"cubicspline", GRA_CubicSpline}, {"lanczos", GRA_Lanczos}, {"average", GRA_Average}, {"mode", GRA_Mode},
        {"max", GRA_Max}, {"MAX", GRA_Max}, {"mAx", GRA_Max}, {"min", GRA_Min}, {"med", GRA_Med}, {"q1", GRA_Q1},
        {"Q3", GRA_Q3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::LogCapture log;
        EXPECT_EQ(stkDataInterfaceRasterGdal::GetResampleAlg(c.name), c.code);
        EXPECT_TRUE(log.Entries().empty()) << log.Dump();
    }
    EXPECT_EQ(GRA_Max, 8);
    stktest::LogCapture log;
    EXPECT_EQ(stkDataInterfaceRasterGdal::GetResampleAlg("gauss"), GRA_NearestNeighbour);
    EXPECT_EQ(log.Texts(wxLOG_Warning), std::vector<std::string>{"Resampling algorithm not found: gauss"});
}

namespace {

// The blocks of a raster of one cell type held in memory, as the run's outputs hold them, and the
// cells they give on the raster.
struct MemoryBlocks {
    int blocksX = 0;
    std::vector<std::vector<unsigned char>> blocks;  // empty: a block of zeros that none holds
    std::vector<bool> lost;                          // the block's cells could not be had
    RasterMatrix cells;

    // A block of random values (zeros: held, but all 0); the cells beyond the raster's edges hold 7,
    // which no reader may see.
    template <typename T>
    void Fill(int bx, int by, std::mt19937& random, bool zeros) {
        const int size = kResultBlockSize;
        std::vector<unsigned char>& bytes = blocks[static_cast<size_t>(by) * blocksX + bx];
        bytes.assign(static_cast<size_t>(size) * size * sizeof(T), 0);
        std::uniform_real_distribution<double> draw(0.0, 250.0);
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c) {
                const int row = by * size + r, col = bx * size + c;
                const bool inside = row < cells.rows() && col < cells.cols();
                const T value = !inside ? T(7) : zeros ? T(0) : static_cast<T>(draw(random));
                std::memcpy(&bytes[(static_cast<size_t>(r) * size + c) * sizeof(T)], &value, sizeof(T));
                if (inside) cells(row, col) = static_cast<double>(value);
            }
        }
    }
    stkDataInterfaceRaster::BlockSource Source() const {
        return [this](int bx, int by) {
            const size_t index = static_cast<size_t>(by) * blocksX + bx;
            stkDataInterfaceRaster::FinalBlock block;
            block.lost = index < lost.size() && lost[index];
            if (!block.lost && !blocks[index].empty()) block.cells = blocks[index].data();
            return block;
        };
    }
};

template <typename T>
void FillBlocks(MemoryBlocks& memory, std::mt19937& random) {
    memory.Fill<T>(0, 0, random, false);
    memory.Fill<T>(1, 1, random, false);  // cut by the right edge
    memory.Fill<T>(1, 2, random, false);  // cut by both edges
    memory.Fill<T>(0, 2, random, true);
}

}  // namespace

// The final file of an output held in memory is written from its blocks: it must read as the copy
// of a temporary raster that holds the same cells would (gdalinfo with the checksum and every
// metadata domain tells the same, the cells are the same to the bit, and the same blocks are in
// the file), for each cell type of the outputs and each of the options.
TEST_F(RasterFiles, FinalFileFromBlocksReadsAsTheCopyOfItsTemporaryRaster) {
    struct Case {
        const char* name;
        int dataType;
        bool zeroIsNodata;
        bool sparse;
        bool compress;
    };
    const Case cases[] = {
        {"Float32, defaults", RasterFloat32, true, true, true},
        {"Float64, neither sparse nor compressed", RasterFloat64, false, false, false},
        {"Byte, sparse only", RasterByte, true, true, false},
        {"UInt32, compressed only", RasterUInt32, false, false, true},
    };
    // 300 columns by 600 rows: 2 by 3 blocks, those of the right column and the bottom row cut.
    const int cols = 300, rows = 600;
    stktest::RasterSpec layout{2600000.0, 1200000.0, 25.0};
    layout.projectionEpsg = "EPSG:2056";
    ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("big-dem.tif"), RasterMatrix::Zero(rows, cols), layout));
    stkDatasetDem dem(m_dir.File("big-dem.tif"));
    ASSERT_TRUE(dem.IsLoaded());
    const stkRasterDescription description{"Maximum over the propagations", "m/s",
                                           {{"Processing/x", "1"}, {"TIFFTAG_SOFTWARE", "Stavik test"}}};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        MemoryBlocks memory;
        memory.blocksX = 2;
        memory.blocks.resize(6);
        memory.cells = RasterMatrix::Zero(rows, cols);
        switch (c.dataType) {
            case RasterFloat32: FillBlocks<float>(memory, random); break;
            case RasterFloat64: FillBlocks<double>(memory, random); break;
            case RasterByte: FillBlocks<uint8_t>(memory, random); break;
            default: FillBlocks<uint32_t>(memory, random); break;
        }
        stkRasterOutputOptions options;
        options.zeroIsNodata = c.zeroIsNodata;
        options.sparse = c.sparse;
        options.compress = c.compress;
        const std::string name = c.name;

        stkResultRaster temporary(m_dir.File(name + " copy-tmp.tif"), c.dataType);
        ASSERT_TRUE(temporary.Create(dem.GetGrid(), options));
        ASSERT_TRUE(temporary.Describe(description));
        ASSERT_TRUE(temporary.SaveData(memory.cells, layout.originX, layout.originY));
        const std::string copyPath = m_dir.File(name + " copy.tif");
        stkResultRaster copy(copyPath, c.dataType);
        ASSERT_TRUE(copy.CopyFinalRaster(&temporary, options));

        stkResultRaster like(m_dir.File(name + " direct-tmp.tif"), c.dataType);
        ASSERT_TRUE(like.Create(dem.GetGrid(), options));
        ASSERT_TRUE(like.Describe(description));
        const std::string directPath = m_dir.File(name + " direct.tif");
        stkResultRaster direct(directPath, c.dataType);
        stktest::LogCapture log;
        ASSERT_TRUE(direct.WriteFinalRaster(&like, memory.Source(), options)) << log.Dump();
        EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();

        const std::string info = Gdalinfo(directPath);
        EXPECT_NE(info.find("Checksum="), std::string::npos) << info;
        EXPECT_EQ(info, Gdalinfo(copyPath));
        ExpectSameCells(stktest::ReadRaster(directPath), memory.cells);
        EXPECT_EQ(AllBlocksWritten(directPath), AllBlocksWritten(copyPath));
        EXPECT_EQ(AllBlocksWritten(directPath), !c.sparse);
    }
}

namespace {

// A DEM of 512 by 512 cells of size 10, and its 2 by 2 blocks of random Float64 cells held in memory.
class RasterFilesOfRandomBlocks : public RasterFiles {
  protected:
    void SetUp() override {
        RasterFiles::SetUp();
        ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("big-dem.tif"), RasterMatrix::Zero(kSize, kSize), layout));
        dem = std::make_unique<stkDatasetDem>(m_dir.File("big-dem.tif"));
        ASSERT_TRUE(dem->IsLoaded());
        std::mt19937 random(42);
        memory.blocksX = 2;
        memory.blocks.resize(4);
        memory.cells = RasterMatrix::Zero(kSize, kSize);
        for (int b = 0; b < 4; ++b) memory.Fill<double>(b % 2, b / 2, random, false);
    }

    static constexpr int kSize = 512;
    const stktest::RasterSpec layout{0.0, kSize * 10.0, 10.0};
    std::unique_ptr<stkDatasetDem> dem;
    MemoryBlocks memory;
};

}  // namespace

// A block whose cells could not be had (a spill that cannot be read back, logged by its source)
// fails the file: no final file is left.
TEST_F(RasterFilesOfRandomBlocks, FinalFileWithALostBlockIsReported) {
    stkRasterOutputOptions options;
    options.compress = false;
    stkResultRaster like(m_dir.File("run-tmp.tif"), RasterFloat64);
    ASSERT_TRUE(like.Create(dem->GetGrid(), options));
    memory.lost = {false, false, false, true};

    const std::string path = m_dir.File("run.tif");
    stkResultRaster final(path, RasterFloat64);
    stktest::LogCapture log;
    EXPECT_FALSE(final.WriteFinalRaster(&like, memory.Source(), options));
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"The raster " + path + " could not be written."});
    EXPECT_FALSE(wxFileName::Exists(path));
}

// A final file written from blocks in memory onto a full disk: the failure may come only when the
// file is closed, and must be reported, the broken file gone.
TEST_F(RasterFilesOfRandomBlocks, FinalFileFromBlocksFailingOnAFullDiskIsReported) {
    stkRasterOutputOptions options;
    options.compress = false;
    options.sparse = false;
    stkResultRaster like(m_dir.File("run-tmp.tif"), RasterFloat64);
    ASSERT_TRUE(like.Create(dem->GetGrid(), options));
    const std::string path = m_dir.File("run.tif");
    stkResultRaster final(path, RasterFloat64);
    bool written = true;
    stktest::LogCapture log;
    // Files may grow to 1 MB only, a little less than half the file.
    WithFileSizeLimit(1000000, [&]() { written = final.WriteFinalRaster(&like, memory.Source(), options); });
    EXPECT_FALSE(written);
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"The raster " + path + " could not be written."});
    EXPECT_FALSE(wxFileName::Exists(path));
}
