/*
 * Builds one row of labelled controls from a catalogue entry and moves values between those
 * controls and a parameter set. The constructor makes a label and a control for each field, and
 * the kind of the field's option decides the control's class. Reading and showing switch on the
 * same kind and cast the control without a check, so a new kind must be handled in AddField,
 * ReadField and ShowField together. Labels, controls and entry fields share one index, which the
 * lookups by option rely on.
 */
#include "stkParameterPanel.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/stkHelpers.h"
#include "base/stkNumberFormat.h"
#include "params/stkParameters.h"
#include "stkFrameMainBase.h"

namespace {

const wxColour kWhite(255, 255, 255);

// Wrap(-1) turns wrapping off, so a label longer than the fixed width stays on one line.
wxStaticText* AddLabel(wxPanel* panel, wxBoxSizer* row, const wxString& text) {
    wxStaticText* label = new wxStaticText(panel, wxID_ANY, text, wxDefaultPosition, wxSize(65, -1), wxALIGN_RIGHT);
    label->Wrap(-1);
    label->SetBackgroundColour(kWhite);
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    return label;
}

// The control of a field by the kind of its option: a choice and a picker take the free width.
wxWindow* AddField(wxPanel* panel, wxBoxSizer* row, const stkWindowField& field) {
    const stkModelOption& option = GetOption(field.option);
    wxWindow* control = nullptr;
    int proportion = 1;
    if (option.kind == stkOptionKind::Word) {
        wxArrayString entries;
        // Entry i of the choice stands for words[i] even when another label is shown, because
        // ReadField and ShowField go by position alone.
        for (size_t i = 0; i < option.wordsNb; ++i) entries.Add(field.wordLabels ? field.wordLabels[i] : option.words[i]);
        wxChoice* choice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries);
        // A new wxChoice has nothing selected, and ReadField would refuse a field left in that
        // state.
        choice->SetSelection(0);
        control = choice;
    } else if (option.kind == stkOptionKind::Path) {
        control = new wxFilePickerCtrl(panel, wxID_ANY, wxEmptyString, "Select a file", kRasterFileFilter,
                                       wxDefaultPosition, wxDefaultSize,
                                       wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_SMALL | wxFLP_USE_TEXTCTRL);
    } else {
        control = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
        proportion = 0;
    }
    control->SetBackgroundColour(kWhite);
    row->Add(control, proportion, wxALIGN_CENTER_VERTICAL, 5);
    return control;
}

// A whole number from the leading digits of the text; the checks of a run look at its range.
int ReadLeadingInteger(const wxString& text) {
    // strtol saturates at the limits of long. Where long is wider than int the clamp does the
    // rest: "3000000000" becomes INT_MAX, 2147483647, instead of wrapping in the cast.
    const long value = std::strtol(text.utf8_str(), nullptr, 10);
    return static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, value)));
}

void LogUnreadable(const stkWindowField& field) {
    // The text goes through "%s" so that a percent sign in a translation is not taken for a
    // format.
    wxLogError("%s", wxGetTranslation(wxString::FromUTF8(field.unreadable)));
}

}  // namespace

// The entry is kept by reference, so it must outlive the panel.
stkParameterPanel::stkParameterPanel(wxWindow* parent, const stkWindowEntry& entry, int gapProportion, wxWindowID id,
                                     const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name), m_entry(entry) {
    SetBackgroundColour(kWhite);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    for (size_t i = 0; i < entry.fieldsNb; ++i) {
        // The gap goes before each pair but the first, so a single field has no spacer. It is at
        // least 10 pixels wide and takes free width in proportion to gapProportion.
        if (i > 0) row->Add(10, 0, gapProportion, wxEXPAND, 10);
        m_labels.push_back(AddLabel(this, row, wxString::FromUTF8(entry.fields[i].label)));
        m_fields.push_back(AddField(this, row, entry.fields[i]));
    }
    SetSizer(row);
    Layout();
    row->Fit(this);
}

// The match is exact and case-sensitive. The fallback takes the front of the list, so the kind
// must have at least one entry.
const stkWindowEntry& stkParameterPanel::EntryLabelled(stkModelKind kind, const char* label) {
    const std::vector<const stkWindowEntry*>& entries = GetWindowEntries(kind);
    for (const stkWindowEntry* entry : entries) {
        if (std::strcmp(entry->label, label) == 0) return *entry;
    }
    return *entries.front();
}

