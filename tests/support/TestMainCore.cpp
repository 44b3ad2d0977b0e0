// Test main of the core tests: wx base and GDAL are set up once for the whole process.
// CTest runs the tests under LC_ALL=de_DE.UTF-8, a locale with a decimal comma, and the main
// honours it so that number formatting that depends on the locale shows up as a failure.

#include <clocale>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include "base/stkLog.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    wxInitializer initializer;
    if (!initializer.IsOk()) {
        fprintf(stderr, "Failed to initialise wxWidgets.\n");
        return 1;
    }
    std::setlocale(LC_ALL, "");
    GDALAllRegister();

    // The run log's chain is made once, over the default target, before any test installs a log
    // capture: runs started by tests then only switch its file and never chain over a capture
    // that is gone when the test ends.
    if (stkLog* log = stkLog::GetInstance()) {
        const wxString path = wxFileName::CreateTempFileName("stavik-test-log");
        log->SetLogFile(path);
        log->CloseFile();
        wxRemoveFile(path);
    }

    int result = RUN_ALL_TESTS();

    // As at the application's clean-up: the log with its run-log file goes before the framework.
    stkLog::DeleteInstance();
    GDALDestroyDriverManager();
    return result;
}
