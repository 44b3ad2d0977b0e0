#ifndef STK_COORDINATE_SYSTEMS_H
#define STK_COORDINATE_SYSTEMS_H

#include <wx/string.h>

class GDALDataset;

// The engine measures travel distances and heights in the unit of the DEM's grid and takes it for
// metres (the energies use the acceleration of gravity in metres per second squared), and it reads
// the other inputs cell by cell on the DEM's grid. These checks refuse inputs for which that cannot
// be right, with a message that says how to mend them.

// Refuses a raster whose coordinate system does not measure its horizontal axes in a length
// (a geographic system, in degrees). A raster without a coordinate system is accepted; with
// warnWithoutSystem, a warning says that its unit is taken as metres. Logs why; false when refused.
bool CheckHorizontalUnit(GDALDataset* dataset, const wxString& path, bool warnWithoutSystem);

// Refuses an input whose coordinate system is not the DEM's (their horizontal parts are compared;
// a vertical part is left out). Nothing can be compared when either has none: accepted.
bool CheckSameCoordinateSystem(GDALDataset* input, const wxString& inputPath, GDALDataset* dem,
                               const wxString& demPath);

// Both checks on the inputs of a run (the reach angles' path may be empty), opened read-only for
// the time of the checks, so that a run can be refused before it writes anything. An input that
// does not exist or cannot be opened is left to the run's own checks; no warning is given here.
bool CheckInputCoordinateSystems(const wxString& demPath, const wxString& sourcesPath,
                                 const wxString& reachAnglesPath);

#endif
