/*
 * Stores the output path as a wxFileName for the derived results.
 */
#include "data/stkResult.h"

stkResult::stkResult(const wxString& path) : m_fileName(path) {}

stkResult::~stkResult() = default;
