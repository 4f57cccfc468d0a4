#pragma once
// What the tray menu asks of the rest of the program: the dimmer's commands, the changes of
// settings and the program's windows. The program's top implements it; the menu knows nothing
// else of the dimmer, the update check or the settings file.

#include <wx/datetime.h>

// A pause of idle dimming as the menu and the tooltip show it.
enum class PauseKind { Off, UntilTime, UntilRestart };
struct PauseStatus {
    PauseKind kind = PauseKind::Off;
    wxDateTime until;  // the end of an UntilTime pause
};

class TrayCommands {
public:
    virtual ~TrayCommands() = default;

    // This session has an overlay to dim with.
    virtual bool CanDim() const = 0;
    // Dims at once, whatever the idle time and the inhibitors.
    virtual void DimNow() = 0;
    // No idle dimming for `minutes`, or until the program ends; Resume ends either at once. A
    // pause is never saved.
    virtual void PauseFor(int minutes) = 0;
    virtual void PauseUntilRestart() = 0;
    virtual void Resume() = 0;
    virtual PauseStatus Pause() const = 0;
    // A new value from the user, in range: applied and saved at once.
    virtual void SetDelay(int seconds) = 0;
    virtual void SetOpacity(int opacity) = 0;
    virtual void SetCheckAtStartup(bool check) = 0;
    // A stored language code (English or French): installed and saved at once.
    virtual void SetLanguage(int code) = 0;
    // Starts the user's own check (a check already under way comes forward instead). It runs
    // on its own while the menu goes on working; an installer it starts ends the program then.
    virtual void CheckForUpdateNow() = 0;
    virtual void ShowHelp() = 0;
    virtual void ShowAbout() = 0;
    // Ends the program once the open dialogs have ended.
    virtual void Quit() = 0;
};
