/*
 * Runs the translator against real catalog files. The fixture points XDG_DATA_HOME at a temporary
 * folder and creates the catalog folder, and a test that needs a catalog writes its tab-separated
 * lines before building the translator. Lookups are then compared with the expected text, which is
 * the source text itself when no usable translation exists.
 */
#include "platform/translate/TextTranslator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TextTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataHome.isValid());
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        QDir().mkpath(translate::TextTranslator::catalogFolder());
    }
    void writeCatalog(const QString &language, const QByteArray &lines) {
        QFile file(translate::TextTranslator::catalogFolder() + "/" + language + ".txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
    }
    QTemporaryDir dataHome;
};

TEST_F(TextTranslatorTest, LooksTextsUpInTheCatalogOfTheLanguage) {
    // Four kinds of line: a full pair, an empty translation, a line with no tab and one with no
    // source. Only the first changes a text.
    writeCatalog("de", "Streaming\tÜbertragung\nReady\t\nbroken line\n\tno source\n");
    const translate::TextTranslator translator("de_AT");
    struct Row {
        QString text;
        QString shown;
    } const rows[] = {
        {"Streaming", QString::fromUtf8("Übertragung")},
        {"Ready", "Ready"}, // an empty translation never empties the text
        {"Not listed", "Not listed"},
        {"", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(translator.translate(r.text, 0), r.shown);
    }
}

TEST_F(TextTranslatorTest, AMissingCatalogShowsEveryTextAsItIs) {
    const translate::TextTranslator translator("xx_YY");
    EXPECT_EQ(translator.translate("on web...", 0), "on web...");
}

TEST_F(TextTranslatorTest, TheFullLocaleNameWinsOverTheLanguage) {
    writeCatalog("pt", "Ready\tPronto\n");
    writeCatalog("pt_BR", "Ready\tPronto!\n");
    EXPECT_EQ(translate::TextTranslator("pt_BR").translate("Ready", 0), "Pronto!");
    // pt_PT has no file of its own, so the lookup falls back to pt.
    EXPECT_EQ(translate::TextTranslator("pt_PT").translate("Ready", 0), "Pronto");
}

} // namespace
