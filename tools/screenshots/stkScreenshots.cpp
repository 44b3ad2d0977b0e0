// Starts the desktop program as `stavik` does and saves a picture of each of its windows, as the X
// server shows it, into the folder named by STK_SCREENSHOTS_DIR (default "screenshots"); then
// closes the program. Run by scripts/screenshots.sh under a virtual display.

#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/html/helpfrm.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "HttpsTestServer.h"
#include "WindowCapture.h"
#include "runs/stkEvents.h"
#include "params/stkParameters.h"
#include "stavikApp.h"
#include "stkDialogClosing.h"
#include "stkDialogUpdate.h"
#include "stkFrameMain.h"
#include "stkUpdateChecker.h"
#include "stkUpdateOffer.h"
#include "runs/stkFrameRuns.h"
#include "runs/stkPanelRun.h"
#include "runs/stkRunQueue.h"
#include "runs/stkThreadRun.h"
#include "runs/stkRunQueue.h"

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

// A raster of rows by cols cells of 10 m in the Swiss grid, with the value of each cell.
bool WriteRaster(const wxString& path, int rows, int cols, double (*value)(int row, int col)) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver) return false;
    GDALDataset* dataset = driver->Create(path.utf8_str(), cols, rows, 1, GDT_Float32, nullptr);
    if (!dataset) return false;
    double transform[6] = {2600000.0, 10.0, 0.0, 1200000.0, 0.0, -10.0};
    dataset->SetGeoTransform(transform);
    OGRSpatialReference system;
    system.importFromEPSG(2056);
    dataset->SetSpatialRef(&system);
    std::vector<float> cells(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) cells[static_cast<size_t>(r) * cols + c] = static_cast<float>(value(r, c));
    }
    const CPLErr written = dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, cols, rows, cells.data(), cols, rows,
                                                               GDT_Float32, 0, 0);
    GDALClose(dataset);
    return written == CE_None;
}

// Eight tiles of a valley side falling to the south, with source cells along its top: a run that
// lasts long enough to be seen going.
const int kSceneRows = 2 * 1020 + 40;
const int kSceneCols = 4 * 1020 + 40;

double SceneHeight(int row, int col) {
    return 3000.0 - 0.6 * row + 40.0 * std::sin(col / 90.0);
}

double SceneSource(int row, int col) {
    // Sources enough for the first run to outlast its pictures on a fast machine (it is cancelled
    // once they are taken).
    return row % 102 == 30 && col % 3 == 0 ? 1.0 : 0.0;
}

class ScreenshotApp : public stavikApp {
  public:
    bool OnInit() override {
        if (!stavikApp::OnInit()) return false;
        CallAfter(&ScreenshotApp::TakeScreenshots);
        return true;
    }

    int OnExit() override {
        const int code = stavikApp::OnExit();
        // The scene of the runs goes once the program has ended its run.
        if (!m_sceneFolder.IsEmpty()) wxFileName::Rmdir(m_sceneFolder, wxPATH_RMDIR_RECURSIVE);
        return code;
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
        wxString small;
        if (wxGetEnv("STK_SCREENSHOTS_SMALL_SCREEN", &small) && !small.IsEmpty()) {
            SaveOnASmallScreen(main, small);
            return;
        }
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
        SaveHelp(main);
        SaveRunsInProgress(main);
    }

    // The help book, as the Help menu opens it.
    void SaveHelp(stkFrameMain* main) {
        wxMenuBar* menus = main->GetMenuBar();
        const int help = menus ? menus->FindMenuItem("Help", "Help") : wxNOT_FOUND;
        if (help == wxNOT_FOUND) return;
        wxCommandEvent command(wxEVT_MENU, help);
        menus->GetMenu(menus->FindMenu("Help"))->ProcessEvent(command);
        stktest::ProcessEvents(500);
        for (wxWindow* window : wxTopLevelWindows) {
            if (wxHtmlHelpFrame* frame = wxDynamicCast(window, wxHtmlHelpFrame)) {
                frame->SetSize(900, 600);
                stktest::ProcessEvents(300);
                Save(frame, "help");
                frame->Close(true);
            }
        }
    }

