/*
 * Polls one joystick and reports its position and buttons to the host. A timer tick and a direct
 * call take the same path through RefreshValues: read the platform, optionally smooth against the
 * previous reading, emit Refresh, then keep the result as the new previous reading. Setters store
 * a setting, apply it to the timer or joystick where it matters, and emit PropertyChanged with its
 * storage key. Loading runs stored texts through those same setters, and saving writes back what
 * differs from the defaults.
 */
#include "controls/joystick/Joystick.h"

#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/joystick/JoystickApi.h"
#include "platform/ui/Timer.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <cmath>

namespace {

constexpr int TimerIntervalLimitMs = 65535;

// These texts are both the keys in a saved bag and the argument of PropertyChanged; renaming one
// makes settings saved under the old key load as defaults.
const QString KeySmoothing = QStringLiteral("Smoothing");
const QString KeyEnabled = QStringLiteral("Enabled");
const QString KeyFireEvents = QStringLiteral("FireEvents");
const QString KeyInterval = QStringLiteral("Interval");
const QString KeyJoystickNumber = QStringLiteral("JoystickNumber");
const QString KeyRelativeCoord = QStringLiteral("RelativeCoord");

// Loading and saving share these defaults: a setting equal to its default is left out of the bag,
// so changing one here changes what already saved forms load.
constexpr bool DefaultSmoothing = false;
constexpr bool DefaultEnabled = true;
constexpr bool DefaultFireEvents = true;
constexpr std::int32_t DefaultIntervalMs = 100;
constexpr std::int32_t DefaultJoystickNumber = 0;

// Weights the previous value twice: raw 60000 after 30000 gives (60000 + 60000) / 3 = 40000. The
// 2.0 makes the sum a double, so large readings cannot overflow 32 bits.
std::int32_t smoothed(std::int32_t raw, std::int32_t previous) {
    return static_cast<std::int32_t>(std::lround((raw + 2.0 * previous) / 3.0));
}

// A Boolean from a host: True or False, or a number (any non-zero one is True).
std::optional<bool> booleanOf(const QVariant &value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (!isNumber) return std::nullopt;
    return number != 0;
}

// Unlike storedBoolean, which falls back to a default, a host's unreadable value is raised as a
// type mismatch before any setter runs.
bool requireBoolean(const QVariant &value) {
    const auto boolean = booleanOf(value);
    if (!boolean) throw basic::RuntimeError(basic::ErrTypeMismatch);
    return *boolean;
}

std::int32_t requireInt32(const QVariant &value) {
    return basic::toInt32(basic::numericValue(value.toString()));
}

QString booleanText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// A stored key that is missing or unreadable gives its default: the setting is applied either
// way, as the timer depends on it.
bool storedBoolean(const PropertyBag &bag, const QString &key, bool defaultValue) {
    const auto text = bag.value(key);
    return text ? booleanOf(*text).value_or(defaultValue) : defaultValue;
}

// Accepts whole numbers that fit an int; a text such as "100.5" gives the default. The range is
// not checked here, so 70000 passes through to setInterval.
std::int32_t storedInteger(const PropertyBag &bag, const QString &key, std::int32_t defaultValue) {
    const auto text = bag.value(key);
    if (!text) return defaultValue;
    bool isNumber = false;
    const int number = text->trimmed().toInt(&isNumber);
    return isNumber ? number : defaultValue;
}

QPixmap joystickPicture() {
    QPixmap picture(Joystick::PictureWidthPixels, Joystick::PictureHeightPixels);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(96, 96, 96));
    painter.drawRoundedRect(QRectF(2.5, 22.5, 26, 8), 3, 3);
    painter.setPen(QPen(QColor(48, 48, 48), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(15.5, 23), QPointF(12.5, 9));
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(200, 0, 0));
    painter.drawEllipse(QRectF(7.5, 2.5, 10, 10));
    painter.drawEllipse(QRectF(21.5, 20.5, 5, 3));
    return picture;
}

const com::MemberTable<Joystick> &memberTable() {
    using Control = Joystick;
    // Built at the first call and shared by all instances, so the lambdas capture nothing and take
    // the control as an argument. An empty setter marks a member as read-only.
    static const auto table =
        com::MemberTable<Control>()
            .property(
                Control::DispFireEvents, [](Control &c) { return QVariant(c.FireEvents()); },
                [](Control &c, const QVariant &v) { c.setFireEvents(requireBoolean(v)); })
            .property(
                Control::DispSmoothing, [](Control &c) { return QVariant(c.Smoothing()); },
                [](Control &c, const QVariant &v) { c.setSmoothing(requireBoolean(v)); })
            .property(
                Control::DispInterval, [](Control &c) { return QVariant(c.Interval()); },
                [](Control &c, const QVariant &v) { c.setInterval(requireInt32(v)); })
            .property(Control::DispxPosn, [](Control &c) { return QVariant(c.xPosn()); }, {})
            .property(Control::DispyPosn, [](Control &c) { return QVariant(c.yPosn()); }, {})
            .property(Control::DispButton, [](Control &c) { return QVariant(c.Button()); }, {})
            .property(
                Control::DispJoystickNumber,
                [](Control &c) { return QVariant(c.JoystickNumber()); },
                [](Control &c, const QVariant &v) { c.setJoystickNumber(requireInt32(v)); })
            .property(
                Control::DispEnabled, [](Control &c) { return QVariant(c.Enabled()); },
                [](Control &c, const QVariant &v) { c.setEnabled(requireBoolean(v)); })
            .method(Control::DispRefreshValues, &Control::RefreshValues);
    return table;
}

} // namespace

