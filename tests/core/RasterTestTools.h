#ifndef STK_RASTER_TEST_TOOLS_H
#define STK_RASTER_TEST_TOOLS_H

// Small tools shared by the raster tests.

#include <array>
#include <cmath>
#include <string>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/memconf.h>

#include "base/stkConfig.h"
#include "base/stkTypes.h"
#include "data/stkGdalErrors.h"

namespace stktest {

// Compares cell by cell, a NaN equal to a NaN.
inline void ExpectSameCells(const RasterMatrix& actual, const RasterMatrix& expected) {
    ASSERT_EQ(actual.rows(), expected.rows());
    ASSERT_EQ(actual.cols(), expected.cols());
    for (Eigen::Index r = 0; r < expected.rows(); ++r) {
        for (Eigen::Index c = 0; c < expected.cols(); ++c) {
            if (std::isnan(expected(r, c))) {
                EXPECT_TRUE(std::isnan(actual(r, c))) << "row " << r << ", column " << c << ": " << actual(r, c);
            } else {
                EXPECT_EQ(actual(r, c), expected(r, c)) << "row " << r << ", column " << c;
            }
        }
    }
}

// A GeoTIFF with any geotransform and band count, every band filled with 1; for the checks of
// rasters the program refuses. An empty geotransform writes none.
inline bool WriteOddGeoTiff(const std::string& path, int cols, int rows, int bands, const std::array<double, 6>* gt) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = driver ? driver->Create(path.c_str(), cols, rows, bands, GDT_Float32, nullptr) : nullptr;
    if (!ds) return false;
    if (gt) {
        double values[6];
        for (int i = 0; i < 6; ++i) values[i] = (*gt)[i];
        ds->SetGeoTransform(values);
    }
    bool ok = true;
    for (int b = 1; b <= bands; ++b) {
        ok = ok && ds->GetRasterBand(b)->Fill(1.0) == CE_None;
    }
    GDALClose(ds);
    return ok;
}

// Band 1's nodata value, if it declares one.
inline bool ReadNodata(const std::string& path, double& nodata) {
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    if (!ds) return false;
    int has = 0;
    nodata = ds->GetRasterBand(1)->GetNoDataValue(&has);
    GDALClose(ds);
    return has != 0;
}

// A preferences store in memory for the time of a test; the previous store comes back after.
class ConfigStore {
  public:
    ConfigStore() : m_previous(stkConfig::Set(new wxMemoryConfig())) {}
    ~ConfigStore() { delete stkConfig::Set(m_previous); }
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

  private:
    wxConfigBase* m_previous;  // owned while replaced
};

// GDAL reports a failure that a test expects in the log, as the program does; silenced here as
// the program silences a call expected to fail, so that the test's log holds its own messages.
typedef stkGdalSilence QuietGdal;

}  // namespace stktest

#endif
