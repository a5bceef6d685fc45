// The main window as a new user first sees it: at its default and at its smallest size, in
// every capture mode with every trigger, every control of the toolbars and panels lies inside
// the window at its full size, no status text is cut and the live picture keeps room. What a
// text needs is measured in the font the machine really gives it, inside the part of the
// window its label shows; an image window opened in it keeps its status line and the whole of
// what that says in sight, and the windows that open by themselves open in sight. CTest runs these
// tests under each font set of tests/fixtures/fonts (MORVANEL_TEST_ARIAL names the face that set
// gives "Arial"), with a long home folder. With MORVANEL_SCREENSHOTS naming a folder, the window at
// its default size is saved there once per mode and trigger (run under a real X server).
#include "platform/ui/DialogSeam.h"
#include "studio/StudioGlobals.h"
#include "studio/movies/MovieViewer.h"
#include "studio/stills/Image.h"
#include "studio/stills/MultiImage.h"
#include "studio/window/Master.h"
#include "tests/studio/support/StudioFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace studio;

namespace {

const char *const Modes[] = {"movie", "image", "multiple", "avibuilder"};
const char *const Triggers[] = {"manual", "timer", "motion", "joystick"};
// The longest texts the status panel shows while a series or a recording runs.
const char *const StatusTexts[] = {" 2 seconds to capture another frame",
                                   "Stopped - file too large: 8 frames kept"};
const QString NoSoundNotice = "No sound source: the movie is recorded without sound.";

QRect inWindow(const QWidget *widget, const QWidget *window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// What the window shows of a widget: its rectangle cut by each of its parents'.
QRect shownPart(const QWidget *widget, const QWidget *window) {
    QRect shown = inWindow(widget, window);
    for (const QWidget *parent = widget->parentWidget(); parent && parent != window;
         parent = parent->parentWidget())
        shown &= inWindow(parent, window);
    return shown & window->rect();
}

QString describe(const QRect &place) {
    return QString("at %1,%2 %3x%4")
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height());
}

// What of a toolbar the user cannot reach: buttons or placed controls outside the window or
// cut by the toolbar's own edge, and anything pushed into the toolbar's overflow menu.
QStringList unreachable(ui::Toolbar &bar, const QWidget &window) {
    QStringList out;
    if (!bar.isVisible()) return out; // its band is not shown in this mode
    const QRect barArea = shownPart(&bar, &window);
    for (int i = 1; i <= bar.buttonCount(); ++i) {
        ui::ToolbarButton &button = bar.Buttons(i);
        if (button.Style() == ui::ButtonStyle::Separator || !button.Visible()) continue;
        QWidget *widget = button.widget();
        const QString name = button.Key().isEmpty() ? QString::number(i) : button.Key();
        if (!widget || !widget->isVisible()) {
            out << bar.objectName() + " " + name + " hidden";
            continue;
        }
        const QRect place = inWindow(widget, &window);
        if (!barArea.contains(place)) out << bar.objectName() + " " + name + " " + describe(place);
    }
    return out;
}

// Entry controls of a panel squeezed below the width their own contents ask for, or cut by
// the window.
QStringList squeezed(const QWidget &panel, const QWidget &window) {
    QStringList out;
    if (!panel.isVisible()) return out;
    QList<QWidget *> controls;
    for (QWidget *child : panel.findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(child) || qobject_cast<QComboBox *>(child) ||
            qobject_cast<QAbstractSpinBox *>(child))
            controls << child;
    for (const QWidget *control : controls) {
        if (!control->isVisible() || control->parentWidget() != &panel) continue;
        const QRect place = inWindow(control, &window);
        if (control->width() < control->sizeHint().width() || shownPart(control, &window) != place)
            out << control->objectName() +
                       QString(" %1 wide, asks %2 ")
                           .arg(control->width())
                           .arg(control->sizeHint().width()) +
                       describe(place);
    }
    return out;
}

// Labels whose text the window does not show whole: a line or a word wider than the part of
// the label in sight, or more lines than its height in sight holds.
QStringList cutTexts(const QList<QLabel *> &labels, const QWidget &window) {
    QStringList out;
    for (const QLabel *label : labels) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const int margin = label->margin();
        const QRect contents(label->mapTo(&window, label->contentsRect().topLeft()),
                             label->contentsRect().size());
        const QRect room = contents.marginsRemoved(QMargins(margin, margin, margin, margin)) &
                           shownPart(label, &window);
        const QFontMetrics metrics = label->fontMetrics();
        // A wrapping label may break its text between words, never inside one.
        const QStringList pieces =
            label->wordWrap() ? label->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)
                              : label->text().split('\n');
        for (const QString &piece : pieces)
            if (metrics.horizontalAdvance(piece) > room.width())
                out << QString("\"%1\" needs %2, has %3")
                           .arg(piece)
                           .arg(metrics.horizontalAdvance(piece))
                           .arg(room.width());
        const int wrapWidth = label->wordWrap() ? contents.width() - 2 * margin : 100000;
        const int high = metrics
                             .boundingRect(QRect(0, 0, wrapWidth, 100000),
                                           label->wordWrap() ? Qt::TextWordWrap : 0, label->text())
                             .height();
        if (high > room.height())
            out << QString("\"%1\" needs %2 high, has %3")
                       .arg(label->text())
                       .arg(high)
                       .arg(room.height());
    }
    return out;
}

