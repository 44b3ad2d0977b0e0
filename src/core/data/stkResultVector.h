#ifndef STK_RESULT_VECTOR_H
#define STK_RESULT_VECTOR_H

#include "data/stkRasterGrid.h"
#include "data/stkResult.h"

class stkDataInterfaceVectorOgr;

// The Shapefile of extent polygons of a run. Created and closed on the run thread; written by
// the export of finished propagations under the propagations manager's lock.
class stkResultVector : public stkResult {
  public:
    // geometryType: a VectorGeometryType.
    stkResultVector(const wxString& path, int geometryType);
    // Deletes the data interface, which closes a file still open.
    ~stkResultVector() override;

    stkResultVector(const stkResultVector&) = delete;
    stkResultVector& operator=(const stkResultVector&) = delete;

    // Creates the file in the grid's projection and leaves it open for writing.
    bool Create(const stkRasterGrid& grid);
    void Close();

    stkDataInterfaceVectorOgr* GetDataInterface() const { return m_dataInterface; }
    int GetGeometryType() const { return m_geometryType; }

  private:
    stkDataInterfaceVectorOgr* m_dataInterface;  // owned
    int m_geometryType;
};

#endif
