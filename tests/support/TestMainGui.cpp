// Test main of the window tests: a wx application with a display (scripts/test.sh runs the tests
// inside a virtual one) and GDAL, set up once for the whole process, under the environment's
// locale like the core tests. Each test process gets a fresh, empty HOME, so that no test reads
// or writes the preferences or the instance lock of the user who runs the tests.
// The application object comes from stktest::CreateTestApp (TestApp.h): the window tests use a
// plain application, the application tests the program's own.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "TestApp.h"

namespace {

// A failed wx assertion fails the running test instead of opening a dialog that nobody answers.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(static_cast<const char*>(file.utf8_str()), line)
        << "wx assertion \"" << cond.utf8_str() << "\" failed in " << func.utf8_str() << ": " << msg.utf8_str();
}

// Points HOME to a new empty folder for this process; returns the folder (empty on failure).
std::string UseFreshHome() {
    char pattern[] = "/tmp/stavik-test-home-XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    setenv("HOME", pattern, 1);
    unsetenv("XDG_CONFIG_HOME");
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    // Listing the tests (CTest's discovery) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    const std::string home = UseFreshHome();
    if (home.empty()) {
        std::fprintf(stderr, "Failed to make a fresh HOME for the tests.\n");
        return 1;
    }
    // Death tests run their statement in a new process of this program, not in a fork of one
    // that holds a display connection.
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(stktest::CreateTestApp());  // owned by the framework from here on
    if (!wxEntryStart(argc, argv) || !stktest::InitTestApp()) {
        std::fprintf(stderr, "Failed to initialise the window toolkit (is there a display?).\n");
        return 1;
    }
    std::setlocale(LC_ALL, "");
    GDALAllRegister();
    wxInitAllImageHandlers();
    // A message box would wait for a click that never comes: unexpected messages go to stderr.
    delete wxLog::SetActiveTarget(new wxLogStderr());

    int result = RUN_ALL_TESTS();

    wxLog::FlushActive();
    wxTheApp->OnExit();
    wxEntryCleanup();
    GDALDestroyDriverManager();
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    return result;
}
