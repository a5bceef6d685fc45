// SystemTray: the notification-area icon a form hosts (the webcam's main window, the screen
// capture utility's setup window, and, with the module's tip rule, the baby monitor's main
// window, which shows itself on button 1 and pops its menu on button 2). It shows one icon with a
// tip, changes or removes it, and reports clicks on it as MouseDown, MouseUp and DblClick with the
// button (1 left, 2 right). Hosts call it directly or by member number (com::Dispatch). Over
// QSystemTrayIcon: the desktop reports an activation per click, which becomes the press and release
// of that button; no Qt context menu is ever set, so a host that pops its menu on a click opens it
// once. Where the desktop has no notification area, Add fails and IconShown() says so: the
// host must then keep its window reachable instead of hiding it behind an icon nobody sees.
#pragma once

#include "platform/com/Dispatch.h"

#include <QPixmap>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

class SystemTray : public QWidget, public com::Dispatch {
    Q_OBJECT
public:
    // Member numbers of the dispatch interface.
    enum Member : com::DispId {
        DispToolTip = 0x68030000,
        DispPicture = 0x68030001,
        DispRestore = 0x60030007,
        DispDelete = 0x60030008,
        DispAdd = 0x60030009,
        DispUpdate = 0x6003000A,
    };
    // Event numbers, in declaration order.
    enum Event : int { EventDblClick = 1, EventMouseUp, EventMouseDown };
    enum Button : std::int16_t { LeftButton = 1, RightButton = 2 };

    // How the tip is kept. Control: the control's own record, 64 characters, and whether a
    // tip shows at all is settled by Add (an icon added without one never shows one). Module:
    // the baby monitor's tray module, whose every tip change shows, cut to 63 characters so
    // that the terminating NUL fits its record.
    enum class TipRule { Control, Module };
    static constexpr int ControlTipCharacters = 64;
    static constexpr int ModuleTipCharacters = 63;
    static constexpr int SizePixels = 37;

    explicit SystemTray(QWidget *parent = nullptr, TipRule tipRule = TipRule::Control);
    ~SystemTray() override;

    // Whether this desktop has a notification area at all.
    static bool NotificationAreaAvailable();
    // True from a successful Add until Delete: false means the user cannot reach the host
    // through the icon.
    bool IconShown() const { return added_; }

    QPixmap Picture() const { return picture_; }
    // A null picture brings back the design picture. The shown icon changes only through
    // Restore or Update.
    void setPicture(const QPixmap &New_Picture);
    QString ToolTip() const { return toolTip_; }
    void setToolTip(const QString &Text);

    bool Restore();
    bool Delete();
    bool Add();
    // An empty New_ToolTip keeps the shown tip; a null New_Picture keeps the shown icon.
    bool Update(const QPixmap &New_Picture, const QString &New_ToolTip = QString());

    // The host form's stored properties: "Picture" (PNG bytes, absent for the design picture)
    // and "ToolTip" (absent when empty).
    void ReadProperties(const QVariantMap &bag);
    void WriteProperties(QVariantMap &bag) const;

    // What the desktop shows now (the tip as the icon carries it), for hosts and checks.
    QString ShownTip() const;
    QSystemTrayIcon &trayIcon() { return icon_; }

    QVariant invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) override;
    QObject *object() override { return this; }

Q_SIGNALS:
    void DblClick(std::int16_t Button);
    void MouseUp(std::int16_t Button);
    void MouseDown(std::int16_t Button);
    // A persisted property changed: the host saves its form's properties again.
    void PropertyChanged(const QString &PropertyName);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    bool modifyShownIcon(const QPixmap &picture, const QString &tip);
    QString recordTip(const QString &text) const;
    static QPixmap designPicture();

    TipRule tipRule_;
    QSystemTrayIcon icon_;
    QPixmap picture_;
    QString toolTip_;
    QString recordTip_; // the tip as Add or the last Update gave it, shown only with tipShown_
    bool tipShown_ = false;
    bool added_ = false;
    bool busy_ = false;
};
