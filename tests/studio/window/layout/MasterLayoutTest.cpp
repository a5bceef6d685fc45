// The main window as a new user first sees it: at its default and at its smallest size, in
// every capture mode, every control of the toolbars lies inside the window, no status text
// is cut and the live picture keeps room. With MORVANEL_SCREENSHOTS naming a folder, the
// window at its default size is saved there once per mode (run under a real X server).
#include "studio/StudioGlobals.h"
#include "studio/capture/CaptureModes.h"
#include "studio/window/Master.h"
#include "tests/studio/support/StudioFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace studio;

namespace {

struct Mode {
    const char *name;
    std::function<void()> select;
};
const Mode Modes[] = {{"movie", [] { SelectMovieMode(); }},
                      {"image", [] { SelectImageMode(); }},
                      {"multiple", [] { SelectMultipleImageMode(); }},
                      {"avibuilder", [] { SelectAviBuilderMode(); }}};

QRect inWindow(const QWidget *widget, const QWidget *window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// What of a toolbar the user cannot reach: buttons or placed controls outside the window or
// cut by the toolbar's own edge, and anything pushed into the toolbar's overflow menu.
QStringList unreachable(const ui::Toolbar &bar, const QWidget &window) {
    QStringList out;
    if (!bar.isVisible()) return out; // its band is not shown in this mode
    const QRect inside = window.rect();
    const QRect barArea = inWindow(&bar, &window);
    for (int i = 1; i <= const_cast<ui::Toolbar &>(bar).buttonCount(); ++i) {
        ui::ToolbarButton &button = const_cast<ui::Toolbar &>(bar).Buttons(i);
        if (button.Style() == ui::ButtonStyle::Separator || !button.Visible()) continue;
        QWidget *widget = button.widget();
        const QString name = button.Key().isEmpty() ? QString::number(i) : button.Key();
        if (!widget || !widget->isVisible()) {
            out << name + " hidden";
            continue;
        }
        const QRect place = inWindow(widget, &window);
        if (!inside.contains(place) || !barArea.contains(place))
            out << name + QString(" at %1,%2 %3x%4")
                              .arg(place.x())
                              .arg(place.y())
                              .arg(place.width())
                              .arg(place.height());
    }
    return out;
}

// Labels whose text is wider than the label.
QStringList cutTexts(const QList<QLabel *> &labels) {
    QStringList out;
    for (const QLabel *label : labels) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const int room = label->contentsRect().width() - 2 * label->margin();
        const QFontMetrics metrics = label->fontMetrics();
        // A wrapping label may break its text between words, never inside one, and needs
        // the height for all its lines.
        const QStringList pieces = label->wordWrap() ? label->text().split(' ', Qt::SkipEmptyParts)
                                                     : QStringList{label->text()};
        for (const QString &piece : pieces)
            if (metrics.horizontalAdvance(piece) > room)
                out << QString("\"%1\" needs %2, has %3")
                           .arg(piece)
                           .arg(metrics.horizontalAdvance(piece))
                           .arg(room);
        if (label->wordWrap()) {
            const int lines =
                metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, label->text())
                    .height();
            if (lines > label->contentsRect().height())
                out << QString("\"%1\" needs %2 high, has %3")
                           .arg(label->text())
                           .arg(lines)
                           .arg(label->contentsRect().height());
        }
    }
    return out;
}

} // namespace

class MasterLayoutTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        Globals.CaptureFileName = QDir::homePath() + "/morvanel.avi";
    }
    void TearDown() override {
        if (Master::loaded()) Master::unload();
        StudioFixture::TearDown();
    }
    Master &shown(QSize size) {
        Master &m = loadStudio("testcard");
        EXPECT_TRUE(driverConnected());
        m.show();
        m.resize(size);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m));
        EXPECT_TRUE(testing_support::waitUntil([&] { return m.MasterBar->isVisible(); }));
        return m;
    }
    void settle(Master &m) {
        // Two ticks of the status pump, and the layout's own passes.
        QTest::qWait(250);
        QApplication::processEvents();
        m.MasterTimer_Timer();
        QApplication::processEvents();
    }
    void checkEverythingInSight(Master &m, const char *mode) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(unreachable(*m.DeviceToolbar, m).join("; ").toStdString(), "");
        EXPECT_EQ(unreachable(*m.OperationBar, m).join("; ").toStdString(), "");
        EXPECT_EQ(unreachable(*m.MainToolbar, m).join("; ").toStdString(), "");
        const QRect rate = inWindow(m.previewrate, &m);
        EXPECT_TRUE(m.previewrate->isVisible() && m.rect().contains(rate));
        const QRect status = inWindow(m.StatusPanel, &m);
        EXPECT_TRUE(m.rect().contains(status)) << status.x() << "," << status.width();
        QList<QLabel *> statusBar;
        for (int i = 1; i <= m.MasterStatus->panelCount(); ++i)
            statusBar << m.MasterStatus->Panels(i).label();
        EXPECT_EQ(cutTexts(statusBar).join("; ").toStdString(), "");
        EXPECT_EQ(cutTexts(m.StatusPanel->findChildren<QLabel *>()).join("; ").toStdString(), "");
        // The live picture keeps a useful part of the window.
        EXPECT_GE(m.ClientArea->height(), 200) << "client area " << m.ClientArea->height();
    }
    void saveScreenshot(Master &m, const char *mode) {
        const QString folder = qEnvironmentVariable("MORVANEL_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        QScreen *screen = m.screen();
        const QRect frame = m.frameGeometry();
        screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(folder + "/studio-" + mode + ".png");
    }
};

TEST_F(MasterLayoutTest, EveryControlAndWholeStatusTextsAtTheDefaultSizeInEachMode) {
    Master &m = shown(QSize(650, 480));
    EXPECT_EQ(m.width(), 665);
    for (const Mode &mode : Modes) {
        mode.select();
        settle(m);
        m.StatusString->setCaption(" 2 seconds to capture another frame");
        QApplication::processEvents();
        checkEverythingInSight(m, mode.name);
        saveScreenshot(m, mode.name);
    }
}

TEST_F(MasterLayoutTest, TheStatusPanelFollowsTheWindowsWidth) {
    Master &m = shown(QSize(665, 480));
    const ui::ToolbarButton &fim = m.OperationBar->button("fim");
    for (int width : {665, 800, 1000}) {
        SCOPED_TRACE(width);
        m.resize(width, 480);
        QTRY_COMPARE(m.width(), width);
        settle(m);
        EXPECT_EQ(m.StatusPanel->x(), fim.geometry().left() + 10);
        const int coolBarLeft = m.MasterBar->mapTo(&m, QPoint(0, 0)).x();
        EXPECT_EQ(m.StatusPanel->width(),
                  m.frameGeometry().width() - coolBarLeft - fim.geometry().left() - 40);
        EXPECT_TRUE(m.rect().contains(inWindow(m.StatusPanel, &m)));
        EXPECT_EQ(m.StatusPanel->height(), m.OperationBar->height());
    }
}
