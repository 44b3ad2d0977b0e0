// The application object of the window tests: a plain one that starts nothing of its own.

#include <wx/app.h>

#include "TestApp.h"

namespace {

class TestApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

}  // namespace

wxApp* stktest::CreateTestApp() {
    return new TestApp();
}

bool stktest::InitTestApp() {
    return wxTheApp->CallOnInit();
}
