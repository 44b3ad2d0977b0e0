// A model added to the catalogue alone (CatalogueExtension.h, compiled into this program's own
// build of the catalogue) is offered by the main window's choice of spreading algorithm, with a
// panel of its field, shown and read back like the program's own models, and a value out of its
// range is refused by the field that holds it. The window is told nothing about it.

#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "CatalogueExtension.h"
#include "DialogAnswerer.h"
#include "TestHelpers.h"
#include "params/stkParameters.h"
#include "runs/stkRunQueue.h"
#include "stkFrameMain.h"
#include "stkLogGui.h"
#include "stkParameterPanel.h"

namespace {

class Main : public stkFrameMain {
  public:
    Main() : stkFrameMain(nullptr) {}
    using stkFrameMain::m_buttonAddToQueue;
    using stkFrameMain::m_choiceDirAlgo;
    using stkFrameMain::m_panelDirAlgo;

  protected:
    // No run is meant to start here.
    bool LaunchRunThread(stkThreadRun*) override { return false; }
};

class CatalogueWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        main = new Main();  // destroyed in TearDown
        main->Init();
    }
    void TearDown() override { main->Destroy(); }

    Main* main = nullptr;
};

stkParameters TestfallSet(const stktest::TempDir& dir, double power) {
    stkParameters p = stktest::ValidRecord(dir);
    p.spreadingParameters.algorithm = "testfall";
    p.spreadingParameters.gammaExponent = power;
    return p;
}

}  // namespace

TEST_F(CatalogueWindow, TheDirectionChoiceOffersTheModelWithAPanelOfItsField) {
    const int entry = main->m_choiceDirAlgo->FindString("Testfall");
    ASSERT_NE(entry, wxNOT_FOUND);
    // The program's entries keep their places, and the one it does not offer is still removed.
    EXPECT_EQ(main->m_choiceDirAlgo->GetString(7), "Gamma (2000)");
    EXPECT_EQ(main->m_choiceDirAlgo->FindString("Conefall (no topo)"), wxNOT_FOUND);

    main->m_choiceDirAlgo->SetSelection(entry);
    wxCommandEvent event(wxEVT_CHOICE, main->m_choiceDirAlgo->GetId());
    event.SetEventObject(main->m_choiceDirAlgo);
    event.SetInt(entry);
    main->m_choiceDirAlgo->GetEventHandler()->ProcessEvent(event);
    auto* panel = dynamic_cast<stkParameterPanel*>(main->m_panelDirAlgo);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->LabelOf(STK_TEST_OPTION_ID), nullptr);
    EXPECT_EQ(panel->LabelOf(STK_TEST_OPTION_ID)->GetLabel(), "power =");
    ASSERT_NE(panel->TextOf(STK_TEST_OPTION_ID), nullptr);
    EXPECT_EQ(panel->TextOf(STK_TEST_OPTION_ID)->GetValue(), "");
}

TEST_F(CatalogueWindow, TheModelIsShownAndReadBack) {
    stktest::TempDir dir;
    stktest::LogCapture log;
    ASSERT_TRUE(main->SetParamsToGui(TestfallSet(dir, 2.5))) << log.Dump();
    EXPECT_EQ(main->m_choiceDirAlgo->GetStringSelection(), "Testfall");
    auto* panel = dynamic_cast<stkParameterPanel*>(main->m_panelDirAlgo);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->TextOf(STK_TEST_OPTION_ID)->GetValue(), "2.5");
    stkParameters back;
    ASSERT_TRUE(main->ExtractParamsFromGui(back)) << log.Dump();
    EXPECT_EQ(back.spreadingParameters.algorithm, "testfall");
    EXPECT_EQ(back.spreadingParameters.gammaExponent, 2.5);
}

TEST_F(CatalogueWindow, AValueOutOfItsRangeIsRefusedByItsField) {
    stktest::TempDir dir;
    const stkParameters shown = TestfallSet(dir, 2.5);
    ASSERT_TRUE(main->SetParamsToGui(shown));
    dynamic_cast<stkParameterPanel*>(main->m_panelDirAlgo)->TextOf(STK_TEST_OPTION_ID)->ChangeValue("0.25");
    stktest::DialogAnswerer answer(wxID_OK);
    {
        wxLog* previous = wxLog::SetActiveTarget(new stkLogGui());  // owned by the log
        wxCommandEvent click(wxEVT_BUTTON, main->m_buttonAddToQueue->GetId());
        click.SetEventObject(main->m_buttonAddToQueue);
        main->m_buttonAddToQueue->GetEventHandler()->ProcessEvent(click);
        wxLog::FlushActive();
        delete wxLog::SetActiveTarget(previous);
    }
    ASSERT_EQ(answer.Dialogs().size(), 1u);
    EXPECT_NE(answer.Dialogs()[0].message.find(
                  "Testfall's power must be from 0.5 to 8 (0.25 in the field \"power =\" of Testfall)."),
              std::string::npos)
        << answer.Dialogs()[0].message;
    EXPECT_EQ(main->GetRunQueue().GetRunsNb(), 0u);
    EXPECT_FALSE(wxFileName::DirExists(shown.outputDir));
}
