/*
 * Checks dialogs in two ways. Scripted tests push answers into DialogSeam, call the dialog, and
 * read back through lastShown() what it was asked to show. Unscripted tests push nothing, so a
 * real modal dialog opens; since that call blocks, a timer armed beforehand finds the window from
 * inside its loop and closes it. The rest covers filter parsing, form instances made on first use,
 * and the mouse pointer.
 */
#include "platform/basic/RuntimeError.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MousePointer.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ui;

// The seam's answers are shared by all tests in the program, so they are cleared on both sides of
// each one; a left-over answer would be taken by a later test's dialog instead of letting it show.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DialogSeam::clear();
        setApplicationTitle("Video Morvanel 2003");
    }
    void TearDown() override { DialogSeam::clear(); }
};

TEST_F(DialogsTest, FiltersSplitIntoTextAndPatternPairs) {
    struct Row {
        QString filter;
        std::vector<std::pair<QString, QString>> expected;
    };
    // The pieces between bars go in pairs, text then pattern. A closing bar is optional, and a
    // text without a pattern yields no entry.
    const Row rows[] = {
        {"Movie File (*.avi)|*.avi|", {{"Movie File (*.avi)", "*.avi"}}},
        {"Movie Clips (*.AVI)|*.avi", {{"Movie Clips (*.AVI)", "*.avi"}}},
        {"Bitmap File (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|",
         {{"Bitmap File (*.bmp)", "*.bmp"}, {"JPEG Image File (*.jpg)", "*.jpg"}}},
        {"Pictures|*.bmp;*.jpg", {{"Pictures", "*.bmp;*.jpg"}}},
        {"", {}},
        {"Lonely text", {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.filter.toStdString());
        const auto parsed = parseDialogFilter(r.filter);
        // Asserted, not expected: the loop below indexes both lists by the same i.
        ASSERT_EQ(parsed.size(), r.expected.size());
        for (size_t i = 0; i < parsed.size(); ++i) {
            EXPECT_EQ(parsed[i].text, r.expected[i].first);
            EXPECT_EQ(parsed[i].pattern, r.expected[i].second);
        }
    }
}

TEST_F(DialogsTest, CancelRaises32755OnlyWhenAskedAndKeepsTheFileName) {
    CommonDialog dialog;
    dialog.DialogTitle = "Open AVI";
    dialog.FileName = "/old/name.avi";
    DialogSeam::pushCancel();
    EXPECT_NO_THROW(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, "/old/name.avi");

    dialog.CancelError = true;
    DialogSeam::pushCancel();
    // Caught by hand because the test needs the error's number, not just its type.
    try {
        dialog.ShowSave();
        FAIL() << "a cancelled dialog must raise";
    } catch (const basic::RuntimeError &error) {
        EXPECT_EQ(error.number(), basic::ErrDialogCancelled);
    }
    EXPECT_EQ(DialogSeam::lastShown()->title, "Open AVI");
    EXPECT_EQ(DialogSeam::lastShown()->kind, DialogKind::SaveFile);

    DialogSeam::push(QString("/movies/clip one.avi"));
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName, "/movies/clip one.avi");
    EXPECT_EQ(dialog.FileTitle(), "clip one.avi");
}

TEST_F(DialogsTest, MultipleSelectionGivesTheFolderThenTheNamesBetweenNuls) {
    CommonDialog dialog;
    dialog.Flags = cdlOFNExplorer | cdlOFNAllowMultiselect | cdlOFNHideReadOnly;
    // Several chosen files are scripted as one string with a line break between paths. The result
    // is the folder, then bare names, joined by NUL: /pics, a.bmp, b.bmp.
    DialogSeam::push(QString("/pics/a.bmp\n/pics/b.bmp"));
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName.split(QChar(0)), QStringList({"/pics", "a.bmp", "b.bmp"}));

    // With one file the name stays a full path with no NUL, so a caller must tell the two forms
    // apart.
    DialogSeam::push(QString("/pics/one.bmp"));
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName, "/pics/one.bmp");
}

TEST_F(DialogsTest, MessageBoxesCarryTheProgramTitleUnlessTheyNameTheirOwn) {
    DialogSeam::push(vbNo);
    EXPECT_EQ(MsgBox("Are you sure you want to quit ?", vbYesNo | vbQuestion), vbNo);
    EXPECT_EQ(DialogSeam::lastShown()->title, "Video Morvanel 2003");
    EXPECT_EQ(DialogSeam::lastShown()->text, "Are you sure you want to quit ?");

    DialogSeam::push(vbOK);
    MsgBox("Overlay Mode detected.", vbOKOnly, "Warning");
    EXPECT_EQ(DialogSeam::lastShown()->title, "Warning");

    DialogSeam::push(QString("*.bmp"));
    EXPECT_EQ(InputBox("Enter the mask"), "*.bmp");
    DialogSeam::pushCancel();
    // Cancelling gives an empty string, not the default *.bmp that was offered.
    EXPECT_EQ(InputBox("Enter the mask", "", "*.bmp"), "");
    EXPECT_EQ(DialogSeam::lastShown()->kind, DialogKind::InputBox);
    EXPECT_FALSE(DialogSeam::pending());
}

