// Reading the update document from the loopback HTTPS server.
#include <gtest/gtest.h>

#include <unistd.h>

#include "test_server.h"
#include "ui/language.h"
#include "update/nupdate.h"

namespace {

const char kDocument[] = "download/QuietlightUpdate.xml";

class ReadUpdate : public NUpdate {
public:
    explicit ReadUpdate(int port = 0, const std::string& base = "")
        : NUpdate(server.Url(base, port), "download/", "Quietlight", "1.0.0 Beta", 0) {}
    wxString Signature() const { return m_signature; }
    // Whether the local copy of the document is in the private folder.
    bool LocalCopyLeft() const { return access((m_tempDir + m_xmlFileName).fn_str(), F_OK) == 0; }
};

std::string Joined(const wxArrayString& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "|" : "") + items[i].utf8_string();
    return text;
}

} // namespace

TEST(UpdateDocument, WhatACheckReads) {
    const struct {
        const char* what;
        const char* document;  // null: no document on the server (404)
        int result;
        const char* versions;
        const char* notes;
    } cases[] = {
        {"two newer versions, newest first",
         "<root><update version='1.0.1'><en>one</en><fr>un</fr></update>"
         "<update version='1.0.0'><en>zero</en></update></root>",
         1, "1.0.1|1.0.0", "one|zero"},
        {"the running version first", "<root><update version='1.0.0 Beta'/>"
                                      "<update version='2.0.0'/></root>", 0, "", ""},
        {"reading stops at the first older entry", "<root><update version='0.9.0'/>"
                                                   "<update version='2.0.0'/></root>", 0, "", ""},
        {"an entry without a version ends the list",
         "<root><update version='1.2.0'><en>a</en></update><update><en>b</en></update>"
         "<update version='1.1.0'/></root>", 1, "1.2.0", "a"},
        {"the first entry without a version", "<root><update/><update version='2.0.0'/></root>",
         0, "", ""},
        {"declaration, comments and other elements are skipped",
         "<?xml version='1.0' encoding='UTF-8'?><!-- site --><root><news/>"
         "<update version='1.1.0 RC1'><de>x</de><en><![CDATA[<b>bold</b> &amp;]]></en>"
         "<en>second</en></update></root>",
         1, "1.1.0 RC1", "<b>bold</b> &amp;"},
        {"escaped markup in the notes", "<root><update version='2.0.0'>"
                                         "<en>&lt;ul&gt;&lt;li&gt;x&lt;/li&gt;&lt;/ul&gt;</en>"
                                         "</update></root>", 1, "2.0.0", "<ul><li>x</li></ul>"},
        {"notes missing or starting with an element",
         "<root><update version='2.0.0'/><update version='1.5.0'><en><b>x</b></en></update></root>",
         1, "2.0.0|1.5.0", "|"},
        {"an empty root", "<root/>", -1, "", ""},
        {"a root without entries", "<root><news/></root>", -1, "", ""},
        {"no root", "<site><update version='2.0.0'/></site>", -1, "", ""},
        {"malformed XML", "<root><update version='2.0.0'></root>", -1, "", ""},
        {"not XML at all", "Just text", -1, "", ""},
        {"a 404 error page", nullptr, -1, "", ""},
    };
    for (const auto& c : cases) {
        if (c.document) server.Serve(kDocument, c.document);
        else server.Remove(kDocument);
        ReadUpdate update;
        EXPECT_EQ(update.ReadUpdateInfo(), c.result) << c.what;
        // A document that could not be read is not left behind.
        EXPECT_EQ(update.LocalCopyLeft(), c.result != -1) << c.what;
        EXPECT_EQ(Joined(update.Versions()), c.versions) << c.what;
        EXPECT_EQ(Joined(update.Notes()), c.notes) << c.what;
    }
}

TEST(UpdateDocument, FrenchNotesForAFrenchDisplay) {
    server.Serve(kDocument, "<root><update version='1.0.1'><en>Fixes</en>"
                            "<fr>Corrections \xc3\xa0 la vol\xc3\xa9\x65</fr></update></root>");
    ReadUpdate french;
    french.SetLanguage(kLangFrench);
    ReadUpdate english;
    english.SetLanguage(kLangEnglish);
    ASSERT_EQ(french.ReadUpdateInfo(), 1);
    EXPECT_EQ(french.Notes()[0], wxString::FromUTF8("Corrections à la volée"));
    ASSERT_EQ(english.ReadUpdateInfo(), 1);
    EXPECT_EQ(english.Notes()[0], "Fixes");
}

TEST(UpdateDocument, TheNewestEntryCarriesTheInstallersSignature) {
    server.Serve(kDocument, "<root><update version='1.2.0' signature='c2lnbmF0dXJl'/>"
                            "<update version='1.1.0' signature='b2xk'/></root>");
    ReadUpdate update;
    ASSERT_EQ(update.ReadUpdateInfo(), 1);
    EXPECT_EQ(update.Signature(), "c2lnbmF0dXJl");
}

TEST(UpdateDocument, UnreachableOrUntrustedServerIsAFailure) {
    server.Serve(kDocument, "<root><update version='2.0.0'/></root>");
    for (int port : {server.closedPort, server.untrustedPort, server.wrongHostPort}) {
        ReadUpdate update(port);
        // Read wrongly, Check would show the offer and wait for a person: stop here instead.
        ASSERT_EQ(update.ReadUpdateInfo(), -1) << port;
        EXPECT_FALSE(update.LocalCopyLeft()) << port;
        EXPECT_EQ(update.Check(), -1) << port;   // quiet: no message box without a display
    }
}

TEST(UpdateDocument, ADocumentOverOneMebibyteIsNotReadNorKept) {
    const std::string head = "<root><update version='2.0.0'><en>new</en></update><!--";
    const std::string tail = "--></root>";
    const auto sized = [&](size_t size) {
        return head + std::string(size - head.size() - tail.size(), 'x') + tail;
    };
    // With a length announced, and without (as an endless document is sent).
    for (const std::string base : {"", "chunked/"}) {
        server.Serve(kDocument, sized(1 << 20));
        ReadUpdate atLimit(0, base);
        EXPECT_EQ(atLimit.ReadUpdateInfo(), 1) << base;

        server.Serve(kDocument, sized((1 << 20) + 1));
        ReadUpdate over(0, base);
        EXPECT_EQ(over.ReadUpdateInfo(), -1) << base;
        EXPECT_FALSE(over.LocalCopyLeft()) << base;
    }
}
