#ifndef STK_RASTER_DESCRIPTION_H
#define STK_RASTER_DESCRIPTION_H

#include <utility>
#include <vector>

#include <wx/string.h>

// What a raster file says about itself, for whoever opens it (gdalinfo, a GIS): what its band
// holds and in which unit, and metadata items of the file (how it was made).
struct stkRasterDescription {
    wxString bandDescription;
    wxString unit;  // empty: the values have no unit
    std::vector<std::pair<wxString, wxString>> metadata;  // item name, value; in this order
};

#endif
