// Reading the update document from the loopback HTTPS server.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "test_server.h"
#include "ui/language.h"
#include "update/local_copies.h"
#include "update/update_check.h"

namespace {

// Each test writes an XML document to this path on the shared server, points a ReadUpdate at it
// and compares what ReadUpdateInfo returns and stores: versions, notes, signature and the local
// copy. The running version is given as "1.0.0 Beta" throughout, so 1.0.0 already counts as newer.
// Because the tests share one server and one path, each has to write or remove the document before
// it reads, and they cannot run side by side against the same folder.
const char kDocument[] = "download/" QUIETLIGHT_UPDATE_DOCUMENT_NAME;

// A quiet check (as at start-up: no message box without a display) of the server's document,
// and what it read.
class ReadUpdate {
public:
    explicit ReadUpdate(int port = 0, const std::string& base = "", int language = kLangEnglish)
        : m_check(UpdateCheckKind::AtStartup,
                  UpdateSite(server.Url(base, port), "Quietlight", language), "Quietlight",
                  "1.0.0 Beta") {}
    UpdateResult Run() { return m_check.Run(document); }
    // Whether this run's local copy of the document is in the private folder.
    static bool LocalCopyLeft() { return access(LocalDocumentPath().fn_str(), F_OK) == 0; }

    UpdateDocument document;

private:
    UpdateCheck m_check;
};

// One field of every release read, newest first, joined by "|".
std::string Joined(const UpdateDocument& document, wxString Release::*field) {
    std::string text;
    for (size_t i = 0; i < document.releases.size(); ++i)
        text += (i ? "|" : "") + (document.releases[i].*field).utf8_string();
    return text;
}

} // namespace

TEST(UpdateDocument, WhatACheckReads) {
    const struct {
        const char* what;
        const char* document;  // null: no document on the server (404)
        UpdateResult result;
        const char* versions;
        const char* notes;
    } cases[] = {
        {"two newer versions, newest first",
         "<root><update version='1.0.1'><en>one</en><fr>un</fr></update>"
         "<update version='1.0.0'><en>zero</en></update></root>",
         UpdateResult::NewerVersions, "1.0.1|1.0.0", "one|zero"},
        {"the running version first",
         "<root><update version='1.0.0 Beta'/><update version='2.0.0'/></root>",
         UpdateResult::NothingNewer, "", ""},
        {"reading stops at the first older entry",
         "<root><update version='0.9.0'/><update version='2.0.0'/></root>",
         UpdateResult::NothingNewer, "", ""},
        {"an entry without a version ends the list",
         "<root><update version='1.2.0'><en>a</en></update><update><en>b</en></update>"
         "<update version='1.1.0'/></root>", UpdateResult::NewerVersions, "1.2.0", "a"},
        {"the first entry without a version", "<root><update/><update version='2.0.0'/></root>",
         UpdateResult::NothingNewer, "", ""},
        {"declaration, comments and other elements are skipped",
         "<?xml version='1.0' encoding='UTF-8'?><!-- site --><root><news/>"
         "<update version='1.1.0 RC1'><de>x</de><en><![CDATA[<b>bold</b> &amp;]]></en>"
         "<en>second</en></update></root>",
         UpdateResult::NewerVersions, "1.1.0 RC1", "<b>bold</b> &amp;"},
        {"escaped markup in the notes",
         "<root><update version='2.0.0'>"
         "<en>&lt;ul&gt;&lt;li&gt;x&lt;/li&gt;&lt;/ul&gt;</en></update></root>",
         UpdateResult::NewerVersions, "2.0.0", "<ul><li>x</li></ul>"},
        {"notes missing or starting with an element",
         "<root><update version='2.0.0'/><update version='1.5.0'><en><b>x</b></en></update></root>",
         UpdateResult::NewerVersions, "2.0.0|1.5.0", "|"},
        {"an empty root", "<root/>", UpdateResult::Unreadable, "", ""},
        {"a root without entries", "<root><news/></root>", UpdateResult::Unreadable, "", ""},
        {"no root", "<site><update version='2.0.0'/></site>", UpdateResult::Unreadable, "", ""},
        {"malformed XML", "<root><update version='2.0.0'></root>", UpdateResult::Unreadable, "", ""},
        {"not XML at all", "Just text", UpdateResult::Unreadable, "", ""},
        {"a 404 error page", nullptr, UpdateResult::Unreadable, "", ""},
    };
    for (const auto& c : cases) {
        if (c.document) server.Serve(kDocument, c.document);
        else server.Remove(kDocument);
        ReadUpdate update;
        EXPECT_EQ(update.Run(), c.result) << c.what;
        // The local copy goes once it is read, whether or not it could be understood.
        EXPECT_FALSE(update.LocalCopyLeft()) << c.what;
        EXPECT_EQ(Joined(update.document, &Release::version), c.versions) << c.what;
        EXPECT_EQ(Joined(update.document, &Release::notes), c.notes) << c.what;
    }
}

