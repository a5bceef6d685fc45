#include "controls/joystick/Joystick.h"
#include "platform/basic/RuntimeError.h"
#include "platform/com/ComServer.h"
#include "platform/joystick/JoystickApi.h"
#include "platform/joystick/StandInJoystick.h"
#include "platform/ui/Timer.h"
#include "tests/support/ControlLibrary.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <utility>

using joystick::CentrePosition;
using joystick::StandInJoystick;
using testing_support::waitUntil;

namespace {

constexpr std::uint32_t Stick = 1;

// The axis value the stand-in must report for a position (positions up to 65533 map back
// exactly).
std::int16_t axisValueFor(std::int32_t position) {
    // Position 0 gives -32767, 32767 gives 0 and 65533 gives 32766, so these positions stay within
    // 16 bits.
    return static_cast<std::int16_t>(position - 32767);
}

struct Refreshed {
    std::int32_t joystick, x, y, button;
    bool operator==(const Refreshed &) const = default;
};

// GoogleTest finds this operator through the namespace of its argument, so a failed comparison
// prints the four values instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const Refreshed &r) {
    return out << "joystick " << r.joystick << " x " << r.x << " y " << r.y << " button "
               << r.button;
}

// Every Refresh of a control, in the order raised.
class RefreshLog {
public:
    explicit RefreshLog(Joystick &control) {
        // Refresh passes references so that a handler can write to the control's values. The log
        // takes copies and writes nothing back.
        QObject::connect(
            &control, &Joystick::Refresh,
            [this](std::int32_t &joystick, std::int32_t &x, std::int32_t &y, std::int32_t &button) {
                events.push_back({joystick, x, y, button});
            });
    }
    std::vector<Refreshed> events;
};

class JoystickControl : public testing::Test {
protected:
    // Runs before the test body, so the environment is settled before a control is made. Removing
    // the second variable keeps a value inherited from the calling shell out of the tests.
    void SetUp() override {
        qputenv("MORVANEL_JOYSTICK", "sim");
        qunsetenv("MORVANEL_JOYSTICK_FIFO");
        // Tests rely on finding the stick as plugging leaves it, centred and with no button held.
        StandInJoystick::plug(Stick);
    }
    void TearDown() override { StandInJoystick::unplug(Stick); }

    // Axis 0 is x and axis 1 is y. The move raises no event by itself; the control notices it at
    // its next reading.
    static void moveTo(std::int32_t x, std::int32_t y) {
        StandInJoystick::moveAxis(Stick, 0, axisValueFor(x));
        StandInJoystick::moveAxis(Stick, 1, axisValueFor(y));
    }
};

// Gives 0 when the call throws nothing, so a missing error shows up as a wrong number. An
// exception of another type passes through and fails the test.
template <class Call> int errorNumberOf(Call call) {
    try {
        call();
    } catch (const basic::RuntimeError &error) {
        return error.number();
    }
    return 0;
}

} // namespace

// A smoothed reading is (raw + 2 * previous + 1) / 3 in whole numbers, which rounds to the
// nearest. From 30000 towards 33000 that is 93001 / 3 = 31000, and the second time 95001 / 3 =
// 31667. From 0 towards 1 it is 2 / 3 = 0, so the value never leaves 0.
TEST_F(JoystickControl, SmoothingMovesEachReadingAThirdOfTheWay) {
    struct Row {
        const char *scenario;
        bool smoothing;
        std::int32_t previous, raw;
        std::int32_t reported, reportedNext; // the same raw reading twice
    };
    const Row rows[] = {
        {"a third of 3,000", true, 30000, 33000, 31000, 31667},
        {"a third of 1 rounds down, and stays down", true, 0, 1, 0, 0},
        {"two thirds of 1 round up", true, 0, 2, 1, 1},
        {"downwards", true, 33000, 30000, 32000, 31333},
        {"off", false, 30000, 33000, 33000, 33000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.scenario);
        Joystick control;
        RefreshLog log(control);
        // The y axis runs as the mirror image of x, so each row also tests the opposite direction.
        // For the first row y goes from 35533 towards 32533 and gives 103600 / 3 = 34533, which is
        // 65533 - 31000.
        moveTo(row.previous, 65533 - row.previous);
        control.setJoystickNumber(Stick); // starts the filter from this reading
        control.setSmoothing(row.smoothing);
        moveTo(row.raw, 65533 - row.raw);
        StandInJoystick::setButton(Stick, 0, true);
        control.RefreshValues();
        control.RefreshValues();
        const std::int32_t mirrored = 65533 - row.reported;
        const std::int32_t mirroredNext = 65533 - row.reportedNext;
        EXPECT_EQ(log.events, (std::vector<Refreshed>{{1, row.reported, mirrored, 1},
                                                      {1, row.reportedNext, mirroredNext, 1}}));
        EXPECT_EQ(control.xPosn(), row.reportedNext);
        StandInJoystick::setButton(Stick, 0, false);
    }
}

