#include "ui/open_dialogs.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <utility>
#include <vector>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

namespace {

bool quitting = false;

// Ends `dialog`'s loop with Cancel. Its loop must be the innermost one: the toolkit's dialog
// ended while another loop runs inside its own only hides, and its loop then never returns.
void Cancel(wxDialog* dialog) {
    // A message box is GTK's own dialog, run by gtk_dialog_run rather than a loop of the toolkit.
    GtkWidget* widget = dialog->GetHandle();
    if (widget && GTK_IS_MESSAGE_DIALOG(widget))
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
    else if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
}

// The modal dialogs showing, in the order they opened: each one's loop runs inside the loop of
// the one before it. While quitting, each that closes ends the next one out.
class OpenDialogs : public wxModalDialogHook {
public:
    bool Any() const { return !m_open.empty(); }
    void CancelInnermost() {
        if (!m_open.empty()) Cancel(m_open.back());
    }

protected:
    int Enter(wxDialog* dialog) override {
        if (quitting) return wxID_CANCEL;
        m_open.push_back(dialog);
        return wxID_NONE;
    }

    // The dialog's loop has returned: the loop now running is the next one out's.
    void Exit(wxDialog* dialog) override {
        const auto found = std::find(m_open.rbegin(), m_open.rend(), dialog);
        if (found == m_open.rend()) return;
        m_open.erase(std::next(found).base());
        if (quitting) CancelInnermost();
    }

private:
    std::vector<wxDialog*> m_open;
};

OpenDialogs& Dialogs() {
    static OpenDialogs dialogs;
    return dialogs;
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

void WatchOpenDialogs() { Dialogs().Register(); }

void QuitOnceDialogsEnd(std::function<void()> quit) {
    const bool wasQuitting = quitting;
    quitting = true;
    if (!Dialogs().Any()) {
        quit();
        return;
    }
    // A second call finds the innermost dialog already ending.
    if (!wasQuitting) Dialogs().CancelInnermost();
    new AfterNestedLoops(std::move(quit));
}

bool AnyDialogOpen() { return Dialogs().Any(); }

bool QuitUnderway() { return quitting; }
