/*
 * Builds the panel of the Perla friction from its catalogue entry and keeps pointers to its two
 * pairs of controls.
 */
#include "stkPanelFrictionPerla.h"

stkPanelFrictionPerla::stkPanelFrictionPerla(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                             const wxString& name)
    : stkParameterPanel(parent, Entry(), 0, id, pos, size, style, name) {
    // The base constructor has already run, so the controls can be fetched by option id.
    m_labelMd = LabelOf(stkOptionId::PerlaMd);
    m_textMd = TextOf(stkOptionId::PerlaMd);
    m_labelMu = LabelOf(stkOptionId::PerlaMu);
    m_textMu = TextOf(stkOptionId::PerlaMu);
}

const stkWindowEntry& stkPanelFrictionPerla::Entry() {
    return EntryLabelled(stkModelKind::Friction, "Perla et al (1980)");
}
