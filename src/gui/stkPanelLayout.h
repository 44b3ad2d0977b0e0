#ifndef STK_PANEL_LAYOUT_H
#define STK_PANEL_LAYOUT_H

#include <wx/string.h>

class wxBoxSizer;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

// Pieces shared by the algorithm parameter panels: one row of "label = field" pairs on a white
// panel. Labels are 65 pixels wide and right-aligned, text fields 70 pixels wide and empty.

// Gives the panel its white background and returns the row sizer for the pairs.
wxBoxSizer* StartParameterRow(wxPanel* panel);
wxStaticText* AddParameterLabel(wxPanel* panel, wxBoxSizer* row, const wxString& text);
wxTextCtrl* AddParameterField(wxPanel* panel, wxBoxSizer* row);
// A field that takes the free width of the row (a choice, a file picker).
void AddWideParameterField(wxWindow* field, wxBoxSizer* row);
// The gap between two pairs; with proportion 1 the second pair moves to the right edge.
void AddParameterGap(wxBoxSizer* row, int proportion);
// Sets the row on the panel and fits the panel to it.
void FinishParameterRow(wxPanel* panel, wxBoxSizer* row);

#endif
