// The progress of a run as the console and the window's run panels show it: the phase under way,
// the propagations done against their total, the rate and the time left, on the test's own clock.

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "run/stkRunProgressModel.h"

namespace {

using Phase = stkRunProgressModel::Phase;

// A model on a clock that the test sets.
struct ClockedModel {
    double now = 0.0;
    stkRunProgressModel model{[this]() { return now; }};
};

}  // namespace

// 1000 propagations counted at 0 s: 250 done at 10 s is 25 a second, and the 750 left take 30 s;
// still 250 at 50 s, 5 a second and 150 s left. Before a second has gone by no rate is told; once
// all are done, no time is left.
TEST(RunProgressModel, RateAndTimeLeftFollowTheClock) {
    stktest::LogCapture log;
    ClockedModel run;
    run.model.PropagationsCounted(1000);
    run.model.TileStarted(1, 4);
    struct Case {
        double at;
        uint64_t finished;  // more propagations finished at that time
        int percent;
        double rate, secondsLeft;
        const char* line;
    };
    const Case cases[] = {
        {0.5, 100, 10, -1.0, -1.0, "Propagations: 100 of 1000 (10%), tile 2/4"},
        {10.0, 150, 25, 25.0, 30.0, "Propagations: 250 of 1000 (25%), 25/s, about 30 s left, tile 2/4"},
        {50.0, 0, 25, 5.0, 150.0, "Propagations: 250 of 1000 (25%), 5.0/s, about 2 min 30 s left, tile 2/4"},
        {100.0, 750, 100, 10.0, -1.0, "Propagations: 1000 of 1000 (100%), 10/s, tile 2/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        run.now = c.at;
        run.model.PropagationsFinished(c.finished);
        const stkRunProgressModel::Snapshot snapshot = run.model.Take();
        EXPECT_EQ(snapshot.phase, Phase::Propagations);
        EXPECT_EQ(snapshot.total, 1000u);
        EXPECT_EQ(snapshot.GetPercent(), c.percent);
        EXPECT_DOUBLE_EQ(snapshot.rate, c.rate);
        EXPECT_DOUBLE_EQ(snapshot.secondsLeft, c.secondsLeft);
        EXPECT_EQ(stkRunProgressModel::DescribeLine(snapshot), c.line);
    }
}

// A step tells its share once it knows it, and no rate; between phases there is no line.
TEST(RunProgressModel, StepsTellTheirShareAndNothingIsToldBetweenPhases) {
    stktest::LogCapture log;
    ClockedModel run;
    EXPECT_EQ(stkRunProgressModel::DescribeLine(run.model.Take()), "");
    run.model.StepStarted("Writing run_velocity.tif (Velocity)");
    EXPECT_EQ(stkRunProgressModel::DescribeLine(run.model.Take()), "Writing run_velocity.tif (Velocity)...");
    run.now = 3.0;
    run.model.FileProgress(0.456);
    const stkRunProgressModel::Snapshot step = run.model.Take();
    EXPECT_EQ(step.phase, Phase::Step);
    EXPECT_DOUBLE_EQ(step.stepShare, 0.456);
    EXPECT_LT(step.rate, 0.0);
    EXPECT_EQ(stkRunProgressModel::DescribeLine(step), "Writing run_velocity.tif (Velocity): 45%");
    run.model.RunEnded();
    EXPECT_EQ(run.model.Take().phase, Phase::None);
    EXPECT_EQ(stkRunProgressModel::DescribeLine(run.model.Take()), "");
    EXPECT_EQ(log.Texts(wxLOG_Message), (std::vector<std::string>{"Writing run_velocity.tif (Velocity): done in 3.0 s."}));
}

// How far a run has come: the tiles reached while its propagations are not counted (a chunk does
// not start at 0, and the share never goes back), the propagations done once they are. On a DEM
// of one row of tiles every tile is reached before the first propagation is made: the share of the
// propagations is what tells the work done.
TEST(RunProgressModel, PercentIsThePropagationsDoneOnceCountedElseTheTilesReached) {
    stktest::LogCapture log;
    ClockedModel tiles;
    tiles.model.TileStarted(7, 10);
    EXPECT_EQ(tiles.model.Take().GetPercent(), 80);
    tiles.model.TileStarted(8, 10);
    EXPECT_EQ(tiles.model.Take().GetPercent(), 90);
    tiles.model.TileStarted(2, 10);  // never back
    EXPECT_EQ(tiles.model.Take().GetPercent(), 90);
    EXPECT_EQ(tiles.model.Take().tilePercent, 90);

    ClockedModel oneRow;
    oneRow.model.PropagationsCounted(48);
    for (int tile = 0; tile < 4; ++tile) oneRow.model.TileStarted(tile, 4);
    EXPECT_EQ(oneRow.model.Take().tilePercent, 100);
    EXPECT_EQ(oneRow.model.Take().GetPercent(), 0);
    oneRow.model.PropagationsFinished(12);
    EXPECT_EQ(oneRow.model.Take().GetPercent(), 25);
    oneRow.model.PropagationsFinished(36);
    EXPECT_EQ(oneRow.model.Take().GetPercent(), 100);
}
