// A text fitted to a width in the font it is shown with: every line within the width, no word
// lost, a path shortened in the middle with its file's own name kept.
#include "platform/ui/FittedText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStringList>
#include <gtest/gtest.h>

using namespace ui;

TEST(FittedText, EveryLineFitsAndOnlyPathsLoseCharacters) {
    const QFontMetrics metrics(QApplication::font());
    const auto px = [&](const QString &text) { return metrics.horizontalAdvance(text); };
    const QString path = "/tmp/home-folder-of-a-user-with-a-long-name-0123456789/capture.avi";
    const QString notice = "No sound source: the movie is recorded without sound.";
    struct Row {
        QString text;
        int widthPx;
        int lines; // 0: as many as it takes
    };
    const Row rows[] = {
        {"Filename: /root/capture.avi", px("Filename: /root/capture.avi"), 1},
        {"Filename: " + path, px("Filename: " + path) - 1, 1},
        {"Filename: " + path, px("Filename: \u2026/capture.avi"), 1},
        {"Filename: " + path + " - " + notice, px("Filename: \u2026/capture.avi") + 20, 0},
        {"Filename: /root/silent.avi - " + notice, px("No sound source:"), 0},
        {path, px("\u2026/capture.avi"), 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString() + " in " + std::to_string(row.widthPx));
        const QString fitted = fitToWidth(row.text, metrics, row.widthPx);
        const QStringList lines = fitted.split('\n');
        if (row.lines) {
            EXPECT_EQ(lines.size(), row.lines) << fitted.toStdString();
        }
        for (const QString &line : lines)
            EXPECT_LE(px(line), row.widthPx) << line.toStdString();
        QString rest = QString(fitted).replace('\n', ' ');
        if (rest == row.text) continue;
        // Only the path gave way: the words around it are all there, the file's name whole.
        const QString shownPath = rest.split(' ').filter("/").value(0);
        EXPECT_TRUE(shownPath.contains(u'\u2026') && shownPath.endsWith("/capture.avi"))
            << fitted.toStdString();
        EXPECT_EQ(rest.replace(shownPath, path).toStdString(), row.text.toStdString());
    }
}
