/*
 * Writes numbered FTP server settings and checks what the list reader makes of them: how many
 * entries it reads, which defaults fill the gaps and which values make an entry unusable. The
 * tests share one application name and one settings section, so values written by one can still be
 * there for the next.
 */
#include "common/ftpserverlist/FtpServerList.h"

#include "common/programsettings/ProgramSettings.h"
#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

using namespace ftpserverlist;
using programsettings::WriteSetting;

const QString App = QStringLiteral("Nidora");

TEST(FtpServerList, ReadsEntriesOneToServersWithTheirDefaults) {
    // Numbers are read despite a leading space. With a count of 3, entry 3 is listed although
    // nothing was written for it, and entry 4 is ignored although it has an address.
    WriteSetting(App, "FTP", "SERVERS", " 3");
    WriteSetting(App, "FTP", "ADDRESS00001", "ftp.one");
    WriteSetting(App, "FTP", "PORT00001", " 2121");
    WriteSetting(App, "FTP", "LOGIN00001", "cam");
    programsettings::WriteProtectedSetting(App, "FTP", "PASSWORD00001", "pw");
    WriteSetting(App, "FTP", "URL00001", "/www/cam");
    WriteSetting(App, "FTP", "ADDRESS00002", "ftp.two");
    WriteSetting(App, "FTP", "ADDRESS00004", "never read");

    const auto entries = ReadFtpServerList(App);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Address, "ftp.one");
    EXPECT_EQ(entries[0].Port, 2121);
    EXPECT_EQ(entries[0].Password, QString("pw"));
    EXPECT_EQ(entries[0].Directory, "/www/cam");
    EXPECT_EQ(entries[1].Port, 21) << "missing port is the FTP default";
    EXPECT_EQ(entries[1].Password, QString()) << "missing password is empty, not unreadable";
    EXPECT_EQ(entries[2].Address, "");
    EXPECT_EQ(entries[2].Number, 3);
    for (const auto &e : entries)
        EXPECT_TRUE(e.unusableReason().isEmpty()) << e.Number;
}

TEST(FtpServerList, UnusableEntriesSayWhy) {
    // Ports from 0 to 65535 are accepted. The last row has a good port but a stored password that
    // cannot be unsealed.
    struct Row {
        const char *port;
        const char *sealed;
        bool usable;
    } const rows[] = {
        {"0", nullptr, true},   {"65535", nullptr, true}, {"70000", nullptr, false},
        {"-1", nullptr, false}, {"21", "damaged", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.port);
        WriteSetting(App, "FTP", "SERVERS", "1");
        WriteSetting(App, "FTP", "PORT00001", r.port);
        // Stores the raw text, bypassing the protection that WriteProtectedSetting applies.
        settings::saveSetting(App, "FTP", "PASSWORD00001", r.sealed ? r.sealed : "");
        EXPECT_EQ(ReadFtpServerEntry(App, 1).unusableReason().isEmpty(), r.usable);
    }
}

TEST(FtpServerList, KeysCarryFiveDigitNumbers) {
    EXPECT_EQ(EntryKey("ADDRESS", 1), "ADDRESS00001");
    EXPECT_EQ(EntryKey("URL", 12345), "URL12345");
    // A count that is no number reads as zero servers.
    WriteSetting(App, "FTP", "SERVERS", "junk");
    EXPECT_EQ(ServerCount(App), 0);
}

} // namespace