// While the control is disabled, x, y and the buttons are refused both by member number and by
// direct call, but JoystickNumber can still be read.
TEST_F(JoystickControl, ReadingThePositionWhileDisabledIsError455) {
    Joystick control;
    control.setJoystickNumber(Stick);
    control.setEnabled(false);
    com::Dispatch &dispatch = control;
    QVariantList none;
    for (const com::DispId member :
         {Joystick::DispxPosn, Joystick::DispyPosn, Joystick::DispButton}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(
            errorNumberOf([&] { dispatch.invoke(member, com::InvokeKind::PropertyGet, none); }),
            basic::ErrPropertyNotAvailable);
    }
    EXPECT_EQ(errorNumberOf([&] { control.xPosn(); }), basic::ErrPropertyNotAvailable);
    EXPECT_EQ(errorNumberOf([&] { control.yPosn(); }), basic::ErrPropertyNotAvailable);
    EXPECT_EQ(errorNumberOf([&] { control.Button(); }), basic::ErrPropertyNotAvailable);
    EXPECT_EQ(dispatch.invoke(Joystick::DispJoystickNumber, com::InvokeKind::PropertyGet, none),
              QVariant(1));

    // Disabled, the control still reads the joystick; it only keeps quiet about it.
    RefreshLog log(control);
    moveTo(100, 200);
    StandInJoystick::setButton(Stick, 1, true);
    control.RefreshValues();
    EXPECT_TRUE(log.events.empty());
    control.setEnabled(true);
    EXPECT_EQ(control.xPosn(), 100);
    EXPECT_EQ(control.yPosn(), 200);
    // The second button alone is bit 1, hence 2.
    EXPECT_EQ(control.Button(), 2);
}

// Each of the two setters starts or stops the timer by its own new value and ignores the other
// setting, so the later call wins. Whether a tick raises Refresh depends on Enabled alone: with
// events switched on while disabled, the timer runs but its ticks stay silent.
TEST_F(JoystickControl, TheLastOfFireEventsAndEnabledSwitchesTheTimer) {
    struct Step {
        const char *setting;
        bool value;
        bool timerRuns;
        bool tickRaisesRefresh;
    };
    struct Row {
        const char *scenario;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"events off, then enabled",
         {{"FireEvents", false, false, true}, {"Enabled", true, true, true}}},
        {"disabled, then events on",
         {{"Enabled", false, false, false}, {"FireEvents", true, true, false}}},
        {"enabled, then events off",
         {{"Enabled", true, true, true}, {"FireEvents", false, false, true}}},
        {"events on, then disabled",
         {{"FireEvents", true, true, true}, {"Enabled", false, false, false}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.scenario);
        Joystick control;
        control.setInterval(20);
        RefreshLog log(control);
        for (const Step &step : row.steps) {
            SCOPED_TRACE(step.setting);
            // Compared as strings, because == on two const char pointers would compare addresses.
            if (QLatin1String(step.setting) == QLatin1String("Enabled"))
                control.setEnabled(step.value);
            else
                control.setFireEvents(step.value);
            EXPECT_EQ(control.tmr->Enabled(), step.timerRuns);
            // Drops anything logged while the setting was changed, so the count below covers the
            // one tick.
            log.events.clear();
            // Ticks by hand, even when the timer is stopped, which separates what a tick does from
            // whether the timer runs.
            control.tmr->fire();
            EXPECT_EQ(log.events.size(), step.tickRaisesRefresh ? 1u : 0u);
        }
    }
}

