#ifndef STK_FRAME_ABOUT_BASE_H
#define STK_FRAME_ABOUT_BASE_H

#include <wx/frame.h>

class wxHyperlinkCtrl;
class wxNotebook;
class wxPanel;
class wxRichTextCtrl;
class wxStaticBitmap;
class wxStaticText;

// The layout of the About window: logo, product name, version, maker, and a notebook with the
// credits and the licence text. No handlers. All members are owned by the window tree.
class stkFrameAboutBase : public wxFrame {
  public:
    stkFrameAboutBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxSize(350, 450), long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);

  protected:
    wxPanel* m_panel;
    wxStaticBitmap* m_bitmapLogo;
    wxStaticText* m_labelProduct;
    wxStaticText* m_labelVersion;
    wxStaticText* m_labelMaker;
    wxNotebook* m_notebook;
    wxPanel* m_panelCredits;
    wxStaticBitmap* m_bitmapCredits;
    wxHyperlinkCtrl* m_linkWebsite;
    wxHyperlinkCtrl* m_linkDeveloper;
    wxPanel* m_panelLicense;
    wxRichTextCtrl* m_textLicense;
};

// The colour of the product name, version and maker labels.
extern const wxColour kAboutLabelColour;

#endif
