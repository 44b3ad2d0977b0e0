/*
 * Passes a run's state on to its panel, and on destruction settles both the panel and the claim on
 * the run folder. Without a panel the setters do nothing.
 */
#include "runs/stkRun.h"

#include "run/stkRunFolder.h"
#include "runs/stkPanelRun.h"

stkRun::stkRun(const stkParameters& parameters, stkPanelRun* panel, int id)
    : m_parameters(parameters), m_panel(panel), m_id(id), m_handedOver(false) {
    if (!m_panel) return;
    m_panel->SetRunLabel(m_parameters.runName);
    m_panel->SetRunId(m_id);
    m_panel->Layout();
}

stkRun::~stkRun() {
    if (m_panel) m_panel->Destroy();
    // The parameters are still intact here, since members are destroyed after this body.
    if (!m_handedOver) stkRunFolder::Abandon(m_parameters);
}

void stkRun::SetRunning() {
    if (m_panel) m_panel->SetRunning();
}

void stkRun::SetPaused() {
    if (m_panel) m_panel->SetPaused();
}

void stkRun::SetProgress(int percent) {
    if (m_panel) m_panel->SetProgress(percent);
}

void stkRun::SetStatus(const wxString& status) {
    if (m_panel) m_panel->SetStatus(status);
}
