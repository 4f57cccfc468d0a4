#pragma once
// The program's settings as one value: read once at start-up, handed to what uses them, checked
// in one place and saved in one call. They live in the settings file under "NPrefs/", beside
// entries of earlier versions that this program no longer uses but keeps as it read them, so
// that a file goes back as it came.

#include <array>
#include <wx/string.h>

// A value the user chooses, its bounds included, and what replaces a stored value outside them.
struct SettingRange {
    int minimum;
    int maximum;
    int fallback;
    bool Holds(int value) const { return value >= minimum && value <= maximum; }
};

constexpr SettingRange kDelayRange{10, 3600, 600};   // idle delay, seconds
constexpr SettingRange kOpacityRange{100, 255, 200}; // overlay opacity, 255 opaque
// How long the overlay takes to rise from clear to its opacity, milliseconds; 0 dims in one step.
constexpr SettingRange kFadeRange{0, 10000, 2000};

// Entries of earlier versions, read and written back unchanged.
struct KeptEntries {
    int unitSystem = 1;                  // "systeme_unites"
    wxChar decimalSeparator = wxS(',');
    wxChar dateSeparator = wxS('-');
    int frameX = -1;
    int frameY = -1;
    int frameWidth = 800;
    int frameHeight = 600;
    bool frameMaximized = false;
    bool confirmClose = true;
    bool serialObjects = false;          // "objets_serie"
    std::array<wxString, 8> recentFiles;
    std::array<int, 10> customColors = {-4144960, -2039594, -8355585, -8339201, -16744448,
                                        -8323200, -32640,   -8355840, -16744320, -8388544};
    std::array<wxString, 10> appStrings;
    std::array<int, 7> spareInts = {};   // "app_ints/3" to "app_ints/9"
};

struct Settings {
    int delaySeconds = -1;               // "app_ints/0"; in kDelayRange once checked
    int opacity = 0;                     // "app_ints/1"; in kOpacityRange once checked
    // "app_ints/2"; in kFadeRange once checked. A file without it fades as the default does; files
    // of versions before the fade hold 0 there, and so keep dimming in one step.
    int fadeMs = kFadeRange.fallback;
    // The display language as stored ("lang_affichage"): 0 the system's, 57 English, 79 French.
    int language = 0;
    bool checkUpdateAtStartup = false;   // "auto_update"
    KeptEntries kept;

    // Replaces a delay, an opacity or a fade length outside its range by its fallback.
    void KeepInRange();
};

// The full path of the start-up check's entry ("Don't ask again" turns it off).
wxString StartupCheckEntryPath();

// Reads every entry from the installed store into `settings`, an entry that is missing or
// unusable keeping its built-in value; false, with nothing read, when no store is installed.
bool LoadSettings(Settings& settings);
// The same from `store`, installed or not.
class wxConfigBase;
void LoadSettingsFrom(wxConfigBase& store, Settings& settings);

// Writes all 50 entries into the installed store, in a fixed order; false, with nothing
// written, when none is installed.
bool StoreSettings(const Settings& settings);

// A change the user has just made: into the store and onto disk at once, so that it outlives a
// crash or a kill. False when no store is installed or the file could not be written (the
// toolkit's log says why).
bool SaveSettingsNow(const Settings& settings);

// Strict number parsing used for every integer and boolean entry: the whole text must be a
// decimal number that fits in 32 bits (surrounding blanks allowed). False leaves `value` alone.
bool ParsePrefInt(const wxString& text, int& value);
