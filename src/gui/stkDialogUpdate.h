#ifndef STK_DIALOG_UPDATE_H
#define STK_DIALOG_UPDATE_H

#include "stkDialogUpdateBase.h"

// The update dialog: the program's version and the new one that the update check found; ends
// with wxID_OK for "Update now", wxID_CANCEL for "Cancel" or the close box. Window thread.
class stkDialogUpdate : public stkDialogUpdateBase {
  public:
    explicit stkDialogUpdate(wxWindow* parent);

  protected:
    void OnCancel(wxCommandEvent& event) override;
    void OnUpdateNow(wxCommandEvent& event) override;
};

#endif
