/*
 * Moves the preferences between the process-wide store and the controls that the base class
 * builds. The constructor fills the controls from the store; Apply and OK write them back as one
 * transaction, and only then pass on the log level and the number of worker slots.
 * ApplyStoredThreadsNb takes its number from the store and not from the text field, so the write
 * has to come first.
 */
#include "stkFramePreferences.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/stkConfig.h"
#include "base/stkLog.h"
#include "run/stkThreadsManager.h"
#include "stkBitmaps.h"
#include "stkFrameMain.h"
#include "stkGuiHelpers.h"
#include "stkMainWindow.h"

void ApplyStoredThreadsNb() {
    // Checked before it is narrowed to an int: 4294967304 must not become 8.
    const long threadsNb = stkConfig::ReadLong("/Processing/ThreadsNb", 4);
    if (threadsNb < 1 || threadsNb > stkThreadsManager::kMaxThreadsNb) return;
    // Without a threads manager the number simply stays in the store.
    if (stkThreadsManager* threadsManager = GetThreadsManager()) {
        threadsManager->SetMaxThreadsNb(static_cast<int>(threadsNb));
    }
}


stkFramePreferences::stkFramePreferences(wxWindow* parent)
    : stkFramePreferencesBase(parent, wxID_ANY, _("Preferences"), wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL) {
    SetIcons(GetApplicationIcons());
    LoadPreferences();
    // Comes before the measuring below, because GetTextExtent uses the font the field has at that
    // moment.
    ApplyFontAndColour(this);
    // 50 pixels are too narrow in some toolkits' fonts to show "0.0003" whole.
    for (wxTextCtrl* field : {m_textThreadsNb, m_textPrecision}) {
        // The sample text has seven characters, one more than "0.0003"; GetSizeFromTextSize adds
        // the room for the borders.
        const int needed = field->GetSizeFromTextSize(field->GetTextExtent("0.00000")).GetWidth();
        if (needed > field->GetMinSize().GetWidth()) field->SetMinSize(wxSize(needed, -1));
    }
    // The base constructor fitted the window to the former font and field widths, so it is laid
    // out and fitted again.
    Layout();
    Fit();
}

// Checks the form only, not the range: "+8" and "-3" come back unchanged, while "-", "2.5" and "8
// " become "4". A well-formed number out of range is stored as typed and turned down later by
// ApplyStoredThreadsNb.
wxString stkFramePreferences::CheckedThreadsText(const wxString& text) {
    if (text.IsEmpty()) return text;
    size_t first = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (first == text.length()) return "4";
    for (size_t i = first; i < text.length(); ++i) {
        if (text[i] < '0' || text[i] > '9') return "4";
    }
    return text;
}

void stkFramePreferences::LoadPreferences() {
    long logLevel = stkConfig::ReadLong("/LogLevel", 2);
    switch (logLevel) {
        case 1: m_radioLogLevel1->SetValue(true); break;
        case 3: m_radioLogLevel3->SetValue(true); break;
        default:
            m_radioLogLevel2->SetValue(true);
            // Keeps the log in step with the radio button: a stored 7 selects the middle button
            // and sets level 2. The store keeps its 7 until the next save.
            logLevel = 2;
            break;
    }
    stkLog::SetLogLevel(static_cast<int>(logLevel));

    m_textThreadsNb->SetValue(stkConfig::ReadString("/Processing/ThreadsNb", "4"));
    m_textPrecision->SetValue(stkConfig::ReadString("/Processing/Precision", "0.0003"));
    m_checkAvoidStraightPatterns->SetValue(stkConfig::ReadBool("/Processing/AvoidStraightPatterns", false));
    m_checkSparse->SetValue(stkConfig::ReadBool("/Output/sparse", true));
    m_checkCompress->SetValue(stkConfig::ReadBool("/Output/compress", true));
    m_checkNodata->SetValue(stkConfig::ReadBool("/Output/nodata", false));
}

void stkFramePreferences::SavePreferences() {
    wxBusyCursor wait;

    int logLevel = 1;
    if (m_radioLogLevel1->GetValue()) {
        logLevel = 1;
    } else if (m_radioLogLevel2->GetValue()) {
        logLevel = 2;
    } else if (m_radioLogLevel3->GetValue()) {
        logLevel = 3;
    }
    const wxString threads = CheckedThreadsText(m_textThreadsNb->GetValue());

    {
        // A run thread reads its preferences as it starts; it sees all of this save or none of it.
        stkConfig::Transaction transaction;
        stkConfig::WriteLong("/LogLevel", logLevel);
        stkConfig::WriteString("/Processing/ThreadsNb", threads);
        stkConfig::WriteString("/Processing/Precision", m_textPrecision->GetValue());
        stkConfig::WriteBool("/Processing/AvoidStraightPatterns", m_checkAvoidStraightPatterns->GetValue());
        stkConfig::WriteBool("/Output/sparse", m_checkSparse->GetValue());
        stkConfig::WriteBool("/Output/compress", m_checkCompress->GetValue());
        stkConfig::WriteBool("/Output/nodata", m_checkNodata->GetValue());
        stkConfig::Flush();
    }
    // The transaction object is destroyed at the end of the block above, so these steps run
    // outside it.
    stkLog::SetLogLevel(logLevel);
    // Through the main window when there is one, as every change of the slots from the window.
    if (stkFrameMain* main = dynamic_cast<stkFrameMain*>(GetMainWindow())) {
        main->ApplyThreadsNb();
    } else {
        // Reached when there is no main window and also when it is of another type, since the cast
        // gives null in both cases.
        ApplyStoredThreadsNb();
    }
}

void stkFramePreferences::OnApply(wxCommandEvent& event) {
    SavePreferences();
}

void stkFramePreferences::OnCancel(wxCommandEvent& event) {
    // Drops the edits made since the last Apply; what Apply has stored and put into effect stays.
    Close();
}

void stkFramePreferences::OnOk(wxCommandEvent& event) {
    // Saving reads the controls, so it comes before the close that leads to their destruction.
    SavePreferences();
    Close();
}
