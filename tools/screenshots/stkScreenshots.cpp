// Starts the desktop program as `stavik` does and saves a picture of each of its windows, as the X
// server shows it, into the folder named by STK_SCREENSHOTS_DIR (default "screenshots"); then
// closes the program. Run by scripts/screenshots.sh under a virtual display.

#include <cstdio>

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "HttpsTestServer.h"
#include "WindowCapture.h"
#include "stavikApp.h"
#include "stkDialogUpdate.h"
#include "stkFrameMain.h"
#include "stkUpdateChecker.h"
#include "stkUpdateOffer.h"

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

        SavePreferencesAndAbout(main);
        SaveUpdateOffer(main);
        main->Close(true);
    }

    // The window that a menu item opens, found by its title, photographed and closed.
    void SaveOpenedWindow(stkFrameMain* main, const wxString& menu, const wxString& item, const wxString& title,
                          const wxString& name) {
        wxMenuBar* menus = main->GetMenuBar();
        const int id = menus ? menus->FindMenuItem(menu, item) : wxNOT_FOUND;
        if (id == wxNOT_FOUND) return;
        wxCommandEvent command(wxEVT_MENU, id);
        menus->GetMenu(menus->FindMenu(menu))->ProcessEvent(command);
        stktest::ProcessEvents(500);
        for (wxWindow* window : wxTopLevelWindows) {
            if (window->IsShown() && static_cast<wxTopLevelWindow*>(window)->GetTitle() == title) {
                Save(window, name);
                window->Close(true);
                break;
            }
        }
        stktest::ProcessEvents(100);
    }

    void SavePreferencesAndAbout(stkFrameMain* main) {
        SaveOpenedWindow(main, "File", "Options", "Preferences", "preferences");
        SaveOpenedWindow(main, "Help", "About", "About Stavik", "about");
    }

    // A stand-in release service on this machine offers 2.2.0: the main window's "Update
    // available!" and the update dialog.
    void SaveUpdateOffer(stkFrameMain* main) {
        const wxString folder = wxFileName::CreateTempFileName("stavik-screenshots-update");
        wxRemoveFile(folder);
        if (!wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL)) return;
        {
            stktest::HttpsTestServer service(folder.utf8_string() + "/");
            if (!service.IsOk()) return;
            stktest::HttpsTestServer::Response answer;
            answer.body = "{\"url\":\"" + service.Address("/stavik-2.2.0.msi") + "\",\"version\":\"2.2.0\"}";
            service.Set("/releases/latest", answer);
            stkUpdateSettings settings;
            settings.serviceAddress = wxString::FromUTF8(service.Address("/releases/latest"));
            settings.caFile = wxString::FromUTF8(service.CertificateFile());
            stkUpdateChecker* checker = new stkUpdateChecker(settings);  // owned by the process from here on
            delete SetUpdateChecker(checker);
            checker->CheckUpdates([]() { AnnounceNewRelease(); });
            checker->WaitForCheck();
        }
        stktest::ProcessEvents(500);
        Save(main, "main-window-update-available");
        stkDialogUpdate* dialog = new stkDialogUpdate(main);  // destroyed below
        dialog->Show();
        stktest::ProcessEvents(500);
        Save(dialog, "update-dialog");
        dialog->Destroy();
        stktest::ProcessEvents(100);
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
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
