// The password prompt over a real settings store with sealed passwords; its boxes are
// answered through the dialog seam.
#include "common/password/frmPassword.h"
#include "common/programsettings/ProgramSettings.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The two application names select separate settings trees, so a password stored for one is not
// the one the other's prompt compares with.
const QString Webcam = QStringLiteral("VELSTRO");
const QString Monitor = QStringLiteral("Nidora");

// Chooses how storePassword fills the setting: Sealed goes through the protected writer and can be
// read back, Unreadable leaves text that the protected reader turns down.
enum class Stored { Sealed, Unreadable };

// Both forms land in the same PREF/PASSWORD value, so a later call for the same application
// replaces the earlier one. With Unreadable the password argument is ignored, and the plain
// WriteSetting is used on purpose: the protected writer would seal the text and make it readable
// again.
void storePassword(const QString &application, const QString &password, Stored how) {
    if (how == Stored::Sealed)
        programsettings::WriteProtectedSetting(application, QStringLiteral("PREF"),
                                               QStringLiteral("PASSWORD"), password);
    else // well-formed, but sealed by nobody this user's key can open
        programsettings::WriteSetting(application, QStringLiteral("PREF"),
                                      QStringLiteral("PASSWORD"),
                                      QString::fromLatin1(QByteArray(48, 'x').toBase64()));
}

// Key by key, as a keyboard sends them, letters beyond ASCII included.
void typeKeys(QLineEdit *box, const QString &text) {
    // The character travels as the event's text with an unknown key code, because the line edit
    // inserts the text and a key code could not express a character such as €. One event is sent
    // per UTF-16 unit.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// The defaults let a row name only what matters: {"Sesam 9"} types and presses Enter, while
// {"Sesam 9!", 1} types eight characters, deletes the last and then presses Enter.
struct Entry {
    QString typed;
    int backspaces = 0;
    Qt::Key closingKey = Qt::Key_Return;
};

struct Outcome {
    bool accepted;
    std::optional<QString> message; // the box the user saw, if any
};

// Types into a prompt of `application`, closes it with the key and reports the verdict and the
// box shown. An answer waits in the seam so a box never blocks; one left over means none came.
Outcome enter(const QString &application, const Entry &entry) {
    // Clearing comes before pushing, so that exactly one answer is waiting. A leftover from an
    // earlier prompt would make pending() true even after a box had taken an answer.
    ui::DialogSeam::clear();
    ui::DialogSeam::push(ui::vbOK);
    frmPassword prompt(application);
    prompt.show();
    typeKeys(prompt.Passw, entry.typed);
    for (int i = 0; i < entry.backspaces; ++i)
        QTest::keyClick(prompt.Passw, Qt::Key_Backspace);
    QTest::keyClick(prompt.Passw, entry.closingKey);
    EXPECT_FALSE(prompt.isVisible()) << "the prompt closes on Enter and on Escape";
    // The verdict is a global that outlives the prompt, so it is read only after the closing key
    // has been handled.
    Outcome outcome{PasswordAccepted, std::nullopt};
    // An empty queue means a box consumed the answer, and only then does lastShown() belong to
    // this prompt. If the answer is still pending, message stays nullopt, which the tests read as
    // "no box".
    if (!ui::DialogSeam::pending()) outcome.message = ui::DialogSeam::lastShown()->text;
    ui::DialogSeam::clear();
    return outcome;
}

// The comparison covers case, length and characters beyond ASCII. An empty stored password is a
// password like others: an empty entry matches it, "a" does not. Escape refuses even after the
// right text, and does so without a box, which separates cancelling from a wrong entry.
TEST(PasswordPrompt, ComparesExactlyWithTheStoredPassword) {
    const QString incorrect = QStringLiteral("Incorrect Password.");
    struct Row {
        const char *name;
        QString stored;
        Stored how;
        Entry entry;
        bool accepted;
        std::optional<QString> message;
    };
    const Row rows[] = {
        {"exact", "Sesam 9", Stored::Sealed, {"Sesam 9"}, true, std::nullopt},
        {"extra character", "Sesam 9", Stored::Sealed, {"Sesam 9!"}, false, incorrect},
        {"extra character deleted", "Sesam 9", Stored::Sealed, {"Sesam 9!", 1}, true, {}},
        {"other case", "Sesam 9", Stored::Sealed, {"sesam 9"}, false, incorrect},
        {"prefix", "Sesam 9", Stored::Sealed, {"Sesam"}, false, incorrect},
        {"empty entry", "Sesam 9", Stored::Sealed, {""}, false, incorrect},
        {"escape after the right one",
         "Sesam 9",
         Stored::Sealed,
         {"Sesam 9", 0, Qt::Key_Escape},
         false,
         std::nullopt},
        {"empty stored, untouched entry", "", Stored::Sealed, {""}, true, std::nullopt},
        {"empty stored, typed and deleted", "", Stored::Sealed, {"a", 1}, true, std::nullopt},
        {"empty stored, a character", "", Stored::Sealed, {"a"}, false, incorrect},
        {"non-Latin password",
         QString::fromUtf8("Pässwörd€"),
         Stored::Sealed,
         {QString::fromUtf8("Pässwörd€")},
         true,
         std::nullopt},
    };
    // The rows share one settings tree, so the password is stored anew before each prompt.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        storePassword(Webcam, row.stored, row.how);
        const Outcome outcome = enter(Webcam, row.entry);
        EXPECT_EQ(outcome.accepted, row.accepted);
        EXPECT_EQ(outcome.message, row.message);
    }
}

