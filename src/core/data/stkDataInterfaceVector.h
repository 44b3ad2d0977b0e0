#ifndef STK_DATA_INTERFACE_VECTOR_H
#define STK_DATA_INTERFACE_VECTOR_H

#include <wx/filename.h>
#include <wx/object.h>
#include <wx/string.h>

#include "data/stkRasterGrid.h"

// The vector counterpart of the raster data interface: every vector file goes through it.
// An interface object holds no lock: one thread uses it at a time.
class stkDataInterfaceVector : public wxObject {
  public:
    explicit stkDataInterfaceVector(const wxString& path);
    ~stkDataInterfaceVector() override;

    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Creates the file at the path in the projection of the grid.
    virtual bool Create(const stkRasterGrid& grid, const wxString& path) = 0;

    const wxFileName& GetFileName() const { return m_fileName; }

  protected:
    wxFileName m_fileName;
};

#endif
