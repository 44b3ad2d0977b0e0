/*
 * Builds the main window's bare layout, without the program's own frame class, and checks what it
 * holds before anything is filled in: labels, start values, choices, menus, event routing and
 * positions. A derived frame opens the controls to the tests and overrides five handlers to note
 * which were reached. The fixture makes a new frame for each test, so a changed size or a recorded
 * event does not carry over to the next one. Tests that compare positions must show the frame and
 * lay it out first.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "stkFrameMainBase.h"

namespace {

// The layout with its controls in reach and a record of the handlers reached.
class LayoutFrame : public stkFrameMainBase {
  public:
    LayoutFrame() : stkFrameMainBase(nullptr, wxID_ANY, "layout") {}

    using stkFrameMainBase::m_buttonAddToQueue;
    using stkFrameMainBase::m_buttonUpdateAvailable;
    using stkFrameMainBase::m_checkOutputs;
    using stkFrameMainBase::m_checkSourcesUseValue;
    using stkFrameMainBase::m_checkVelocityLimit;
    using stkFrameMainBase::m_choiceDirAlgo;
    using stkFrameMainBase::m_choiceFrictionAlgo;
    using stkFrameMainBase::m_choicePersistenceAlgo;
    using stkFrameMainBase::m_choiceSourcesCondition;
    using stkFrameMainBase::m_dirPickerOutput;
    using stkFrameMainBase::m_filePickerDem;
    using stkFrameMainBase::m_filePickerSources;
    using stkFrameMainBase::m_labelDem;
    using stkFrameMainBase::m_labelDirAlgo;
    using stkFrameMainBase::m_labelFrictionAlgo;
    using stkFrameMainBase::m_labelMaxVelocity;
    using stkFrameMainBase::m_labelOutputDir;
    using stkFrameMainBase::m_labelPersistenceAlgo;
    using stkFrameMainBase::m_labelRunName;
    using stkFrameMainBase::m_labelSources;
    using stkFrameMainBase::m_labelVelocityUnit;
    using stkFrameMainBase::m_menuBar;
    using stkFrameMainBase::m_menuFile;
    using stkFrameMainBase::m_menuHelp;
    using stkFrameMainBase::m_sizerDirAlgoPanel;
    using stkFrameMainBase::m_sizerFrictionAlgoPanel;
    using stkFrameMainBase::m_sizerPersistenceAlgoPanel;
    using stkFrameMainBase::m_textMaxVelocity;
    using stkFrameMainBase::m_textRunName;
    using stkFrameMainBase::m_textSourcesValue;
    using stkFrameMainBase::m_titleFrictionModel;
    using stkFrameMainBase::m_titleLateralSpreading;
    using stkFrameMainBase::m_titleOutputs;
    using stkFrameMainBase::m_titleProjectFiles;
    using stkFrameMainBase::m_titleRunName;

    std::vector<std::string> reached;  // handlers reached, each with whether it let the event pass

  protected:
    // Each override runs the layout's own handler and records whether it let the event pass.
    void Record(const char* name, const wxCommandEvent& event) {
        // Reads the skip flag as the handler left it, so the call has to come after the base
        // handler. An event starts unskipped; if the base handler calls Skip, the entry reads for
        // example "direction skipped", otherwise "direction handled".
        reached.push_back(std::string(name) + (event.GetSkipped() ? " skipped" : " handled"));
    }
    // The handlers are virtual, so an event the layout binds to one arrives here. The same event
    // object goes to the base handler and then to Record, which is how the flag set by the one is
    // seen by the other.
    void OnDirAlgoChanged(wxCommandEvent& e) override {
        stkFrameMainBase::OnDirAlgoChanged(e);
        Record("direction", e);
    }
    void OnVelocityLimitation(wxCommandEvent& e) override {
        stkFrameMainBase::OnVelocityLimitation(e);
        Record("velocity", e);
    }
    void OnStartRun(wxCommandEvent& e) override {
        stkFrameMainBase::OnStartRun(e);
        Record("start", e);
    }
    void OnOpenPreferences(wxCommandEvent& e) override {
        stkFrameMainBase::OnOpenPreferences(e);
        Record("preferences", e);
    }
    void OnWebsite(wxCommandEvent& e) override {
        stkFrameMainBase::OnWebsite(e);
        Record("website", e);
    }
};

// Gives the entries in the order of their indices, so that comparing the result checks the order
// as well as the texts.
std::vector<std::string> Strings(wxChoice* choice) {
    std::vector<std::string> entries;
    for (unsigned i = 0; i < choice->GetCount(); ++i) entries.push_back(choice->GetString(i).utf8_string());
    return entries;
}

// Gives the item texts from top to bottom, with a separator as "-" so that its place is checked
// too. GetItemLabelText leaves out mnemonic marks and accelerators, so the expected texts hold
// neither.
std::vector<std::string> Labels(wxMenu* menu) {
    std::vector<std::string> labels;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().utf8_string());
    }
    return labels;
}

class FrameMainLayout : public ::testing::Test {
  protected:
    void SetUp() override { layout = new LayoutFrame(); }  // destroyed in TearDown
    // A top-level window is closed down with Destroy, not delete: wxWidgets may put off the
    // deletion until events still waiting for the window are dealt with.
    void TearDown() override { layout->Destroy(); }
    LayoutFrame* layout = nullptr;
};

}  // namespace

TEST_F(FrameMainLayout, EveryLabelledControlHasItsTextAndStartState) {
    // One row for each control. A -1 turns a check off, so a row without a check mark or a fixed
    // width is compared by its label alone.
    struct Case {
        const char* what;
        wxWindow* control;
        const char* label;
        int checked;  // -1: not a check box
        int width;    // -1: not fixed
    };
    const LayoutFrame& l = *layout;
    // clang-format off
    const std::vector<Case> cases = {
        {"project title", l.m_titleProjectFiles, "Project files", -1, -1},
        {"update button", l.m_buttonUpdateAvailable, "Update available!", -1, -1},
        {"DEM label", l.m_labelDem, "Digital Elevation Model", -1, 130},
        {"sources label", l.m_labelSources, "Source areas", -1, 130},
        {"use source values", l.m_checkSourcesUseValue, "Use source values", 0, -1},
        {"spreading title", l.m_titleLateralSpreading, "Lateral spreading", -1, -1},
        {"direction label", l.m_labelDirAlgo, "Direction algorithm", -1, 130},
        {"persistence label", l.m_labelPersistenceAlgo, "Persistence algorithm", -1, 130},
        {"friction title", l.m_titleFrictionModel, "Friction model", -1, -1},
        {"friction label", l.m_labelFrictionAlgo, "Friction algorithm", -1, 130},
        {"velocity limit", l.m_checkVelocityLimit, " Velocity limitation", 1, 130},
        {"velocity label", l.m_labelMaxVelocity, "velocity <", -1, 65},
        {"velocity unit", l.m_labelVelocityUnit, "m/s", -1, 130},
        {"outputs title", l.m_titleOutputs, "Outputs", -1, -1},
        {"output folder label", l.m_labelOutputDir, "Main results directory", -1, 130},
        {"susceptibility max", l.m_checkOutputs[SusceptibilityMax], "Susceptibility maximum", 1, -1},
        {"total extent", l.m_checkOutputs[ExtentMax], "Total extent", 0, -1},
        {"velocity", l.m_checkOutputs[Velocity], "Velocity", 0, -1},
        {"susceptibility sum", l.m_checkOutputs[SusceptibilitySum], "Susceptibility sum", 0, -1},
        {"propagations", l.m_checkOutputs[ExtentSum], "Number of propagations", 0, -1},
        {"energy", l.m_checkOutputs[Energy], "Energy", 0, -1},
        {"polygons", l.m_checkOutputs[ExtentPolygons], "Propagation polygons (large output files)", 0, -1},
        {"run title", l.m_titleRunName, "Run name", -1, -1},
        {"run label", l.m_labelRunName, "Name of the run", -1, 130},
        {"add to queue", l.m_buttonAddToQueue, "Add to queue", -1, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing control ends the whole test here, since the lines below use the pointer.
        ASSERT_NE(c.control, nullptr);
        // The comparison is exact, which is why the velocity limit's row keeps the space in front
        // of its text.
        EXPECT_EQ(c.control->GetLabel().utf8_string(), c.label);
        if (c.checked >= 0) {
            // The cast is valid only because rows of check boxes alone carry 0 or 1. Giving
            // another kind of control a value here would make the cast undefined behaviour.
            EXPECT_EQ(static_cast<wxCheckBox*>(c.control)->GetValue(), c.checked == 1);
        }
        if (c.width > 0) {
            // Looks at the minimum width, not the current one, because this test neither shows the
            // frame nor lays it out.
            EXPECT_EQ(c.control->GetMinSize().GetWidth(), c.width);
        }
    }
    // The button already has its label but stays hidden at the start.
    EXPECT_FALSE(l.m_buttonUpdateAvailable->IsShown());
    // One title and one label are sampled for the two text sizes, 13 and 10 points.
    EXPECT_EQ(l.m_titleProjectFiles->GetFont().GetPointSize(), 13);
    EXPECT_EQ(l.m_labelDem->GetFont().GetPointSize(), 10);
}

TEST_F(FrameMainLayout, ChoicesOfferTheirEntriesWithTheStartSelection) {
    // The selection is an index into the entries beside it: 1 in the condition row means ">", and
    // 0 in the direction row means "Holmgren modified". Inserting or moving an entry therefore
    // shifts what an index stands for.
    struct Case {
        const char* what;
        wxChoice* choice;
        std::vector<std::string> entries;
        int selected;
    };
    const std::vector<Case> cases = {
        {"condition", layout->m_choiceSourcesCondition, {"=", ">", ">=", "<", "<="}, 1},
        {"direction",
         layout->m_choiceDirAlgo,
         {"Holmgren modified", "Holmgren (1994)", "D8", "D-infinity", "Rho8", "Freeman (1991)", "Quinn et al (1991)",
          "Gamma (2000)", "Conefall (no topo)"},
         0},
        {"persistence", layout->m_choicePersistenceAlgo, {"Weights", "Direction memory"}, 0},
        {"friction",
         layout->m_choiceFrictionAlgo,
         {"Travel angle", "Travel angle spatially variable (from file)", "Perla et al (1980)"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Strings(c.choice), c.entries);
        EXPECT_EQ(c.choice->GetSelection(), c.selected);
    }
}

TEST_F(FrameMainLayout, FieldsStartAsLaidOut) {
    EXPECT_EQ(layout->m_textSourcesValue->GetValue(), "0");
    EXPECT_EQ(layout->m_textMaxVelocity->GetValue(), "");
    // The field is empty yet open for typing, in keeping with the velocity limit box, which starts
    // checked.
    EXPECT_TRUE(layout->m_textMaxVelocity->IsEnabled());
    EXPECT_EQ(layout->m_textRunName->GetValue(), "");
    EXPECT_EQ(layout->m_filePickerDem->GetPath(), "");
    EXPECT_EQ(layout->m_dirPickerOutput->GetPath(), "");
    // The three placeholders wait for the parameter panels.
    EXPECT_EQ(layout->m_sizerDirAlgoPanel->GetItemCount(), 0u);
    EXPECT_EQ(layout->m_sizerPersistenceAlgoPanel->GetItemCount(), 0u);
    EXPECT_EQ(layout->m_sizerFrictionAlgoPanel->GetItemCount(), 0u);
}

TEST_F(FrameMainLayout, RasterFilterListsFourteenFormatsOnePerLine) {
    const wxString filter(kRasterFileFilter);
    EXPECT_EQ(filter.Freq('|'), 27);  // fourteen pairs: a bar inside each, a bar between them
    // A line break comes between two pairs but not before the first, so 14 formats give 14 - 1 =
    // 13.
    EXPECT_EQ(filter.Freq('\n'), 13);
    EXPECT_TRUE(filter.StartsWith("all supported formats|*.tif;"));
    // The break follows the separating bar and so belongs to the description after it. The last
    // pair accepts files of any name.
    EXPECT_TRUE(filter.EndsWith("|\nall files (*.*)|*.*"));
}

TEST_F(FrameMainLayout, MenusHoldTheirItemsInOrder) {
    // Makes sure that the bar examined below is the one the frame really uses.
    ASSERT_EQ(layout->GetMenuBar(), layout->m_menuBar);
    ASSERT_EQ(layout->m_menuBar->GetMenuCount(), 2u);
    EXPECT_EQ(layout->m_menuBar->GetMenuLabelText(0), "File");
    EXPECT_EQ(layout->m_menuBar->GetMenuLabelText(1), "Help");
    EXPECT_EQ(Labels(layout->m_menuFile), (std::vector<std::string>{"Options", "Save parameters", "Load parameters"}));
    // The positions in this list matter to the event test, which picks items by them: the
    // separator counts as position 3, so "Website" is at 7.
    EXPECT_EQ(Labels(layout->m_menuHelp),
              (std::vector<std::string>{"Check for updates", "Help", "About", "-", "Support", "Report a bug",
                                        "Suggest improvement", "Website"}));
}

// Sends the events by hand. ProcessEvent runs the handlers before it returns, so the record is
// complete at the end without an event loop.
TEST_F(FrameMainLayout, EventsReachTheirHandlersWhichLetThemPass) {
    wxCommandEvent choice(wxEVT_CHOICE, layout->m_choiceDirAlgo->GetId());
    choice.SetEventObject(layout->m_choiceDirAlgo);
    // Carries the index a user's choice of the third entry, "D8", would give. The control itself
    // keeps its selection, as only the event is made up.
    choice.SetInt(2);
    layout->m_choiceDirAlgo->GetEventHandler()->ProcessEvent(choice);

    wxCommandEvent check(wxEVT_CHECKBOX, layout->m_checkVelocityLimit->GetId());
    check.SetEventObject(layout->m_checkVelocityLimit);
    layout->m_checkVelocityLimit->GetEventHandler()->ProcessEvent(check);

    wxCommandEvent button(wxEVT_BUTTON, layout->m_buttonAddToQueue->GetId());
    button.SetEventObject(layout->m_buttonAddToQueue);
    layout->m_buttonAddToQueue->GetEventHandler()->ProcessEvent(button);

    // Menu commands are bound on their menu for their own item.
    layout->m_menuFile->SendEvent(layout->m_menuFile->FindItemByPosition(0)->GetId());
    layout->m_menuHelp->SendEvent(layout->m_menuHelp->FindItemByPosition(7)->GetId());
    // Another item of the same menu reaches no handler of those.
    layout->m_menuFile->SendEvent(layout->m_menuFile->FindItemByPosition(1)->GetId());

    // Comparing the whole list checks the order and also that there are exactly five entries: the
    // item at position 1 must not have added a sixth.
    EXPECT_EQ(layout->reached, (std::vector<std::string>{"direction skipped", "velocity skipped", "start skipped",
                                                         "preferences skipped", "website skipped"}));
}

TEST_F(FrameMainLayout, CannotBeNarrowerThan500Pixels) {
    EXPECT_EQ(layout->GetMinSize().GetWidth(), 500);
    // Asks for 300 pixels, less than the minimum, to see that the limit also holds when the size
    // is set from code. The height is not checked.
    layout->SetSize(300, 400);
    EXPECT_GE(layout->GetSize().GetWidth(), 500);
}

TEST_F(FrameMainLayout, ConditionRowLinesUpWithTheFilePickers) {
    // The first cell of the row under "Source areas" is empty.
    layout->Show();
    // The sizers place the controls only when the layout runs; before that the positions mean
    // nothing.
    layout->Layout();
    // GetPosition counts from the parent window, so the comparison makes sense only while both
    // controls have the same parent.
    EXPECT_EQ(layout->m_choiceSourcesCondition->GetPosition().x, layout->m_filePickerSources->GetPosition().x);
}

TEST_F(FrameMainLayout, OutputBoxesSitInTheGridRowByRowWithThePolygonsUnderIt) {
    // Three columns: the maxima above, the sums below; the large polygon files on a line of their own.
    const OutputType grid[] = {SusceptibilityMax, ExtentMax, Velocity, SusceptibilitySum, ExtentSum, Energy};
    // The grid is reached through one of the boxes it holds.
    wxSizer* switches = layout->m_checkOutputs[SusceptibilityMax]->GetContainingSizer();
    // Confirms the sizer's class first, because the static cast on the next line does not check
    // it.
    ASSERT_NE(wxDynamicCast(switches, wxFlexGridSizer), nullptr);
    EXPECT_EQ(static_cast<wxFlexGridSizer*>(switches)->GetCols(), 3);
    ASSERT_EQ(switches->GetItemCount(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // With three columns the sizer fills row by row, so item i stands in row i / 3 and column
        // i % 3. Item 4, ExtentSum, is in the second row and second column, right under ExtentMax.
        EXPECT_EQ(switches->GetItem(i)->GetWindow(), layout->m_checkOutputs[grid[i]]);
    }
    wxSizer* polygons = layout->m_checkOutputs[ExtentPolygons]->GetContainingSizer();
    EXPECT_NE(polygons, switches);
    layout->Show();
    layout->Layout();
    // Energy is the last cell of the lower row, so a larger y puts the polygons box beneath the
    // grid.
    EXPECT_GT(layout->m_checkOutputs[ExtentPolygons]->GetPosition().y, layout->m_checkOutputs[Energy]->GetPosition().y);
    // The tab order follows the grid.
    const wxWindowList& children = layout->m_checkOutputs[SusceptibilityMax]->GetParent()->GetChildren();
    // The parent's children are listed in tab order. Keeping only the output boxes leaves their
    // order relative to each other, whatever other controls stand between them.
    std::vector<wxWindow*> order;
    for (wxWindow* child : children) {
        for (wxCheckBox* box : layout->m_checkOutputs) {
            if (child == box) order.push_back(child);
        }
    }
    // Each output box must turn up among the children of this one parent. Stopping here on a wrong
    // count keeps the indexing below from running past the end.
    ASSERT_EQ(order.size(), kOutputTypesNb);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(order[i], layout->m_checkOutputs[grid[i]]);
    EXPECT_EQ(order[6], layout->m_checkOutputs[ExtentPolygons]);
}
