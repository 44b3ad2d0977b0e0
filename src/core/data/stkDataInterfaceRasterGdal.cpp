#include "data/stkDataInterfaceRasterGdal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "base/stkProgressSink.h"
#include "data/stkGdalErrors.h"

float RoundToFloat32(double value) {
    // Round to nearest, as IEEE does, but without relying on the cast for finite values beyond
    // the float range (undefined in C++): up to half a unit past FLT_MAX rounds down to FLT_MAX.
    const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    if (std::isfinite(value) && std::fabs(value) >= static_cast<double>(FLT_MAX)) {
        if (std::fabs(value) < limit) return value > 0 ? FLT_MAX : -FLT_MAX;
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

namespace {

// GDAL takes file names as UTF-8.
std::string ToGdalPath(const wxString& path) {
    return std::string(path.utf8_str());
}

GDALDataType GdalType(int dataType) {
    switch (dataType) {
        case RasterByte:
            return GDT_Byte;
        case RasterUInt32:
            return GDT_UInt32;
        case RasterInt32:
            return GDT_Int32;
        case RasterFloat32:
            return GDT_Float32;
        default:
            return GDT_Float64;
    }
}

// Calls dispatch with a value of the C++ type of the cells of a RasterDataType.
template <typename Dispatch>
auto DispatchByType(int dataType, Dispatch&& dispatch) {
    switch (GdalType(dataType)) {
        case GDT_Byte:
            return dispatch(uint8_t());
        case GDT_UInt32:
            return dispatch(uint32_t());
        case GDT_Int32:
            return dispatch(int32_t());
        case GDT_Float32:
            return dispatch(float());
        default:
            return dispatch(double());
    }
}

// Truncation toward zero into an integer type I, without the undefined behaviour of a cast of
// NaN or of a value out of I's range: NaN gives 0, a value beyond I's range gives I's nearest
// limit (infinities included).
template <typename I>
I TruncateClamped(double value) {
    if (std::isnan(value)) return 0;
    // Both limits are exactly representable as doubles only from below: compare against 2^(n-1).
    const double upper = -static_cast<double>(std::numeric_limits<I>::min());
    if (value >= upper) return std::numeric_limits<I>::max();
    if (value <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    return static_cast<I>(value);
}

// The conversions from matrix doubles to cell values. Byte keeps the low 8 bits of a 32-bit
// signed truncation and UInt32 the low 32 bits of a 64-bit one: 300 becomes 44 in a Byte cell,
// -1 becomes 4294967295 in a UInt32 cell.
template <typename T>
T ToCell(double value);

template <>
uint8_t ToCell<uint8_t>(double value) {
    return static_cast<uint8_t>(static_cast<uint32_t>(TruncateClamped<int32_t>(value)) & 0xFFu);
}

template <>
uint32_t ToCell<uint32_t>(double value) {
    return static_cast<uint32_t>(static_cast<uint64_t>(TruncateClamped<int64_t>(value)) & 0xFFFFFFFFu);
}

template <>
int32_t ToCell<int32_t>(double value) {
    return TruncateClamped<int32_t>(value);
}

template <>
float ToCell<float>(double value) {
    return RoundToFloat32(value);
}

template <>
double ToCell<double>(double value) {
    return value;
}

// Merges in the cell type. Integer maxima compare in the type's own signedness; integer sums
// wrap around (computed unsigned, so that an Int32 overflow is not undefined).
template <typename T>
T MaxCell(T stored, T value) {
    return stored > value ? stored : value;
}

template <typename T>
T SumCell(T stored, T value) {
    return static_cast<T>(stored + value);
}

template <>
uint8_t SumCell<uint8_t>(uint8_t stored, uint8_t value) {
    return static_cast<uint8_t>((static_cast<unsigned>(stored) + value) & 0xFFu);
}

template <>
int32_t SumCell<int32_t>(int32_t stored, int32_t value) {
    const uint32_t sum = static_cast<uint32_t>(stored) + static_cast<uint32_t>(value);
    return static_cast<int32_t>(sum);
}

template <typename T>
bool ReadBlock(GDALRasterBand* band, std::vector<T>& buffer, int xOff, int yOff, int cols, int rows,
               GDALDataType type) {
    buffer.assign(static_cast<size_t>(cols) * static_cast<size_t>(rows), T(0));
    return band->RasterIO(GF_Read, xOff, yOff, cols, rows, buffer.data(), cols, rows, type, 0, 0) == CE_None;
}

template <typename T>
bool LoadTyped(GDALRasterBand* band, RasterMatrix& data, int xOff, int yOff, int cols, int rows, GDALDataType type) {
    if constexpr (std::is_same_v<T, double>) {
        data.resize(rows, cols);
        return band->RasterIO(GF_Read, xOff, yOff, cols, rows, data.data(), cols, rows, type, 0, 0) == CE_None;
    } else {
        std::vector<T> buffer;
        if (!ReadBlock(band, buffer, xOff, yOff, cols, rows, type)) return false;
        data.resize(rows, cols);
        for (size_t i = 0; i < buffer.size(); ++i) {
            data.data()[i] = static_cast<double>(buffer[i]);
        }
        return true;
    }
}

template <typename T>
bool SaveTyped(GDALRasterBand* band, const RasterMatrix& data, int xOff, int yOff, GDALDataType type) {
    const int cols = static_cast<int>(data.cols());
    const int rows = static_cast<int>(data.rows());
    std::vector<T> buffer(static_cast<size_t>(data.size()));
    for (size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = ToCell<T>(data.data()[i]);
    }
    return band->RasterIO(GF_Write, xOff, yOff, cols, rows, buffer.data(), cols, rows, type, 0, 0) == CE_None;
}

enum class MergeResult { Ok, ReadFailed, WriteFailed };

template <typename T>
MergeResult CombineTyped(GDALRasterBand* band, const RasterMatrix& data, int xOff, int yOff, GDALDataType type,
                         bool maximum) {
    const int cols = static_cast<int>(data.cols());
    const int rows = static_cast<int>(data.rows());
    std::vector<T> stored;
    if (!ReadBlock(band, stored, xOff, yOff, cols, rows, type)) return MergeResult::ReadFailed;
    for (size_t i = 0; i < stored.size(); ++i) {
        const T value = ToCell<T>(data.data()[i]);
        stored[i] = maximum ? MaxCell(stored[i], value) : SumCell(stored[i], value);
    }
    if (band->RasterIO(GF_Write, xOff, yOff, cols, rows, stored.data(), cols, rows, type, 0, 0) != CE_None) {
        return MergeResult::WriteFailed;
    }
    return MergeResult::Ok;
}

// The GeoTIFF driver for a new file at the path; null, after the error, when the path is taken
// (a new file never replaces one) or the driver is missing.
GDALDriver* DriverForNewFile(const wxString& path) {
    if (wxFileName::Exists(path)) {
        wxLogError(_("The file %s already exists."), path);
        return nullptr;
    }
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver) {
        wxLogError(_("The driver 'GTiff' is not available."));
    }
    return driver;
}

// GDAL's progress callback, forwarded to the run's progress; the operation always goes on.
int CPL_STDCALL ForwardProgress(double done, const char*, void* progress) {
    if (progress) static_cast<stkProgressSink*>(progress)->FileProgress(done);
    return TRUE;
}

// The GDAL dataset behind a raster interface, or null when it has none open.
GDALDataset* GdalDatasetOf(stkDataInterfaceRaster* dataInterface) {
    auto* gdal = dynamic_cast<stkDataInterfaceRasterGdal*>(dataInterface);
    return gdal ? gdal->GetDataset() : nullptr;
}

// The read-modify-write of one window in the file's own cell type, with its messages.
// Blocks of 256 x 256 cells: for the result files, their temporary ones and their final copies.
char** SetSquareBlocks(char** options) {
    const std::string size = std::to_string(kResultBlockSize);
    options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "BLOCKXSIZE", size.c_str());
    return CSLSetNameValue(options, "BLOCKYSIZE", size.c_str());
}

bool Combine(GDALDataset* dataset, const wxFileName& fileName, int dataType, const RasterMatrix& data, int xOff,
             int yOff, bool maximum) {
    stkGdalErrorContext context(wxString::Format(_("writing %s"), fileName.GetFullPath()));
    GDALRasterBand* band = dataset ? dataset->GetRasterBand(1) : nullptr;
    MergeResult result = MergeResult::ReadFailed;
    if (band && data.size() == 0) {
        result = MergeResult::Ok;
    } else if (band) {
        const GDALDataType type = GdalType(dataType);
        result = DispatchByType(dataType, [&](auto cell) {
            return CombineTyped<decltype(cell)>(band, data, xOff, yOff, type, maximum);
        });
    }
    switch (result) {
        case MergeResult::ReadFailed:
            wxLogError(_("The file %s data couldn't be loaded."), fileName.GetName());
            return false;
        case MergeResult::WriteFailed:
            wxLogError(_("GDAL error when saving output files."));
            return false;
        default:
            return true;
    }
}

}  // namespace

stkDataInterfaceRasterGdal::stkDataInterfaceRasterGdal(const wxString& path, int dataType)
    : stkDataInterfaceRaster(path), m_dataset(nullptr), m_dataType(dataType) {
    InstallGdalErrorHandler();
}

stkDataInterfaceRasterGdal::~stkDataInterfaceRasterGdal() {
    Close();
}

bool stkDataInterfaceRasterGdal::Open() {
    if (m_dataset) return true;

    const wxString path = m_fileName.GetFullPath();
    stkGdalErrorContext context(wxString::Format(_("opening %s"), path));
    m_dataset = static_cast<GDALDataset*>(GDALOpen(ToGdalPath(path).c_str(), GA_ReadOnly));
    if (!m_dataset) {
        wxLogError(_("The file %s could not be opened."), path);
        return false;
    }
    if (!IsOk()) {
        wxLogError(_("The file %s cannot be handled."), path);
        // Not left open: a later Open must check the file again rather than accept it.
        Close();
        return false;
    }
    return true;
}

void stkDataInterfaceRasterGdal::Close() {
    if (m_dataset) {
        GDALClose(m_dataset);
        m_dataset = nullptr;
    }
}

bool stkDataInterfaceRasterGdal::IsOk() {
    const wxString path = m_fileName.GetFullPath();
    if (!m_dataset) {
        wxLogError(_("Cannot get the metadata of file %s."), path);
        return false;
    }
    double gt[6];
    if (m_dataset->GetGeoTransform(gt) != CE_None) {
        wxLogError(_("Cannot get the metadata of file %s."), path);
        return false;
    }
    // North-up square cells only: a positive width equal to the negated height. A raster whose rows
    // run from south to north, or whose columns run from east to west, has square cells all the
    // same: it is refused for what it is.
    if (!(gt[1] != 0.0 && std::fabs(gt[1]) == std::fabs(gt[5]))) {
        wxLogError(_("The cell size is not square (file %s)."), path);
        return false;
    }
    if (gt[5] > 0.0) {
        wxLogError(_("The raster is stored south-up: its first row is its southern edge (file %s). Only north-up "
                     "rasters are read; turn it north-up first (gdalwarp does)."),
                   path);
        return false;
    }
    if (gt[1] < 0.0) {
        wxLogError(_("The raster is stored east to west: its first column is its eastern edge (file %s). Only "
                     "rasters stored west to east are read; turn it first (gdalwarp does)."),
                   path);
        return false;
    }
    if (gt[2] != 0.0 || gt[4] != 0.0) {
        wxLogError(_("Rotations are not handled yet (file %s)."), path);
        return false;
    }
    const int bands = m_dataset->GetRasterCount();
    if (bands != 1) {
        wxLogError(_("Only a single raster band is allowed (%d found in file %s)."), bands, path);
        return false;
    }
    return true;
}

stkRasterGrid stkDataInterfaceRasterGdal::GetGrid() {
    stkRasterGrid grid;
    if (!m_dataset) return grid;
    double gt[6] = {0, 0, 0, 0, 0, 0};
    m_dataset->GetGeoTransform(gt);
    grid.originX = gt[0];
    grid.originY = gt[3];
    grid.cellSize = gt[1];
    grid.nbCols = m_dataset->GetRasterXSize();
    grid.nbRows = m_dataset->GetRasterYSize();
    const char* projection = m_dataset->GetProjectionRef();
    grid.projection = projection ? projection : "";
    return grid;
}

bool stkDataInterfaceRasterGdal::LoadData(RasterMatrix& data, int xOff, int yOff, int xSize, int ySize) {
    GDALRasterBand* band = m_dataset ? m_dataset->GetRasterBand(1) : nullptr;
    bool ok = band != nullptr;
    if (ok) {
        if (xSize == 0) xSize = band->GetXSize();
        if (ySize == 0) ySize = band->GetYSize();
        // A negative size would not even make a matrix; GDAL refuses any other window not wholly
        // inside the band.
        ok = xSize > 0 && ySize > 0;
    }
    if (ok) {
        stkGdalErrorContext context(wxString::Format(_("reading %s"), m_fileName.GetFullPath()));
        const GDALDataType type = GdalType(m_dataType);
        ok = DispatchByType(m_dataType, [&](auto cell) {
            return LoadTyped<decltype(cell)>(band, data, xOff, yOff, xSize, ySize, type);
        });
    }
    if (!ok) {
        wxLogError(_("Data from file %s could not be loaded."), m_fileName.GetName());
        return false;
    }

    // "No nodata" and "nodata 0" differ only by the flag.
    int hasNodata = 0;
    const double nodata = band->GetNoDataValue(&hasNodata);
    if (hasNodata) {
        data = (data.array() == nodata).select(std::numeric_limits<double>::quiet_NaN(), data);
    }
    return true;
}

bool stkDataInterfaceRasterGdal::SaveData(const RasterMatrix& data, int xOff, int yOff) {
    GDALRasterBand* band = m_dataset ? m_dataset->GetRasterBand(1) : nullptr;
    bool ok = band != nullptr;
    if (ok && data.size() > 0) {
        stkGdalErrorContext context(wxString::Format(_("writing %s"), m_fileName.GetFullPath()));
        const GDALDataType type = GdalType(m_dataType);
        ok = DispatchByType(m_dataType, [&](auto cell) { return SaveTyped<decltype(cell)>(band, data, xOff, yOff, type); });
    }
    if (!ok) {
        wxLogError(_("GDAL error when saving output files."));
        return false;
    }
    return true;
}

bool stkDataInterfaceRasterGdal::CombineDataMax(const RasterMatrix& data, int xOff, int yOff) {
    return Combine(m_dataset, m_fileName, m_dataType, data, xOff, yOff, true);
}

bool stkDataInterfaceRasterGdal::CombineDataSum(const RasterMatrix& data, int xOff, int yOff) {
    return Combine(m_dataset, m_fileName, m_dataType, data, xOff, yOff, false);
}

bool stkDataInterfaceRasterGdal::Create(const stkRasterGrid& grid, const wxString& path,
                                        const stkRasterOutputOptions& options) {
    // A dataset still open would be lost behind the new one.
    Close();
    return CreateFile(grid, path, &m_dataset, m_dataType, options);
}

bool stkDataInterfaceRasterGdal::CreateFile(const stkRasterGrid& grid, const wxString& path, GDALDataset** slot,
                                            int dataType, const stkRasterOutputOptions& outputOptions) {
    *slot = nullptr;
    GDALDriver* driver = DriverForNewFile(path);
    if (!driver) return false;

    stkGdalErrorContext context(wxString::Format(_("creating %s"), path));
    char** options = CSLSetNameValue(nullptr, "BIGTIFF", "IF_SAFER");
    // Results are merged one tile window at a time: in a file of square blocks a window touches
    // the blocks under it, where rows of strips as wide as the raster would be read and written
    // whole for every window (tens of times the data on a regional DEM).
    options = SetSquareBlocks(options);
    GDALDataset* dataset =
        driver->Create(ToGdalPath(path).c_str(), grid.nbCols, grid.nbRows, 1, GdalType(dataType), options);
    CSLDestroy(options);
    if (!dataset) {
        wxLogError(_("Creation of output file failed."));
        return false;
    }

    double gt[6] = {grid.originX, grid.cellSize, 0.0, grid.originY, 0.0, -grid.cellSize};
    dataset->SetGeoTransform(gt);
    dataset->SetProjection(grid.projection.c_str());

    if (outputOptions.zeroIsNodata) {
        dataset->GetRasterBand(1)->SetNoDataValue(0.0);
    }
    *slot = dataset;
    return true;
}

bool stkDataInterfaceRasterGdal::Describe(const stkRasterDescription& description) {
    GDALRasterBand* band = m_dataset ? m_dataset->GetRasterBand(1) : nullptr;
    const wxString path = m_fileName.GetFullPath();
    if (!band) {
        wxLogError(_("The raster %s could not be described: it is not open."), path);
        return false;
    }
    stkGdalErrorContext context(wxString::Format(_("describing %s"), path));
    band->SetDescription(description.bandDescription.utf8_str());
    bool ok = band->SetUnitType(description.unit.utf8_str()) == CE_None;
    for (const auto& item : description.metadata) {
        ok = m_dataset->SetMetadataItem(item.first.utf8_str(), item.second.utf8_str()) == CE_None && ok;
    }
    if (!ok) wxLogError(_("The raster %s could not be described."), path);
    return ok;
}

namespace {

// The creation options of a final file, written as a copy or from blocks in memory.
char** FinalFileOptions(const stkRasterOutputOptions& outputOptions) {
    char** options = nullptr;
    if (outputOptions.sparse) {
        options = CSLSetNameValue(options, "SPARSE_OK", "TRUE");
    }
    if (outputOptions.compress) {
        options = CSLSetNameValue(options, "COMPRESS", "ZSTD");
        options = CSLSetNameValue(options, "ZSTD_LEVEL", "1");
        options = CSLSetNameValue(options, "PREDICTOR", "1");
        options = CSLSetNameValue(options, "NUM_THREADS", "4");
    }
    options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
    // In the blocks of the temporary file: the copy then reads and writes each block once. Strips
    // one row high (the default) cost the compressor and the TIFF library a set-up per row, many
    // times the compression itself.
    return SetSquareBlocks(options);
}

bool GdalFailed() {
    return CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal;
}

// Closes a final file (may be null); ok: nothing failed while it was written. Blocks reach the
// disk while the file is written and when it is closed: a failure at either point (a full disk)
// must be reported, or the caller would delete the temporary file that may hold the only good
// copy of the results. A file that failed is removed.
bool CloseFinalFile(GDALDataset* file, const wxString& path, bool ok) {
    ok = ok && file != nullptr && !GdalFailed();
    if (file) {
        CPLErrorReset();
        GDALClose(file);
        ok = ok && !GdalFailed();
    }
    if (!ok) {
        wxLogError(_("The raster %s could not be written."), path);
        // What reached the disk is incomplete; it must not pass for a result nor block a new copy.
        if (wxFileName::Exists(path)) VSIUnlink(ToGdalPath(path).c_str());
        return false;
    }
    return true;
}

// What a GeoTIFF copy takes from its source besides the cells: the georeferencing, the dataset's
// metadata, and band 1's description, metadata, unit and nodata.
bool CopyDescription(GDALDataset* from, GDALDataset* to) {
    bool ok = true;
    double gt[6];
    if (from->GetGeoTransform(gt) == CE_None) ok = to->SetGeoTransform(gt) == CE_None && ok;
    if (from->GetSpatialRef()) ok = to->SetSpatialRef(from->GetSpatialRef()) == CE_None && ok;
    if (from->GetMetadata()) ok = to->SetMetadata(from->GetMetadata()) == CE_None && ok;
    GDALRasterBand* source = from->GetRasterBand(1);
    GDALRasterBand* band = to->GetRasterBand(1);
    band->SetDescription(source->GetDescription());
    if (source->GetMetadata()) ok = band->SetMetadata(source->GetMetadata()) == CE_None && ok;
    const char* unit = source->GetUnitType();
    if (unit && *unit) ok = band->SetUnitType(unit) == CE_None && ok;
    int hasNodata = 0;
    const double nodata = source->GetNoDataValue(&hasNodata);
    if (hasNodata) ok = band->SetNoDataValue(nodata) == CE_None && ok;
    return ok;
}

// Writes each block that the source gives into the band, in the file's order: rows of blocks
// from the top, each from the left. The progress is told after each row of blocks.
bool WriteBlocks(GDALRasterBand* band, const stkDataInterfaceRaster::BlockSource& blocks, stkProgressSink* progress) {
    int blockCols = 0, blockRows = 0;
    band->GetBlockSize(&blockCols, &blockRows);
    if (blockCols != kResultBlockSize || blockRows != kResultBlockSize) return false;
    const int blocksX = (band->GetXSize() + kResultBlockSize - 1) / kResultBlockSize;
    const int blocksY = (band->GetYSize() + kResultBlockSize - 1) / kResultBlockSize;
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            const stkDataInterfaceRaster::FinalBlock block = blocks(bx, by);
            if (block.lost) return false;
            // The file only reads the cells (compressing them into a buffer of its own).
            if (block.cells && band->WriteBlock(bx, by, const_cast<void*>(block.cells)) != CE_None) return false;
        }
        if (progress) progress->FileProgress(static_cast<double>(by + 1) / blocksY);
    }
    return true;
}

}  // namespace

