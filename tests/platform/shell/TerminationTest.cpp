// A termination request while the program waits in modal loops: every loop open then ends as a
// cancel would, innermost first, and every one opened afterwards ends at once, so the code
// waiting on them runs on to the program's end. The boxes are real ones, not the seam's.
// In a test program of its own: once asked to end, the process stays on its way out.
#include "platform/shell/Termination.h"
#include "platform/shell/FolderChooser.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Runs the next step once the modal window it waits for shows (a popup menu, else a modal
// window other than the one before).
void whenShown(QWidget *before, std::function<void()> next) {
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, before, next] {
        QWidget *shown = QApplication::activePopupWidget();
        if (!shown) shown = QApplication::activeModalWidget();
        if (!shown || shown == before) return;
        poll->deleteLater();
        next();
    });
    poll->start(10);
}

// Should a loop fail to end, the test ends it itself so as to report instead of hanging.
struct SafetyNet {
    SafetyNet() {
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            tripped = true;
            while (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QDialog *>(window)) dialog->reject();
        });
        timer.setInterval(10000);
        timer.start();
    }
    QTimer timer;
    bool tripped = false;
};

} // namespace

TEST(Termination, EndsEveryModalLoopOpenAndEveryOneOpenedAfter) {
    int requests = 0;
    shell::onTerminationRequest([&] { ++requests; });
    SafetyNet net;
    std::vector<std::string> ended;

    // A dialog, over it a message box, over that an input box, over that a menu: the request
    // comes while all four wait.
    QDialog dialog;
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    whenShown(nullptr, [&] {
        whenShown(&dialog, [&] {
            QWidget *box = QApplication::activeModalWidget();
            whenShown(box, [&] {
                QWidget *input = QApplication::activeModalWidget();
                whenShown(input, [&] { ::raise(SIGTERM); });
                menu.exec(QPoint(10, 10));
                ended.push_back("menu");
            });
            EXPECT_EQ(ui::InputBox(QStringLiteral("Name?")), QString());
            ended.push_back("input box");
        });
        EXPECT_EQ(ui::MsgBox(QStringLiteral("Going on?"), ui::vbYesNo), ui::vbCancel);
        ended.push_back("message box");
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    ended.push_back("dialog");
    EXPECT_EQ(ended, (std::vector<std::string>{"menu", "input box", "message box", "dialog"}));
    EXPECT_EQ(requests, 1);

    struct Row {
        const char *kind;
        std::function<void()> wait;
    };
    const Row opensLater[] = {
        {"message box",
         [] { EXPECT_EQ(ui::MsgBox(QStringLiteral("Save?"), ui::vbYesNoCancel), ui::vbCancel); }},
        {"input box", [] { EXPECT_EQ(ui::InputBox(QStringLiteral("Name?")), QString()); }},
        {"folder dialog",
         [] { EXPECT_EQ(shell::chooseFolder(nullptr, QStringLiteral("Folder")), QString()); }},
        {"dialog", [] { EXPECT_EQ(QDialog().exec(), QDialog::Rejected); }},
        {"menu",
         [] {
             QMenu later;
             later.addAction(QStringLiteral("Item"));
             EXPECT_EQ(later.exec(QPoint(10, 10)), nullptr);
         }},
    };
    for (const Row &row : opensLater) {
        SCOPED_TRACE(row.kind);
        row.wait();
    }
    EXPECT_FALSE(net.tripped);
    shell::onTerminationRequest([] {});
}
