#ifndef STK_OUTPUT_TYPES_H
#define STK_OUTPUT_TYPES_H

#include <bitset>
#include <cstddef>
#include <vector>

#include <wx/string.h>

// The outputs of a run. 0 to 5 are rasters, 6 is the Shapefile of extent polygons.
enum OutputType {
    SusceptibilityMax = 0,
    SusceptibilitySum = 1,
    ExtentMax = 2,
    ExtentSum = 3,
    Velocity = 4,
    Energy = 5,
    ExtentPolygons = 6,
};

// What a propagation gives an output in each cell it reached.
enum class stkOutputValue {
    Proportion,  // its susceptibility there
    Reached,     // 1 where its susceptibility is above 0, else 0
    Velocity,    // its velocity, from the kinetic energy per unit mass
    Energy,      // its kinetic energy per unit mass
    None,        // nothing per cell: the polygons
};

// How the aggregated tiles of an output join its file.
enum class stkOutputMerge {
    Maximum,   // the larger of the stored and the new value
    Sum,       // the stored value plus the new one
    Features,  // polygons appended to the Shapefile
};

// The number of output types, and of rows of the table below.
const size_t kOutputTypesNb = 7;

// Which outputs a run writes: a switch per output type, named by the type alone, so that an output
// added to the table has its switch with nothing else to write.
class OutputParameters {
  public:
    // The switch of an OutputType; false for any other value.
    bool IsSelected(int outputType) const;
    // Sets the switch of an OutputType; any other value changes nothing.
    void Select(int outputType, bool selected = true);
    bool Any() const { return m_selected.any(); }

    bool operator==(const OutputParameters& other) const { return m_selected == other.m_selected; }
    bool operator!=(const OutputParameters& other) const { return !(*this == other); }

  private:
    std::bitset<kOutputTypesNb> m_selected;
};

// Everything the program knows about one output type, in one place: the parameters, the output
// files, the aggregation and the command line read it from here.
struct stkOutputTypeInfo {
    OutputType type;
    // Follows the run's base path in the file names (see the path functions below).
    const char* fileSuffix;
    const char* extension;
    int cellType;  // RasterDataType of a raster output; -1 for the polygon file
    stkOutputValue value;
    stkOutputMerge merge;
    // Summed in floating point, where the grouping of the additions changes the last bits: the
    // aggregation starts each tile from the raster's own cells.
    bool sumsInFloatingPoint;
    int commandLineNumber;      // its number in --output
    const char* parameterKey;   // its switch in the parameter file
    bool parameterDefault;      // the switch when the parameter file lacks the key
    const char* label;          // the name shown to the user (to be translated where shown)
    // What a cell of the output's file holds, written into the file, and its unit ("" for none).
    const char* bandDescription;
    const char* unit;
    // Its check box in the main window: the place in the grid of three columns, filled row by row
    // (-1: on a line of its own under the grid), and whether the box starts checked.
    int windowSlot;
    bool windowChecked;
    // What it holds, in the command line's usage and help: "maximum velocity, m/s".
    const char* helpText;
};

// The seven output types, in OutputType order.
const stkOutputTypeInfo* GetOutputTypes();
// The entry of an OutputType, or null for any other value.
const stkOutputTypeInfo* FindOutputType(int outputType);
// The entry with that number on the command line, or null.
const stkOutputTypeInfo* FindOutputTypeByCommandLineNumber(long number);
// True for the raster outputs (0 to 5).
bool IsRasterOutput(int outputType);
// The raster outputs' types, in table order.
const std::vector<int>& GetRasterOutputTypes();

// The files of an output under the run's base path. No file is ever written under its final name:
// an output is built under its temporary name ("<base><suffix>-tmp<extension>"), a raster is then
// copied to "<base><suffix>-final-tmp<extension>", and only a closed and checked file is renamed to
// its final name "<base><suffix><extension>". A Shapefile is several files that share the name
// before their extension.
wxString FinalOutputPath(const wxString& basePath, const stkOutputTypeInfo& output);
wxString TemporaryOutputPath(const wxString& basePath, const stkOutputTypeInfo& output);
wxString FinalCopyOutputPath(const wxString& basePath, const stkOutputTypeInfo& output);
// The extensions of the files that make up a Shapefile, the main one (".shp") first.
const char* const* GetShapefileExtensions();
const size_t kShapefileExtensionsNb = 8;

// What a file name in a run folder is to the run with that base name ("<run>" or
// "<run>-chunk-N"): one of its final outputs, one of its temporary outputs, or neither.
enum class stkOutputFileKind { None, Final, Temporary };
stkOutputFileKind ClassifyOutputFile(const wxString& baseName, const wxString& fileName);

#endif
