#include "ui/open_dialogs.h"

#include <gtk/gtk.h>
#include <utility>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

namespace {

bool quitting = false;

bool EndOpenDialogs() {
    bool any = false;
    for (wxWindow* window : wxTopLevelWindows) {
        wxDialog* dialog = wxDynamicCast(window, wxDialog);
        if (dialog && dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            any = true;
        }
    }
    // Message boxes are GTK's own dialogs, run by gtk_dialog_run outside the toolkit's list.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
            any = true;
        }
    }
    g_list_free(windows);
    return any;
}

// Runs its task from the main loop once no nested loop is running, then deletes itself. The
// dialogs' loops return within a few passes; until then it looks again every 20 ms (one shot at a
// time, so that nothing of the timer is used after it is deleted).
class AfterNestedLoops : public wxTimer {
public:
    explicit AfterNestedLoops(std::function<void()> task) : m_task(std::move(task)) { StartOnce(20); }

    void Notify() override {
        if (g_main_depth() > 1) {
            StartOnce(20);
            return;
        }
        std::function<void()> task = std::move(m_task);
        delete this;
        task();
    }

private:
    std::function<void()> m_task;
};

} // namespace

void QuitOnceDialogsEnd(std::function<void()> quit) {
    quitting = true;
    if (!EndOpenDialogs()) {
        quit();
        return;
    }
    new AfterNestedLoops(std::move(quit));
}

bool QuitUnderway() { return quitting; }
