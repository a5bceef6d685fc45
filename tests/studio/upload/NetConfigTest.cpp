/*
 * Checks that the settings dialog shows the shared FTP target when it is built and writes it back
 * only on an accepted OK. Most of the cases concern the port, which is typed as text, kept in a
 * signed 16-bit field and read as 0 to 65535. Every row has to end with the dialog unloaded,
 * because instance() would otherwise return the old one with the last row's boxes. Message boxes
 * are answered in advance through DialogSeam.
 */
#include "studio/upload/NetConfig.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"

#include <gtest/gtest.h>

using studio::Globals;
using studio::NetConfig;

namespace {

void setTarget(const QString &url, std::int16_t port, const QString &directory) {
    // Cleared first, so fields not set below do not keep values from an earlier row.
    Globals.FtpTarget = {};
    Globals.FtpTarget.URL = url;
    Globals.FtpTarget.Port = port;
    Globals.FtpTarget.Username = "user";
    Globals.FtpTarget.Password = "pass";
    Globals.FtpTarget.Directory = directory;
}

} // namespace

TEST(NetConfig, ShowsTheTargetWithPortZeroAsAnEmptyBox) {
    struct Row {
        std::int16_t port;
        QString shown;
    };
    // 60000 is stored as -5536, and the box must show the unsigned number again.
    const Row rows[] = {{0, ""}, {21, "21"}, {static_cast<std::int16_t>(60000), "60000"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.port);
        setTarget("ftp.example", row.port, "www");
        NetConfig &dialog = NetConfig::instance();
        EXPECT_EQ(dialog.windowTitle(), "Internet Settings");
        EXPECT_EQ(dialog.frmFTP_Address->text(), "ftp.example");
        EXPECT_EQ(dialog.frmFTP_Port->text(), row.shown);
        EXPECT_EQ(dialog.frmFTP_Username->text(), "user");
        EXPECT_EQ(dialog.frmFTP_Password->text(), "pass");
        EXPECT_EQ(dialog.frmFTP_Password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.frmFTP_Directory->text(), "www");
        dialog.Cancel_button_Click();
        EXPECT_FALSE(NetConfig::loaded());
    }
}

TEST(NetConfig, OkStoresTheBoxesAndCancelDoesNot) {
    struct Row {
        QString portBox;
        std::optional<int> port; // nothing: refused with a message, the dialog stays
    };
    // Text is read from its leading number: spaces before it and letters after it are ignored,
    // 21.5 is rounded to 22, and no number at all gives 0. 65536 and -1 lie just outside the range
    // on either side.
    const Row rows[] = {
        {"", 0},    {"2121", 2121},   {" 2121abc", 2121},      {"21.5", 22},
        {"abc", 0}, {"65535", 65535}, {"65536", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.portBox.toStdString());
        setTarget("old", 21, "");
        NetConfig &dialog = NetConfig::instance();
        dialog.frmFTP_Address->setText("127.0.0.1");
        dialog.frmFTP_Port->setText(row.portBox);
        dialog.frmFTP_Username->setText("me");
        dialog.frmFTP_Password->setText("secret");
        dialog.frmFTP_Directory->setText("up");
        // An accepted row shows no message and leaves its OK unused, so the queue is emptied
        // before the next answer goes in.
        ui::DialogSeam::clear();
        ui::DialogSeam::push(ui::vbOK);
        dialog.ok_button_Click();
        if (!row.port) {
            EXPECT_TRUE(NetConfig::loaded());
            // A bad port refuses the whole form: the address typed above is not stored either.
            EXPECT_EQ(Globals.FtpTarget.URL, "old");
            ASSERT_TRUE(ui::DialogSeam::lastShown());
            EXPECT_TRUE(ui::DialogSeam::lastShown()->text.contains("port"));
            dialog.Cancel_button_Click();
            EXPECT_EQ(Globals.FtpTarget.URL, "old");
            continue;
        }
        EXPECT_FALSE(NetConfig::loaded());
        EXPECT_EQ(Globals.FtpTarget.URL, "127.0.0.1");
        // Read back as unsigned, since 65535 is held as -1.
        EXPECT_EQ(static_cast<std::uint16_t>(Globals.FtpTarget.Port), *row.port);
        EXPECT_EQ(Globals.FtpTarget.Username, "me");
        EXPECT_EQ(Globals.FtpTarget.Password, "secret");
        EXPECT_EQ(Globals.FtpTarget.Directory, "up");
    }
    ui::DialogSeam::clear();
}
