// The update list and the installer addresses it names, read without a network.
#include "controls/update/AutoUpdateFile.h"
#include "controls/update/Ulma.h"
#include "controls/update/ctlWSDownloader.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(AutoUpdateFile, ReadsHeaderVersionAndLanguageEntries) {
    const AutoUpdateFile list(QStringLiteral("Studio AUTOUPDATE File\r\nVERSION=2010006\r\nNew!\r\n"
                                             "http://h/a.sh\r\nde  http://h/de.sh\r\n%0\r\n"
                                             "deut\r\nfr  http://h/fr.sh\r\nNouveau\r\n"));
    // The list says "Studio AUTOUPDATE File", so this match must ignore case.
    EXPECT_TRUE(list.isListOf(QStringLiteral("studio")));
    EXPECT_FALSE(list.isListOf(QStringLiteral("webcam")));
    EXPECT_TRUE(list.hasVersionKey());
    EXPECT_EQ(list.newestVersion(), 2010006.0);
    // The key is the four-character code, so two-letter languages are asked for with two blanks
    // after them.
    EXPECT_EQ(list.languageEntry(QStringLiteral("de  ")), 4);
    EXPECT_EQ(list.languageEntry(QStringLiteral("fr  ")), 7);
    EXPECT_EQ(list.languageEntry(QStringLiteral("it  ")), std::nullopt);

    // Unlike the header, the key counts only in capitals.
    EXPECT_FALSE(
        AutoUpdateFile(QStringLiteral("studio autoupdate file\r\nversion=3")).hasVersionKey());
    // Bare line feeds separate nothing: the whole text is line 0.
    const AutoUpdateFile bare(QStringLiteral("studio autoupdate file\nVERSION=3\n"));
    EXPECT_EQ(bare.lineCount(), 1);
    EXPECT_FALSE(bare.isListOf(QStringLiteral("studio")));
}

TEST(AutoUpdateFile, LanguageCodeIsFourCharacters) {
    struct Row {
        QString language;
        QString code;
    };
    // Short codes are filled up with blanks and long ones cut: "x" gains three blanks, "deutsch"
    // becomes "deut".
    const Row rows[] = {{"de", "de  "}, {"engl", "engl"}, {"deutsch", "deut"}, {"x", "x   "}};
    for (const auto &row : rows)
        EXPECT_EQ(AutoUpdateFile::languageCode(row.language), row.code);
}

TEST(AutoUpdateFile, InstallerAddressesAreTakenApartOrRefused) {
    struct Row {
        QString url;
        bool accepted;
        QString host;
        int port;
        QString path;
    };
    // The scheme may be left out and the port is then 80; the path comes back without its leading
    // slash. Ports 1 to 65535 pass, while 0, 65536 and "8a" refuse the whole address, as do a
    // missing host or path, another scheme, and a blank, tab or line break in the path.
    const Row rows[] = {
        {"http://updates.example/folder/setup.sh", true, "updates.example", 80, "folder/setup.sh"},
        {"updates.example/setup.sh", true, "updates.example", 80, "setup.sh"},
        {"http://127.0.0.1:8081/a/b.sh", true, "127.0.0.1", 8081, "a/b.sh"},
        {"http://h:65535/x", true, "h", 65535, "x"},
        {"http://h:0/x", false, {}, 0, {}},
        {"http://h:65536/x", false, {}, 0, {}},
        {"http://h:8a/x", false, {}, 0, {}},
        {"http://:80/x", false, {}, 0, {}},
        {"https://h/x", false, {}, 0, {}},
        {"ftp://h/x", false, {}, 0, {}},
        {"http://h", false, {}, 0, {}},
        {"/x", false, {}, 0, {}},
        {"http://h/x y", false, {}, 0, {}},
        {"http://h/x\r\nHost: evil", false, {}, 0, {}},
        {"http://h/x\tz", false, {}, 0, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.url.toStdString());
        const auto address = parseInstallerAddress(row.url);
        // Must be an ASSERT: with an EXPECT, a row wrongly refused or accepted would go on to the
        // comparisons with nothing valid to compare.
        ASSERT_EQ(address.has_value(), row.accepted);
        if (!address) continue;
        EXPECT_EQ(address->host, row.host);
        EXPECT_EQ(address->port, row.port);
        EXPECT_EQ(address->path, row.path);
    }
}

TEST(AutoUpdateFile, VersionTextIsPlainDecimalInEveryLocale) {
    // A default-constructed QLocale takes the current default, which is put back at the end.
    const QLocale before;
    for (const char *name : {"C", "de_DE", "fr_FR"}) {
        SCOPED_TRACE(name);
        // Qt's default locale and the C library's are separate settings, and number formatting may
        // follow either, so both change.
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        std::setlocale(LC_ALL, name);
        EXPECT_EQ(Ulma::versionText(2010005.0), QStringLiteral("2010005"));
        EXPECT_EQ(Ulma::versionText(3500139.0), QStringLiteral("3500139"));
        // The value that would show a decimal comma: German writes 2,5. The whole numbers above
        // would show group separators instead.
        EXPECT_EQ(Ulma::versionText(2.5), QStringLiteral("2.5"));
    }
    // Both settings hold for the whole process and would otherwise reach the tests that run later.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
}

TEST(ctlWSDownloader, SpeedLineShowsKilobytesAndKilobits) {
    const QLocale before;
    // The comma expected in "1,234" is the US group separator, so the default locale is fixed
    // here.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Row {
        qint64 value, maximum, bits;
        QString line;
    };
    // All three numbers are divided by 1024 and cut to whole ones: 1,024,000 bytes give 1000 and
    // 1,023 give 0. The speed has at least two digits, so 5 shows as "05", and is grouped from a
    // thousand up; the kilobyte counts are not grouped.
    const Row rows[] = {
        {1'024'000, 2'048'000, 81'920, "1000 Kb of 2000 Kb at 80 Kbps"},
        {1023, 100, 5 * 1024, "0 Kb of 0 Kb at 05 Kbps"},
        {0, 0, 0, "0 Kb of 0 Kb at 00 Kbps"},
        {2'048'000, 2'048'000, 1024 * 1234, "2000 Kb of 2000 Kb at 1,234 Kbps"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ctlWSDownloader::speedText(row.value, row.maximum, row.bits), row.line);
    QLocale::setDefault(before);
}