bool stkDataInterfaceRasterGdal::CopyFinalRaster(const wxString& path, stkDataInterfaceRaster* source,
                                                 const stkRasterOutputOptions& outputOptions) {
    GDALDriver* driver = DriverForNewFile(path);
    if (!driver) return false;
    GDALDataset* sourceDataset = source ? GdalDatasetOf(source) : nullptr;
    if (!sourceDataset) {
        wxLogError(_("The raster %s could not be written."), path);
        return false;
    }

    char** options = FinalFileOptions(outputOptions);
    stkGdalErrorContext context(wxString::Format(_("writing %s"), path));
    CPLErrorReset();
    GDALDataset* copy = driver->CreateCopy(ToGdalPath(path).c_str(), sourceDataset, FALSE, options, ForwardProgress,
                                           outputOptions.progress);
    CSLDestroy(options);
    return CloseFinalFile(copy, path, true);
}

bool stkDataInterfaceRasterGdal::WriteFinalRaster(const wxString& path, stkDataInterfaceRaster* like,
                                                  const BlockSource& blocks,
                                                  const stkRasterOutputOptions& outputOptions) {
    GDALDriver* driver = DriverForNewFile(path);
    if (!driver) return false;
    GDALDataset* likeDataset = like ? GdalDatasetOf(like) : nullptr;
    if (!likeDataset || likeDataset->GetRasterCount() < 1) {
        wxLogError(_("The raster %s could not be written."), path);
        return false;
    }

    char** options = FinalFileOptions(outputOptions);
    stkGdalErrorContext context(wxString::Format(_("writing %s"), path));
    CPLErrorReset();
    GDALDataset* file = driver->Create(ToGdalPath(path).c_str(), likeDataset->GetRasterXSize(),
                                       likeDataset->GetRasterYSize(), 1, GdalType(m_dataType), options);
    CSLDestroy(options);
    const bool ok = file && CopyDescription(likeDataset, file) &&
                    WriteBlocks(file->GetRasterBand(1), blocks, outputOptions.progress);
    return CloseFinalFile(file, path, ok);
}

