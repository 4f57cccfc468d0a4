#include "ui/button_label.h"

#include <gtk/gtk.h>

void SetButtonText(wxButton* button, const wxString& text) {
    if (!button) return;
    button->SetLabel(text);
    GtkWidget* widget = static_cast<GtkWidget*>(button->GetHandle());
    if (!widget || !GTK_IS_BUTTON(widget)) return;
    wxString shown = text;
    shown.Replace("_", "__");  // the label is read with mnemonics
    // Through the property: the setter of the same name is deprecated, the property is not
    // going anywhere in GTK 3.
    g_object_set(widget, "use-stock", FALSE, nullptr);
    gtk_button_set_label(GTK_BUTTON(widget), shown.utf8_str());
}