// A status-bar panel shows its whole text, or a shortened path and the whole text in its tool
// tip.
QStringList panelsShortenedWrongly(ui::StatusBar &bar) {
    QStringList out;
    for (int i = 1; i <= bar.panelCount(); ++i) {
        const ui::StatusPanel &panel = bar.Panels(i);
        const QString shown = panel.label()->text();
        const QString whole = panel.Text();
        if (QString(shown).replace('\n', ' ') == whole) continue;
        const QString fileName = whole.section('/', -1).section(' ', 0, 0);
        if (panel.label()->toolTip() != whole || !shown.contains(u'\u2026') ||
            !shown.contains("/" + fileName))
            out << QString("\"%1\" shows \"%2\", tip \"%3\"")
                       .arg(whole, shown, panel.label()->toolTip());
    }
    return out;
}

QList<QLabel *> statusBarLabels(ui::StatusBar &bar) {
    QList<QLabel *> labels;
    for (int i = 1; i <= bar.panelCount(); ++i)
        labels << bar.Panels(i).label();
    return labels;
}

// A folder whose path is far longer than /root, made for the test, for $HOME.
class LongHome {
public:
    explicit LongHome(const QString &parent)
        : path_(parent + "/home-folder-of-a-user-with-a-long-name-0123456789")
        , saved_(qgetenv("HOME")) {
        QDir().mkpath(path_);
        qputenv("HOME", path_.toUtf8());
    }
    ~LongHome() { qputenv("HOME", saved_); }
    const QString &path() const { return path_; }

private:
    QString path_;
    QByteArray saved_;
};

} // namespace

class MasterLayoutTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        home = std::make_unique<LongHome>(folder.path());
    }
    void TearDown() override {
        if (Master::loaded()) Master::unload();
        StudioFixture::TearDown();
        home.reset();
    }
    Master &shown(QSize size) {
        Master &m = loadStudio("testcard");
        EXPECT_TRUE(driverConnected());
        m.show();
        m.resize(size);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m));
        EXPECT_TRUE(testing_support::waitUntil([&] { return m.MasterBar->isVisible(); }));
        const QString arial = qEnvironmentVariable("MORVANEL_TEST_ARIAL");
        const QString face = QFontInfo(m.StatusString->font()).family();
        EXPECT_TRUE(face.startsWith(arial))
            << "this font set gives Arial as " << face.toStdString();
        return m;
    }
    void settle(Master &m) {
        // Two ticks of the status pump, and the layout's own passes.
        QTest::qWait(250);
        QApplication::processEvents();
        m.MasterTimer_Timer();
        QApplication::processEvents();
    }
    void checkEverythingInSight(Master &m) {
        for (ui::Toolbar *bar : {m.DeviceToolbar, m.OperationBar, m.MainToolbar, m.MovieToolbar,
                                 m.ImageToolbar, m.MultipleImageToolbar, m.MultipleImageToolbar2,
                                 m.TriggerType, m.AVIBuilderToolbar->AviBuilderCursors})
            EXPECT_EQ(unreachable(*bar, m).join("; ").toStdString(), "");
        for (const QWidget *panel :
             {static_cast<QWidget *>(m.MoviePanel), static_cast<QWidget *>(m.ImagePanel),
              static_cast<QWidget *>(m.MultipleImagePanel),
              static_cast<QWidget *>(m.AVIBuilderToolbar)})
            EXPECT_EQ(squeezed(*panel, m).join("; ").toStdString(), "");
        const QRect rate = inWindow(m.previewrate, &m);
        EXPECT_TRUE(m.previewrate->isVisible() && m.rect().contains(rate));
        const QRect status = inWindow(m.StatusPanel, &m);
        EXPECT_TRUE(m.rect().contains(status)) << status.x() << "," << status.width();
        EXPECT_EQ(cutTexts(statusBarLabels(*m.MasterStatus), m).join("; ").toStdString(), "");
        EXPECT_EQ(panelsShortenedWrongly(*m.MasterStatus).join("; ").toStdString(), "");
        for (const char *text : StatusTexts) {
            m.StatusString->setCaption(text);
            QApplication::processEvents();
            EXPECT_EQ(cutTexts(m.StatusPanel->findChildren<QLabel *>(), m).join("; ").toStdString(),
                      "");
        }
        // The live picture keeps a useful part of the window.
        EXPECT_GE(m.ClientArea->height(), 200) << "client area " << m.ClientArea->height();
    }
    void saveScreenshot(Master &m, const QString &name) {
        const QString folder = qEnvironmentVariable("MORVANEL_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        QScreen *screen = m.screen();
        const QRect frame = m.frameGeometry();
        screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(folder + "/studio-" + name + ".png");
    }
    std::unique_ptr<LongHome> home;
};

// The trigger chosen on the multiple-image band stays chosen in the other modes.
TEST_F(MasterLayoutTest, EveryControlAndWholeTextsAtTheDefaultSizeInEachModeWithEachTrigger) {
    Master &m = shown(QSize(650, 480));
    EXPECT_EQ(m.width(), 665);
    for (const char *trigger : Triggers) {
        m.MainToolbar->click("multiple");
        m.TriggerType->click(trigger);
        for (const char *mode : Modes) {
            SCOPED_TRACE(std::string(mode) + ", trigger " + trigger);
            m.MainToolbar->click(mode);
            settle(m);
            checkEverythingInSight(m);
            saveScreenshot(m, QString("%1-%2").arg(mode, trigger));
        }
    }
}

