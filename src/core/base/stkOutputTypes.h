#ifndef STK_OUTPUT_TYPES_H
#define STK_OUTPUT_TYPES_H

#include <cstddef>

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

// How the aggregated tiles of an output join its file.
enum class stkOutputMerge {
    Maximum,   // the larger of the stored and the new value
    Sum,       // the stored value plus the new one
    Features,  // polygons appended to the Shapefile
};

// The seven output switches; the first six follow OutputType 0 to 5, the seventh is output 6.
// The table below names the field of each type.
struct OutputParameters {
    bool susceptibilityMax = false;
    bool susceptibilitySum = false;
    bool extentMax = false;
    bool extentSum = false;
    bool velocity = false;
    bool energy = false;
    bool polygonsEachPropagation = false;

    // The switch of an OutputType (0 to 6); false for any other value.
    bool IsSelected(int outputType) const;
    // Sets the switch of an OutputType; any other value changes nothing.
    void Select(int outputType, bool selected);
    bool Any() const;
};

// Everything the program knows about one output type, in one place: the parameters, the output
// files, the aggregation and the command line read it from here.
struct stkOutputTypeInfo {
    OutputType type;
    // Follows the run's base path in the file names: "<base><suffix><extension>" for the final
    // file, "<base><suffix>-tmp<extension>" while a raster is being built (the polygon file has
    // its final name from the start).
    const char* fileSuffix;
    const char* extension;
    int cellType;  // RasterDataType of a raster output; -1 for the polygon file
    stkOutputMerge merge;
    // Summed in floating point, where the grouping of the additions changes the last bits: the
    // aggregation starts each tile from the raster's own cells.
    bool sumsInFloatingPoint;
    int commandLineNumber;      // its number in --output
    const char* parameterKey;   // its switch in the parameter file
    bool parameterDefault;      // the switch when the parameter file lacks the key
    const char* label;          // the name shown to the user (to be translated where shown)
    bool OutputParameters::*selected;
};

// The seven output types, in OutputType order.
const stkOutputTypeInfo* GetOutputTypes();
const size_t kOutputTypesNb = 7;
// The entry of an OutputType, or null for any other value.
const stkOutputTypeInfo* FindOutputType(int outputType);
// The entry with that number on the command line, or null.
const stkOutputTypeInfo* FindOutputTypeByCommandLineNumber(long number);
// True for the raster outputs (0 to 5).
bool IsRasterOutput(int outputType);

#endif
