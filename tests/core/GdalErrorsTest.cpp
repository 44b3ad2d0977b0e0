// GDAL's own messages reach the log with the operation they interrupted, never the standard
// error stream; they are silenced only where a failure is expected.

#include <string>
#include <thread>

#include <cpl_error.h>
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "data/stkDataInterfaceRasterGdal.h"
#include "data/stkGdalErrors.h"

using stktest::LogCapture;

namespace {

// Ends the capture begun by testing::internal::CaptureStderr, so each call needs its own
// CaptureStderr before it. The flush comes first so that text still held in the stdio buffer is
// counted too.
std::string CapturedStderr() {
    std::fflush(stderr);
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(GdalErrors, FailureToOpenAFileIsLoggedWithItsOperationAndNothingReachesStderr) {
    stktest::TempDir dir;
    const std::string path = dir.File("missing.tif");
    stkDataInterfaceRasterGdal raster(path, RasterFloat64);  // the core installs the handler
    LogCapture log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(raster.Open());
    EXPECT_EQ(CapturedStderr(), "");
    const std::vector<std::string> errors = log.Texts(wxLOG_Error);
    // Stops the test on any other count, since errors[0] and errors[1] are read below.
    ASSERT_EQ(errors.size(), 2u) << log.Dump();
    // GDAL's reason first, then the program's own message.
    EXPECT_EQ(errors[0].rfind("GDAL error while opening " + path + ": ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1], "The file " + path + " could not be opened.");
}

TEST(GdalErrors, LevelsAndNestedContexts) {
    InstallGdalErrorHandler();
    struct Case {
        const char* name;
        CPLErr level;
        bool inContext;
        wxLogLevel logLevel;
        std::string text;
    };
    // The text is built from level, operation and message: CE_Warning inside "writing b.tif" gives
    // "GDAL warning while writing b.tif: broken", and without an operation the "while" part drops
    // out.
    const Case cases[] = {
        {"failure outside any operation", CE_Failure, false, wxLOG_Error, "GDAL error: broken"},
        {"failure in an operation", CE_Failure, true, wxLOG_Error, "GDAL error while writing b.tif: broken"},
        {"warning in an operation", CE_Warning, true, wxLOG_Warning, "GDAL warning while writing b.tif: broken"},
        {"warning outside any operation", CE_Warning, false, wxLOG_Warning, "GDAL warning: broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        testing::internal::CaptureStderr();
        if (c.inContext) {
            stkGdalErrorContext outer("reading a.tif");
            {
                // Both contexts are alive when the error is raised, and the expected text names
                // only this inner one.
                stkGdalErrorContext inner("writing b.tif");
                CPLError(c.level, CPLE_AppDefined, "broken");
            }
            // Back to the outer operation once the inner one ends.
            ASSERT_NE(stkGdalErrorContext::GetOperation(), nullptr);
            EXPECT_EQ(*stkGdalErrorContext::GetOperation(), "reading a.tif");
        } else {
            // Also shows that the contexts of the preceding cases left nothing behind: the last
            // case runs after two that opened some.
            EXPECT_EQ(stkGdalErrorContext::GetOperation(), nullptr);
            CPLError(c.level, CPLE_AppDefined, "broken");
        }
        EXPECT_EQ(CapturedStderr(), "");
        // Comparing the whole list also catches a message logged twice at this level.
        EXPECT_EQ(log.Texts(c.logLevel), std::vector<std::string>{c.text}) << log.Dump();
    }
}

TEST(GdalErrors, SilencedAroundAnExpectedFailureYetStillRecorded) {
    InstallGdalErrorHandler();
    LogCapture log;
    testing::internal::CaptureStderr();
    {
        stkGdalSilence silence;
        // Clears the last error, so that the CE_Failure read below can only come from the CPLError
        // that follows.
        CPLErrorReset();
        CPLError(CE_Failure, CPLE_AppDefined, "expected");
        EXPECT_EQ(CPLGetLastErrorType(), CE_Failure);
    }
    // Raised after the silence has gone out of scope, so this one must be logged, while "expected"
    // must be missing from the list.
    CPLError(CE_Failure, CPLE_AppDefined, "after");
    EXPECT_EQ(CapturedStderr(), "");
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"GDAL error: after"}) << log.Dump();
}

TEST(GdalErrors, EachThreadNamesItsOwnOperation) {
    InstallGdalErrorHandler();
    LogCapture log;
    stkGdalErrorContext mine("reading a.tif");
    // Runs while "reading a.tif" is still open on the main thread, yet must start with no
    // operation of its own.
    std::thread other([]() {
        EXPECT_EQ(stkGdalErrorContext::GetOperation(), nullptr);
        stkGdalErrorContext theirs("writing b.tif");
        EXPECT_EQ(*stkGdalErrorContext::GetOperation(), "writing b.tif");
    });
    // Waits until the other thread has opened and closed its context, so the check below would
    // notice if that had changed this thread's operation.
    other.join();
    EXPECT_EQ(*stkGdalErrorContext::GetOperation(), "reading a.tif");
}
