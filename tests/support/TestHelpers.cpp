/*
 * Gives tests a recording log, temporary folders that remove themselves, raster and byte file
 * access, and a filled-in parameter record. LogCapture is wxWidgets' active log target while it
 * exists, and its queries read through Entries, which flushes first. WriteGeoTiff and ReadRaster
 * move one band through GDAL as doubles, whatever cell type the file has. ValidRecord uses
 * WriteFileBytes to create the input files its paths name inside a TempDir.
 */
#include "TestHelpers.h"

#include <fstream>
#include <sstream>

#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "params/stkParameters.h"

namespace stktest {

LogCapture::LogCapture()
    : m_previous(nullptr),
      m_previousLevel(wxLog::GetLogLevel()),
      m_previousVerbose(wxLog::GetVerbose()) {
    // Messages still pending go to the earlier target, so they do not show up in this capture.
    wxLog::FlushActive();
    m_previous = wxLog::SetActiveTarget(this);
    wxLog::SetLogLevel(wxLOG_Max);
    wxLog::SetVerbose(true);
}

LogCapture::~LogCapture() {
    // Pending messages still land here; then the earlier target returns, as wxLog would otherwise
    // point to a destroyed object. Nested captures must therefore end in reverse order.
    wxLog::FlushActive();
    wxLog::SetActiveTarget(m_previous);
    wxLog::SetLogLevel(m_previousLevel);
    wxLog::SetVerbose(m_previousVerbose);
}

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
    m_entries.push_back(Entry{level, msg.ToStdString(wxConvUTF8)});
}

// Messages logged by other threads are held by wxLog until a flush in the main thread, so without
// this they could be absent from the result.
std::vector<LogCapture::Entry> LogCapture::Entries() {
    wxLog::FlushActive();
    return m_entries;
}

// Needs the exact level and the whole text, while Contains accepts a part of the text at any
// level.
bool LogCapture::Has(wxLogLevel level, const std::string& text) {
    for (const Entry& e : Entries()) {
        if (e.level == level && e.text == text) return true;
    }
    return false;
}

bool LogCapture::Contains(const std::string& part) {
    for (const Entry& e : Entries()) {
        if (e.text.find(part) != std::string::npos) return true;
    }
    return false;
}

std::vector<std::string> LogCapture::Texts(wxLogLevel level) {
    std::vector<std::string> texts;
    for (const Entry& e : Entries()) {
        if (e.level == level) texts.push_back(e.text);
    }
    return texts;
}

std::string LogCapture::Dump() {
    std::ostringstream out;
    for (const Entry& e : Entries()) {
        out << "[" << e.level << "] " << e.text << "\n";
    }
    return out.str();
}

void LogCapture::Clear() {
    wxLog::FlushActive();
    m_entries.clear();
}

// The process id keeps test processes apart and the number keeps the folders of one process apart:
// stavik-test-4321-0, then -1, up to -999. If none can be made the path stays empty, and the
// destructor then removes nothing.
TempDir::TempDir() {
    wxString base = wxFileName::GetTempDir() + wxFileName::GetPathSeparator() + "stavik-test-";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        wxString candidate = base + wxString::Format("%lu-%d", wxGetProcessId(), attempt);
        if (!wxFileName::Exists(candidate) && wxFileName::Mkdir(candidate, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
            // The path ends with a separator, so a file name can be appended to it directly.
            m_path = (candidate + wxFileName::GetPathSeparator()).ToStdString(wxConvUTF8);
            return;
        }
    }
}

TempDir::~TempDir() {
    if (!m_path.empty()) {
        wxFileName::Rmdir(wxString::FromUTF8(m_path), wxPATH_RMDIR_RECURSIVE);
    }
}

