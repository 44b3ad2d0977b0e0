#include "stkConsoleProgress.h"

#include <cstdio>

#include <cpl_progress.h>

void stkConsoleProgress::ChunkStarted(int first, int last, int tilesNb) {
    std::printf("Processing tiles %d - %d (included)\n", first + 1, last + 1);
    std::fflush(stdout);
}

void stkConsoleProgress::TileStarted(int index, int tilesNb) {
    // The line is ended once the tile's sources are known.
    std::printf("Processing tile %d/%d... ", index + 1, tilesNb);
    std::fflush(stdout);
}

void stkConsoleProgress::TileEmpty() {
    std::printf("empty\n");
    std::fflush(stdout);
}

void stkConsoleProgress::TileFailed() {
    // The error that follows starts on a line of its own.
    std::printf("\n");
    std::fflush(stdout);
}

void stkConsoleProgress::TileSourcesFound(int areasNb) {
    if (areasNb == 0) {
        std::printf("\n");
    } else if (areasNb == 1) {
        std::printf("%d source area\n", areasNb);
    } else {
        std::printf("%d source areas\n", areasNb);
    }
    std::fflush(stdout);
}

void stkConsoleProgress::FinalExportStarted() {
    std::printf("Exporting final results...\n");
    std::fflush(stdout);
}

void stkConsoleProgress::FileProgress(double done) {
    GDALTermProgress(done, nullptr, nullptr);
}
