/*
 * Forwards creation and closing to one OGR data interface, which is made in the constructor and
 * lives until the destructor, so both calls always have a target.
 */
#include "data/stkResultVector.h"

#include "data/stkDataInterfaceVectorOgr.h"

stkResultVector::stkResultVector(const wxString& path, int geometryType)
    : stkResult(path), m_dataInterface(new stkDataInterfaceVectorOgr(path, geometryType)), m_geometryType(geometryType) {}

stkResultVector::~stkResultVector() {
    delete m_dataInterface;
}

bool stkResultVector::Create(const stkRasterGrid& grid) {
    return m_dataInterface->Create(grid, m_fileName.GetFullPath());
}

void stkResultVector::Close() {
    m_dataInterface->Close();
}
