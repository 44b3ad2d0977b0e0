#include "stkGuiHelpers.h"

#include <wx/font.h>
#include <wx/window.h>

void ApplyFontAndColour(wxWindow* window) {
    if (!window) return;

    wxFont font = window->GetFont();
    font.SetFaceName("Roboto");  // falls back to the default face when Roboto is not registered
    window->SetFont(font);
    window->SetForegroundColour(wxColour(75, 75, 75, 255));

    for (wxWindow* child : window->GetChildren()) {
        ApplyFontAndColour(child);
    }
}