bool stkDataInterfaceRasterGdal::GenerateNewDataset(const stkRasterGrid& grid, const wxString& folder,
                                                    const wxString& resampling,
                                                    const stkRasterOutputOptions& outputOptions) {
    const wxString runDir = folder;
    const wxString regriddedPath = runDir + m_fileName.GetName() + "-regridded.tif";
    if (!wxFileName::DirExists(runDir)) {
        wxFileName::Mkdir(runDir);
    }
    if (wxFileName::Exists(regriddedPath)) {
        wxLogError(_("The file %s already exists."), regriddedPath);
        return false;
    }
    if (!m_dataset) {
        wxLogError(_("Reprojection failed (initialization)."));
        return false;
    }

    GDALDataset* regridded = nullptr;
    if (!CreateFile(grid, regriddedPath, &regridded, RasterFloat32, outputOptions)) return false;
    stkGdalErrorContext context(wxString::Format(_("regridding %s"), m_fileName.GetFullPath()));

    int hasNodata = 0;
    const double sourceNodata = m_dataset->GetRasterBand(1)->GetNoDataValue(&hasNodata);

    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->hSrcDS = m_dataset;
    options->hDstDS = regridded;
    options->nBandCount = 1;
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panSrcBands[0] = 1;
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panDstBands[0] = 1;
    options->eResampleAlg = GetResampleAlg(resampling);
    options->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    options->padfDstNoDataReal[0] = -9999.0;
    // Taken as GDAL reports it, declared or not.
    options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    options->padfSrcNoDataReal[0] = sourceNodata;
    options->pfnProgress = ForwardProgress;
    options->pProgressArg = outputOptions.progress;
    options->pTransformerArg = GDALCreateGenImgProjTransformer(m_dataset, GDALGetProjectionRef(m_dataset), regridded,
                                                               GDALGetProjectionRef(regridded), FALSE, 0.0, 0);
    options->pfnTransformer = GDALGenImgProjTransform;

    bool ok = options->pTransformerArg != nullptr;
    if (ok) {
        GDALWarpOperation operation;
        if (operation.Initialize(options) != CE_None) {
            wxLogError(_("Reprojection failed (initialization)."));
            ok = false;
        } else if (operation.ChunkAndWarpImage(0, 0, GDALGetRasterXSize(regridded), GDALGetRasterYSize(regridded)) !=
                   CE_None) {
            wxLogError(_("Reprojection failed (processing)."));
            ok = false;
        }
    } else {
        wxLogError(_("Reprojection failed (initialization)."));
    }

    if (options->pTransformerArg) GDALDestroyGenImgProjTransformer(options->pTransformerArg);
    GDALDestroyWarpOptions(options);
    // The regridded file is closed whatever happened; on a failure it stays in the run folder
    // and the interface stays on its input.
    GDALClose(regridded);
    if (!ok) return false;

    Close();
    m_fileName = wxFileName(regriddedPath);
    return Open();
}

GDALResampleAlg stkDataInterfaceRasterGdal::GetResampleAlg(const wxString& name) {
    struct Entry {
        const char* name;
        GDALResampleAlg code;
    };
    static const Entry table[] = {
        {"near", GRA_NearestNeighbour}, {"bilinear", GRA_Bilinear}, {"cubic", GRA_Cubic},
        {"cubicspline", GRA_CubicSpline}, {"lanczos", GRA_Lanczos}, {"average", GRA_Average},
        {"mode", GRA_Mode},  {"max", GRA_Max}, {"min", GRA_Min}, {"med", GRA_Med}, {"q1", GRA_Q1}, {"q3", GRA_Q3},
    };
    for (const Entry& entry : table) {
        if (name.IsSameAs(entry.name, false)) return entry.code;
    }
    wxLogWarning(_("Resampling algorithm not found: %s"), name);
    return GRA_NearestNeighbour;
}