    // Three runs queued, the first of them under way.
    void SaveRunsInProgress(stkFrameMain* main) {
        stkFrameRuns* runs = main->GetFrameRuns();
        wxButton* addToQueue = stktest::FindButton(main, "Add to queue");
        const wxString folder = wxFileName::CreateTempFileName("stavik-screenshots");
        wxRemoveFile(folder);
        if (!runs || !addToQueue || !wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL)) return;
        m_sceneFolder = folder;
        const wxString dem = folder + "/valley-dem.tif";
        const wxString sources = folder + "/valley-sources.tif";
        if (WriteRaster(dem, kSceneRows, kSceneCols, SceneHeight) &&
            WriteRaster(sources, kSceneRows, kSceneCols, SceneSource)) {
            for (const char* name : {"valley-north", "valley-south", "valley-steep"}) {
                stkParameters p;
                p.runName = name;
                p.demPath = dem;
                p.sourcesPath = sources;
                p.SetOutputDir(folder + "/runs");
                p.spreadingParameters.algorithm = "holmgren";
                p.spreadingParameters.holmgrenExponent = 4.0;
                p.spreadingParameters.holmgrenDh = 2.0;
                p.persistenceParameters.algorithm = "weights";
                p.persistenceParameters.weightsOption = "default";
                p.frictionParameters.algorithm = "reach-angle";
                p.frictionParameters.reachAngle = 22.0;
                p.frictionParameters.maxVelocity = 40.0;
                p.outputParameters.Select(SusceptibilityMax);
                p.outputParameters.Select(ExtentMax);
                main->SetParamsToGui(p);
                wxCommandEvent click(wxEVT_BUTTON, addToQueue->GetId());
                click.SetEventObject(addToQueue);
                addToQueue->GetEventHandler()->ProcessEvent(click);
            }
            // Photographed once the first run has begun.
            for (int i = 0; i < 600 && runs->GetRunPanelsNb() > 0 && runs->GetRunPanel(0)->GetProgress() == 0; ++i) {
                stktest::ProcessEvents(20);
            }
            Save(runs, "list-of-runs-in-progress");
            // Closing the window while the first run goes on: the window waits for it and says so.
            // The runs of this scene take about a second: the one the close waits for is held
            // while its dialog is photographed, then cancelled. Should it end first all the same,
            // the dialog and the window go, which weak references follow.
            wxWeakRef<stkFrameMain> window(main);
            main->Close(true);
            wxWeakRef<stkDialogClosing> closing(main->GetDialogClosing());
            HoldRun(main->GetRunQueue());
            // The dialog is drawn only once the display has mapped it: photographed before, it has
            // no picture yet.
            for (int i = 0; i < 3000 && closing && !closing->IsShownOnScreen(); ++i) stktest::ProcessEvents(20);
            if (closing) Save(closing, "closing-while-running");
            if (window) window->CloseCancellingRun();
            // The program ends once the run has stopped.
            return;
        }
        main->Close(true);
    }

    wxString m_sceneFolder;  // the rasters and runs of SaveRunsInProgress; removed at the end

    static void HoldRun(stkRunQueue& queue) {
        std::lock_guard<std::recursive_mutex> guard(queue.GetRunLock());
        if (stkThreadRun* thread = queue.GetRunThread()) thread->PauseRun();
    }

    // The main window on a laptop's screen (the name tells its size): the top of the form, and the
    // form scrolled down to "Add to queue".
    void SaveOnASmallScreen(stkFrameMain* main, const wxString& screen) {
        Save(main, "main-window-" + screen);
        wxButton* addToQueue = stktest::FindButton(main, "Add to queue");
        wxWindow* panel = addToQueue ? addToQueue->GetParent() : nullptr;
        if (wxScrolledWindow* form = panel ? wxDynamicCast(panel->GetParent(), wxScrolledWindow) : nullptr) {
            form->Scroll(0, form->GetVirtualSize().GetHeight());
            stktest::ProcessEvents(300);
            Save(main, "main-window-" + screen + "-scrolled");
        }
        for (wxWindow* window : wxTopLevelWindows) {
            if (window != main && window->IsShown()) Save(window, "list-of-runs-" + screen);
        }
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
                SaveOtherPages(window, name);
                window->Close(true);
                break;
            }
        }
        stktest::ProcessEvents(100);
    }

    // Each further page of the window's notebook, if it has one ("about-2": the licence).
    void SaveOtherPages(wxWindow* window, const wxString& name) {
        wxNotebook* notebook = FindNotebook(window);
        if (!notebook) return;
        for (size_t page = 1; page < notebook->GetPageCount(); ++page) {
            notebook->SetSelection(page);
            stktest::ProcessEvents(300);
            Save(window, wxString::Format("%s-%d", name, static_cast<int>(page + 1)));
        }
        notebook->SetSelection(0);
    }

    static wxNotebook* FindNotebook(wxWindow* window) {
        if (wxNotebook* notebook = wxDynamicCast(window, wxNotebook)) return notebook;
        for (wxWindow* child : window->GetChildren()) {
            if (wxNotebook* found = FindNotebook(child)) return found;
        }
        return nullptr;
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
