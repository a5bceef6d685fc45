// Joystick, the joystick control of the Tindle library: polls one joystick through the
// platform (platform/joystick) on its timer `tmr` and raises Refresh with the joystick's number,
// position and buttons. Hosts use it directly (the members and signals below) or by member
// number (com::Dispatch).
//
// Wiring it into a host form:
// - A new instance has its settings at their defaults but its timer off, and so raises no
//   Refresh of its own. At load, hand it the form's stored properties: ReadProperties(bag)
//   applies the stored keys through the setters in this order: setSmoothing, setEnabled,
//   setFireEvents (this one decides whether the timer runs), setInterval, setJoystickNumber;
//   an absent key applies its default, so an empty PropertyBag gives a timer every 100 ms on
//   the first joystick. A host that keeps its settings otherwise calls those five setters
//   itself, in that order.
// - The bag lives with the host: it keeps the PropertyBag it got from WriteProperties() when
//   the form was saved (PropertyChanged names each key a setter changed since) and hands it
//   back at the next load.
// - Connect Refresh. Its arguments are the control's own fields: a handler that writes one
//   changes the control's joystick number, position or buttons.
// - Without a joystick, MORVANEL_JOYSTICK=sim gives the platform's stand-in, and
//   MORVANEL_JOYSTICK_FIFO lets another process press its buttons
//   (platform/joystick/JoystickApi.h).
#pragma once

#include "controls/joystick/PropertyBag.h"
#include "platform/com/ControlExport.h"
#include "platform/com/Dispatch.h"

#include <QWidget>
#include <cstdint>

class QLabel;

namespace ui {
class Timer;
}

class MORVANEL_CONTROL_EXPORT Joystick : public QWidget, public com::Dispatch {
    Q_OBJECT
public:
    // Member numbers of the dispatch interface _Joystick.
    enum Member : com::DispId {
        DispFireEvents = 0, // the default member
        DispEnabled = 0x68030000,
        DispJoystickNumber = 0x68030001,
        DispButton = 0x68030002,
        DispyPosn = 0x68030003,
        DispxPosn = 0x68030004,
        DispInterval = 0x68030005,
        DispSmoothing = 0x68030006,
        DispRefreshValues = 0x60030007,
    };
    // Event numbers of the event interface __Joystick, in declaration order.
    enum Event : int {
        EventRefresh = 1,
    };
    static constexpr int PictureWidthPixels = 31;
    static constexpr int PictureHeightPixels = 32;

    explicit Joystick(QWidget *parent = nullptr);

    // Whether the timer raises Refresh by itself; switches the timer.
    bool FireEvents() const { return fireEvents_; }
    void setFireEvents(bool value);
    // Each reading moves a third of the way from the last reported position to the raw one.
    bool Smoothing() const { return smoothing_; }
    void setSmoothing(bool value);
    // Milliseconds between readings; one the timer refuses (below 0, above 65535) is kept
    // here while the timer keeps its previous interval.
    std::int32_t Interval() const { return intervalMs_; }
    void setInterval(std::int32_t value);
    // The current reading; run-time error 455 while the control is disabled.
    std::int32_t xPosn() const;
    std::int32_t yPosn() const;
    std::int32_t Button() const;
    // 0 = first joystick; setting it reads that joystick at once and starts smoothing afresh.
    std::int32_t JoystickNumber() const { return joystickNumber_; }
    void setJoystickNumber(std::int32_t value);
    // The control's own enabled setting (not the widget's): switches the timer too, and
    // Refresh is raised only while it is True.
    bool Enabled() const { return enabled_; }
    void setEnabled(bool value);
    // Reads the joystick and raises Refresh (while enabled), as a timer tick does.
    void RefreshValues();

    void ReadProperties(const PropertyBag &bag);
    PropertyBag WriteProperties() const;

    QVariant invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) override;
    QObject *object() override { return this; }

    QLabel *img;
    ui::Timer *tmr;

Q_SIGNALS:
    void Refresh(std::int32_t &JoyNum, std::int32_t &xPosn, std::int32_t &yPosn,
                 std::int32_t &Button);
    // A setter changed the setting stored under this key: the host's bag is out of date.
    void PropertyChanged(const QString &key);

private:
    // The platform's position record as the control keeps it.
    struct Reading {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t z = 0;
        std::int32_t buttons = 0;
    };

    void readJoystick();
    void requireEnabled() const;

    bool fireEvents_ = true;
    bool smoothing_ = false;
    std::int32_t intervalMs_ = 100;
    std::int32_t joystickNumber_ = 0;
    bool enabled_ = true;
    Reading current_;
    Reading previous_;
};
