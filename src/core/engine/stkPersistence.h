#ifndef STK_PERSISTENCE_H
#define STK_PERSISTENCE_H

#include <wx/object.h>

#include "base/stkTypes.h"

class stkCellFlow;

// Base of the persistence models: weights the eight neighbours of a moving cell by how well they
// continue the direction in which the mass has been travelling. The centre is always 0. Shared by
// all workers of a run at once; reads only its own fields and the cell.
class stkPersistence : public wxObject {
  public:
    explicit stkPersistence(bool usesDirMemory = false) : m_usesDirMemory(usesDirMemory) {}
    ~stkPersistence() override = default;

    virtual Neighbourhood GetPersistenceMatrix(stkCellFlow* cell) const = 0;
    // Whether the cells of the run are direction-memory cells (stkCellFlowDirMemory).
    bool UsesDirMemory() const { return m_usesDirMemory; }

  protected:
    bool m_usesDirMemory;
};

#endif
