#include "ui/dialog_shape.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/translation.h>

#include "ui/button_label.h"

void LabelStandardButtons(wxDialog& dialog) {
    struct Standard {
        int id;
        const char* text;
    };
    for (const Standard& standard : {Standard{wxID_OK, "OK"}, Standard{wxID_CANCEL, "Cancel"}})
        SetButtonText(wxDynamicCast(dialog.FindWindow(standard.id), wxButton),
                      wxGetTranslation(standard.text));
}

void FloatAtOwnSize(wxDialog& dialog) {
    // The size the dialog laid itself out at is both its least and its largest. (GTK's own
    // "not resizable" would size the window from its contents' request, which the toolkit's
    // layout does not set: 400x490 for a prompt of two lines.)
    const wxSize size = dialog.GetSize();
    dialog.SetSizeHints(size, size);
    if (GtkWidget* widget = static_cast<GtkWidget*>(dialog.GetHandle()); widget && GTK_IS_WINDOW(widget))
        gtk_window_set_type_hint(GTK_WINDOW(widget), GDK_WINDOW_TYPE_HINT_DIALOG);
}
