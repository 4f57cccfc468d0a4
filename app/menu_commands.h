#pragma once
// The tray menu's commands, carried out by the program's top: on the dimmer, on the settings
// and through the update check and the program's windows.

#include "app/update_runner.h"
#include "base/settings.h"
#include "dimmer/dimmer.h"
#include "tray/tray_commands.h"

class MenuCommands : public TrayCommands {
public:
    // `dimmer` outlives the commands. Every change goes into `settings` and onto disk at once.
    MenuCommands(Dimmer* dimmer, Settings& settings, UpdateRunner& update)
        : m_dimmer(dimmer), m_settings(settings), m_update(update) {}

    bool CanDim() const override;
    void DimNow() override;
    void PauseFor(int minutes) override;
    void PauseUntilRestart() override;
    void Resume() override;
    PauseStatus Pause() const override;
    void SetDelay(int seconds) override;
    void SetOpacity(int opacity) override;
    void SetCheckAtStartup(bool check) override;
    void SetLanguage(int code) override;
    void CheckForUpdateNow() override;
    void ShowHelp() override;
    void ShowAbout() override;
    void Quit() override;

private:
    Dimmer* m_dimmer;
    Settings& m_settings;
    // A check, its offer or its download under way (the menu works meanwhile): another request
    // brings it forward rather than start a second one.
    UpdateRunner& m_update;
};
