/*
 * Keeps the path as a file name for derived interfaces to use.
 */
#include "data/stkDataInterfaceVector.h"

stkDataInterfaceVector::stkDataInterfaceVector(const wxString& path) : m_fileName(path) {}

stkDataInterfaceVector::~stkDataInterfaceVector() = default;