bool WriteGeoTiff(const std::string& path, const RasterMatrix& values, const RasterSpec& layout) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver) return false;
    GDALDataType type = GDALGetDataTypeByName(layout.gdalType.c_str());
    GDALDataset* ds = driver->Create(path.c_str(), static_cast<int>(values.cols()), static_cast<int>(values.rows()), 1,
                                     type, nullptr);
    if (!ds) return false;
    // The negative cell height makes rows run downwards from the top edge. With originX 100,
    // originY 200 and cellSize 10, the cell in row 2, column 3 (from zero) has its upper left
    // corner at x 130, y 180.
    double gt[6] = {layout.originX, layout.cellSize, 0.0, layout.originY, 0.0, -layout.cellSize};
    ds->SetGeoTransform(gt);
    if (!layout.projectionEpsg.empty()) {
        OGRSpatialReference srs;
        srs.SetFromUserInput(layout.projectionEpsg.c_str());
        ds->SetSpatialRef(&srs);
    }
    GDALRasterBand* band = ds->GetRasterBand(1);
    if (layout.hasNodata) band->SetNoDataValue(layout.nodata);
    // RasterIO takes a non-const buffer even when it writes to the file, hence the copy. The zero
    // spacings mean packed values, row after row, so the matrix must be stored by rows.
    RasterMatrix copy = values;
    CPLErr err = band->RasterIO(GF_Write, 0, 0, static_cast<int>(values.cols()), static_cast<int>(values.rows()),
                                copy.data(), static_cast<int>(values.cols()), static_cast<int>(values.rows()),
                                GDT_Float64, 0, 0);
    // GDAL can hold written cells in its cache until the dataset is closed, so the file is ready
    // for a reader only after this.
    GDALClose(ds);
    return err == CE_None;
}

// A file that cannot be opened or read gives an empty matrix.
RasterMatrix ReadRaster(const std::string& path) {
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    if (!ds) return RasterMatrix();
    int cols = ds->GetRasterXSize();
    int rows = ds->GetRasterYSize();
    RasterMatrix m(rows, cols);
    CPLErr err = ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, cols, rows, m.data(), cols, rows, GDT_Float64, 0, 0);
    GDALClose(ds);
    if (err != CE_None) return RasterMatrix();
    return m;
}

// The first row sets the column count, so no later row may be longer; a shorter one leaves its
// last cells unset.
RasterMatrix Rows(const std::vector<std::vector<double>>& rows) {
    RasterMatrix m(static_cast<Eigen::Index>(rows.size()), rows.empty() ? 0 : static_cast<Eigen::Index>(rows[0].size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            m(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(c)) = rows[r][c];
        }
    }
    return m;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool WriteFileBytes(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

// The input files hold plain words, not rasters, so the record suits checks of parameters but not
// a run that reads the grids. Values for friction settings beyond the chosen reach angle are
// filled in too, so a test can change the algorithm's name alone.
stkParameters ValidRecord(const TempDir& dir) {
    WriteFileBytes(dir.File("dem.tif"), "dem");
    WriteFileBytes(dir.File("sources.tif"), "sources");
    WriteFileBytes(dir.File("angles.tif"), "angles");
    stkParameters p;
    p.demPath = dir.File("dem.tif");
    p.sourcesPath = dir.File("sources.tif");
    p.SetOutputDir(dir.File("out"));
    p.runName = "run";
    p.outputParameters.susceptibilityMax = true;
    p.spreadingParameters.algorithm = "holmgren";
    p.spreadingParameters.holmgrenExponent = 4;
    p.persistenceParameters.algorithm = "weights";
    p.persistenceParameters.weightsOption = "default";
    p.frictionParameters.algorithm = "reach-angle";
    p.frictionParameters.reachAngle = 20;
    p.spreadingParameters.gammaExponent = 2;
    p.frictionParameters.perlaMu = 0.2;
    p.frictionParameters.perlaMd = 100;
    p.persistenceParameters.memoryLength = 5;
    p.persistenceParameters.memoryOpening = 120;
    return p;
}

}  // namespace stktest
