#ifndef STK_PERSISTENCE_WEIGHTS_H
#define STK_PERSISTENCE_WEIGHTS_H

#include <array>

#include <wx/string.h>

#include "engine/stkPersistence.h"

struct stkMove;

// Fixed persistence weights by the change of direction from the cell's last move: one weight each
// for 0, 45, 90 and 135 degrees; the cell the mass came from (180 degrees) gets none.
class stkPersistenceWeights : public stkPersistence {
  public:
    stkPersistenceWeights() : stkPersistence(false), m_weights{{0.0, 0.0, 0.0, 0.0}} { FillTable(); }
    ~stkPersistenceWeights() override = default;

    Neighbourhood GetPersistenceMatrix(stkCellFlow* cell) const override;

    // The weights for a last move: eight ones before the first move, the weight of each
    // neighbour's change of direction afterwards (0 at the centre and behind). A move outside
    // -1 to 1 is logged and gives nine zeros.
    static Neighbourhood Weights(const std::array<double, 4>& weights, const stkMove& lastMove);

    // A word of stkPersistenceWeightsOption ("default", "gamma", "cosine" or "null"), in any letter
    // case; any other option is logged and refused, the weights staying as they were.
    bool Init(const wxString& option);
    const std::array<double, 4>& GetWeights() const { return m_weights; }

  private:
    // The matrix of each last move, by its window index (4: no move yet), made once: every step
    // asks for one.
    void FillTable();

    std::array<double, 4> m_weights;  // 0, 45, 90 and 135 degrees
    Neighbourhood m_table[9];
};

#endif
