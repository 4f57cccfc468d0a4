/*
 * Keeps the preferences in global variables and copies them from and to the application's
 * wxConfigBase object. LoadPrefs and SavePrefs share one set of keys, and both return false, with
 * nothing changed, when no such object has been set. Numbers are read as text and go through
 * ParsePrefInt, which leaves its target alone when the text is no good, so the value a variable
 * held before serves as its default. SavePrefs writes the variables as they stand, so a load
 * should come before the first save, or stored settings are replaced by the initial values.
 */
#include "base/prefs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <wx/config.h>

int systeme_unites = 1;
wxChar decimal_separator = wxS(',');
wxChar date_separator = wxS('-');
int frame_x = -1;
int frame_y = -1;
int frame_width = 800;
int frame_height = 600;
bool frame_maximized = false;
int lang_affichage = 0;
bool confirm_close = true;
bool objets_serie = false;
bool auto_update = false;
wxString recent_files[8];
int custom_colors[10] = {-4144960, -2039594, -8355585, -8339201, -16744448,
                         -8323200, -32640,   -8355840, -16744320, -8388544};
wxString app_strings[10];
int app_ints[10] = {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// Loading and saving both use these names, so renaming one makes the value stored under the old
// name unreachable. Those ending in a slash are prefixes that Indexed completes, as in
// "NPrefs/app_ints/3".
const wxString kFrameX = "NPrefs/frame_x";
const wxString kFrameY = "NPrefs/frame_y";
const wxString kFrameWidth = "NPrefs/frame_width";
const wxString kFrameHeight = "NPrefs/frame_height";
const wxString kFrameMaximized = "NPrefs/frame_maximized";
const wxString kLangAffichage = "NPrefs/lang_affichage";
const wxString kConfirmClose = "NPrefs/confirm_close";
const wxString kObjetsSerie = "NPrefs/objets_serie";
const wxString kAutoUpdate = "NPrefs/auto_update";
const wxString kSystemeUnites = "NPrefs/systeme_unites";
const wxString kDecimalSeparator = "NPrefs/decimal_separator";
const wxString kDateSeparator = "NPrefs/date_separator";
const wxString kRecentFiles = "NPrefs/recent_files/";
const wxString kCustomColors = "NPrefs/custom_colors/";
const wxString kAppInts = "NPrefs/app_ints/";
const wxString kAppStrings = "NPrefs/app_strings/";

// The toolkit's own integer reads accept text such as "12abc" or values past 32 bits, and
// assert on the latter; every number goes through ParsePrefInt instead.
void ReadInt(wxConfigBase& config, const wxString& key, int& value) {
    wxString text;
    if (config.Read(key, &text)) ParsePrefInt(text, value);
}

// Bools are read as numbers, and any number but 0 is true. Text such as "true" does not parse and
// leaves the value as it was.
void ReadBool(wxConfigBase& config, const wxString& key, bool& value) {
    int number = value ? 1 : 0;
    wxString text;
    if (config.Read(key, &text) && ParsePrefInt(text, number)) value = number != 0;
}

// A missing entry reads as an empty string.
void ReadString(wxConfigBase& config, const wxString& key, wxString& value) {
    // Cleared first, so that text from an earlier load does not survive when the entry is gone.
    value.clear();
    config.Read(key, &value);
}

// The fallback stands in for a missing entry. An entry that is present but empty leaves `value`
// unchanged, and of a longer text just the first character counts.
void ReadChar(wxConfigBase& config, const wxString& key, const wxString& fallback, wxChar& value) {
    wxString text = config.Read(key, fallback);
    if (!text.empty()) value = text[0];
}

wxString Indexed(const wxString& prefix, int index) {
    return prefix + wxString::Format("%d", index);
}

} // namespace

bool ParsePrefInt(const wxString& text, int& value) {
    // The buffer belongs to the string it came from: keep that string alive.
    const wxString stripped = text.Strip(wxString::both);
    const wxScopedCharBuffer utf8 = stripped.utf8_str();
    const char* begin = utf8.data();
    // Blank text has to be caught here: strtoll would return 0 with `end` on the terminator, and
    // the test below would accept it as a number.
    if (*begin == '\0') return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise make good text fail.
    errno = 0;
    const long long parsed = std::strtoll(begin, &end, 10);
    // "12abc" stops at the "a" and is refused. "3000000000" fits a long long but exceeds INT_MAX,
    // and a number past 64 bits sets errno. `value` is written after all the tests, so a refusal
    // leaves it untouched.
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool LoadPrefs() {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config) return false;

    ReadInt(*config, kSystemeUnites, systeme_unites);
    ReadChar(*config, kDecimalSeparator, ",", decimal_separator);
    ReadChar(*config, kDateSeparator, "-", date_separator);
    ReadInt(*config, kFrameX, frame_x);
    ReadInt(*config, kFrameY, frame_y);
    ReadInt(*config, kFrameWidth, frame_width);
    ReadInt(*config, kFrameHeight, frame_height);
    ReadBool(*config, kFrameMaximized, frame_maximized);
    // Reset before the read, here and for the three switches below, so a missing or malformed
    // entry gives the default even on a repeated load. The units and frame values above keep what
    // they held instead.
    lang_affichage = 0;
    ReadInt(*config, kLangAffichage, lang_affichage);
    confirm_close = true;
    ReadBool(*config, kConfirmClose, confirm_close);
    objets_serie = false;
    ReadBool(*config, kObjetsSerie, objets_serie);
    auto_update = false;
    ReadBool(*config, kAutoUpdate, auto_update);
    for (int i = 0; i < 8; ++i) ReadString(*config, Indexed(kRecentFiles, i), recent_files[i]);
    for (int i = 0; i < 10; ++i) ReadInt(*config, Indexed(kCustomColors, i), custom_colors[i]);
    for (int i = 0; i < 10; ++i) ReadString(*config, Indexed(kAppStrings, i), app_strings[i]);
    for (int i = 0; i < 10; ++i) ReadInt(*config, Indexed(kAppInts, i), app_ints[i]);
    return true;
}

bool SavePrefs() {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config) return false;

    config->Write(kSystemeUnites, systeme_unites);
    // Stored as one-character text, the form from which ReadChar takes its first character.
    config->Write(kDecimalSeparator, wxString(decimal_separator));
    config->Write(kDateSeparator, wxString(date_separator));
    config->Write(kFrameX, frame_x);
    config->Write(kFrameY, frame_y);
    config->Write(kFrameWidth, frame_width);
    config->Write(kFrameHeight, frame_height);
    config->Write(kFrameMaximized, frame_maximized);
    config->Write(kLangAffichage, lang_affichage);
    config->Write(kConfirmClose, confirm_close);
    config->Write(kObjetsSerie, objets_serie);
    config->Write(kAutoUpdate, auto_update);
    // Empty slots are written too: a file dropped from the list overwrites its old entry instead
    // of coming back at the next load.
    for (int i = 0; i < 8; ++i) config->Write(Indexed(kRecentFiles, i), recent_files[i]);
    for (int i = 0; i < 10; ++i) config->Write(Indexed(kCustomColors, i), custom_colors[i]);
    for (int i = 0; i < 10; ++i) config->Write(Indexed(kAppStrings, i), app_strings[i]);
    for (int i = 0; i < 10; ++i) config->Write(Indexed(kAppInts, i), app_ints[i]);
    return true;
}
