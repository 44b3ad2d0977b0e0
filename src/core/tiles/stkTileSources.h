#ifndef STK_TILE_SOURCES_H
#define STK_TILE_SOURCES_H

#include <vector>

#include <wx/object.h>

#include "base/stkTypes.h"

class stkDatasetSources;

// The source raster of one tile and the source areas found in it. Created, read and deleted by
// the run loop for each tile it visits; used by the run thread alone.
class stkTileSources : public wxObject {
  public:
    // condition is a SourceCondition; threshold the run's source value. The dataset is borrowed.
    stkTileSources(stkDatasetSources* dataset, int condition, double threshold);
    ~stkTileSources() override = default;

    // Reads the window with the top-left corner (x, y) in map units, width columns by height rows.
    bool LoadData(double x, double y, int width, int height);
    virtual void SetData(const RasterMatrix& sources);

    // Every qualifying cell of the tile's inner area becomes a source area of its own, in scan
    // order (rows from the top, columns from the left). The margin (kTileMargin cells) is never scanned: it
    // belongs to the inner area of the neighbouring tile, so each DEM cell is examined in exactly
    // one tile. Does nothing when the areas were extracted already.
    void ExtractSources();
    // The number of source areas that ExtractSources finds, without keeping them.
    int CountSources() const;

    int GetAreasNb() const { return static_cast<int>(m_areas.size()); }
    // The number of positions over all areas.
    int GetCellsNb() const;
    const std::vector<PackedCellPosition>& GetArea(int index) const { return m_areas[index]; }
    const std::vector<std::vector<PackedCellPosition>>& GetAreas() const { return m_areas; }

    // The raw source raster value at local (row, col).
    double GetValue(int row, int col) const { return m_sources(row, col); }
    const RasterMatrix& GetSources() const { return m_sources; }

    // Whether a raw source value makes its cell a source under the condition (a SourceCondition)
    // and the run's source value.
    static bool Qualifies(double value, int condition, double threshold);

  private:
    // Calls visit(row, col) for each qualifying cell of the inner area, in scan order.
    template <typename Visit>
    void ForEachSourceCell(Visit visit) const;

    stkDatasetSources* m_dataset;  // borrowed
    int m_condition;
    double m_threshold;
    RasterMatrix m_sources;
    std::vector<std::vector<PackedCellPosition>> m_areas;
};

#endif
