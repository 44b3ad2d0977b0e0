/*
 * Builds the panel of the persistence weights from its catalogue entry and keeps pointers to its
 * label and choice.
 */
#include "stkPanelPersistenceWeights.h"

stkPanelPersistenceWeights::stkPanelPersistenceWeights(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                                       const wxString& name)
    : stkParameterPanel(parent, Entry(), 0, id, pos, size, style, name) {
    m_labelWeights = LabelOf(stkOptionId::WeightsOption);
    // A choice among fixed options, hence ChoiceOf instead of TextOf.
    m_choiceWeights = ChoiceOf(stkOptionId::WeightsOption);
}

const stkWindowEntry& stkPanelPersistenceWeights::Entry() {
    return EntryLabelled(stkModelKind::Persistence, "Weights");
}
