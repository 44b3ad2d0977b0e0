/*
 * Builds the parameter panel of the Gamma spreading from its catalogue entry, then keeps direct
 * pointers to its labels and fields, fetched by option id.
 */
#include "stkPanelDirGamma.h"

stkPanelDirGamma::stkPanelDirGamma(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                   const wxString& name)
    : stkParameterPanel(parent, Entry(), 1, id, pos, size, style, name) {
    m_labelThreshold = LabelOf(stkOptionId::GammaThreshold);
    m_textThreshold = TextOf(stkOptionId::GammaThreshold);
    m_labelX = LabelOf(stkOptionId::GammaExponent);
    m_textX = TextOf(stkOptionId::GammaExponent);
}

const stkWindowEntry& stkPanelDirGamma::Entry() {
    return EntryLabelled(stkModelKind::Spreading, "Gamma (2000)");
}
