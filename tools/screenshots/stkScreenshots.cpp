// Starts the desktop program as `stavik` does and saves a picture of each of its windows, as the X
// server shows it, into the folder named by STK_SCREENSHOTS_DIR (default "screenshots"); then
// closes the program. Run by scripts/screenshots.sh under a virtual display.

#include <cstdio>

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "WindowCapture.h"
#include "stavikApp.h"
#include "stkFrameMain.h"

namespace {

wxChoice* FindChoiceWithEntry(wxWindow* window, const wxString& entry) {
    if (wxChoice* choice = wxDynamicCast(window, wxChoice)) {
        if (choice->FindString(entry) != wxNOT_FOUND) return choice;
    }
    for (wxWindow* child : window->GetChildren()) {
        if (wxChoice* found = FindChoiceWithEntry(child, entry)) return found;
    }
    return nullptr;
}

// Chooses an entry as a user would: the selection changes, then the choice's event is sent.
void Choose(wxWindow* root, const wxString& entry) {
    wxChoice* choice = FindChoiceWithEntry(root, entry);
    if (!choice) return;
    choice->SetStringSelection(entry);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(choice->GetSelection());
    event.SetString(entry);
    choice->GetEventHandler()->ProcessEvent(event);
}

class ScreenshotApp : public stavikApp {
  public:
    bool OnInit() override {
        if (!stavikApp::OnInit()) return false;
        CallAfter(&ScreenshotApp::TakeScreenshots);
        return true;
    }

  private:
    void Save(wxWindow* window, const wxString& name) {
        wxString folder;
        if (!wxGetEnv("STK_SCREENSHOTS_DIR", &folder) || folder.IsEmpty()) folder = "screenshots";
        wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
        const wxString path = folder + wxFileName::GetPathSeparator() + name + ".png";
        const wxImage image = stktest::CaptureWindow(window);
        if (image.IsOk() && image.SaveFile(path, wxBITMAP_TYPE_PNG)) {
            std::printf("%s\n", static_cast<const char*>(path.utf8_str()));
        } else {
            std::fprintf(stderr, "Could not save %s\n", static_cast<const char*>(path.utf8_str()));
        }
    }

    void TakeScreenshots() {
        stkFrameMain* main = GetMainWindow();
        if (!main) return;
        stktest::ProcessEvents(500);
        Save(main, "main-window");

        // Every other window of the program that is open now, named after its title.
        for (wxWindow* window : wxTopLevelWindows) {
            if (window == main || !window->IsShown()) continue;
            wxString name = static_cast<wxTopLevelWindow*>(window)->GetTitle().Lower();
            name.Replace(" ", "-");
            Save(window, name.IsEmpty() ? wxString("window") : name);
        }
        // The other parameter panels.
        Choose(main, "Gamma (2000)");
        Choose(main, "Direction memory");
        Choose(main, "Travel angle spatially variable (from file)");
        stktest::ProcessEvents(300);
        Save(main, "main-window-other-panels");
        Choose(main, "D8");
        Choose(main, "Perla et al (1980)");
        Save(main, "main-window-no-direction-panel");
        main->Close(true);
    }
};

wxAppConsole* CreateScreenshotApp() {
    return new ScreenshotApp();
}

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInitializerFunction(CreateScreenshotApp);
    return wxEntry(argc, argv);
}
