// Stand-in for the spreading base while its source is not in the tree: construction, ownership of
// the models and the threshold setter, so that the models and the factory can be built and tested.
// The per-cell step itself is not available here.

#include <wx/intl.h>
#include <wx/log.h>

#include "stkFriction.h"
#include "stkPersistence.h"
#include "stkSpreading.h"

stkSpreading::stkSpreading(bool avoidStraightPatterns)
    : m_friction(nullptr),
      m_persistence(nullptr),
      m_susceptibilityThreshold(0.0003),
      m_avoidStraightPatterns(avoidStraightPatterns) {}

stkSpreading::~stkSpreading() {
    delete m_friction;
    delete m_persistence;
}

void stkSpreading::SetFriction(stkFriction* friction) {
    delete m_friction;
    m_friction = friction;
}

void stkSpreading::SetPersistence(stkPersistence* persistence) {
    delete m_persistence;
    m_persistence = persistence;
}

bool stkSpreading::SetSusceptibilityThreshold(double threshold) {
    if (threshold < 1e-10) {
        wxLogError(_("The susceptibility threshold cannot be inferior to 10^(-10)"));
        return false;
    }
    if (threshold > 0.01) {
        wxLogError(_("The susceptibility threshold cannot be superior to 10^(-2)"));
        return false;
    }
    m_susceptibilityThreshold = threshold;
    return true;
}
