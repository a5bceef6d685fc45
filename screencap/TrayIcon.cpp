#include "screencap/TrayIcon.h"

#include <QSystemTrayIcon>

namespace screencap {

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
    , icon_(new QSystemTrayIcon(this)) {
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (!MouseDown) return;
                // A second press soon after the first comes as a double click: still a press.
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
                    MouseDown(1);
                if (why == QSystemTrayIcon::Context) MouseDown(2);
            });
}

bool TrayIcon::notificationAreaAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::Add() {
    added_ = true;
    showIfPossible();
}

// An icon needs its picture before it shows.
void TrayIcon::showIfPossible() {
    if (added_ && !picture_.isNull() && notificationAreaAvailable()) icon_->show();
}

void TrayIcon::Update(const QIcon &picture, const QString &toolTip) {
    picture_ = picture;
    toolTip_ = toolTip;
    icon_->setIcon(picture);
    icon_->setToolTip(toolTip);
    showIfPossible();
}

QRect TrayIcon::geometry() const {
    return added_ && icon_->isVisible() ? icon_->geometry() : QRect();
}

void TrayIcon::Delete() {
    added_ = false;
    icon_->hide();
}

} // namespace screencap
