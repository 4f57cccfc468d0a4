/*
 * Checks the autostart entry from two sides. ParseExec undoes the layers of quoting in a whole
 * entry and must get back the one path that went in, while the last test compares the value from
 * DesktopExecValue with its exact raw spelling.
 */
#include <gtest/gtest.h>

#include <glib.h>
#include <string>
#include <vector>

#include "tray/desktop_entry.h"

namespace {

// Reads the Exec key back the way a desktop does: GLib's key-file parser for the string escapes,
// "%%" for a literal percent sign, then the shell-like word splitting of the Exec rules.
std::vector<std::string> ParseExec(const wxString& entryText) {
    // Stays empty if the entry cannot be loaded or the words cannot be split, which fails the
    // comparison with the expected path.
    std::vector<std::string> argv;
    // Held in a named variable because the parser reads its bytes below; the length is in bytes,
    // not characters.
    const wxScopedCharBuffer utf8 = entryText.utf8_str();
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_data(file, utf8.data(), utf8.length(), G_KEY_FILE_NONE, nullptr)) {
        gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        std::string expanded;
        for (const char* p = exec; p && *p; ++p) {
            // Steps over the first sign of a pair so that the second is appended: "100%% sure"
            // becomes "100% sure".
            if (p[0] == '%' && p[1] == '%') ++p;
            else if (p[0] == '%') return {"<field code>"};
            expanded += *p;
        }
        gchar** words = nullptr;
        if (g_shell_parse_argv(expanded.c_str(), nullptr, &words, nullptr))
            for (gchar** w = words; *w; ++w) argv.emplace_back(*w);
        g_strfreev(words);
        g_free(exec);
    }
    g_key_file_free(file);
    return argv;
}

} // namespace

TEST(DesktopEntry, ExecRunsExactlyTheOneExecutablePath) {
    const char* paths[] = {
        "/usr/bin/quietlight",
        "/opt/My Apps/quietlight",
        "/home/u/$HOME/bin/quietlight",
        "/tmp/a \"quoted\" dir/quietlight",
        "/tmp/back\\slash/quietlight",
        "/tmp/100% sure/%f/quietlight",
        "/tmp/`touch pwned`/quietlight",
        "/tmp/semi;colon & amp|pipe/quietlight",
        "/tmp/it's/quietlight",
        "/tmp/caf\xC3\xA9 \xE2\x98\x80/quietlight",
        "/tmp/tab\there/quietlight",
    };
    for (const char* path : paths) {
        const wxString text = AutostartEntryText("Quietlight", wxString::FromUTF8(path));
        // Comparing with a list of one word also catches a path split at its spaces.
        EXPECT_EQ(ParseExec(text), std::vector<std::string>{path}) << path << "\n" << text;
    }
}

TEST(DesktopEntry, IsAValidApplicationEntry) {
    const wxString text = AutostartEntryText("Quietlight", "/usr/bin/quietlight");
    GKeyFile* file = g_key_file_new();
    const wxScopedCharBuffer utf8 = text.utf8_str();
    ASSERT_TRUE(g_key_file_load_from_data(file, utf8.data(), utf8.length(), G_KEY_FILE_NONE, nullptr));
    gchar* type = g_key_file_get_string(file, "Desktop Entry", "Type", nullptr);
    gchar* name = g_key_file_get_string(file, "Desktop Entry", "Name", nullptr);
    // A missing key gives a null string, which EXPECT_STREQ reports as a mismatch.
    EXPECT_STREQ(type, "Application");
    EXPECT_STREQ(name, "Quietlight");
    g_free(type);
    g_free(name);
    g_key_file_free(file);
}

// The raw line, character by character: GLib's reader forgives some missing escapes inside
// double quotes (a bare ` for one), but other desktops' readers need them.
TEST(DesktopEntry, EachReservedCharacterIsEscapedInTheRawExecLine) {
    // `exec` is a raw literal, so its backslashes are those of the file. Two layers add them: for
    // a `"` in the path, quoting gives `\"`, then the key file's string escaping doubles the
    // backslash to `\\"`. A backslash thus becomes four. A tab needs only the second layer and
    // becomes `\t`, and a percent sign is doubled instead.
    struct Case {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/a b", R"("/a b")"},
        {"/a\"b", R"("/a\\"b")"},
        {"/a`b", R"("/a\\`b")"},
        {"/a$b", R"("/a\\$b")"},
        {"/a\\b", R"("/a\\\\b")"},
        {"/a%b", R"("/a%%b")"},
        {"/a'b", R"("/a'b")"},
        {"/a;b&c|d<e>f(g)h*i?j#k~l", R"("/a;b&c|d<e>f(g)h*i?j#k~l")"},
        {"/a\tb", R"("/a\tb")"},
        {"/a\nb", R"("/a\nb")"},
        {"/a\rb", R"("/a\rb")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopExecValue(wxString::FromUTF8(c.path)), wxString::FromUTF8(c.exec))
            << c.path;
    }
}
