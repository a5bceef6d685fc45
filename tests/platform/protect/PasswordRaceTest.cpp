// Programs started together save passwords at the same moment, each sealing its own with the
// user's key: every save works and every password reads back, whether the key was missing or
// left empty by a process that died.
#include "platform/protect/DataProtection.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr int RacingPrograms = 12;
constexpr int Rounds = 10;

QString passwordOf(int program) {
    return QStringLiteral("secret of program %1").arg(program);
}

// Each program keeps its password in a store of its own, so only the key is shared.
QString applicationOf(int program) {
    return QStringLiteral("Program%1").arg(program);
}

std::optional<QString> readBack(int program) {
    const QString stored = settings::getSetting(applicationOf(program), QStringLiteral("Passwords"),
                                                QStringLiteral("PASSWORD"));
    const auto plain = protect::unprotectBytes(QByteArray::fromBase64(stored.toLatin1()));
    if (!plain) return std::nullopt;
    return QString::fromUtf8(*plain);
}

} // namespace

TEST(PasswordRace, EverySaveOfTwelveRacingProgramsWorksAndReadsBack) {
    std::vector<QStringList> savers;
    for (int program = 0; program < RacingPrograms; ++program)
        savers.push_back({applicationOf(program), QStringLiteral("PASSWORD"), passwordOf(program)});
    enum class KeyBefore { None, Empty };
    for (const KeyBefore before : {KeyBefore::None, KeyBefore::Empty}) {
        for (int round = 0; round < Rounds; ++round) {
            SCOPED_TRACE(testing::Message() << (before == KeyBefore::None ? "no key" : "empty key")
                                            << ", round " << round);
            testing_support::TempFolder store;
            qputenv("MORVANEL_CONFIG_HOME", store.path().toUtf8());
            if (before == KeyBefore::Empty) testing_support::writeFile(protect::keyFilePath(), {});
            const auto outcomes =
                testing_support::raceTogether(QStringLiteral(PASSWORD_SAVER), savers);
            for (int program = 0; program < RacingPrograms; ++program) {
                EXPECT_EQ(outcomes[program].exitCode, 0)
                    << "program " << program << ": " << outcomes[program].errorOutput.toStdString();
                EXPECT_EQ(readBack(program), passwordOf(program)) << "program " << program;
            }
        }
    }
}
