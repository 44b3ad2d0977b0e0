#ifndef STK_TEST_APP_H
#define STK_TEST_APP_H

class wxApp;

namespace stktest {

// The application object of a window test process, made before the framework starts.
wxApp* CreateTestApp();
// Run once the framework has started, before the tests. False stops the process.
bool InitTestApp();

}  // namespace stktest

#endif
