// The main window on a laptop screen of 1366 by 768 pixels (the most common laptop size), where the
// form (839 pixels high) used to reach past the bottom edge with "Add to queue" out of reach. The
// test command runs these tests on a virtual screen of that size (the test "gui_small_screen");
// on any other screen they are skipped.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "MainWindowTestSupport.h"
#include "TestHelpers.h"
#include "WindowCapture.h"
#include "runs/stkFrameRuns.h"

using stktest::TestMain;

namespace {

const wxSize kLaptopScreen(1366, 768);

class SmallScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (wxDisplay(0u).GetGeometry().GetSize() != kLaptopScreen) {
            GTEST_SKIP() << "needs a screen of 1366 by 768 pixels (the test gui_small_screen has one)";
        }
        main = new TestMain();  // destroyed in TearDown
        main->Init();
        main->Show();
        main->Raise();
        // On a loaded machine the window can take a while to reach the screen.
        ASSERT_TRUE(stktest::ProcessEventsUntil([this] { return main->m_buttonAddToQueue->IsShownOnScreen(); }));
        stktest::ProcessEvents(200);
    }
    void TearDown() override {
        if (main) main->Destroy();
        stktest::ProcessEvents(50);
    }

    // Where the button is on the screen, once it has stopped moving.
    wxRect SettledScreenRect(wxWindow* window) {
        wxRect area;
        stktest::ProcessEventsUntil([&] {
            const wxRect now = window->GetScreenRect();
            const bool settled = now == area;
            area = now;
            stktest::ProcessEvents(50);
            return settled;
        });
        return area;
    }

    TestMain* main = nullptr;
};

}  // namespace

// The windows open on the screen, the runs window beside the form and not over it.
TEST_F(SmallScreen, WindowsOpenOnTheScreenTheRunsWindowBesideTheForm) {
    const wxRect screen(wxPoint(0, 0), kLaptopScreen);
    const wxRect form = main->GetScreenRect();
    const wxRect runs = main->GetFrameRuns()->GetScreenRect();
    EXPECT_TRUE(screen.Contains(form)) << form.y << " " << form.height;
    EXPECT_TRUE(screen.Contains(runs));
    EXPECT_FALSE(form.Intersects(runs));
}

// "Add to queue" lies below the window's bottom edge at first; the keyboard's Tab moves through
// the form to it, the form scrolls to show it, and a real click presses it.
TEST_F(SmallScreen, AddToQueueIsScrolledToAndTakesARealClick) {
    wxButton* add = main->m_buttonAddToQueue;
    const wxRect visible = main->m_scrolledMain->GetScreenRect();
    ASSERT_GT(add->GetScreenRect().GetBottom(), visible.GetBottom()) << "the form fits: nothing to scroll";

    int clicks = 0;
    add->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent&) { ++clicks; });
    wxUIActionSimulator user;
    // Into the run name, the last field, with a real click once it has been scrolled to; then
    // Tab to the button.
    main->m_textRunName->SetFocus();
    ASSERT_TRUE(stktest::ProcessEventsUntil([&] { return visible.Contains(main->m_textRunName->GetScreenRect()); }));
    const wxRect field = SettledScreenRect(main->m_textRunName);
    user.MouseMove(field.GetLeft() + 10, field.GetTop() + field.GetHeight() / 2);
    stktest::ProcessEvents(50);
    user.MouseClick();
    user.Char(WXK_TAB);
    ASSERT_TRUE(stktest::ProcessEventsUntil([&] { return wxWindow::FindFocus() == add; }));

    const wxRect button = SettledScreenRect(add);
    ASSERT_TRUE(visible.Contains(button)) << "the form scrolled to the button";
    user.MouseMove(button.GetLeft() + button.GetWidth() / 2, button.GetTop() + button.GetHeight() / 2);
    stktest::ProcessEvents(50);
    user.MouseClick();
    EXPECT_TRUE(stktest::ProcessEventsUntil([&] { return clicks == 1; }));
}
