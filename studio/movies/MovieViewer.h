// The movie viewer: a child window of the studio's main window playing one movie in the media
// player control `movie`, with the position shown as time or frame numbers, a click on the
// position to jump to a frame, and a toolbar for the movie tools (recompress, extract the
// current frame, extract all frames). The main window's open commands make a new viewer for
// each movie; the end of a recording opens the default instance on the movie just recorded.
// The opener sets the player's file name and the caption; the viewer never picks a file.
// Talks to StudioGlobals (ViewerOpen, AutoPlay) and the main window's client area.
#pragma once

#include "platform/media/MediaPlayer.h"
#include "platform/ui/CoolBar.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Label.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Toolbar.h"
#include "studio/window/ChildForm.h"

#include <QRadioButton>
#include <array>
#include <cstdint>

namespace studio {

class MovieViewer : public ChildForm, public ui::DefaultInstance<MovieViewer> {
    Q_OBJECT
public:
    MovieViewer();
    ~MovieViewer() override;

    // Places the window in the main window's client area, still hidden, and readies the
    // player; runs once per viewer.
    void Form_Load();
    // Shows the window (not modal) and makes it the active child.
    void Show();

    ui::CoolBar *CoolBar1;
    QWidget *TopPic;
    std::array<QRadioButton *, 2> DisplayType; // 0 "Time", 1 "Frames"
    ui::Label *MovieInfo;
    ui::ImageList IconBank;
    ui::Toolbar *Mastertoolbar;
    ui::Timer *Timer1;
    media::MediaPlayer *movie;

    // The movie tools.
    void RecompressFile();

    // The close handler's question: false while the window is disabled (a recompression runs);
    // the position display and the player stop either way.
    bool QueryUnload();
    // False when a viewer in the main window's client area refuses to close, which keeps the
    // whole studio open.
    static bool AllViewersAgreeToClose();

    // Handlers.
    void DisplayType_Click(int index);
    void Mastertoolbar_ButtonClick(ui::ToolbarButton &button);
    void MovieInfo_Click();
    void Timer1_Timer();
    void TopPic_Resize();
    void movie_OpenStateChange(int oldState, int newState);
    void movie_DisplayModeChange();
    void movie_ReadyStateChange(int state);

    // "current / total" as the position display shows it: hours, minutes and cut-off seconds
    // in time mode, eight and seven digit frame numbers in frames mode.
    static QString PositionText(std::int32_t displayMode, double current, double total);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildToolbar();
    void FitWindowToMovie();
    void ExtractCurrentFrame();
    void ExtractAllFrames();

    bool loaded_ = false;
};

} // namespace studio
