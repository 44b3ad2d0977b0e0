#ifndef STK_RUN_H
#define STK_RUN_H

#include <wx/object.h>

#include "params/stkParameters.h"

class stkPanelRun;

// One queued run: its own copy of the parameters, its panel in the runs window and its run id.
// Owned by the main window's queue. Window thread only.
class stkRun : public wxObject {
  public:
    // Copies the parameters, takes the panel over (destroyed with the run) and shows the run's name
    // and id on it. The parameter set has passed its checks: its run folder is claimed.
    stkRun(const stkParameters& parameters, stkPanelRun* panel, int id);
    // Destroys the panel. A run that was never handed to a run thread never started: it gives up
    // its claim on the run folder and leaves nothing on disk (stkRunFolder::Abandon); once handed
    // over, the run thread holds the claim and gives it up when the run ends.
    ~stkRun() override;

    stkRun(const stkRun&) = delete;
    stkRun& operator=(const stkRun&) = delete;

    const stkParameters& GetParameters() const { return m_parameters; }
    int GetId() const { return m_id; }
    stkPanelRun* GetPanel() const { return m_panel; }

    // The run thread has the run now.
    void SetHandedOver() { m_handedOver = true; }

    void SetRunning();
    void SetPaused();
    void SetProgress(int percent);
    void SetStatus(const wxString& status);

  private:
    stkParameters m_parameters;
    stkPanelRun* m_panel;  // owned (a child window of the runs window, destroyed here)
    int m_id;
    bool m_handedOver;
};

#endif