TEST(UpdateDocument, FrenchNotesForAFrenchDisplay) {
    server.Serve(kDocument, "<root><update version='1.0.1'><en>Fixes</en>"
                            "<fr>Corrections \xc3\xa0 la vol\xc3\xa9\x65</fr></update></root>");
    ReadUpdate french(0, "", kLangFrench);
    ReadUpdate english(0, "", kLangEnglish);
    ASSERT_EQ(french.Run(), UpdateResult::NewerVersions);
    EXPECT_EQ(french.document.releases[0].notes, wxString::FromUTF8("Corrections à la volée"));
    ASSERT_EQ(english.Run(), UpdateResult::NewerVersions);
    EXPECT_EQ(english.document.releases[0].notes, "Fixes");
}

TEST(UpdateDocument, TheNewestEntryCarriesTheInstallersSignature) {
    server.Serve(kDocument, "<root><update version='1.2.0' signature='c2lnbmF0dXJl'/>"
                            "<update version='1.1.0' signature='b2xk'/></root>");
    ReadUpdate update;
    ASSERT_EQ(update.Run(), UpdateResult::NewerVersions);
    EXPECT_EQ(update.document.signature, "c2lnbmF0dXJl");
}

// The sample that the release tool's test publishes onto: what the tool writes is what a check
// reads, entities, line breaks and all.
TEST(UpdateDocument, TheSampleDocumentAsTheReleaseToolWritesIt) {
    std::ifstream sample(QL_UPDATE_DOCUMENT_SAMPLE, std::ios::binary);
    ASSERT_TRUE(sample) << QL_UPDATE_DOCUMENT_SAMPLE;
    std::ostringstream text;
    text << sample.rdbuf();
    server.Serve(kDocument, text.str());
    ReadUpdate update;
    ASSERT_EQ(update.Run(), UpdateResult::NewerVersions);
    // Newest first, down to the running version ("1.0.0 Beta"), which is not offered.
    EXPECT_EQ(Joined(update.document, &Release::version), "1.1.0|1.0.1");
    EXPECT_EQ(Joined(update.document, &Release::notes),
              "<p>What is new:</p>\n<ul><li>the menu opens faster</li></ul>|"
              "<p>Fixes the tray menu & the French texts.</p>");
    EXPECT_EQ(update.document.signature,
              "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+Pw==");
}

TEST(UpdateDocument, UnreachableOrUntrustedServerIsAFailure) {
    server.Serve(kDocument, "<root><update version='2.0.0'/></root>");
    for (int port : {server.closedPort, server.untrustedPort, server.wrongHostPort}) {
        ReadUpdate update(port);
        // Read wrongly, the run would show the offer and wait for a person: stop here instead.
        ASSERT_EQ(update.Run(), UpdateResult::Unreadable) << port;
        EXPECT_FALSE(update.LocalCopyLeft()) << port;
        // Nothing is handed on to the offer.
        EXPECT_FALSE(update.document.NewerFound()) << port;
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
        EXPECT_EQ(atLimit.Run(), UpdateResult::NewerVersions) << base;

        server.Serve(kDocument, sized((1 << 20) + 1));
        ReadUpdate over(0, base);
        EXPECT_EQ(over.Run(), UpdateResult::Unreadable) << base;
        EXPECT_FALSE(over.LocalCopyLeft()) << base;
    }
}
