/*
 * Checks the main window's algorithm choices with the parameter panels they bring, its velocity
 * limit field, its fixed size and its drawing on the screen. Each test gets a fresh, initialised
 * window from the fixture, which destroys it afterwards. A selection is expected to replace the
 * panel, so the tests read the panel pointer again after each one instead of keeping it. Tests
 * that measure sizes, click or capture pixels show the window first and let events run, since
 * layout and drawing happen in event handling.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/fontenum.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "TestHelpers.h"
#include "WindowCapture.h"
#include "stkFrameMain.h"
#include "stkMainWindow.h"
#include "stkPanelDirGamma.h"
#include "stkPanelFrictionTravelAngleVar.h"

using stktest::Choose;
using stktest::PanelLabels;

namespace {

// The main window with its controls and panels in reach.
class Main : public stkFrameMain {
  public:
    // Without a parent no other window deletes this one, so whoever creates it has to destroy it.
    Main() : stkFrameMain(nullptr) {}
    using stkFrameMain::m_checkVelocityLimit;
    using stkFrameMain::m_choiceDirAlgo;
    using stkFrameMain::m_choiceFrictionAlgo;
    using stkFrameMain::m_choicePersistenceAlgo;
    using stkFrameMain::m_panelDirAlgo;
    using stkFrameMain::m_panelFrictionAlgo;
    using stkFrameMain::m_panelMain;
    using stkFrameMain::m_panelPersistenceAlgo;
    using stkFrameMain::m_sizerDirAlgoPanel;
    using stkFrameMain::m_textMaxVelocity;
};

class FrameMain : public ::testing::Test {
  protected:
    void SetUp() override {
        main = new Main();  // destroyed in TearDown
        main->Init();
    }
    // Destroy rather than delete: wxWidgets puts a frame on a pending list and deletes it in idle
    // time, when no event of its own is still being handled.
    void TearDown() override { main->Destroy(); }
    Main* main = nullptr;
};

}  // namespace

TEST_F(FrameMain, InitOffersEightDirectionsAndTheDefaultPanels) {
    EXPECT_EQ(main->m_choiceDirAlgo->GetCount(), 8u);
    // With 8 entries, index 7 is the last one, so Gamma closes the list.
    EXPECT_EQ(main->m_choiceDirAlgo->GetString(7), "Gamma (2000)");
    EXPECT_EQ(PanelLabels(main->m_panelDirAlgo), (std::vector<std::string>{"dh =", "x ="}));
    EXPECT_EQ(PanelLabels(main->m_panelPersistenceAlgo), (std::vector<std::string>{"weights ="}));
    EXPECT_EQ(PanelLabels(main->m_panelFrictionAlgo), (std::vector<std::string>{"angle ="}));
    EXPECT_TRUE(main->GetTitle().StartsWith("Stavik 2."));
}

// All rows run on one window, so each also checks that the panel of the row before is gone.
// Selection 0 is what a new window starts with; its row comes last for each choice so that going
// back to it is a real change.
TEST_F(FrameMain, EachSelectionShowsItsPanelOrNone) {
    struct Case {
        const char* what;
        wxChoice* choice;
        int selection;
        std::vector<std::string> labels;  // empty: no panel
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"Holmgren (1994)", main->m_choiceDirAlgo, 1, {"x ="}},
        {"D8", main->m_choiceDirAlgo, 2, {}},
        {"D-infinity", main->m_choiceDirAlgo, 3, {}},
        {"Rho8", main->m_choiceDirAlgo, 4, {}},
        {"Freeman", main->m_choiceDirAlgo, 5, {}},
        {"Quinn", main->m_choiceDirAlgo, 6, {}},
        {"Gamma", main->m_choiceDirAlgo, 7, {"threshold =", "x ="}},
        {"Holmgren modified", main->m_choiceDirAlgo, 0, {"dh =", "x ="}},
        {"direction memory", main->m_choicePersistenceAlgo, 1, {"length =", "opening ="}},
        {"weights", main->m_choicePersistenceAlgo, 0, {"weights ="}},
        {"variable travel angle", main->m_choiceFrictionAlgo, 1, {"file:"}},
        {"Perla", main->m_choiceFrictionAlgo, 2, {"m/d =", "mu ="}},
        {"travel angle", main->m_choiceFrictionAlgo, 0, {"angle ="}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Choose(c.choice, c.selection);
        // Read only after Choose, because the selection may have put another panel, or null, in
        // the member.
        wxWindow* panel = c.choice == main->m_choiceDirAlgo           ? main->m_panelDirAlgo
                          : c.choice == main->m_choicePersistenceAlgo ? main->m_panelPersistenceAlgo
                                                                      : main->m_panelFrictionAlgo;
        EXPECT_EQ(PanelLabels(panel), c.labels);
        // Rows without a panel stop here, as the checks below go through the pointer.
        if (!panel) continue;
        // The panel's fields are empty, follow the choice in keyboard navigation, and look like
        // the rest of the window.
        for (wxWindow* child : panel->GetChildren()) {
            // wxDynamicCast gives null for a child of another class, so labels and pickers skip
            // the text check and are only checked for their colour.
            if (wxTextCtrl* field = wxDynamicCast(child, wxTextCtrl)) {
                EXPECT_EQ(field->GetValue(), "");
            }
            EXPECT_EQ(child->GetForegroundColour(), wxColour(75, 75, 75));
        }
        // Sibling order is the Tab order in wxWidgets. A newly made panel is appended as the last
        // child, so it has to be moved behind its choice or Tab would reach it after all the other
        // controls.
        EXPECT_EQ(c.choice->GetNextSibling(), panel);
    }
}

TEST_F(FrameMain, WeightsChoiceStartsAtDefault) {
    wxChoice* weights = nullptr;
    for (wxWindow* child : main->m_panelPersistenceAlgo->GetChildren()) {
        // The weights choice is found by its class among the panel's children; null afterwards
        // means the panel has none.
        if (wxChoice* choice = wxDynamicCast(child, wxChoice)) weights = choice;
    }
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->GetStringSelection(), "default");
    EXPECT_EQ(weights->GetCount(), 4u);
    EXPECT_EQ(weights->GetString(3), "none");
}

TEST_F(FrameMain, ChoosingGammaAgainGivesANewEmptyPanel) {
    Choose(main->m_choiceDirAlgo, 7);
    auto* gamma = dynamic_cast<stkPanelDirGamma*>(main->m_panelDirAlgo);
    ASSERT_NE(gamma, nullptr);
    gamma->m_textThreshold->SetValue("25");
    // Called directly with the index that is already selected: the same number must still build a
    // new panel, not keep the one holding "25".
    main->SetDirAlgoPanel(7);
    // The earlier pointer belongs to the replaced panel and must not be used any more.
    gamma = dynamic_cast<stkPanelDirGamma*>(main->m_panelDirAlgo);
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->m_textThreshold->GetValue(), "");
    // A replaced panel left behind in the sizer would make this 2.
    EXPECT_EQ(main->m_sizerDirAlgoPanel->GetItemCount(), 1u);
}

TEST_F(FrameMain, SelectionOutsideTheEntriesIsLoggedAndLeavesNoPanel) {
    struct Case {
        const char* what;
        // Setter and panel are pointers to members, so one loop can drive all three choices. The
        // panels are named through Main, whose using declarations make them reachable from here.
        void (stkFrameMain::*set)(int);
        int selection;
        wxPanel* Main::*panel;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"direction -1", &stkFrameMain::SetDirAlgoPanel, -1, &Main::m_panelDirAlgo,
         "Unrecognized direction algorithm option."},
        {"direction 9", &stkFrameMain::SetDirAlgoPanel, 9, &Main::m_panelDirAlgo,
         "Unrecognized direction algorithm option."},
        {"persistence 2", &stkFrameMain::SetPersistenceAlgoPanel, 2, &Main::m_panelPersistenceAlgo,
         "Unrecognized persistence algorithm option."},
        {"friction 3", &stkFrameMain::SetFrictionAlgoPanel, 3, &Main::m_panelFrictionAlgo,
         "Unrecognized friction algorithm option."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each row: both direction rows expect the same text, and a shared log
        // would let the message of -1 satisfy the row for 9.
        stktest::LogCapture log;
        (main->*c.set)(c.selection);
        // The row for -1 starts from the default direction panel, so null here shows that the old
        // panel was removed and not just left in place.
        EXPECT_EQ(main->*c.panel, nullptr);
        EXPECT_TRUE(log.Has(wxLOG_Error, c.message)) << log.Dump();
    }
    // Conefall, which Init no longer offers, has no panel and is no error.
    stktest::LogCapture log;
    main->SetDirAlgoPanel(8);
    EXPECT_EQ(main->m_panelDirAlgo, nullptr);
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty());
}

TEST_F(FrameMain, RefreshLayoutKeepsTheWidthFitsTheHeightAndPinsTheSize) {
    main->Show();
    stktest::ProcessEvents(100);
    const wxSize before = main->GetSize();
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(main->GetMinSize(), before);
    EXPECT_EQ(main->GetMaxSize(), before);

    Choose(main->m_choiceDirAlgo, 2);  // D8: no direction panel
    const wxSize shorter = main->GetSize();
    EXPECT_EQ(shorter.GetWidth(), before.GetWidth());
    EXPECT_LT(shorter.GetHeight(), before.GetHeight());
    EXPECT_EQ(main->GetMinSize(), shorter);
    EXPECT_EQ(main->GetMaxSize(), shorter);

    // The user cannot drag it to another size; the next refresh keeps the width it has.
    main->SetSize(before.GetWidth() + 120, shorter.GetHeight() + 50);
    // The call above asked for 120 more in width and 50 more in height; both must be cut back to
    // the pinned size.
    EXPECT_EQ(main->GetSize(), shorter);
    Choose(main->m_choiceDirAlgo, 0);
    // Selection 0 brings back the panel the window started with, so the height returns to its
    // first value while the width has never changed.
    EXPECT_EQ(main->GetSize(), before);
}

TEST_F(FrameMain, VariableTravelAngleFileTakesTheRestOfTheRow) {
    main->Show();
    Choose(main->m_choiceFrictionAlgo, 1);
    stktest::ProcessEvents(100);
    auto* panel = dynamic_cast<stkPanelFrictionTravelAngleVar*>(main->m_panelFrictionAlgo);
    ASSERT_NE(panel, nullptr);
    const wxRect picker = panel->m_filePickerReachAngles->GetRect();
    // The right edge alone would also fit a narrow picker pushed to the right, so the width is
    // checked too.
    EXPECT_GT(picker.GetWidth(), 150);
    // GetRight is the last column inside the rectangle: in a client area 400 wide, a picker
    // reaching the edge ends at 399. Two pixels of tolerance are allowed.
    EXPECT_NEAR(picker.GetRight(), panel->GetClientSize().GetWidth() - 1, 2);
}

TEST_F(FrameMain, VelocityLimitationSwitchesItsFieldAndKeepsTheText) {
    main->m_textMaxVelocity->SetValue("40");
    // The sequence covers switching on as well as switching off again, with the text kept through
    // both.
    for (const bool checked : {false, true, false}) {
        SCOPED_TRACE(checked);
        main->m_checkVelocityLimit->SetValue(checked);
        // SetValue sends no event, so the one a click would cause is built by hand, with the same
        // source object and checked state.
        wxCommandEvent event(wxEVT_CHECKBOX, main->m_checkVelocityLimit->GetId());
        event.SetEventObject(main->m_checkVelocityLimit);
        event.SetInt(checked ? 1 : 0);
        main->m_checkVelocityLimit->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(main->m_textMaxVelocity->IsEnabled(), checked);
        EXPECT_EQ(main->m_textMaxVelocity->GetValue(), "40");
    }
}

TEST_F(FrameMain, RealClickOnVelocityLimitationSwitchesItsField) {
    main->Show();
    main->Raise();
    // On a loaded machine the window can take a while to reach the screen: click only once the
    // check box is shown there and its place no longer moves.
    ASSERT_TRUE(stktest::ProcessEventsUntil([&] { return main->m_checkVelocityLimit->IsShownOnScreen(); }));
    wxRect area;
    ASSERT_TRUE(stktest::ProcessEventsUntil([&] {
        const wxRect now = main->m_checkVelocityLimit->GetScreenRect();
        // Compared before area is overwritten, so it tells whether two samples about 50 ms apart
        // agree. The first sample meets an empty rectangle and cannot count as settled.
        const bool settled = now == area;
        area = now;
        stktest::ProcessEvents(50);
        return settled;
    }));
    wxUIActionSimulator mouse;
    // The first click is expected to clear the box, so the window must start with the limit
    // switched on.
    for (const bool expected : {false, true}) {
        SCOPED_TRACE(expected);
        mouse.MouseMove(wxPoint(area.GetLeft() + 10, area.GetTop() + area.GetHeight() / 2));
        stktest::ProcessEvents(50);
        mouse.MouseClick();
        // The result is not checked here: after a timeout the next line fails and shows the value.
        stktest::ProcessEventsUntil([&] { return main->m_checkVelocityLimit->GetValue() == expected; });
        EXPECT_EQ(main->m_checkVelocityLimit->GetValue(), expected);
        EXPECT_EQ(main->m_textMaxVelocity->IsEnabled(), expected);
    }
}

TEST_F(FrameMain, ChoosingADirectionEnablesThePersistenceChoice) {
    // Disabled by hand first, so that being enabled afterwards can only come from the direction
    // choice.
    main->m_choicePersistenceAlgo->Disable();
    Choose(main->m_choiceDirAlgo, 3);
    EXPECT_TRUE(main->m_choicePersistenceAlgo->IsEnabled());
}

TEST_F(FrameMain, ControlsUseRobotoInTheTextColour) {
    if (!wxFontEnumerator::IsValidFacename("Roboto")) GTEST_SKIP() << "Roboto is not installed";
    // Makes a panel after Init, so the font and colour must also reach controls created later. The
    // list below is built after this, when the panel pointer is the new one.
    Choose(main->m_choiceFrictionAlgo, 2);
    const std::vector<wxWindow*> windows = {main->m_choiceDirAlgo, main->m_panelFrictionAlgo,
                                            main->m_panelFrictionAlgo->GetChildren().GetFirst()->GetData()};
    for (wxWindow* window : windows) {
        EXPECT_EQ(window->GetFont().GetFaceName(), "Roboto");
        EXPECT_EQ(window->GetForegroundColour(), wxColour(75, 75, 75));
    }
}

TEST_F(FrameMain, MainWindowIsReallyDrawnOnTheScreen) {
    main->Show();
    ASSERT_TRUE(stktest::ProcessEventsUntil([this] { return main->IsShownOnScreen(); }));
    // Text, borders, the check marks and the white background: many colours, and a fair share of
    // pixels in the text colour; a blank or black window has one colour. A loaded machine may take
    // a while to draw it all.
    wxImage shot;
    stktest::ImageStats stats;
    // Each pass takes a new capture, and the last one stays in shot and stats for the checks
    // below. This is no ASSERT, so after a timeout those checks still report the measured values.
    EXPECT_TRUE(stktest::ProcessEventsUntil([&] {
        shot = stktest::CaptureWindow(main);
        stats = stktest::MeasureImage(shot);
        return stats.colours > 50 && stats.textShare > 0.005;
    }));
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetWidth(), main->GetSize().GetWidth());
    EXPECT_GT(stats.colours, 50);
    EXPECT_GT(stats.textShare, 0.005);
    // An upper bound as well, since a window filled with the text colour would pass the lower one.
    EXPECT_LT(stats.textShare, 0.5);
}
