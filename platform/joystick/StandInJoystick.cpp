/*
 * Keeps the plugged sticks in one process-wide map and gives each opening a record queue of its
 * own. Moving an axis or setting a button stores the new state in the stick and queues a record
 * for every live opening, which its reader drains through readPending. The reader owns the queue
 * and the stick refers to it weakly, so destroying the reader ends the opening.
 */
#include "platform/joystick/StandInJoystick.h"

#include <array>
#include <chrono>
#include <deque>
#include <map>

namespace joystick {

namespace {

// What one opening of a stick has not read yet.
struct Opening {
    std::deque<js_event> records;
    // Set by unplug; the reader shares this object, so it learns of the loss after the stick has
    // left the map.
    bool gone = false;
};

struct Stick {
    std::array<std::int16_t, StandInJoystick::Axes> axes{};
    std::array<bool, StandInJoystick::Buttons> buttons{};
    std::vector<std::weak_ptr<Opening>> openings;
};

std::map<std::uint32_t, Stick> &plugged() {
    static std::map<std::uint32_t, Stick> sticks;
    return sticks;
}

std::uint32_t nowMs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Cut to 32 bits, the millisecond count wraps after about 49.7 days.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

js_event record(std::uint8_t type, std::uint8_t number, std::int16_t value) {
    return js_event{nowMs(), value, type, number};
}

void tell(Stick &stick, const js_event &change) {
    for (const auto &weak : stick.openings)
        if (const auto opening = weak.lock()) opening->records.push_back(change);
}

class StandInEvents : public JoystickEventSource {
public:
    explicit StandInEvents(std::shared_ptr<Opening> opening)
        : opening_(std::move(opening)) {}

    Status readPending(std::vector<js_event> &records) override {
        // Tested first, so records still queued at the unplugging are dropped. Plugging the number
        // in again makes a new stick, and this opening stays gone.
        if (opening_->gone) return Status::Gone;
        records.insert(records.end(), opening_->records.begin(), opening_->records.end());
        opening_->records.clear();
        return Status::Present;
    }

private:
    std::shared_ptr<Opening> opening_;
};

} // namespace

void StandInJoystick::plug(std::uint32_t number) {
    plugged().try_emplace(number);
}

void StandInJoystick::unplug(std::uint32_t number) {
    const auto found = plugged().find(number);
    if (found == plugged().end()) return;
    for (const auto &weak : found->second.openings)
        if (const auto opening = weak.lock()) opening->gone = true;
    // Erased last, because the list of openings goes with the stick.
    plugged().erase(found);
}

void StandInJoystick::moveAxis(std::uint32_t number, std::uint8_t axis, std::int16_t value) {
    const auto found = plugged().find(number);
    if (found == plugged().end() || axis >= Axes) return;
    // Stored even when nobody has the stick open, since the next opening starts from this state.
    found->second.axes[axis] = value;
    tell(found->second, record(JS_EVENT_AXIS, axis, value));
}

void StandInJoystick::setButton(std::uint32_t number, std::uint8_t button, bool pressed) {
    const auto found = plugged().find(number);
    if (found == plugged().end() || button >= Buttons) return;
    found->second.buttons[button] = pressed;
    tell(found->second, record(JS_EVENT_BUTTON, button, pressed ? 1 : 0));
}

std::unique_ptr<JoystickEventSource> StandInJoystick::open(std::uint32_t number) {
    const auto found = plugged().find(number);
    if (found == plugged().end()) return nullptr;
    Stick &stick = found->second;
    auto opening = std::make_shared<Opening>();
    // Four button records, then three axis records, wait for the first read.
    for (std::uint8_t button = 0; button < Buttons; ++button)
        opening->records.push_back(
            record(JS_EVENT_BUTTON | JS_EVENT_INIT, button, stick.buttons[button] ? 1 : 0));
    for (std::uint8_t axis = 0; axis < Axes; ++axis)
        opening->records.push_back(record(JS_EVENT_AXIS | JS_EVENT_INIT, axis, stick.axes[axis]));
    // Expired entries are pruned only here, so tell and unplug must skip them.
    std::erase_if(stick.openings, [](const auto &weak) { return weak.expired(); });
    stick.openings.push_back(opening);
    return std::make_unique<StandInEvents>(std::move(opening));
}

} // namespace joystick
