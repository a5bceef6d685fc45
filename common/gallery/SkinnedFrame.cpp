/*
 * Turns left presses on a frameless window into moving and resizing. An event filter on the window
 * and its drag surfaces routes presses to press, moves to hover or follow, and releases to the end
 * of a resize. edgesAt makes the choice: a press in the edge band resizes, one elsewhere drags.
 * When the window system does not take the resize, press stores the edges, pointer and geometry
 * that follow works from; a non-empty resizing_ marks that state.
 */
#include "common/gallery/SkinnedFrame.h"

#include "common/windowsapi/WindowsAPI.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace {

// Top with left and bottom with right share the falling diagonal; the other two corners take the
// rising one.
Qt::CursorShape cursorFor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical)
        return (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
                   ? Qt::SizeFDiagCursor
                   : Qt::SizeBDiagCursor;
    if (horizontal) return Qt::SizeHorCursor;
    if (vertical) return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

QIcon captionPicture(const std::function<void(QPainter &)> &draw) {
    QPixmap picture(12, 10);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 1));
    draw(painter);
    painter.end();
    return QIcon(picture);
}

} // namespace

SkinnedFrame::SkinnedFrame(QWidget *window, std::initializer_list<QWidget *> dragSurfaces)
    : QObject(window)
    , window_(window) {
    // Without tracking, Qt sends moves only while a button is down, and hover could not show the
    // resize cursor beforehand.
    window->setMouseTracking(true);
    window->installEventFilter(this);
    for (QWidget *surface : dragSurfaces) {
        surface->setMouseTracking(true);
        surface->installEventFilter(this);
    }
}

ui::ImageList SkinnedFrame::captionImages() {
    ui::ImageList images;
    images.add(QStringLiteral("close"), captionPicture([](QPainter &p) {
                   p.drawLine(2, 1, 9, 8);
                   p.drawLine(9, 1, 2, 8);
                   p.drawLine(3, 1, 10, 8);
                   p.drawLine(10, 1, 3, 8);
               }));
    images.add(QStringLiteral("maximize"), captionPicture([](QPainter &p) {
                   p.drawRect(1, 0, 9, 8);
                   p.drawLine(1, 1, 10, 1);
               }));
    images.add(QStringLiteral("restore"), captionPicture([](QPainter &p) {
                   p.drawRect(3, 0, 7, 5);
                   // The white fill hides the part of the rear window that the front one covers,
                   // so it must come between the two outlines.
                   p.fillRect(1, 3, 7, 6, Qt::white);
                   p.drawRect(1, 3, 7, 5);
                   p.drawLine(1, 4, 8, 4);
               }));
    return images;
}

// Takes window coordinates. With a band of 5 in a window 400 wide, x from 0 to 4 is the left edge
// and 395 to 399 the right. A maximized or full-screen window has no edges, so a press there goes
// to the drag.
Qt::Edges SkinnedFrame::edgesAt(QPoint position) const {
    Qt::Edges edges;
    if (window_->isMaximized() || window_->isFullScreen()) return edges;
    if (position.x() < EdgePixels) edges |= Qt::LeftEdge;
    if (position.x() >= window_->width() - EdgePixels) edges |= Qt::RightEdge;
    if (position.y() < EdgePixels) edges |= Qt::TopEdge;
    if (position.y() >= window_->height() - EdgePixels) edges |= Qt::BottomEdge;
    return edges;
}

bool SkinnedFrame::eventFilter(QObject *watched, QEvent *event) {
    auto *surface = qobject_cast<QWidget *>(watched);
    if (!surface) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        // The event's position is relative to the surface; mapTo requires that surface to be the
        // window or lie inside it.
        return press(surface, surface->mapTo(window_, mouse->position().toPoint()),
                     mouse->globalPosition().toPoint());
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (resizing_) {
            follow(mouse->globalPosition().toPoint());
            return true;
        }
        hover(surface, surface->mapTo(window_, mouse->position().toPoint()));
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (!resizing_) return false;
        resizing_ = {};
        return true;
    default:
        return false;
    }
}

bool SkinnedFrame::press(QWidget *, QPoint windowPosition, QPoint globalPosition) {
    const Qt::Edges edges = edgesAt(windowPosition);
    if (!edges) {
        windowsapi::DragForm(window_, windowsapi::DragCursor::Unchanged);
        return true;
    }
    QWindow *handle = window_->windowHandle();
    // resizing_ stays empty on this path, so later moves and the release are passed on as usual.
    if (handle && handle->startSystemResize(edges)) return true;
    // No window manager to ask: the frame follows the mouse until the button comes up.
    resizing_ = edges;
    // Kept in screen coordinates because dragging the left or top edge moves the window's own
    // origin.
    pressGlobal_ = globalPosition;
    startGeometry_ = window_->geometry();
    return true;
}

// Works from the geometry at the press, not the last step, so a pointer that overshoots the
// minimum and returns meets the edge where it left it. The opposite edge stays put: with left 100,
// right 399 and a minimum width of 200, a move of 150 asks for left 250 and gets 399 - 200 + 1 =
// 200.
void SkinnedFrame::follow(QPoint globalPosition) {
    const QPoint moved = globalPosition - pressGlobal_;
    // A window without a minimum size reports zero; one pixel keeps the rectangle from turning
    // inside out.
    const QSize smallest = window_->minimumSize().expandedTo(QSize(1, 1));
    QRect wanted = startGeometry_;
    if (resizing_ & Qt::LeftEdge)
        wanted.setLeft(std::min(wanted.left() + moved.x(), wanted.right() - smallest.width() + 1));
    if (resizing_ & Qt::RightEdge)
        wanted.setRight(std::max(wanted.right() + moved.x(), wanted.left() + smallest.width() - 1));
    if (resizing_ & Qt::TopEdge)
        wanted.setTop(std::min(wanted.top() + moved.y(), wanted.bottom() - smallest.height() + 1));
    if (resizing_ & Qt::BottomEdge)
        wanted.setBottom(
            std::max(wanted.bottom() + moved.y(), wanted.top() + smallest.height() - 1));
    window_->setGeometry(wanted);
}

void SkinnedFrame::hover(QWidget *surface, QPoint windowPosition) {
    const Qt::Edges edges = edgesAt(windowPosition);
    if (edges)
        surface->setCursor(cursorFor(edges));
    else
        surface->unsetCursor();
}
