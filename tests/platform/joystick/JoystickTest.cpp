#include "platform/joystick/JoystickApi.h"
#include "platform/joystick/JoystickPosition.h"
#include "platform/joystick/StandInJoystick.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace joystick;
using testing_support::TempFolder;

namespace {

struct Reading {
    std::uint32_t x, y, z, buttons, result;
    bool operator==(const Reading &) const = default;
};

// Lets GoogleTest print the fields of a failed comparison instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const Reading &r) {
    return out << "x " << r.x << " y " << r.y << " z " << r.z << " buttons " << r.buttons
               << " result " << r.result;
}

Reading read(std::uint32_t number) {
    // The odd starting values show up in the comparison if joyGetPos leaves a field unwritten, as
    // it must not even when the joystick is unplugged.
    JOYINFO info{1, 2, 3, 4};
    const std::uint32_t result = joyGetPos(number, info);
    return {info.wXpos, info.wYpos, info.wZpos, info.wButtons, result};
}

// A failed reading still carries a centred position and no buttons, so it differs from AtRest only
// in the result code.
constexpr Reading Unplugged{CentrePosition, CentrePosition, CentrePosition, 0, JOYERR_UNPLUGGED};
constexpr Reading AtRest{CentrePosition, CentrePosition, CentrePosition, 0, JOYERR_NOERROR};

void useStandIn() {
    qputenv("MORVANEL_JOYSTICK", "sim");
    // An earlier case may have left a FIFO path in the environment, so it is cleared here.
    qunsetenv("MORVANEL_JOYSTICK_FIFO");
}

// Lays the records end to end in their in-memory form, the same bytes a Linux joystick device
// delivers.
QByteArray records(std::initializer_list<js_event> list) {
    QByteArray bytes;
    for (const js_event &r : list)
        bytes.append(reinterpret_cast<const char *>(&r), sizeof r);
    return bytes;
}

// The flags are for JS_EVENT_INIT, which marks a record as reporting the state at opening instead
// of a change.
js_event axis(std::uint8_t number, std::int16_t value, std::uint8_t flags = 0) {
    return js_event{0, value, static_cast<std::uint8_t>(JS_EVENT_AXIS | flags), number};
}
js_event button(std::uint8_t number, bool pressed, std::uint8_t flags = 0) {
    return js_event{0, std::int16_t(pressed ? 1 : 0),
                    static_cast<std::uint8_t>(JS_EVENT_BUTTON | flags), number};
}

