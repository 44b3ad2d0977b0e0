#ifndef STK_SPREADING_H
#define STK_SPREADING_H

#include <wx/object.h>

#include "base/stkTypes.h"

class stkCellFlow;
class stkFriction;
class stkPersistence;

// Base of every spreading algorithm, holding the per-cell step that moves the mass on by one
// cell. One object serves a whole run: built on the run thread before any worker starts, then
// called by every worker at once without locks. Nothing here keeps state between calls.
class stkSpreading : public wxObject {
  public:
    // avoidStraightPatterns: how pruned shares are given away (the user preference
    // "/Processing/AvoidStraightPatterns" unless the run fixes it, taken once when the run starts).
    explicit stkSpreading(bool avoidStraightPatterns = false);
    // Deletes the friction and persistence models.
    ~stkSpreading() override;

    stkSpreading(const stkSpreading&) = delete;
    stkSpreading& operator=(const stkSpreading&) = delete;

    // The spreading weights of the cell, as if its own height were raised by raise (every height
    // difference decreased by raise). Non-negative; 0 for the directions the algorithm does not use.
    virtual Neighbourhood GetWeights(stkCellFlow* cell, double raise) const = 0;
    // True when GetWeights costs enough that a propagation keeps the weights without raise of
    // each position it visits, instead of computing them at every visit. They must then depend on
    // the cell's position alone (its heights and the DEM's cell size), never on its history.
    virtual bool KeepsWeightsPerPosition() const { return false; }

    // Takes ownership, deleting the model held so far.
    void SetFriction(stkFriction* friction);
    void SetPersistence(stkPersistence* persistence);
    stkFriction* GetFriction() const { return m_friction; }
    stkPersistence* GetPersistence() const { return m_persistence; }

    // Accepts kMinPrecision to kMaxPrecision (1e-10 to 0.01); otherwise logs the limit and keeps
    // the previous value.
    bool SetSusceptibilityThreshold(double threshold);
    double GetSusceptibilityThreshold() const { return m_susceptibilityThreshold; }
    void SetAvoidStraightPatterns(bool avoid) { m_avoidStraightPatterns = avoid; }
    bool GetAvoidStraightPatterns() const { return m_avoidStraightPatterns; }

    // The per-cell step for a cell off the tile margin, in four stages: the admissible
    // directions, the shares of the cell's proportion (weighed again as if raised in a pit), the
    // pruning of small shares, and for each share a merge into a queued cell or a new cell.
    // Ends by storing the cell, so the caller no longer owns it.
    void ProcessCell(stkCellFlow* cell) const;

  protected:
    stkFriction* m_friction;        // owned
    stkPersistence* m_persistence;  // owned
    double m_susceptibilityThreshold;
    bool m_avoidStraightPatterns;
};

#endif
