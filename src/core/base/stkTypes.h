#ifndef STK_TYPES_H
#define STK_TYPES_H

#include <cstdint>

#include <Eigen/Dense>

// Small value types shared by the data access and the engine.

// Pi and its half, to the last bit of a double.
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = kPi / 2.0;

// A window of raster cells: row 0 is the top row, column 0 the left column. Row-major, as GDAL
// delivers blocks: Eigen's column-major default would silently transpose every read.
typedef Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> RasterMatrix;
typedef Eigen::Matrix<int, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> RasterMatrixInt;

// The 3 x 3 window around a cell, row-major:
//   0 1 2     up-left    up    up-right
//   3 4 5     left      centre right
//   6 7 8     down-left  down  down-right
// Element k is neighbour (dRow, dCol) with k = 3 * (dRow + 1) + (dCol + 1); dRow grows downwards
// (southwards) and dCol to the right (eastwards). Linear access a(k) follows that order.
typedef Eigen::Array<double, 3, 3, Eigen::RowMajor> Neighbourhood;

inline int NeighbourIndex(int dRow, int dCol) {
    return 3 * (dRow + 1) + (dCol + 1);
}

// A cell position inside a tile: the local row (32-bit signed) in the low half and the local
// column (32-bit signed) in the high half.
typedef uint64_t PackedCellPosition;

inline PackedCellPosition PackCellPosition(int row, int col) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(col)) << 32) | static_cast<uint64_t>(static_cast<uint32_t>(row));
}

inline int UnpackRow(PackedCellPosition position) {
    return static_cast<int32_t>(static_cast<uint32_t>(position & 0xFFFFFFFFu));
}

inline int UnpackCol(PackedCellPosition position) {
    return static_cast<int32_t>(static_cast<uint32_t>(position >> 32));
}

// Cell type of a result raster file. Any other value is treated as Float64.
enum RasterDataType {
    RasterByte = 0,
    RasterUInt32 = 1,
    RasterInt32 = 2,
    RasterFloat32 = 3,
    RasterFloat64 = 4,
};

// Geometry of a result vector file. Any other value is refused when the file is created.
enum VectorGeometryType {
    VectorPoint = 0,
    VectorLineString = 1,
    VectorPolygon = 2,
};

#endif