// The capture file in a home folder longer than the panel is wide keeps its own name in sight.
TEST_F(MasterLayoutTest, ALongPathKeepsTheFilesOwnNameInSightAndWholeInTheToolTip) {
    Master &m = shown(QSize(665, 480));
    Globals.CaptureFileName = QDir::homePath() + "/capture.avi";
    settle(m);
    const ui::StatusPanel &panel = m.MasterStatus->panel("filename");
    const QString whole = "Filename: " + home->path().toLower() + "/capture.avi";
    EXPECT_EQ(panel.Text().toStdString(), whole.toStdString());
    const QString shown = panel.label()->text();
    EXPECT_TRUE((shown.startsWith("Filename: /") && shown.contains(u'\u2026') &&
                 shown.endsWith("/capture.avi")) ||
                shown == whole)
        << shown.toStdString();
    EXPECT_FALSE(shown.contains('\n')) << shown.toStdString();
    EXPECT_EQ(panel.label()->toolTip().toStdString(), whole.toStdString());
    EXPECT_EQ(cutTexts({panel.label()}, m).join("; ").toStdString(), "");
    // At a width that holds the whole path, the whole path shows.
    m.resize(1400, 480);
    QTRY_COMPARE(m.width(), 1400);
    settle(m);
    EXPECT_EQ(panel.label()->text().toStdString(), whole.toStdString());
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

// At the default size a snapshot's image window, with a picture opened into it (one larger than
// the client area, one narrower than the words of a message), keeps its whole status line in
// sight, above the picture, and there the whole of why it refuses a bitmap cut short.
TEST_F(MasterLayoutTest, AnImageWindowShowsItsStatusLineAndTheWholeMessageOnIt) {
    Master &m = shown(QSize(650, 480));
    const auto bitmap = [this](const char *name, int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        EXPECT_TRUE(picture.save(folder.file(name), "BMP"));
        return testing_support::readFile(folder.file(name));
    };
    const QByteArray whole = bitmap("whole.bmp", 200, 150);
    testing_support::writeFile(folder.file("cut.bmp"), whole.left(whole.size() * 3 / 10));
    struct Row {
        const char *name;
        int width;
        int height;
    };
    for (const Row &row : {Row{"large.bmp", 800, 600}, Row{"small.bmp", 100, 60}}) {
        SCOPED_TRACE(row.name);
        bitmap(row.name, row.width, row.height);
        m.DeviceToolbar->click("snapshot");
        ASSERT_TRUE(m.ClientArea->activeSubWindow());
        auto *window = qobject_cast<Image *>(m.ClientArea->activeSubWindow()->widget());
        ASSERT_TRUE(window);
        ui::DialogSeam::push(folder.file(row.name));
        window->Mastertoolbar->click("open");
        ASSERT_EQ(window->windowTitle(), row.name);
        ui::DialogSeam::push(folder.file("cut.bmp"));
        window->Mastertoolbar->click("open");
        settle(m);
        const QString message = window->progressText();
        ASSERT_TRUE(message.startsWith("Cannot read cut.bmp: ")) << message.toStdString();

        const QRect statusLine = inWindow(window->MasterStatus, &m);
        EXPECT_EQ(describe(shownPart(window->MasterStatus, &m)).toStdString(),
                  describe(statusLine).toStdString());
        const QList<QLabel *> texts = window->MasterStatus->findChildren<QLabel *>();
        QString shownText;
        for (const QLabel *text : texts)
            if (text->isVisible()) shownText += text->text();
        EXPECT_EQ(shownText.replace('\n', ' ').toStdString(), message.toStdString());
        EXPECT_EQ(cutTexts(texts, m).join("; ").toStdString(), "");
        const QPoint middle = window->MasterStatus->rect().center();
        const QWidget *onTop = window->childAt(window->MasterStatus->mapTo(window, middle));
        EXPECT_TRUE(onTop == window->MasterStatus || window->MasterStatus->isAncestorOf(onTop));
        window->close();
    }
}

// At the default size the child windows that open by themselves lie as far in sight as the
// client area holds them: the preview of a series' shot, the movie viewer popped up at the end of
// a recording and one opened from the main toolbar show their caption, their tools and the top of
// the picture, never only their caption along an edge.
TEST_F(MasterLayoutTest, ChildWindowsOpenInSight) {
    Master &m = shown(QSize(650, 480));
    const auto checkInSight = [&m](const ChildForm &form) {
        QMdiSubWindow *child = form.subWindow();
        ASSERT_TRUE(child && child->isVisible());
        const QRect place = child->geometry();
        const QSize room = m.ClientArea->viewport()->size();
        const QRect inSight = place & QRect(QPoint(0, 0), room);
        EXPECT_EQ(inSight.size(), place.size().boundedTo(room))
            << describe(place).toStdString() << " in " << room.width() << "x" << room.height();
    };
    m.MultipleImageMode->setListIndex(2);
    m.MainToolbar->click("multiple");
    m.TriggerType->click("manual");
    Globals.CaptureFileName = folder.file("shot.jpg");
    m.OperationBar->click("record");
    for (int shot = 1; shot <= 2; ++shot) {
        SCOPED_TRACE(QString("preview of shot %1").arg(shot).toStdString());
        m.Shooter->click();
        ASSERT_TRUE(MultiImage::loaded());
        settle(m);
        checkInSight(MultiImage::instance());
    }
    m.OperationBar->click("record");
    ASSERT_TRUE(testing_support::waitUntil([&] { return !MultiImage::loaded(); }));

    Globals.PopUpViewer = "1";
    m.MainToolbar->click("movie");
    Globals.CaptureFileName = folder.file("movie.avi");
    m.MovieSecondsControl->setValue(1);
    m.OperationBar->click("record");
    ASSERT_TRUE(testing_support::waitUntil([] { return MovieViewer::loaded(); }));
    MovieViewer &popped = MovieViewer::instance();
    ASSERT_TRUE(testing_support::waitUntil([&] { return popped.movie->ReadyState() == 4; }));
    settle(m);
    {
        SCOPED_TRACE("viewer popped up after the recording");
        checkInSight(popped);
    }

    ui::DialogSeam::push(folder.file("movie.avi"));
    m.MainToolbar->click("viewer");
    auto *opened = qobject_cast<MovieViewer *>(m.ClientArea->activeSubWindow()->widget());
    ASSERT_TRUE(opened && opened != &popped);
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened->movie->ReadyState() == 4; }));
    settle(m);
    SCOPED_TRACE("viewer opened from the main toolbar");
    checkInSight(*opened);
}