Joystick::Joystick(QWidget *parent)
    : QWidget(parent)
    , img(new QLabel(this))
    // As designed: off, interval 0, until a setting is applied through its setter.
    , tmr(new ui::Timer(this, 0, false)) {
    img->setObjectName(QStringLiteral("img"));
    img->setPixmap(joystickPicture());
    img->setFixedSize(PictureWidthPixels, PictureHeightPixels);
    // The control is always exactly its picture.
    setFixedSize(PictureWidthPixels, PictureHeightPixels);
    tmr->Tick = [this] { RefreshValues(); };
    // Gives the position properties a reading before any tick. Copying it to previous_ matters for
    // smoothing: against a previous value of 0, a stick at 30000 would first be reported at 10000.
    readJoystick();
    previous_ = current_;
}

QVariant Joystick::invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) {
    return memberTable().invoke(*this, member, kind, arguments);
}

// Sets the same timer switch as setEnabled, without consulting enabled_, so whichever of the two
// setters ran last decides whether the timer runs.
void Joystick::setFireEvents(bool value) {
    fireEvents_ = value;
    tmr->setEnabled(value);
    Q_EMIT PropertyChanged(KeyFireEvents);
}

void Joystick::setSmoothing(bool value) {
    smoothing_ = value;
    Q_EMIT PropertyChanged(KeySmoothing);
}

void Joystick::setInterval(std::int32_t value) {
    intervalMs_ = value;
    // Both limits are inclusive. With 70000 the timer is left alone, yet Interval returns 70000
    // and WriteProperties stores it.
    if (value >= 0 && value <= TimerIntervalLimitMs) tmr->setInterval(value);
    Q_EMIT PropertyChanged(KeyInterval);
}

void Joystick::setJoystickNumber(std::int32_t value) {
    joystickNumber_ = value;
    readJoystick();
    // Without this, the first smoothed reading of the new joystick would be blended with the old
    // one's position.
    previous_ = current_;
    Q_EMIT PropertyChanged(KeyJoystickNumber);
}

void Joystick::setEnabled(bool value) {
    enabled_ = value;
    tmr->setEnabled(value);
    Q_EMIT PropertyChanged(KeyEnabled);
}

// The position and button getters call this first, so a disabled control throws instead of
// returning its last reading.
void Joystick::requireEnabled() const {
    if (!enabled_) throw basic::RuntimeError(basic::ErrPropertyNotAvailable);
}

std::int32_t Joystick::xPosn() const {
    requireEnabled();
    return current_.x;
}

std::int32_t Joystick::yPosn() const {
    requireEnabled();
    return current_.y;
}

std::int32_t Joystick::Button() const {
    requireEnabled();
    return current_.buttons;
}

void Joystick::readJoystick() {
    // Zeroed first, so any field the call leaves unfilled reads as 0.
    joystick::JOYINFO info{};
    joystick::joyGetPos(static_cast<std::uint32_t>(joystickNumber_), info);
    current_ =
        Reading{static_cast<std::int32_t>(info.wXpos), static_cast<std::int32_t>(info.wYpos),
                static_cast<std::int32_t>(info.wZpos), static_cast<std::int32_t>(info.wButtons)};
}

void Joystick::RefreshValues() {
    readJoystick();
    // Smoothing overwrites current_, so xPosn and yPosn return the smoothed position too; the
    // buttons stay raw.
    if (smoothing_) {
        current_.x = smoothed(current_.x, previous_.x);
        current_.y = smoothed(current_.y, previous_.y);
    }
    if (enabled_) {
        // A handler may delete the control during the emit; the guard then stops the function
        // before it touches a destroyed member.
        QPointer<Joystick> self(this);
        // The arguments are references to the fields. A joystick number written by a handler is
        // used from the next reading on, without the PropertyChanged that setJoystickNumber emits.
        Q_EMIT Refresh(joystickNumber_, current_.x, current_.y, current_.buttons);
        if (!self) return;
    }
    // What the handlers left is what the next reading is smoothed against.
    previous_ = current_;
}

// setFireEvents must follow setEnabled: with Enabled True and FireEvents False stored, the reverse
// order would leave the timer running. Each setter emits PropertyChanged, so loading does too.
void Joystick::ReadProperties(const PropertyBag &bag) {
    setSmoothing(storedBoolean(bag, KeySmoothing, DefaultSmoothing));
    setEnabled(storedBoolean(bag, KeyEnabled, DefaultEnabled));
    setFireEvents(storedBoolean(bag, KeyFireEvents, DefaultFireEvents));
    setInterval(storedInteger(bag, KeyInterval, DefaultIntervalMs));
    setJoystickNumber(storedInteger(bag, KeyJoystickNumber, DefaultJoystickNumber));
}

PropertyBag Joystick::WriteProperties() const {
    PropertyBag bag;
    const auto write = [&bag](const QString &key, const QString &value,
                              const QString &defaultValue) {
        // Comparing texts works because both sides come from the same formatting: an interval of
        // 250 is stored as "250", while 100 is omitted and comes back as the default.
        if (value != defaultValue) bag.write(key, value);
    };
    write(KeySmoothing, booleanText(smoothing_), booleanText(DefaultSmoothing));
    write(KeyEnabled, booleanText(enabled_), booleanText(DefaultEnabled));
    write(KeyFireEvents, booleanText(fireEvents_), booleanText(DefaultFireEvents));
    write(KeyInterval, QString::number(intervalMs_), QString::number(DefaultIntervalMs));
    write(KeyJoystickNumber, QString::number(joystickNumber_),
          QString::number(DefaultJoystickNumber));
    // Relative coordinates are never used; the flag is written as it always was, False
    // against a default of True, so it is the one key a default joystick stores.
    write(KeyRelativeCoord, booleanText(false), booleanText(true));
    return bag;
}
