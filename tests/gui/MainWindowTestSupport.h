#ifndef STK_MAIN_WINDOW_TEST_SUPPORT_H
#define STK_MAIN_WINDOW_TEST_SUPPORT_H

// The main window as the window tests drive it: its controls and queue in reach, and its seams to
// the outside world (file dialogs, browser, run threads) answered by the test.

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/menu.h>

#include "TestWait.h"
#include "WindowCapture.h"
#include "stkFrameMain.h"
#include "stkLogGui.h"
#include "runs/stkRunQueue.h"
#include "runs/stkThreadRun.h"

namespace stktest {

// The window log target, recording what it would show instead of opening message boxes.
class ShownMessages : public stkLogGui {
  public:
    std::vector<wxString> shown;
    // Every record delivered, of any level: it moves while runs log their lines.
    long long records = 0;

    bool Contains(const wxString& part) const {
        for (const wxString& message : shown) {
            if (message.Contains(part)) return true;
        }
        return false;
    }

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        ++records;
        stkLogGui::DoLogRecord(level, msg, info);
    }

  private:
    void DoShowSingleLogMessage(const wxString& message, const wxString&, int) override { shown.push_back(message); }
    void DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt&, const wxArrayLong&,
                                   const wxString&, int) override {
        for (const wxString& message : messages) shown.push_back(message);
    }
};

class TestMain : public stkFrameMain {
  public:
    TestMain() : stkFrameMain(nullptr) {}

    using stkFrameMain::m_buttonUpdateAvailable;
    using stkFrameMain::m_checkOutputs;
    using stkFrameMain::m_checkSourcesUseValue;
    using stkFrameMain::m_checkVelocityLimit;
    using stkFrameMain::m_choiceDirAlgo;
    using stkFrameMain::m_choiceFrictionAlgo;
    using stkFrameMain::m_choicePersistenceAlgo;
    using stkFrameMain::m_choiceSourcesCondition;
    using stkFrameMain::m_dirPickerOutput;
    using stkFrameMain::m_filePickerDem;
    using stkFrameMain::m_filePickerSources;
    using stkFrameMain::m_menuFile;
    using stkFrameMain::m_buttonAddToQueue;
    using stkFrameMain::m_menuHelp;
    using stkFrameMain::m_panelDirAlgo;
    using stkFrameMain::m_panelFrictionAlgo;
    using stkFrameMain::m_panelPersistenceAlgo;
    using stkFrameMain::m_scrolledMain;
    using stkFrameMain::m_textMaxVelocity;
    using stkFrameMain::m_textRunName;
    using stkFrameMain::m_textSourcesValue;

    // Sends the command of a menu item, found by its label, as a click on it would.
    void Menu(const wxString& label) {
        for (wxMenu* menu : {m_menuFile, m_menuHelp}) {
            const int id = menu->FindItem(label);
            if (id != wxNOT_FOUND) {
                menu->SendEvent(id);
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << label.utf8_str();
    }

    // The file dialogs: the path the test chose, and what the dialog was.
    wxString chosenPath;
    mutable long dialogStyle = 0;
    mutable wxString dialogWildcard;
    mutable wxString dialogTitle;
    // The web pages asked for, and whether a browser opens them.
    std::vector<wxString> openedPages;
    bool browserOpens = true;
    // Run ids whose thread is paused before it starts (held at its first tile), or cannot start.
    std::set<int> holdAtStart;
    std::set<int> failToStart;

  protected:
    wxString GetChosenPath(const wxFileDialog& dialog) const override {
        dialogStyle = dialog.GetWindowStyleFlag();
        dialogWildcard = dialog.GetWildcard();
        dialogTitle = dialog.GetMessage();
        return chosenPath;
    }
    bool OpenWebPage(const wxString& url) override {
        openedPages.push_back(url);
        return browserOpens;
    }
    bool LaunchRunThread(stkThreadRun* thread) override {
        if (failToStart.count(thread->GetRunId())) return false;
        if (holdAtStart.count(thread->GetRunId())) thread->PauseRun();
        return stkFrameMain::LaunchRunThread(thread);
    }
};

// Lets the window handle its events until the condition holds. False only once progress() (see
// WaitWhileMoving: a run's progress events, for instance) has not moved for stallMs, or, without
// progress, after stallMs.
inline bool DispatchUntil(const std::function<bool()>& condition, const std::function<long long()>& progress = nullptr,
                          int stallMs = kStallMs) {
    return WaitWhileMoving(condition,
                           []() {
                               wxTheApp->ProcessPendingEvents();
                               wxTheApp->ProcessIdle();
                               wxTheApp->Yield(true);
                               std::this_thread::sleep_for(std::chrono::milliseconds(2));
                           },
                           progress, stallMs);
}

}  // namespace stktest

#endif
