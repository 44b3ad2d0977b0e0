// The application object of the application tests: the program's own, started but not
// initialised: each test runs the start-up steps it is about.

#include "TestApp.h"
#include "stavikApp.h"

wxApp* stktest::CreateTestApp() {
    return new stavikApp();
}

bool stktest::InitTestApp() {
    return true;
}
