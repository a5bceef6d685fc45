// What the skinned windows (the gallery, the image viewer) share: a frameless window that the
// user drags by a left press on its surface or caption strip and resizes from its edges, and
// the small caption-toolbar pictures. The window manager resizes when it can
// (startSystemResize); without one the frame follows the mouse itself.
#pragma once

#include "platform/ui/ImageList.h"

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

class SkinnedFrame : public QObject {
    Q_OBJECT
public:
    static constexpr int EdgePixels = 5;

    // Watches the window and each of the drag surfaces (its caption strip); owned by window.
    SkinnedFrame(QWidget *window, std::initializer_list<QWidget *> dragSurfaces);

    // The 12 x 10 caption pictures by key: "close", "maximize", "restore".
    static ui::ImageList captionImages();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Qt::Edges edgesAt(QPoint windowPosition) const;
    bool press(QWidget *surface, QPoint windowPosition, QPoint globalPosition);
    void follow(QPoint globalPosition);
    void hover(QWidget *surface, QPoint windowPosition);

    QWidget *window_;
    Qt::Edges resizing_;
    QPoint pressGlobal_;
    QRect startGeometry_;
};