// What the screen shows after a shorter status text follows a longer one is what it shows of
// the shorter text alone: nothing of the longer text stays beside or under it.
TEST_F(MasterLayoutTest, AShorterStatusTextLeavesNothingOfTheLongerOneOnTheScreen) {
    Master &m = shown(QSize(665, 480));
    m.MasterTimer->setEnabled(false); // its ticks would put the driver's status there
    settle(m);
    const auto panelOnScreen = [&](const char *text) {
        m.StatusString->setCaption(text);
        QApplication::processEvents();
        const QPoint corner = m.StatusPanel->mapToGlobal(QPoint(0, 0));
        return m.screen()
            ->grabWindow(0, corner.x(), corner.y(), m.StatusPanel->width(), m.StatusPanel->height())
            .toImage();
    };
    const QImage shortTextAlone = panelOnScreen("Image no. 1");
    panelOnScreen(StatusTexts[1]);
    EXPECT_EQ(panelOnScreen("Image no. 1"), shortTextAlone);
}

// A status text longer than the panel's lines can hold is whole in the panel's tool tip; one
// that fits leaves no tool tip behind.
TEST_F(MasterLayoutTest, AStatusTextTooLongForThePanelIsWholeInItsToolTip) {
    Master &m = shown(QSize(665, 480));
    m.MasterTimer->setEnabled(false); // its ticks would put the driver's status there
    settle(m);
    ui::Label &status = *m.StatusString;
    const QString failure = QStringLiteral("Upload failed: Error:A connection with the server "
                                           "could not be established");
    const QString longer = failure + QStringLiteral(" (") + QString(200, QLatin1Char('x')) + ")";
    for (const QString &text :
         {QStringLiteral("Image no. 1"), failure, longer, QStringLiteral("Image no. 2")}) {
        SCOPED_TRACE(text.toStdString());
        status.setCaption(text);
        QApplication::processEvents();
        const int visibleHeight =
            status.geometry().intersected(QRect(QPoint(0, 0), m.StatusPanel->size())).height();
        const bool fits = status.heightForWidth(status.width()) <= visibleHeight;
        EXPECT_EQ(status.toolTip(), fits ? QString() : text);
    }
    // The longest cannot fit two lines at this width, whatever the font.
    status.setCaption(longer);
    EXPECT_EQ(status.toolTip(), longer);
}