// The writing end of a FIFO, as a program driving the studio would hold it.
class FifoWriter {
public:
    // A non-blocking open for writing fails with ENXIO while nobody holds the reading end, so
    // joyGetPos must have opened the FIFO before a writer is made.
    explicit FifoWriter(const QString &path)
        : descriptor_(::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FifoWriter() { close(); }
    bool isOpen() const { return descriptor_ >= 0; }
    void write(const QByteArray &bytes) {
        ASSERT_EQ(::write(descriptor_, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    void close() {
        if (descriptor_ >= 0) ::close(descriptor_);
        // Makes a second close harmless: the destructor calls close again after a test has done so
        // itself.
        descriptor_ = -1;
    }

private:
    int descriptor_;
};

} // namespace

TEST(JoystickPosition, AxesSpanTheWholePositionRange) {
    struct Row {
        std::int32_t value;
        std::uint32_t position;
    };
    // The outermost values must reach both ends of the range. Adding 32767 alone would give 65534
    // for 32767, where 65535 is expected, and -1 for -32768, which has to stop at 0.
    const Row rows[] = {{-32767, 0}, {-32768, 0},    {0, CentrePosition}, {1, 32768},
                        {-1, 32766}, {32767, 65535}, {16384, 49151}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(axisPosition(row.value), row.position);
    }
}

TEST(JoystickPosition, RecordsFoldIntoThePositionRecord) {
    struct Row {
        const char *scenario;
        std::vector<js_event> records;
        JOYINFO expected;
    };
    // Button n is bit n: buttons 0, 2 and 3 give 1 + 4 + 8 = 13, and releasing 0 while 1 is held
    // leaves 2. Records with the initial-state flag count like ordinary ones. Buttons from number
    // 4 and axes from number 3 must be ignored without disturbing the rest.
    const Row rows[] = {
        {"initial state",
         {axis(0, -32767, JS_EVENT_INIT), axis(1, 32767, JS_EVENT_INIT), axis(2, 0, JS_EVENT_INIT),
          button(1, true, JS_EVENT_INIT)},
         {0, 65535, CentrePosition, 2}},
        {"each button its own bit",
         {button(0, true), button(2, true), button(3, true)},
         {CentrePosition, CentrePosition, CentrePosition, 1 | 4 | 8}},
        {"released again",
         {button(0, true), button(1, true), button(0, false)},
         {CentrePosition, CentrePosition, CentrePosition, 2}},
        {"fifth button and fourth axis have no place",
         {button(4, true), axis(3, 32767)},
         {CentrePosition, CentrePosition, CentrePosition, 0}},
        {"the last change wins",
         {axis(0, 100), axis(0, -32767)},
         {0, CentrePosition, CentrePosition, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.scenario);
        JoystickPosition position;
        for (const js_event &r : row.records)
            position.apply(r);
        EXPECT_EQ(position.info().wXpos, row.expected.wXpos);
        EXPECT_EQ(position.info().wYpos, row.expected.wYpos);
        EXPECT_EQ(position.info().wZpos, row.expected.wZpos);
        EXPECT_EQ(position.info().wButtons, row.expected.wButtons);
    }
}

TEST(Joystick, AMissingDeviceReadsCentredWithNoButton) {
    qunsetenv("MORVANEL_JOYSTICK");
    // No other case uses 250 or 251, so nothing can have been plugged in under these numbers.
    EXPECT_EQ(read(250), Unplugged);
    useStandIn();
    EXPECT_EQ(read(251), Unplugged);
}

TEST(Joystick, TheStandInReportsItsStateFromTheFirstReading) {
    useStandIn();
    StandInJoystick::plug(3);
    StandInJoystick::moveAxis(3, 0, -32767);
    StandInJoystick::moveAxis(3, 2, 32767);
    StandInJoystick::setButton(3, 3, true);
    EXPECT_EQ(read(3), (Reading{0, CentrePosition, 65535, 8, JOYERR_NOERROR}));
    StandInJoystick::unplug(3);
}

TEST(Joystick, ButtonSequencesThroughTheStandIn) {
    useStandIn();
    StandInJoystick::plug(4);
    struct Row {
        std::uint8_t button;
        bool pressed;
        std::uint32_t buttons;
    };
    // The rows build on each other and cannot be reordered. With 0 and 1 down the value is 3;
    // releasing 0 leaves 2, pressing 2 adds 4 for 6, and pressing 3 adds 8 for 14.
    const Row rows[] = {{0, true, 1},  {1, true, 3},   {0, false, 2}, {2, true, 6},
                        {3, true, 14}, {1, false, 12}, {2, false, 8}, {3, false, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.button) << (row.pressed ? " down" : " up"));
        StandInJoystick::setButton(4, row.button, row.pressed);
        EXPECT_EQ(read(4).buttons, row.buttons);
    }
    StandInJoystick::unplug(4);
}

TEST(Joystick, AnUnpluggedJoystickReadsCentredAndComesBackWhenPluggedIn) {
    useStandIn();
    StandInJoystick::plug(5);
    StandInJoystick::moveAxis(5, 1, -32767);
    StandInJoystick::setButton(5, 0, true);
    EXPECT_EQ(read(5), (Reading{CentrePosition, 0, CentrePosition, 1, JOYERR_NOERROR}));

    StandInJoystick::unplug(5);
    EXPECT_EQ(read(5), Unplugged);
    // Read twice because the first reading after the unplugging could differ from those that
    // follow; both must report the loss.
    EXPECT_EQ(read(5), Unplugged);

    StandInJoystick::plug(5);
    // Plugging in again starts from rest: the axis and button set before the unplugging must not
    // come back.
    EXPECT_EQ(read(5), AtRest);
    StandInJoystick::setButton(5, 1, true);
    // Only bit 1 is set; a value of 3 would mean that button 0 had survived the unplugging.
    EXPECT_EQ(read(5).buttons, 2u);
    StandInJoystick::unplug(5);
}

TEST(Joystick, AFifoDrivesJoystickZero) {
    TempFolder folder;
    const QString fifo = folder.file("joystick");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    qputenv("MORVANEL_JOYSTICK", "sim");
    qputenv("MORVANEL_JOYSTICK_FIFO", fifo.toLocal8Bit());

    // This reading also opens the FIFO's reading end, which the writer below needs in order to
    // open at all.
    EXPECT_EQ(read(0), AtRest); // opened, nobody writing yet
    FifoWriter writer(fifo);
    ASSERT_TRUE(writer.isOpen());
    writer.write(records({axis(0, 32767, JS_EVENT_INIT), button(0, false, JS_EVENT_INIT)}));
    EXPECT_EQ(read(0), (Reading{65535, CentrePosition, CentrePosition, 0, JOYERR_NOERROR}));

    // A record may arrive in pieces.
    const QByteArray press = records({button(0, true), axis(1, -32767)});
    // A js_event is 8 bytes, so these 5 hold no complete record and the button must still read as
    // up. The 11 bytes that follow complete it and bring the whole axis record.
    writer.write(press.left(5));
    EXPECT_EQ(read(0).buttons, 0u);
    writer.write(press.mid(5));
    EXPECT_EQ(read(0), (Reading{65535, 0, CentrePosition, 1, JOYERR_NOERROR}));

    // A writer that leaves does not release the button.
    writer.close();
    EXPECT_EQ(read(0).buttons, 1u);
    // Can open only if the reader kept its end open after the first writer left.
    FifoWriter next(fifo);
    next.write(records({button(0, false), button(1, true)}));
    // Button 0 goes up and button 1 down within one reading, which takes the value from 1 to 2.
    EXPECT_EQ(read(0).buttons, 2u);

    // Removing the FIFO unplugs the joystick.
    ASSERT_TRUE(QFile::remove(fifo));
    // The second writer still holds the old FIFO open, so the loss has to be noticed from the
    // missing path and not from an end of data.
    EXPECT_EQ(read(0), Unplugged);
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // A new FIFO at the same path counts as a newly plugged joystick: button 1, held before the
    // removal, is no longer down.
    EXPECT_EQ(read(0), AtRest);
    // The path goes away with the temporary folder, so it must not stay set for later cases.
    qunsetenv("MORVANEL_JOYSTICK_FIFO");
}
