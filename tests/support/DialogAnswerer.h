#ifndef STK_DIALOG_ANSWERER_H
#define STK_DIALOG_ANSWERER_H

#include <string>
#include <vector>

#include <wx/modalhook.h>

namespace stktest {

// Answers every modal dialog and message box opened while it exists, instead of letting it wait
// for a click, and records what each one said. Window thread.
class DialogAnswerer : public wxModalDialogHook {
  public:
    struct Shown {
        std::string caption;
        std::string message;  // the text of a message box; empty for other dialogs
    };

    // `answer`: the button code every dialog returns (wxID_OK, wxID_YES, wxID_CANCEL...).
    explicit DialogAnswerer(int answer = wxID_OK);
    // The answers of the dialogs in the order they open; the last one answers every later dialog.
    explicit DialogAnswerer(const std::vector<int>& answers);
    ~DialogAnswerer() override;

    const std::vector<Shown>& Dialogs() const { return m_shown; }

  protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override {}

  private:
    std::vector<int> m_answers;
    std::vector<Shown> m_shown;
};

}  // namespace stktest

#endif