// Window > Cascade staggers the child windows from the top left corner, the active one in front,
// each keeping its size: the live picture, a movie viewer and an image window stay whole, none
// shrunk to a bare caption.
TEST_F(MasterLayoutTest, CascadeKeepsEveryChildWindowAtItsSize) {
    Master &m = shown(QSize(650, 480));
    m.MainToolbar->click("movie");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=160x120:rate=10:duration=1", "-c:v", "mjpeg",
                            folder.file("clip.avi")});
    ASSERT_TRUE(ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0);
    ui::DialogSeam::push(folder.file("clip.avi"));
    m.MainToolbar->click("viewer");
    m.DeviceToolbar->click("snapshot");
    settle(m);
    const QList<QMdiSubWindow *> children = m.ClientArea->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(children.size(), 3);
    QList<QSize> sizes;
    for (const QMdiSubWindow *child : children)
        sizes << child->size();
    QMdiSubWindow *front = children.last();

    m.WindowMenu->click(2);
    settle(m);
    EXPECT_EQ(m.ClientArea->subWindowList(QMdiArea::StackingOrder).last(), front);
    for (int i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(children[i]->windowTitle().toStdString());
        EXPECT_EQ(children[i]->size(), sizes[i]);
        EXPECT_GE(children[i]->x(), 0);
        EXPECT_GE(children[i]->y(), 0);
        if (i == 0) continue;
        // Below and right of the one behind it, so that one's caption stays in sight.
        EXPECT_GT(children[i]->x(), children[i - 1]->x());
        EXPECT_GT(children[i]->y(), children[i - 1]->y());
    }
}

// Sound asked for on a machine with no sound source.
class SilentLayoutTest : public MasterLayoutTest {
protected:
    void SetUp() override {
        qputenv("MORVANEL_CAPTURE_AUDIO", "none");
        MasterLayoutTest::SetUp();
    }
    void TearDown() override {
        MasterLayoutTest::TearDown();
        qunsetenv("MORVANEL_CAPTURE_AUDIO");
    }
};

// At the default size the notice that the movie is silent is in sight, whole, at every look
// while the movie records.
TEST_F(SilentLayoutTest, TheNoSoundNoticeIsInSightForTheWholeRecording) {
    Master &m = shown(QSize(650, 480));
    m.MainToolbar->click("movie");
    Globals.CaptureFileName = QDir::homePath() + "/silent.avi";
    m.MovieToolbar->click("audio");
    ASSERT_EQ(m.MovieToolbar->button("audio").Value(), 1);
    m.MovieFrameRateControl->setValue(15);
    m.MovieSecondsControl->setValue(2);
    QLabel *fileNamePanel = m.MasterStatus->panel("filename").label();
    QStringList looks; // what was not in sight, at each look while the status says "Recording"
    int recordingLooks = 0;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (m.StatusString->Caption() != "Recording") return;
        ++recordingLooks;
        const QString shown = fileNamePanel->text().replace('\n', ' ');
        if (!shown.contains(NoSoundNotice)) looks << "\"" + shown + "\" without the notice";
        looks << cutTexts({fileNamePanel}, m);
        if (recordingLooks == 5) saveScreenshot(m, "no-sound-notice");
    });
    look.start();
    m.OperationBar->click("record");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m.StatusString->Caption().startsWith("Stopped"); }, 30000));
    look.stop();
    EXPECT_GE(recordingLooks, 5);
    looks.removeDuplicates();
    EXPECT_EQ(looks.join("; ").toStdString(), "");
}
