// The progress events a window run queues to its window: the share of the DEM's tiles reached, as
// a whole percentage that only grows.

#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/event.h>

#include "TestHelpers.h"
#include "runs/stkEvents.h"
#include "runs/stkRunProgressPoster.h"

namespace {

// Collects the percentages and run ids of the progress events queued to it.
struct ProgressTarget {
    ProgressTarget() {
        handler.Bind(stkEVT_RUN_PROGRESS, [this](wxThreadEvent& event) {
            percents.push_back(event.GetInt());
            runIds.push_back(event.GetExtraLong());
        });
    }
    std::vector<int> Flush() {
        wxAppConsole* app = wxAppConsole::GetInstance();
        while (app->HasPendingEvents()) app->ProcessPendingEvents();
        return percents;
    }
    wxEvtHandler handler;
    std::vector<int> percents;
    std::vector<long> runIds;
};

}  // namespace

TEST(RunProgressPoster, PostsEachPercentageOfTheTilesOnce) {
    struct Case {
        const char* name;
        int first, last, tiles;  // the tiles the run visits, 0-based
        bool target;
        std::vector<int> percents;
    };
    std::vector<int> everyPercent;
    for (int p = 1; p <= 100; ++p) everyPercent.push_back(p);
    const Case cases[] = {
        {"7 tiles", 0, 6, 7, true, {14, 28, 42, 57, 71, 85, 100}},
        // Tile 3 of 300 is the first to reach 1 %; each percentage is posted once.
        {"300 tiles", 0, 299, 300, true, everyPercent},
        // The last chunk of four of 10 tiles starts at index 7.
        {"chunk starting at tile index 7 of 10", 7, 9, 10, true, {80, 90, 100}},
        {"no progress target", 0, 6, 7, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::LogCapture log;
        ProgressTarget progress;
        stkRunProgressPoster poster(c.target ? &progress.handler : nullptr, 12);
        poster.ChunkStarted(c.first, c.last, c.tiles);
        for (int index = c.first; index <= c.last; ++index) {
            poster.TileStarted(index, c.tiles);
            poster.TileSourcesFound(0);
        }
        EXPECT_EQ(progress.Flush(), c.percents);
        EXPECT_EQ(progress.runIds, std::vector<long>(c.percents.size(), 12));
    }
}