// Enabled is set last and so restarts the timer that setFireEvents(false) had stopped, although
// FireEvents itself stays off.
TEST_F(JoystickControl, RaisesRefreshEveryIntervalOnceEnabledAgain) {
    Joystick control;
    control.setJoystickNumber(Stick);
    control.setInterval(10);
    control.setFireEvents(false);
    control.setEnabled(true);
    RefreshLog log(control);
    StandInJoystick::setButton(Stick, 2, true);
    // No RefreshValues is called here, so the three events have to come from the running timer.
    // The third button is bit 2, hence the 4 below.
    ASSERT_TRUE(waitUntil([&] { return log.events.size() >= 3; }));
    EXPECT_EQ(log.events.back(), (Refreshed{1, CentrePosition, CentrePosition, 4}));
}

// The timer takes intervals from 0 to 65535. The property keeps whatever was set, so the two can
// differ: after -5 the property reads -5 while the timer stays at 250.
TEST_F(JoystickControl, ARefusedIntervalIsKeptWhileTheTimerKeepsItsOwn) {
    Joystick control;
    EXPECT_EQ(control.tmr->Interval(), 0); // as designed, until a setting is applied
    struct Row {
        std::int32_t set;
        std::int32_t timer;
    };
    // The rows run on one control and their order matters, since a refused value leaves the timer
    // at the last accepted one. That is 250 for -5 and 65536, but 0 for 70000.
    const Row rows[] = {{250, 250}, {-5, 250}, {65536, 250}, {65535, 65535}, {0, 0}, {70000, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.set);
        control.setInterval(row.set);
        EXPECT_EQ(control.Interval(), row.set);
        EXPECT_EQ(control.tmr->Interval(), row.timer);
    }
}

// What a handler writes into the arguments of Refresh becomes the control's own state, including
// the joystick that it reads next.
TEST_F(JoystickControl, ARefreshHandlerWritesTheControlsOwnValues) {
    Joystick control;
    control.setJoystickNumber(Stick);
    control.setSmoothing(true);
    moveTo(30000, 30000);
    QObject::connect(&control, &Joystick::Refresh,
                     [first = true](std::int32_t &joystick, std::int32_t &x, std::int32_t &,
                                    std::int32_t &button) mutable {
                         // The flag lets the handler write on the first event only. A second write
                         // would hide the reading that is checked further down.
                         if (std::exchange(first, false)) {
                             joystick = 7;
                             x = 3000;
                             button = 9;
                         }
                     });
    control.RefreshValues();
    EXPECT_EQ(control.JoystickNumber(), 7);
    EXPECT_EQ(control.xPosn(), 3000);
    EXPECT_EQ(control.Button(), 9);

    // The next reading, now of joystick 7 (not plugged: centred), is smoothed against 3000.
    RefreshLog log(control);
    control.RefreshValues();
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].joystick, 7);
    // This is the smoothing formula with the written 3000 as the previous value, not the x that
    // the control had worked out itself.
    EXPECT_EQ(log.events[0].x, (CentrePosition + 2 * 3000 + 1) / 3);
    EXPECT_EQ(log.events[0].button, 0);
}

// Button is a bit mask in which button n counts as 1 shifted left by n, so the first two held
// together give 1 + 2 = 3. The rows build on one another: each changes one thing and leaves the
// rest of the stick as it was.
TEST_F(JoystickControl, ButtonSequencesReachTheHostThroughTheStandIn) {
    Joystick control;
    control.setJoystickNumber(Stick);
    RefreshLog log(control);
    struct Row {
        const char *change;
        std::function<void()> act;
        std::int32_t button;
    };
    const Row rows[] = {
        {"first down", [] { StandInJoystick::setButton(Stick, 0, true); }, 1},
        {"second down too", [] { StandInJoystick::setButton(Stick, 1, true); }, 3},
        {"first up", [] { StandInJoystick::setButton(Stick, 0, false); }, 2},
        {"second up", [] { StandInJoystick::setButton(Stick, 1, false); }, 0},
        {"fourth down", [] { StandInJoystick::setButton(Stick, 3, true); }, 8},
        {"unplugged while held", [] { StandInJoystick::unplug(Stick); }, 0},
        {"plugged in again, at rest", [] { StandInJoystick::plug(Stick); }, 0},
        {"third down", [] { StandInJoystick::setButton(Stick, 2, true); }, 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.change);
        log.events.clear();
        row.act();
        control.RefreshValues();
        // Refresh is raised once per call even when no button changed or the stick is gone.
        ASSERT_EQ(log.events.size(), 1u);
        EXPECT_EQ(log.events[0].button, row.button);
    }
    // Unplugged with the third button still down, the stick must read as centred with nothing
    // pressed, not as its last state.
    StandInJoystick::unplug(Stick);
    log.events.clear();
    control.RefreshValues();
    EXPECT_EQ(log.events, (std::vector<Refreshed>{{1, CentrePosition, CentrePosition, 0}}));
}

