#include "ui/help_first_show.h"

#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/notebook.h>

namespace {

// Below this client size the frame is still in GTK's provisional layout; no window manager
// places a help window this small.
constexpr int kLeastPlacedSide = 64;

bool IsPlaced(wxFrame& frame) {
    GtkWidget* widget = frame.GetHandle();
    if (!widget || !gtk_widget_get_mapped(widget)) return false;
    const wxSize client = frame.GetClientSize();
    return client.x >= kLeastPlacedSide && client.y >= kLeastPlacedSide;
}

void LayOutNotebookPages(wxWindow& root) {
    if (auto* tabs = wxDynamicCast(&root, wxNotebook)) {
        // Before the first show the tab row's size is the toolkit's estimate; the pages are
        // laid out again at their real size when shown.
        const wxSize room = tabs->GetPageCount() ? tabs->CalcSizeFromPage(wxSize(0, 0)) : wxSize();
        const wxSize page(tabs->GetSize().x - room.x, tabs->GetSize().y - room.y);
        if (page.x > 0 && page.y > 0)
            for (std::size_t i = 0; i < tabs->GetPageCount(); ++i) {
                tabs->GetPage(i)->SetSize(page);
                tabs->GetPage(i)->Layout();
            }
    }
    for (wxWindow* child : root.GetChildren()) LayOutNotebookPages(*child);
}

} // namespace

void LayOutBeforeShow(wxFrame& frame) {
    // A frame given its size at creation (from the viewer's saved settings) has not laid out
    // its content yet.
    frame.Layout();
    LayOutNotebookPages(frame);
}

void ShowContentWhenPlaced(wxFrame& frame, wxWindow& content) {
    content.Hide();
    // The frame's own events, so the handlers go with the frame; each is a no-op once the
    // content is shown.
    auto showIfPlaced = [&frame, &content](wxEvent& event) {
        event.Skip();
        if (content.IsShown() || !IsPlaced(frame)) return;
        content.Show();
        frame.Layout();
    };
    frame.Bind(wxEVT_SHOW, showIfPlaced);
    frame.Bind(wxEVT_SIZE, showIfPlaced);
}
