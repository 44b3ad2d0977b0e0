#ifndef STK_FRAME_MAIN_BASE_H
#define STK_FRAME_MAIN_BASE_H

#include <array>
#include <vector>

#include <wx/arrstr.h>
#include <wx/frame.h>

#include "params/stkOutputTypes.h"

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxDirPickerCtrl;
class wxFilePickerCtrl;
class wxMenu;
class wxMenuBar;
class wxPanel;
class wxScrolledWindow;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

// The file-type filter of the raster pickers: fourteen description|pattern pairs, each
// description after the first starting on a new line.
extern const char* const kRasterFileFilter;

// The width of the labels in front of the fields, and the indent of the parameter panels under
// the algorithm choices (that width, the label's borders and a gap).
const int kLabelColumnWidth = 130;
const int kPanelIndent = 145;
// The form scrolls by this many pixels at a time where the display is too small for it.
const int kFormScrollStep = 10;

// The layout of the main window: every control, sizer and menu, with its label, choices, start
// state, size and font. It holds no logic; each control event and menu command goes to a virtual
// handler whose body here lets the event pass, for the main window to override. The three
// placeholders under the algorithm choices are left empty for the parameter panels.
// All members are owned by the window tree (controls by m_panelMain, sizers by their window or
// parent sizer, menus by the menu bar); nothing here deletes them.
class stkFrameMainBase : public wxFrame {
  public:
    stkFrameMainBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    // Unbinds the control handlers (the menu bindings go with their menus).
    ~stkFrameMainBase() override;

  protected:
    wxBoxSizer* m_sizerFrame;
    wxScrolledWindow* m_scrolledMain;  // holds m_panelMain, which it scrolls where the display is too small
    wxPanel* m_panelMain;
    wxBoxSizer* m_sizerMain;
    wxStaticText* m_titleProjectFiles;
    wxButton* m_buttonUpdateAvailable;
    wxStaticText* m_labelDem;
    wxFilePickerCtrl* m_filePickerDem;
    wxStaticText* m_labelSources;
    wxFilePickerCtrl* m_filePickerSources;
    wxChoice* m_choiceSourcesCondition;
    wxTextCtrl* m_textSourcesValue;
    wxCheckBox* m_checkSourcesUseValue;
    wxStaticText* m_titleLateralSpreading;
    wxStaticText* m_labelDirAlgo;
    wxChoice* m_choiceDirAlgo;
    wxBoxSizer* m_sizerDirAlgoPanel;
    wxStaticText* m_labelPersistenceAlgo;
    wxChoice* m_choicePersistenceAlgo;
    wxBoxSizer* m_sizerPersistenceAlgoPanel;
    wxStaticText* m_titleFrictionModel;
    wxStaticText* m_labelFrictionAlgo;
    wxChoice* m_choiceFrictionAlgo;
    wxBoxSizer* m_sizerFrictionAlgoPanel;
    wxCheckBox* m_checkVelocityLimit;
    wxStaticText* m_labelMaxVelocity;
    wxTextCtrl* m_textMaxVelocity;
    wxStaticText* m_labelVelocityUnit;
    wxStaticText* m_titleOutputs;
    wxStaticText* m_labelOutputDir;
    wxDirPickerCtrl* m_dirPickerOutput;
    // The check box of each output, indexed by OutputType; labels, places and start states come
    // from the output table.
    std::array<wxCheckBox*, kOutputTypesNb> m_checkOutputs;
    wxStaticText* m_titleRunName;
    wxStaticText* m_labelRunName;
    wxTextCtrl* m_textRunName;
    wxButton* m_buttonAddToQueue;
    wxMenuBar* m_menuBar;
    wxMenu* m_menuFile;
    wxMenu* m_menuHelp;

  private:
    // A menu command and the handler it goes to.
    struct MenuBinding {
        wxMenu* menu;
        int id;
        void (stkFrameMainBase::*handler)(wxCommandEvent&);
    };

    // The construction, in its order: the scrolled form, its sections top to bottom, the fit of the
    // window to the form, the menus (their commands come back for BindHandlers), the bindings.
    void BuildForm();
    void BuildProjectFiles();
    wxSizer* BuildSourceCondition();
    wxSizer* BuildChoiceRow(wxStaticText*& label, const wxString& text, wxChoice*& choice,
                            const wxArrayString& entries, bool white);
    void BuildSpreading();
    void BuildFriction();
    void BuildVelocity();
    void BuildOutputs();
    void BuildRunRow();
    void FitForm();
    std::vector<MenuBinding> BuildMenus();
    void BindHandlers(const std::vector<MenuBinding>& menuBindings);

  protected:
    virtual void OnInstallUpdate(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDirAlgoChanged(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPersistenceAlgoChanged(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFrictionAlgoChanged(wxCommandEvent& event) { event.Skip(); }
    virtual void OnVelocityLimitation(wxCommandEvent& event) { event.Skip(); }
    virtual void OnStartRun(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOpenPreferences(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveParameters(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLoadParameters(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCheckUpdates(wxCommandEvent& event) { event.Skip(); }
    virtual void OnHelp(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAbout(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSupport(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReportBug(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSuggestImprovement(wxCommandEvent& event) { event.Skip(); }
    virtual void OnWebsite(wxCommandEvent& event) { event.Skip(); }
};

#endif
