/*
 * Seals and opens byte arrays against a real key file and checks which values open again. The
 * store folder comes from an environment variable, so pointing it at another temporary folder
 * stands in for another user. Sealing creates the key when the folder has none, which is why tests
 * about the key file seal something or write the file first.
 */
#include "platform/protect/DataProtection.h"
#include "platform/basic/RuntimeError.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace protect;

class DataProtectionTest : public ::testing::Test {
protected:
    void SetUp() override { useStore(userA); }
    // Lasts until the next call: the variable belongs to the process, so SetUp sets it afresh for
    // each test.
    void useStore(const testing_support::TempFolder &folder) {
        qputenv("MORVANEL_CONFIG_HOME", folder.path().toUtf8());
    }
    testing_support::TempFolder userA;
    testing_support::TempFolder userB;
};

TEST_F(DataProtectionTest, SealedBytesOpenForTheSameUserOnly) {
    // The third value has a zero byte inside, so its length of 9 is given; without it the text
    // would stop after 7 bytes.
    for (const QByteArray &plain :
         {QByteArray(), QByteArray("secret"), QByteArray("a,b=c d\0e", 9), QByteArray(4000, 'x')}) {
        const QByteArray sealed = protectBytes(plain);
        // Every byte array contains the empty one, so the empty value is left out of this check.
        EXPECT_FALSE(sealed.contains(plain) && !plain.isEmpty());
        EXPECT_EQ(unprotectBytes(sealed), plain);
    }
    const QByteArray sealedForA = protectBytes("password");
    useStore(userB);
    EXPECT_EQ(unprotectBytes(sealedForA), std::nullopt); // no key at all yet
    // Sealing is called only for its side effect: it gives B a key, so the next refusal comes from
    // a wrong key and not an absent one.
    protectBytes("makes B's key");
    EXPECT_EQ(unprotectBytes(sealedForA), std::nullopt); // another user's key
}

TEST_F(DataProtectionTest, DamagedValuesAreUnprotectable) {
    const QByteArray sealed = protectBytes("password");
    QByteArray flipped = sealed;
    flipped[flipped.size() - 1] = static_cast<char>(flipped[flipped.size() - 1] ^ 1);
    // In order: nothing, too little, one byte cut off, one bit changed at the end, and a different
    // first byte.
    const QByteArray rows[] = {QByteArray(), QByteArray("x"), sealed.left(sealed.size() - 1),
                               flipped, QByteArray(1, '\x02') + sealed.mid(1)};
    for (const QByteArray &damaged : rows)
        EXPECT_EQ(unprotectBytes(damaged), std::nullopt) << damaged.toHex().toStdString();
}

TEST_F(DataProtectionTest, TheKeyFileIsPrivateToTheUser) {
    protectBytes("x");
    const QFileInfo key(keyFilePath());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(key.size(), 32);
}

TEST_F(DataProtectionTest, AnEmptyKeyLeftByADeadProcessIsReplaced) {
    testing_support::writeFile(keyFilePath(), QByteArray());
    const QByteArray sealed = protectBytes("password");
    EXPECT_EQ(unprotectBytes(sealed), QByteArray("password"));
    EXPECT_EQ(QFileInfo(keyFilePath()).size(), 32);
    // The key must be the only file listed, so replacing the empty one may not leave a second file
    // beside it.
    EXPECT_EQ(QDir(userA.path()).entryList(QDir::Files), QStringList{"protect.key"});
}

TEST_F(DataProtectionTest, AKeyOfTheWrongSizeIsKeptAndReported) {
    testing_support::writeFile(keyFilePath(), "short");
    EXPECT_THROW(protectBytes("password"), basic::RuntimeError);
    EXPECT_EQ(QFileInfo(keyFilePath()).size(), 5);
}
