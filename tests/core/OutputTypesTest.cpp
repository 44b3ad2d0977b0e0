// The table of output types that the parameters, the output files, the aggregation and the
// command line share.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "params/stkOutputTypes.h"
#include "base/stkTypes.h"

namespace {

struct OutputCase {
    int type;
    const char* finalName;  // the final file of the base path "run"
    int cellType;
    stkOutputValue value;
    stkOutputMerge merge;
    long commandLineNumber;
    const char* parameterKey;
    bool parameterDefault;
};

// The names, cell types and merge rules that stored runs and their users rely on.
// clang-format off
const OutputCase kCases[] = {
    {SusceptibilityMax, "run_susceptibility_max.tif", RasterFloat32, stkOutputValue::Proportion, stkOutputMerge::Maximum,  1, "/Output/susceptibilityMax",       true},
    {SusceptibilitySum, "run_susceptibility_sum.tif", RasterFloat64, stkOutputValue::Proportion, stkOutputMerge::Sum,      2, "/Output/susceptibilitySum",       false},
    {ExtentMax,         "run_extent_tot.tif",         RasterByte,    stkOutputValue::Reached,   stkOutputMerge::Maximum,  3, "/Output/extentMax",               true},
    {ExtentSum,         "run_nb_propagations.tif",    RasterUInt32,  stkOutputValue::Reached,   stkOutputMerge::Sum,      4, "/Output/extentSum",               false},
    {Velocity,          "run_velocity.tif",           RasterFloat32, stkOutputValue::Velocity,  stkOutputMerge::Maximum,  5, "/Output/velocity",                false},
    {Energy,            "run_energy.tif",             RasterFloat32, stkOutputValue::Energy,    stkOutputMerge::Maximum,  6, "/Output/energy",                  false},
    {ExtentPolygons,    "run_all_extents.shp",        -1,            stkOutputValue::None,      stkOutputMerge::Features, 7, "/Output/polygonsEachPropagation", false},
};
// clang-format on

}  // namespace

TEST(OutputTypes, EachTypeKeepsItsFileCellTypeMergeRuleNumberAndKey) {
    ASSERT_EQ(sizeof(kCases) / sizeof(kCases[0]), kOutputTypesNb);
    for (const OutputCase& c : kCases) {
        SCOPED_TRACE(c.finalName);
        const stkOutputTypeInfo* info = FindOutputType(c.type);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info, &GetOutputTypes()[c.type]);
        EXPECT_EQ(std::string("run") + info->fileSuffix + info->extension, c.finalName);
        EXPECT_EQ(info->cellType, c.cellType);
        EXPECT_EQ(info->value, c.value);
        EXPECT_EQ(info->merge, c.merge);
        EXPECT_EQ(IsRasterOutput(c.type), c.merge != stkOutputMerge::Features);
        EXPECT_EQ(FindOutputTypeByCommandLineNumber(c.commandLineNumber), info);
        EXPECT_STREQ(info->parameterKey, c.parameterKey);
        EXPECT_EQ(info->parameterDefault, c.parameterDefault);
        // Only the summed susceptibility depends on the order of its additions.
        EXPECT_EQ(info->sumsInFloatingPoint, c.type == SusceptibilitySum);

        OutputParameters outputs;
        outputs.Select(c.type, true);
        EXPECT_TRUE(outputs.IsSelected(c.type));
        EXPECT_TRUE(outputs.Any());
        for (const OutputCase& other : kCases) {
            if (other.type != c.type) {
                EXPECT_FALSE(outputs.IsSelected(other.type)) << other.type;
            }
        }
    }
}

TEST(OutputTypes, ValuesOutsideTheTableNameNoOutput) {
    for (int type : {-1, 7, 100}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(FindOutputType(type), nullptr);
        EXPECT_FALSE(IsRasterOutput(type));
        OutputParameters outputs;
        outputs.Select(type, true);
        EXPECT_FALSE(outputs.Any());
        EXPECT_FALSE(outputs.IsSelected(type));
    }
    for (long number : {0L, 8L, -1L}) EXPECT_EQ(FindOutputTypeByCommandLineNumber(number), nullptr) << number;
}

TEST(OutputTypes, EachGridPlaceOfTheWindowHoldsOneOutput) {
    // The places 0 to n-1 of the window's grid are taken once each; the others sit under it.
    std::set<int> places;
    size_t inGrid = 0;
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& info = GetOutputTypes()[i];
        SCOPED_TRACE(info.fileSuffix);
        EXPECT_GE(info.windowSlot, -1);
        if (info.windowSlot < 0) continue;
        ++inGrid;
        EXPECT_TRUE(places.insert(info.windowSlot).second);
    }
    if (!places.empty()) {
        EXPECT_EQ(*places.rbegin(), static_cast<int>(inGrid) - 1);
    }
    // A new user starts with the maximum susceptibility alone.
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        EXPECT_EQ(GetOutputTypes()[i].windowChecked, GetOutputTypes()[i].type == SusceptibilityMax) << i;
    }
}
