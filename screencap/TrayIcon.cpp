#include "screencap/TrayIcon.h"

#include <QSystemTrayIcon>

namespace screencap {

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
    , icon_(new QSystemTrayIcon(this)) {
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (!MouseDown) return;
                if (why == QSystemTrayIcon::Trigger) MouseDown(1);
                if (why == QSystemTrayIcon::Context) MouseDown(2);
            });
}

bool TrayIcon::notificationAreaAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::Add() {
    added_ = true;
    if (notificationAreaAvailable()) icon_->show();
}

void TrayIcon::Update(const QIcon &picture, const QString &toolTip) {
    picture_ = picture;
    toolTip_ = toolTip;
    icon_->setIcon(picture);
    icon_->setToolTip(toolTip);
}

void TrayIcon::Delete() {
    added_ = false;
    icon_->hide();
}

} // namespace screencap
