#ifndef STK_FRICTION_H
#define STK_FRICTION_H

#include <wx/object.h>

#include "base/stkTypes.h"

class stkCellFlow;

// Gravity (m/s2), the same in every model.
const double kGravity = 9.80665;

// Base of the friction models: the kinetic energy per unit mass that a moving cell would still
// have on arriving at each of its eight neighbours. Shared by all workers of a run at once: reads
// only its parameters, the cell and its read-only tiles, and writes only the cell's zigzag flags.
class stkFriction : public wxObject {
  public:
    stkFriction() : m_energyCap(0.0) {}
    ~stkFriction() override = default;

    // The model's energies before the cap. Refreshes the cell's zigzagCorrected flags.
    virtual Neighbourhood ComputeEnergies(stkCellFlow* cell) const = 0;
    // ComputeEnergies, each value capped by the energy cap when the cap is above 0.
    virtual Neighbourhood GetEnergies(stkCellFlow* cell) const;

    // Kinetic energy per unit mass; 0 means no cap.
    void SetEnergyCap(double cap) { m_energyCap = cap; }
    double GetEnergyCap() const { return m_energyCap; }

  protected:
    double m_energyCap;
};

#endif