// A missing or unreadable key gives the default: Smoothing off, Enabled and FireEvents on,
// Interval 100 and JoystickNumber 0. "99999999999" counts as unreadable because it does not fit 32
// bits. Key names match in any case, and "-1" and "0" work as flags.
TEST_F(JoystickControl, StoredPropertiesApplyThroughTheSetters) {
    struct Row {
        const char *scenario;
        QList<PropertyBag::Entry> stored;
        bool smoothing, enabled, fireEvents;
        std::int32_t interval, number;
        bool timerRuns;
    };
    const Row rows[] = {
        {"defaults", {{"RelativeCoord", "False"}}, false, true, true, 100, 0, true},
        {"nothing stored", {}, false, true, true, 100, 0, true},
        {"every key",
         {{"Smoothing", "True"},
          {"Enabled", "False"},
          {"FireEvents", "False"},
          {"Interval", "40"},
          {"JoystickNumber", "1"}},
         true,
         false,
         false,
         40,
         1,
         false},
        // FireEvents is applied after Enabled, so it decides.
        {"disabled but firing", {{"Enabled", "False"}}, false, false, true, 100, 0, true},
        {"keys in any case, numbers for flags",
         {{"SMOOTHING", "-1"}, {"firevents", "0"}, {"fireevents", "0"}},
         true,
         true,
         false,
         100,
         0,
         false},
        {"unreadable values give the defaults",
         {{"Enabled", "maybe"}, {"Interval", "fast"}, {"JoystickNumber", "99999999999"}},
         false,
         true,
         true,
         100,
         0,
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.scenario);
        Joystick control;
        // A new control has its timer stopped. It is loading the properties, even an empty set,
        // that starts it through the setters.
        EXPECT_FALSE(control.tmr->Enabled());
        control.ReadProperties(PropertyBag(row.stored));
        EXPECT_EQ(control.Smoothing(), row.smoothing);
        EXPECT_EQ(control.Enabled(), row.enabled);
        EXPECT_EQ(control.FireEvents(), row.fireEvents);
        EXPECT_EQ(control.Interval(), row.interval);
        EXPECT_EQ(control.JoystickNumber(), row.number);
        EXPECT_EQ(control.tmr->Enabled(), row.timerRuns);
        EXPECT_EQ(control.tmr->Interval(), row.interval);
    }
}

// Values equal to their defaults are left out of the saved set, except RelativeCoord, which is
// written even for an untouched control.
TEST_F(JoystickControl, SavedPropertiesHoldWhatDiffersFromTheDefaults) {
    Joystick control;
    QStringList changed;
    QObject::connect(&control, &Joystick::PropertyChanged,
                     [&changed](const QString &key) { changed << key; });
    EXPECT_EQ(control.WriteProperties().entries(),
              (QList<PropertyBag::Entry>{{"RelativeCoord", "False"}}));

    control.setJoystickNumber(2);
    control.setInterval(250);
    control.setFireEvents(false);
    // Enabled already was True, so this shows that PropertyChanged is raised for every setter
    // call, changed value or not. Enabled is then missing from the saved entries, being at its
    // default.
    control.setEnabled(true);
    control.setSmoothing(true);
    EXPECT_EQ(changed,
              QStringList({"JoystickNumber", "Interval", "FireEvents", "Enabled", "Smoothing"}));
    const PropertyBag saved = control.WriteProperties();
    // The entries come in a fixed order of their own, not in the order in which the setters were
    // called.
    EXPECT_EQ(saved.entries(), (QList<PropertyBag::Entry>{{"Smoothing", "True"},
                                                          {"FireEvents", "False"},
                                                          {"Interval", "250"},
                                                          {"JoystickNumber", "2"},
                                                          {"RelativeCoord", "False"}}));

    Joystick loaded;
    loaded.ReadProperties(saved);
    EXPECT_EQ(loaded.WriteProperties().entries(), saved.entries());
    // The timer of the first control runs, since Enabled was set after FireEvents. Loading applies
    // FireEvents last, so the copy has equal properties but a stopped timer.
    EXPECT_FALSE(loaded.tmr->Enabled());
}

