/*
 * Moves settings between a Settings value and a wxConfigBase store, one key per entry. On loading,
 * numbers and booleans that are missing or unusable leave the field as it was, so the values the
 * caller passes in act as defaults. Loading checks no ranges: KeepInRange is a separate call, to
 * be made afterwards. StoreSettings only changes the store object, and SaveSettingsNow follows it
 * with WriteConfigNow. Reading and writing share the key constants, so a new entry needs a line on
 * both sides.
 */
#include "base/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <wx/config.h>

#include "base/config_store.h"

namespace {

const wxString kFrameX = "NPrefs/frame_x";
const wxString kFrameY = "NPrefs/frame_y";
const wxString kFrameWidth = "NPrefs/frame_width";
const wxString kFrameHeight = "NPrefs/frame_height";
const wxString kFrameMaximized = "NPrefs/frame_maximized";
const wxString kLanguage = "NPrefs/lang_affichage";
const wxString kConfirmClose = "NPrefs/confirm_close";
const wxString kSerialObjects = "NPrefs/objets_serie";
const wxString kCheckUpdateAtStartup = "NPrefs/auto_update";
const wxString kUnitSystem = "NPrefs/systeme_unites";
const wxString kDecimalSeparator = "NPrefs/decimal_separator";
const wxString kDateSeparator = "NPrefs/date_separator";
// This prefix and the three below end in a slash because Indexed appends the number directly:
// index 3 gives "NPrefs/recent_files/3".
const wxString kRecentFiles = "NPrefs/recent_files/";
const wxString kCustomColors = "NPrefs/custom_colors/";
const wxString kAppInts = "NPrefs/app_ints/";
const wxString kAppStrings = "NPrefs/app_strings/";

// The first three numbered integers are the delay, the opacity and the fade; the rest are kept.
constexpr int kFirstSpareInt = 3;

// The toolkit's own integer reads accept text such as "12abc" or values past 32 bits, and
// assert on the latter; every number goes through ParsePrefInt instead.
void ReadInt(wxConfigBase& config, const wxString& key, int& value) {
    wxString text;
    if (config.Read(key, &text)) ParsePrefInt(text, value);
}

void ReadBool(wxConfigBase& config, const wxString& key, bool& value) {
    int number = value ? 1 : 0;
    wxString text;
    // Any number but 0 counts as true: "2" turns the value on, while "yes" fails to parse and
    // leaves it alone.
    if (config.Read(key, &text) && ParsePrefInt(text, number)) value = number != 0;
}

// A missing entry reads as an empty string.
void ReadString(wxConfigBase& config, const wxString& key, wxString& value) {
    // Read does not touch its target when the key is missing, so without this a Settings used
    // before would keep its old text.
    value.clear();
    config.Read(key, &value);
}

void ReadChar(wxConfigBase& config, const wxString& key, const wxString& fallback, wxChar& value) {
    wxString text = config.Read(key, fallback);
    // Only the first character counts. A missing entry takes the fallback, but one stored empty
    // leaves the value as it was; the test also keeps text[0] off an empty string.
    if (!text.empty()) value = text[0];
}

wxString Indexed(const wxString& prefix, int index) {
    return prefix + wxString::Format("%d", index);
}

void ReadKeptFields(wxConfigBase& config, KeptEntries& kept) {
    ReadInt(config, kUnitSystem, kept.unitSystem);
    ReadChar(config, kDecimalSeparator, ",", kept.decimalSeparator);
    ReadChar(config, kDateSeparator, "-", kept.dateSeparator);
    ReadInt(config, kFrameX, kept.frameX);
    ReadInt(config, kFrameY, kept.frameY);
    ReadInt(config, kFrameWidth, kept.frameWidth);
    ReadInt(config, kFrameHeight, kept.frameHeight);
    ReadBool(config, kFrameMaximized, kept.frameMaximized);
}

void ReadLists(wxConfigBase& config, Settings& settings) {
    KeptEntries& kept = settings.kept;
    for (int i = 0; i < 8; ++i) ReadString(config, Indexed(kRecentFiles, i), kept.recentFiles[i]);
    for (int i = 0; i < 10; ++i) ReadInt(config, Indexed(kCustomColors, i), kept.customColors[i]);
    for (int i = 0; i < 10; ++i) ReadString(config, Indexed(kAppStrings, i), kept.appStrings[i]);
    ReadInt(config, Indexed(kAppInts, 0), settings.delaySeconds);
    ReadInt(config, Indexed(kAppInts, 1), settings.opacity);
    ReadInt(config, Indexed(kAppInts, 2), settings.fadeMs);
    // Shifted by three: "app_ints/3" goes to spareInts[0] and "app_ints/9" to spareInts[6], the
    // last of its seven slots. WriteLists must use the same shift.
    for (int i = kFirstSpareInt; i < 10; ++i)
        ReadInt(config, Indexed(kAppInts, i), kept.spareInts[i - kFirstSpareInt]);
}

// The entries of the "NPrefs" group itself, in the order they have always been written.
void WriteSingleEntries(wxConfigBase& config, const Settings& settings) {
    const KeptEntries& kept = settings.kept;
    config.Write(kUnitSystem, kept.unitSystem);
    // Wrapped in a string so that the entry holds the character itself, which is what ReadChar
    // takes back, and not its numeric code.
    config.Write(kDecimalSeparator, wxString(kept.decimalSeparator));
    config.Write(kDateSeparator, wxString(kept.dateSeparator));
    config.Write(kFrameX, kept.frameX);
    config.Write(kFrameY, kept.frameY);
    config.Write(kFrameWidth, kept.frameWidth);
    config.Write(kFrameHeight, kept.frameHeight);
    config.Write(kFrameMaximized, kept.frameMaximized);
    config.Write(kLanguage, settings.language);
    config.Write(kConfirmClose, kept.confirmClose);
    config.Write(kSerialObjects, kept.serialObjects);
    config.Write(kCheckUpdateAtStartup, settings.checkUpdateAtStartup);
}

// Writes 38 entries (8 + 10 + 10 + 10), which with the 12 of WriteSingleEntries make the full 50.
void WriteLists(wxConfigBase& config, const Settings& settings) {
    const KeptEntries& kept = settings.kept;
    for (int i = 0; i < 8; ++i) config.Write(Indexed(kRecentFiles, i), kept.recentFiles[i]);
    for (int i = 0; i < 10; ++i) config.Write(Indexed(kCustomColors, i), kept.customColors[i]);
    for (int i = 0; i < 10; ++i) config.Write(Indexed(kAppStrings, i), kept.appStrings[i]);
    config.Write(Indexed(kAppInts, 0), settings.delaySeconds);
    config.Write(Indexed(kAppInts, 1), settings.opacity);
    config.Write(Indexed(kAppInts, 2), settings.fadeMs);
    for (int i = kFirstSpareInt; i < 10; ++i)
        config.Write(Indexed(kAppInts, i), kept.spareInts[i - kFirstSpareInt]);
}

} // namespace