TEST(PasswordPrompt, AnUnreadableStoredPasswordRefusesEverythingAndSaysHowToReset) {
    storePassword(Monitor, QString(), Stored::Unreadable);
    // Checks the premise first: the reader must return no value at all. An empty string here would
    // make the prompt accept an empty entry, as the test above shows.
    ASSERT_FALSE(programsettings::ReadProtectedSetting(Monitor, QStringLiteral("PREF"),
                                                       QStringLiteral("PASSWORD")));
    // The empty entry guards against treating "unreadable" as "no password". The 64 characters
    // match the stored text in length, since 48 bytes make 64 in base64, but not in content.
    for (const QString &typed : {QString(), QStringLiteral("x"), QString(64, QLatin1Char('x'))}) {
        SCOPED_TRACE(typed.toStdString());
        const Outcome outcome = enter(Monitor, {typed});
        EXPECT_FALSE(outcome.accepted);
        ASSERT_TRUE(outcome.message);
        EXPECT_TRUE(outcome.message->contains(QLatin1String("cannot be read")));
        EXPECT_TRUE(outcome.message->contains(QLatin1String("USEPASS")));
        EXPECT_TRUE(outcome.message->contains(Monitor));
    }
}

// Both passwords are stored before the first prompt opens, so the monitor's refusal of "webcam"
// shows that the lookup goes by application and not by what was written last.
TEST(PasswordPrompt, EachProgramReadsItsOwnSettingsTree) {
    storePassword(Webcam, QStringLiteral("webcam"), Stored::Sealed);
    storePassword(Monitor, QStringLiteral("monitor"), Stored::Sealed);
    EXPECT_TRUE(enter(Monitor, {QStringLiteral("monitor")}).accepted);
    EXPECT_FALSE(enter(Monitor, {QStringLiteral("webcam")}).accepted);
    EXPECT_TRUE(enter(Webcam, {QStringLiteral("webcam")}).accepted);
}

TEST(PasswordPrompt, ModalPromptStartsRefusedAndAnswersItsCaller) {
    storePassword(Webcam, QStringLiteral("open"), Stored::Sealed);
    PasswordAccepted = true; // a verdict left by an earlier prompt
    ui::setApplicationTitle(QStringLiteral("Velstro"));
    // Ask blocks until the prompt closes, so the typing has to be queued beforehand. The zero
    // timer fires once the prompt's own event loop runs, when the prompt is the active modal
    // widget. The text is captured by value because the lambda runs after typeInto has returned.
    const auto typeInto = [](const QString &typed) {
        QTimer::singleShot(0, [typed] {
            auto *prompt = qobject_cast<frmPassword *>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            EXPECT_FALSE(PasswordAccepted) << "each showing starts refused";
            typeKeys(prompt->Passw, typed);
            QTest::keyClick(prompt->Passw, Qt::Key_Return);
        });
    };
    typeInto(QStringLiteral("open"));
    EXPECT_TRUE(frmPassword::Ask(Webcam));

    // "Open" differs from the stored "open" in case, so a box will appear inside Ask. Without an
    // answer waiting in the seam nothing would close it.
    ui::DialogSeam::clear();
    ui::DialogSeam::push(ui::vbOK);
    typeInto(QStringLiteral("Open"));
    EXPECT_FALSE(frmPassword::Ask(Webcam));
    const auto shown = ui::DialogSeam::lastShown();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, QStringLiteral("Velstro"));
    EXPECT_EQ(shown->text, QStringLiteral("Incorrect Password."));
}

} // namespace
