// The console lines of a batch run, as the run tells its progress.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "stkConsoleProgress.h"

namespace {

std::string CapturedStdout() {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(ConsoleProgress, OneLinePerTileAsTheRunTellsIt) {
    stkConsoleProgress console;
    testing::internal::CaptureStdout();
    console.ChunkStarted(3, 5, 10);
    console.TileStarted(3, 10);
    console.TileSourcesFound(1);
    console.TileStarted(4, 10);
    console.TileSourcesFound(0);
    console.TileStarted(5, 10);
    console.TileSourcesFound(12);
    console.TileStarted(6, 10);
    console.TileEmpty();
    console.TileStarted(7, 10);
    console.TileFailed();
    console.FinalExportStarted();
    EXPECT_EQ(CapturedStdout(),
              "Processing tiles 4 - 6 (included)\n"
              "Processing tile 4/10... 1 source area\n"
              "Processing tile 5/10... \n"
              "Processing tile 6/10... 12 source areas\n"
              "Processing tile 7/10... empty\n"
              "Processing tile 8/10... \n"
              "Exporting final results...\n");
}

TEST(ConsoleProgress, FileOperationsDrawGdalsProgressBar) {
    stkConsoleProgress console;
    testing::internal::CaptureStdout();
    for (int step = 0; step <= 10; ++step) console.FileProgress(step / 10.0);
    EXPECT_EQ(CapturedStdout(), "0...10...20...30...40...50...60...70...80...90...100 - done.\n");
}
