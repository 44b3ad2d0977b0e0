#include "stkPanelPersistenceWeights.h"

#include <wx/choice.h>
#include <wx/sizer.h>

#include "stkPanelLayout.h"

stkPanelPersistenceWeights::stkPanelPersistenceWeights(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                       const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
    wxBoxSizer* row = StartParameterRow(this);
    m_labelWeights = AddParameterLabel(this, row, "weights =");
    wxArrayString entries;
    for (const char* entry : {"default", "gamma", "cosine", "none"}) entries.Add(entry);
    m_choiceWeights = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries);
    m_choiceWeights->SetSelection(0);
    AddWideParameterField(m_choiceWeights, row);
    FinishParameterRow(this, row);
}
