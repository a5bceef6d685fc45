// A form that lives as a fixed-size child window in the main window's client area (the image
// window and the preview window), never larger than the part of the area in sight. The child window
// has a caption with system menu, minimise and close boxes but no resizing; it calls the form's
// Form_Activate whenever it becomes the active child so the form can fit itself around its picture,
// and closing the form closes the child window with it.
#pragma once

#include <QWidget>

class QMdiSubWindow;

namespace studio {

class ChildForm : public QWidget {
public:
    QMdiSubWindow *subWindow() const;

    // Fits the form to what it shows; the child window calls it on each activation.
    virtual void Form_Activate() {}

protected:
    ChildForm() = default;

    // Places the form in the main window's client area, still hidden; does nothing when it is
    // there already.
    void placeInClientArea();
    // Shows the placed form (not modal), fitted and in sight, and makes it the active child.
    void showAsActiveChild();
    // The size of the part of the main window's client area in sight; no bound while the main
    // window is not shown.
    QSize clientAreaInSight() const;
    // Gives the child window the size WANTED as far as the client area in sight holds it, and
    // moves it wholly into sight there; answers the size it got.
    QSize fitChildWindow(QSize wanted);
    // Moves the child window as far into the client area in sight as its size lets it: wholly
    // when it fits, else with its top left corner at the area's.
    void moveIntoSight();

    // A form that is also a default instance forgets it first, then calls this.
    void closeEvent(QCloseEvent *event) override;
};

} // namespace studio