TEST_F(DialogsTest, AnUnscriptedMessageBoxReallyShowsAndAnswers) {
    // The real box runs its own modal loop; close it from inside that loop.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QDialog *>(w); box && box->isVisible()) box->reject();
    });
    // A second try, for a box that was not yet visible at the first.
    QTimer::singleShot(50, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QDialog *>(w); box && box->isVisible()) box->reject();
    });
    EXPECT_EQ(MsgBox("Real", vbOKCancel), vbCancel);
    EXPECT_EQ(DialogSeam::lastShown()->text, "Real");
}

TEST_F(DialogsTest, AnUnscriptedMessageBoxShowsItsPromptAsItStands) {
    const QString prompt = "Cannot open /tmp/<b>x</b>.qsp";
    bool literal = false;
    // Looks for the box from inside its own modal loop until it is up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible()) continue;
            // Qt's own object name for the text label inside a QMessageBox.
            const auto *shown = box->findChild<QLabel *>("qt_msgbox_label");
            QLabel plain;
            plain.setWordWrap(shown->wordWrap());
            plain.setTextFormat(Qt::PlainText);
            plain.setText(prompt);
            // text() returns the source string even when it is drawn as markup, so the size is
            // compared too, against a plain label with the same word wrap.
            literal = shown->text() == prompt && shown->sizeHint() == plain.sizeHint();
            poll.stop();
            box->reject();
        }
    });
    poll.start(10);
    MsgBox(prompt);
    EXPECT_TRUE(literal);
}

namespace {
class SampleForm : public QDialog, public DefaultInstance<SampleForm> {};
} // namespace

TEST_F(DialogsTest, DefaultInstancesAreMadeOnFirstUseAndAfreshAfterUnload) {
    EXPECT_FALSE(SampleForm::loaded());
    SampleForm &first = SampleForm::instance();
    EXPECT_TRUE(SampleForm::loaded());
    EXPECT_EQ(&SampleForm::instance(), &first);
    first.setWindowTitle("changed");
    EXPECT_TRUE(SampleForm::unload());
    EXPECT_FALSE(SampleForm::loaded());
    // Deferred deletions wait for an event loop, which is not running here, so they are sent by
    // hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SampleForm::instance().windowTitle(), "");
    EXPECT_TRUE(SampleForm::unload());
}

TEST_F(DialogsTest, MousePointerHourglassAndBack) {
    QWidget form;
    setMousePointer(&form, vbHourglass);
    EXPECT_EQ(mousePointer(&form), vbHourglass);
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
    setMousePointer(&form, vbDefault);
    EXPECT_EQ(mousePointer(&form), vbDefault);
    EXPECT_NE(form.cursor().shape(), Qt::WaitCursor);
}

namespace {
class LoadingForm : public QWidget, public DefaultInstance<LoadingForm> {
public:
    // instance() must hold the new form before calling this; otherwise the nested instance() would
    // make another form, whose handler would do the same.
    void Form_Load() {
        ++loads;
        // A load handler that reaches its own default instance finds this one.
        sameInstance = &LoadingForm::instance() == this;
    }
    // Static so that the test can read them without the form. Nothing resets them, so loads counts
    // over the whole run.
    static inline int loads = 0;
    static inline bool sameInstance = false;
};
} // namespace

TEST_F(DialogsTest, TheLoadHandlerRunsOnceWithTheInstanceInPlace) {
    LoadingForm::instance();
    LoadingForm::instance();
    EXPECT_EQ(LoadingForm::loads, 1);
    EXPECT_TRUE(LoadingForm::sameInstance);
    LoadingForm::unload();
}

TEST_F(DialogsTest, AnUnscriptedFileDialogReallyShowsItsFiltersAndAnswers) {
    QTemporaryDir folder;
    const QString movie = folder.filePath("clip.avi");
    QFile(movie).open(QIODevice::WriteOnly);
    CommonDialog dialog;
    dialog.DialogTitle = "Open AVI";
    dialog.Filter = "Movie File (*.avi)|*.avi|Bitmap File|*.bmp;*.dib|";
    // Counted from 1: this preselects Bitmap File.
    dialog.FilterIndex = 2;
    dialog.InitDir = folder.path();
    dialog.CancelError = true;

    QStringList filtersSeen;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *files = qobject_cast<QFileDialog *>(w); files && files->isVisible()) {
                filtersSeen = files->nameFilters();
                filtersSeen << files->selectedNameFilter();
                files->selectFile(movie);
                // accept() is protected in QFileDialog but public in QDialog; the call is virtual,
                // so the file dialog's own version still runs.
                static_cast<QDialog *>(files)->accept();
            }
    });
    dialog.ShowOpen();
    // The first text already ends in its pattern and is left alone; the second gets its patterns
    // added, with the semicolon turned into a space. The third entry is the selected filter.
    EXPECT_EQ(filtersSeen, QStringList({"Movie File (*.avi)", "Bitmap File (*.bmp *.dib)",
                                        "Bitmap File (*.bmp *.dib)"}));
    EXPECT_EQ(dialog.FileName, movie);
    EXPECT_EQ(dialog.FileTitle(), "clip.avi");

    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *files = qobject_cast<QFileDialog *>(w); files && files->isVisible())
                files->reject();
    });
    // CancelError is still true, so rejecting raises, and the name from ShowOpen() stays.
    EXPECT_THROW(dialog.ShowSave(), basic::RuntimeError);
    EXPECT_EQ(dialog.FileName, movie);
}
