/*
 * Builds a small tree of nested windows, applies the font and colour helper to its frame and then
 * walks the whole tree to check that every window was reached.
 */
#include <functional>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/fontenum.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "stkGuiHelpers.h"

namespace {

// Visits the window first, then its children depth first. It follows child lists and not sizers,
// so a control in no sizer is visited too.
void ForEachWindow(wxWindow* window, const std::function<void(wxWindow*)>& visit) {
    visit(window);
    for (wxWindow* child : window->GetChildren()) ForEachWindow(child, visit);
}

}  // namespace

TEST(GuiHelpers, FontAndColourReachControlsInNestedPanels) {
    // frame > outer panel > inner panel > controls; a nested sizer and a window in no sizer.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "test");  // destroyed at the end of the test
    wxPanel* outer = new wxPanel(frame);
    wxPanel* inner = new wxPanel(outer);
    wxTextCtrl* text = new wxTextCtrl(inner, wxID_ANY, "value");
    wxStaticText* label = new wxStaticText(inner, wxID_ANY, "label");
    new wxButton(inner, wxID_ANY, "in no sizer");
    wxButton* button = new wxButton(outer, wxID_ANY, "button");
    wxBoxSizer* innerSizer = new wxBoxSizer(wxVERTICAL);
    innerSizer->Add(text);
    innerSizer->Add(label);
    inner->SetSizer(innerSizer);
    wxBoxSizer* nested = new wxBoxSizer(wxHORIZONTAL);
    nested->Add(button);
    wxBoxSizer* outerSizer = new wxBoxSizer(wxVERTICAL);
    outerSizer->Add(inner);
    outerSizer->Add(nested);
    outer->SetSizer(outerSizer);

    // Only the face may change, so the size is kept for comparison at the end.
    const int sizeBefore = text->GetFont().GetPointSize();
    ApplyFontAndColour(frame);

    const bool roboto = wxFontEnumerator::IsValidFacename("Roboto");
    int visited = 0;
    ForEachWindow(frame, [&](wxWindow* window) {
        SCOPED_TRACE(window->GetClassInfo()->GetClassName());
        ++visited;
        EXPECT_EQ(window->GetForegroundColour(), wxColour(75, 75, 75, 255));
        // Without Roboto installed the face cannot be checked, but the colour still is.
        if (roboto) {
            EXPECT_EQ(window->GetFont().GetFaceName(), "Roboto");
        }
    });
    // Frame, two panels, text field, label and two buttons: a walk that missed some would
    // otherwise pass unnoticed.
    EXPECT_EQ(visited, 7);
    EXPECT_EQ(text->GetFont().GetPointSize(), sizeBefore);

    frame->Destroy();
}
