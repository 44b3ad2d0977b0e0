// Test main of the window tests: a wx application with a display (scripts/test.sh runs the tests
// inside a virtual one) and GDAL, set up once for the whole process, under the environment's
// locale like the core tests.

#include <clocale>
#include <cstdio>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

class TestApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

// A failed wx assertion fails the running test instead of opening a dialog that nobody answers.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(static_cast<const char*>(file.utf8_str()), line)
        << "wx assertion \"" << cond.utf8_str() << "\" failed in " << func.utf8_str() << ": " << msg.utf8_str();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    // Listing the tests (CTest's discovery) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(new TestApp());  // owned by the framework from here on
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "Failed to initialise the window toolkit (is there a display?).\n");
        return 1;
    }
    std::setlocale(LC_ALL, "");
    GDALAllRegister();
    // A message box would wait for a click that never comes: unexpected messages go to stderr.
    delete wxLog::SetActiveTarget(new wxLogStderr());

    int result = RUN_ALL_TESTS();

    wxLog::FlushActive();
    wxTheApp->OnExit();
    wxEntryCleanup();
    GDALDestroyDriverManager();
    return result;
}
