#ifndef STK_TEST_HELPERS_H
#define STK_TEST_HELPERS_H

#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/string.h>

#include "base/stkTypes.h"

class stkParameters;

namespace stktest {

// Collects every log record while it is the active log target, and puts the previous target back
// when it goes. Verbose messages and every level are let through while it is active.
// Messages logged on other threads are queued by wx: Entries() flushes them first, so it must be
// called on the main thread.
class LogCapture : public wxLog {
  public:
    struct Entry {
        wxLogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture() override;

    std::vector<Entry> Entries();
    // True when a record of that level holds exactly that text.
    bool Has(wxLogLevel level, const std::string& text);
    // True when any record holds the text as a part.
    bool Contains(const std::string& part);
    // Texts of the records of one level, in order.
    std::vector<std::string> Texts(wxLogLevel level);
    // All records, one per line, for failure messages.
    std::string Dump();
    void Clear();

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

  private:
    wxLog* m_previous;  // not owned: restored as the active target on destruction
    wxLogLevel m_previousLevel;
    bool m_previousVerbose;
    std::vector<Entry> m_entries;
};

// A fresh folder under the system's temporary folder, removed with all its content on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending with the path separator.
    const std::string& Path() const { return m_path; }
    // Path() followed by the name.
    std::string File(const std::string& name) const { return m_path + name; }

  private:
    std::string m_path;
};

struct RasterSpec {
    double originX = 0.0;
    double originY = 0.0;
    double cellSize = 1.0;
    bool hasNodata = false;
    double nodata = 0.0;
    std::string gdalType = "Float64";  // GDAL type name: Byte, UInt32, Int32, Float32, Float64
    std::string projectionEpsg = "";   // e.g. "EPSG:2056"; empty: no projection
};

// Writes a single-band GeoTIFF holding the matrix (row 0 on top). Returns false on failure.
bool WriteGeoTiff(const std::string& path, const RasterMatrix& values, const RasterSpec& layout = RasterSpec());

// Reads band 1 of a raster into a matrix of doubles (nodata not converted). Empty matrix on failure.
RasterMatrix ReadRaster(const std::string& path);

// A matrix from rows written out in the test, for example Rows({{1, 2}, {3, 4}}).
RasterMatrix Rows(const std::vector<std::vector<double>>& rows);

// Whole file content, for byte-for-byte comparisons.
std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& content);

// A parameter set that passes every check: its DEM, sources and reach-angle files in `dir` (files
// only: the checks look at their being there, not at their content), Holmgren with weights and a
// reach angle, and the options of the other models within their ranges for the cases that choose
// them.
stkParameters ValidRecord(const TempDir& dir);

}  // namespace stktest

#endif
