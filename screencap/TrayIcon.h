// The program's icon in the notification area: added, given a picture and a tool tip, removed,
// and a MouseDown with the button (1 left, 2 right) when the user clicks it. A desktop without
// a notification area has no icon; the program then shows its setup window, which carries the
// same menu.
#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <functional>

class QSystemTrayIcon;

namespace screencap {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);

    static bool notificationAreaAvailable();

    void Add();
    void Update(const QIcon &picture, const QString &toolTip);
    void Delete();
    bool isAdded() const { return added_; }
    QIcon picture() const { return picture_; }
    QString toolTip() const { return toolTip_; }
    // Where the icon shows on the screen; empty while no notification area holds it.
    QRect geometry() const;

    std::function<void(int button)> MouseDown;

private:
    void showIfPossible();

    QSystemTrayIcon *icon_;
    QIcon picture_;
    QString toolTip_;
    bool added_ = false;
};

} // namespace screencap
