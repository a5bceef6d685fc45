/*
 * Checks that the temporary folder follows TMPDIR with one closing slash, /tmp/ if empty, and that
 * an untranslated text returns unchanged.
 */
#include "common/languageroutines/Languageroutines.h"

#include <gtest/gtest.h>

namespace {

TEST(Languageroutines, TempFolderEndsInOneSlash) {
    struct Row {
        const char *tmpdir;
        QString folder;
    } const rows[] = {{"/var/tmp", "/var/tmp/"}, {"/var/tmp/", "/var/tmp/"}, {"", "/tmp/"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.tmpdir);
        // The variable stays set for the whole test process afterwards.
        qputenv("TMPDIR", r.tmpdir);
        EXPECT_EQ(languageroutines::TempFolder(), r.folder);
    }
}

TEST(Languageroutines, UntranslatedTextsAreShownAsTheyAre) {
    qputenv("XDG_DATA_HOME", "/nonexistent-morvanel-test");
    EXPECT_EQ(languageroutines::TranslateText("Connecting..."), "Connecting...");
}

} // namespace