wxStaticText* stkParameterPanel::LabelOf(stkOptionId option) const {
    for (size_t i = 0; i < m_entry.fieldsNb; ++i) {
        if (m_entry.fields[i].option == option) return m_labels[i];
    }
    return nullptr;
}

wxWindow* stkParameterPanel::FieldOf(stkOptionId option) const {
    for (size_t i = 0; i < m_entry.fieldsNb; ++i) {
        if (m_entry.fields[i].option == option) return m_fields[i];
    }
    return nullptr;
}

// Null also when the field exists but its control is of another class: the cast checks the type at
// run time and passes null through. The next two lookups work the same way.
wxTextCtrl* stkParameterPanel::TextOf(stkOptionId option) const {
    return wxDynamicCast(FieldOf(option), wxTextCtrl);
}

wxChoice* stkParameterPanel::ChoiceOf(stkOptionId option) const {
    return wxDynamicCast(FieldOf(option), wxChoice);
}

wxFilePickerCtrl* stkParameterPanel::PickerOf(stkOptionId option) const {
    return wxDynamicCast(FieldOf(option), wxFilePickerCtrl);
}

// Fields before the failing one have already been stored, so after false the parameter set is
// partly updated.
bool stkParameterPanel::ReadFields(stkParameters& parameters) const {
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!ReadField(i, parameters)) return false;
    }
    return true;
}

bool stkParameterPanel::ReadField(size_t index, stkParameters& parameters) const {
    const stkWindowField& field = m_entry.fields[index];
    const stkModelOption& option = GetOption(field.option);
    wxWindow* control = m_fields[index];
    switch (option.kind) {
        case stkOptionKind::Number:
            if (ToDouble(static_cast<wxTextCtrl*>(control)->GetValue(), option.number(parameters))) return true;
            break;
        case stkOptionKind::WholeNumber:
            option.wholeNumber(parameters) = ReadLeadingInteger(static_cast<wxTextCtrl*>(control)->GetValue());
            return true;
        case stkOptionKind::Word: {
            const int selection = static_cast<wxChoice*>(control)->GetSelection();
            // No selection is wxNOT_FOUND, which is -1, so the sign is tested before the cast to
            // size_t would turn it into a huge number.
            if (selection < 0 || static_cast<size_t>(selection) >= option.wordsNb) break;
            option.text(parameters) = option.words[selection];
            return true;
        }
        case stkOptionKind::Path:
        default:
            option.text(parameters) = static_cast<wxFilePickerCtrl*>(control)->GetPath();
            return true;
    }
    LogUnreadable(field);
    return false;
}

bool stkParameterPanel::ShowFields(const stkParameters& parameters) {
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!ShowField(i, parameters)) return false;
    }
    return true;
}

// Text is set with ChangeValue, which, unlike SetValue, sends no text event: showing a set does
// not look like typing to a handler.
bool stkParameterPanel::ShowField(size_t index, const stkParameters& parameters) {
    const stkWindowField& field = m_entry.fields[index];
    const stkModelOption& option = GetOption(field.option);
    wxWindow* control = m_fields[index];
    switch (option.kind) {
        case stkOptionKind::Number:
            // Every digit that the parameter set holds.
            static_cast<wxTextCtrl*>(control)->ChangeValue(FormatDouble(option.GetNumber(parameters)));
            return true;
        case stkOptionKind::WholeNumber:
            static_cast<wxTextCtrl*>(control)->ChangeValue(
                wxString::Format("%d", static_cast<int>(option.GetNumber(parameters))));
            return true;
        case stkOptionKind::Word:
            for (size_t i = 0; i < option.wordsNb; ++i) {
                // The comparison ignores case and the first match is selected. Without a match the
                // previous selection stays.
                if (!option.GetText(parameters).IsSameAs(option.words[i], false)) continue;
                static_cast<wxChoice*>(control)->SetSelection(static_cast<int>(i));
                return true;
            }
            LogUnreadable(field);
            return false;
        case stkOptionKind::Path:
        default:
            static_cast<wxFilePickerCtrl*>(control)->SetPath(option.GetText(parameters));
            return true;
    }
}