TEST_F(JoystickControl, AnswersByMemberNumber) {
    Joystick control;
    com::Dispatch &dispatch = control;
    auto put = [&](com::DispId member, const QVariant &value) {
        QVariantList arguments{value};
        dispatch.invoke(member, com::InvokeKind::PropertyPut, arguments);
    };
    auto get = [&](com::DispId member) {
        QVariantList none;
        return dispatch.invoke(member, com::InvokeKind::PropertyGet, none);
    };
    struct Row {
        com::DispId member;
        QVariant put;
        QVariant read;
    };
    // The values put are converted to the type of the member: 5 and -1 both read back as true, and
    // the text "250" as the number 250. The rows for 0x68030000 end on -1, which is why Smoothing
    // is checked as true below.
    const Row rows[] = {
        {0, false, false}, // FireEvents, the default member
        {0x68030006, 5, true},  {0x68030005, "250", 250},
        {0x68030001, 1, 1},     {0x68030000, QStringLiteral("True"), true},
        {0x68030000, 0, false}, {0x68030000, -1, true},
    };
    for (const Row &row : rows) {
        // Prints the member in hexadecimal, the form in which the table gives it.
        SCOPED_TRACE(testing::Message()
                     << std::hex << row.member << " " << row.put.toString().toStdString());
        put(row.member, row.put);
        EXPECT_EQ(get(row.member), row.read);
    }
    EXPECT_FALSE(control.FireEvents());
    EXPECT_TRUE(control.Smoothing());
    EXPECT_EQ(control.Interval(), 250);
    EXPECT_EQ(control.JoystickNumber(), 1);

    StandInJoystick::setButton(Stick, 0, true);
    StandInJoystick::setButton(Stick, 1, true);
    RefreshLog log(control);
    QVariantList none;
    dispatch.invoke(0x60030007, com::InvokeKind::Method, none);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(get(0x68030002), QVariant(3));
    // Smoothing is on here, but a centred stick stays centred, as (3 * centre + 1) / 3 is the
    // centre again.
    EXPECT_EQ(get(0x68030004), QVariant(std::int32_t(CentrePosition)));
    EXPECT_EQ(get(0x68030003), QVariant(std::int32_t(CentrePosition)));

    // Errors from com and from basic both arrive as basic::RuntimeError, so one helper reads the
    // numbers of either. The value 3e9 overflows because the largest 32-bit signed number is
    // 2,147,483,647.
    struct Failure {
        const char *call;
        std::function<void()> act;
        int error;
    };
    const Failure failures[] = {
        {"a position cannot be set", [&] { put(0x68030004, 1); }, com::ErrMemberNotFound},
        {"no such member", [&] { get(0x68030007); }, com::ErrMemberNotFound},
        {"a flag that is no Boolean", [&] { put(0x68030006, "often"); }, basic::ErrTypeMismatch},
        {"an interval past 32 bits", [&] { put(0x68030005, 3e9); }, basic::ErrOverflow},
        {"RefreshValues takes nothing",
         [&] {
             QVariantList one{1};
             dispatch.invoke(0x60030007, com::InvokeKind::Method, one);
         },
         com::ErrWrongArgumentCount},
    };
    for (const Failure &failure : failures) {
        SCOPED_TRACE(failure.call);
        EXPECT_EQ(errorNumberOf(failure.act), failure.error);
    }
    // Pinned for hosts that tell events apart by number.
    EXPECT_EQ(Joystick::EventRefresh, 1);
}

TEST(Tindle, RegistersAndMakesItsControlThroughTheFourExports) {
    // The file is looked up through the control's meta object, so the test needs no path and
    // registers the very library it runs with.
    const QString library = com::libraryFileOf(&Joystick::staticMetaObject);
    ASSERT_TRUE(library.endsWith("libTindle.so")) << library.toStdString();
    testing_support::expectRegistrationRoundTrip(library, {"Tindle.Joystick"});
}
