#ifndef STK_PARAMETER_PANEL_H
#define STK_PARAMETER_PANEL_H

#include <vector>

#include <wx/panel.h>

#include "params/stkModelCatalogue.h"

class stkParameters;
class wxChoice;
class wxFilePickerCtrl;
class wxStaticText;
class wxTextCtrl;

// The parameter panel of an entry of an algorithm choice of the main window, built from the
// entry's fields in the model catalogue: one row of "label = field" pairs on a white panel.
// Labels are 65 pixels wide and right-aligned; a number is an empty text field 70 pixels wide, a
// word a choice of the option's words (the first selected) and a file a raster picker, both
// taking the free width of the row. The panel checks nothing: the main window reads its fields
// into a parameter set and shows a set in them. The controls are owned by the panel. Window
// thread only.
class stkParameterPanel : public wxPanel {
  public:
    // gapProportion: of the gap between two pairs; 1 moves the second pair to the right edge.
    stkParameterPanel(wxWindow* parent, const stkWindowEntry& entry, int gapProportion = 0, wxWindowID id = wxID_ANY,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxTAB_TRAVERSAL, const wxString& name = wxEmptyString);

    const stkWindowEntry& GetEntry() const { return m_entry; }
    // The label and the control of the field that holds the option; null when none does.
    wxStaticText* LabelOf(stkOptionId option) const;
    wxWindow* FieldOf(stkOptionId option) const;
    wxTextCtrl* TextOf(stkOptionId option) const;
    wxChoice* ChoiceOf(stkOptionId option) const;
    wxFilePickerCtrl* PickerOf(stkOptionId option) const;

    // Reads every field into the parameter set, left to right: a number as the program reads
    // numbers, a whole number from its leading digits (as C's strtol: "12abc" and "12.5" give 12,
    // a text that does not start with a number 0), a word from the choice, a file as the path.
    // False at the first field that cannot be read, after logging its refusal.
    bool ReadFields(stkParameters& parameters) const;
    // Shows the parameter set's values in the fields. False, after logging the field's refusal, at
    // a word that the field's choice does not offer.
    bool ShowFields(const stkParameters& parameters);

    // The entry of a kind's choice with that label; the kind's first when none has it.
    static const stkWindowEntry& EntryLabelled(stkModelKind kind, const char* label);

  private:
    bool ReadField(size_t index, stkParameters& parameters) const;
    bool ShowField(size_t index, const stkParameters& parameters);

    const stkWindowEntry& m_entry;
    std::vector<wxStaticText*> m_labels;  // one per field of the entry, in its order
    std::vector<wxWindow*> m_fields;
};

#endif
