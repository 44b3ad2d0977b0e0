#ifndef STK_FRAME_PREFERENCES_H
#define STK_FRAME_PREFERENCES_H

#include "stkFramePreferencesBase.h"

// The preferences window: shows the user preferences of the process-wide store and writes them
// back on "Apply" and "OK". Writing applies the log level and the number of worker slots at once;
// the other keys take effect when a run next reads them. Window thread only.
class stkFramePreferences : public stkFramePreferencesBase {
  public:
    explicit stkFramePreferences(wxWindow* parent);

    // Fills the controls from the store and applies the stored log level (a level outside 1 to 3
    // counts as 2).
    void LoadPreferences();
    // Writes the controls to the store, as one group that no run thread's read interleaves with,
    // flushes the store and applies the log level and the number of worker slots.
    void SavePreferences();

    // The threads text as it is stored: unchanged when it is empty or a whole number with an
    // optional sign, else "4".
    static wxString CheckedThreadsText(const wxString& text);

  protected:
    void OnApply(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;
    void OnOk(wxCommandEvent& event) override;
};

// Gives the stored number of worker threads ("/Processing/ThreadsNb") to the threads manager; a
// number below 1 or beyond the manager's maximum leaves its slots as they are. Window thread.
void ApplyStoredThreadsNb();

#endif
