/*
 * Tags a window by name and finds it in wx's top-level list, so no pointer to it is kept.
 */
#include "update/update_window.h"

#include <wx/window.h>

namespace {

const char kUpdateWindowName[] = "quietlight-update";

} // namespace

void MarkUpdateWindow(wxWindow& window) { window.SetName(kUpdateWindowName); }

void RaiseUpdateWindow() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->GetName() != kUpdateWindowName || !window->IsShown()) continue;
        window->Raise();
        return;
    }
}
