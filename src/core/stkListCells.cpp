#include "stkListCells.h"

#include <algorithm>
#include <cstdlib>

#include "stkCellFlow.h"
#include "stkTileDem.h"

stkListCells::~stkListCells() {
    for (stkCellFlow* cell : m_cells) {
        delete cell;
    }
}

void stkListCells::Push(stkCellFlow* cell) {
    m_cells.push_back(cell);
}

void stkListCells::CollectNeighbours(int tileIndex, int row, int col, std::vector<stkCellFlow*>& neighbours) const {
    for (stkCellFlow* cell : m_cells) {
        if (cell->tileIndex == tileIndex && std::abs(cell->row - row) <= 1 && std::abs(cell->col - col) <= 1) {
            neighbours.push_back(cell);
        }
    }
}

bool stkListCells::SortByHeight() {
    if (m_cells.size() < 2) return true;

    std::vector<double> heights;
    std::vector<stkCellFlow*> cells;
    heights.reserve(std::max<size_t>(1000, m_cells.size()));
    cells.reserve(std::max<size_t>(1000, m_cells.size()));
    for (stkCellFlow* cell : m_cells) {
        cells.push_back(cell);
        heights.push_back(cell->GetDemTile(cell->tileIndex)->GetValue(cell->row, cell->col));
    }

    QuickSortByHeight(heights, cells, 0, static_cast<int>(cells.size()) - 1);

    m_cells.assign(cells.begin(), cells.end());
    return true;
}