// A bad value goes to the fallback, not to the nearest bound: a delay of 5 becomes 600, not 10.
// The initial delay of -1 and opacity of 0 lie outside their ranges on purpose of this check, so
// entries the store lacks end up as 600 and 200.
void Settings::KeepInRange() {
    if (!kDelayRange.Holds(delaySeconds)) delaySeconds = kDelayRange.fallback;
    if (!kOpacityRange.Holds(opacity)) opacity = kOpacityRange.fallback;
    if (!kFadeRange.Holds(fadeMs)) fadeMs = kFadeRange.fallback;
}

bool ParsePrefInt(const wxString& text, int& value) {
    // The buffer belongs to the string it came from: keep that string alive.
    const wxString stripped = text.Strip(wxString::both);
    const wxScopedCharBuffer utf8 = stripped.utf8_str();
    const char* begin = utf8.data();
    // strtoll would return 0 for empty text with `end` on the terminator, which the test below
    // would accept as a valid zero.
    if (*begin == '\0') return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // reject a good number.
    errno = 0;
    const long long parsed = std::strtoll(begin, &end, 10);
    // "12abc" stops at the 'a' and fails; "3000000000" fits a long long but exceeds INT_MAX and
    // fails too.
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

// The leading slash makes the path absolute, whatever group the store is currently in.
wxString StartupCheckEntryPath() { return "/" + kCheckUpdateAtStartup; }

bool LoadSettings(Settings& settings) {
    // With false, wxWidgets returns null when no store is installed and does not create a default
    // one.
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config) return false;
    LoadSettingsFrom(*config, settings);
    return true;
}

void LoadSettingsFrom(wxConfigBase& store, Settings& settings) {
    wxConfigBase* config = &store;
    ReadKeptFields(*config, settings.kept);
    ReadInt(*config, kLanguage, settings.language);
    ReadBool(*config, kConfirmClose, settings.kept.confirmClose);
    ReadBool(*config, kSerialObjects, settings.kept.serialObjects);
    ReadBool(*config, kCheckUpdateAtStartup, settings.checkUpdateAtStartup);
    ReadLists(*config, settings);
}

bool StoreSettings(const Settings& settings) {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config) return false;
    WriteSingleEntries(*config, settings);
    WriteLists(*config, settings);
    return true;
}

bool SaveSettingsNow(const Settings& settings) {
    return StoreSettings(settings) && WriteConfigNow();
}
