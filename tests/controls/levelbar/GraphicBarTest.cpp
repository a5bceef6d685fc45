/*
 * Sets levels on a bar control, grabs the picture it shows and counts the red pixel columns from
 * the left edge, so expected numbers are widths on screen, not properties read back. The same
 * count serves for levels set directly, for a repaint, a resize or a new background, and for
 * levels put through numbered dispatch calls. Each count needs the background colour the control
 * has at that moment, since every pixel that is not red must match it. The last test leaves
 * drawing aside and passes the control's library to the registration round trip.
 */
#include "controls/levelbar/GraphicBar.h"
#include "platform/basic/RuntimeError.h"
#include "platform/basic/Twips.h"
#include "platform/com/ComServer.h"
#include "platform/ui/Colors.h"

#include "tests/support/ControlLibrary.h"
#include <QImage>
#include <functional>

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t Green = ui::rgb(0, 128, 0);

// What the control shows on screen.
QImage shown(GraphicBar &bar) {
    // RGB32 pixels read back with full alpha, as qRgb builds them, so colours can be compared with
    // plain equality.
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The columns of every row that show red from the left edge; -1 when a row differs from the
// first or a pixel is neither red nor the background.
int redColumns(const QImage &image, std::uint32_t background) {
    const QRgb red = qRgb(255, 0, 0);
    const QRgb back = ui::toQColor(background).rgb();
    // Stays -1 for a picture without rows, so an empty grab cannot pass for an empty bar, which
    // gives 0.
    int columns = -1;
    for (int y = 0; y < image.height(); ++y) {
        int x = 0;
        while (x < image.width() && image.pixel(x, y) == red)
            ++x;
        // A blended pixel at the bar's edge or red after a gap ends the count with -1.
        for (int rest = x; rest < image.width(); ++rest)
            if (image.pixel(rest, y) != back) return -1;
        if (columns >= 0 && columns != x) return -1;
        columns = x;
    }
    return columns;
}

// 0 means the call threw nothing; an exception of another type passes through and fails the test.
template <class Call> int errorNumberOf(Call call) {
    try {
        call();
    } catch (const basic::RuntimeError &error) {
        return error.number();
    }
    return 0;
}

} // namespace

TEST(GraphicBar, DrawsTheLevelAsARedBarFromTheLeft) {
    struct Row {
        const char *scenario;
        int widthTwips;
        std::int32_t value;
        int redPixels;
    };
    // At 15 twips to the pixel, 3,000 twips are 200 pixels, so 1 % is 2 columns. 40,005 twips are
    // 2,667 pixels, and half of that, 1,333.5, shows as 1,333.
    const Row rows[] = {
        {"empty at 0", 3000, 0, 0},
        {"one percent", 3000, 1, 2},
        {"half", 3000, 50, 100},
        {"full at 100", 3000, 100, 200},
        {"empty above 100", 3000, 101, 0},
        {"empty below 0", 3000, -20, 0},
        // 3,105 twips × 33 % = 1,024.65 twips, 68.3 pixels.
        {"a level that falls between pixels", 3105, 33, 68},
        // Past 32,767 twips the bar still shows.
        {"40,000 twips wide, full", 40005, 100, 2667},
        {"40,000 twips wide, half", 40005, 50, 1333},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.scenario);
        GraphicBar bar;
        // Size and colour come before the value: a later colour change would clear the bar, and a
        // later resize would leave it at its old width.
        bar.resize(basic::twipsToPixels(row.widthTwips), 20);
        bar.setBackColor(Green);
        bar.setValue(100); // a bar drawn before must not show through
        bar.setValue(row.value);
        EXPECT_EQ(redColumns(shown(bar), Green), row.redPixels);
    }
}

TEST(GraphicBar, TheBarStaysUntilTheNextValue) {
    GraphicBar bar;
    bar.resize(100, 10);
    bar.setValue(40);
    EXPECT_EQ(redColumns(shown(bar), bar.BackColor()), 40);
    bar.repaint();
    EXPECT_EQ(redColumns(shown(bar), bar.BackColor()), 40);

    // The level is not remembered: a wider control keeps the old bar, ...
    bar.resize(200, 10);
    // 40 % of the new width would be 80 columns.
    EXPECT_EQ(redColumns(shown(bar), bar.BackColor()), 40);
    // ... a new background colour clears it ...
    bar.setBackColor(Green);
    EXPECT_EQ(redColumns(shown(bar), Green), 0);
    // ... and the next value draws over the whole width.
    bar.setValue(40);
    EXPECT_EQ(redColumns(shown(bar), Green), 80);
}

TEST(GraphicBar, AnswersByMemberNumber) {
    GraphicBar bar;
    bar.resize(50, 10);
    com::Dispatch &dispatch = bar;
    auto put = [&](com::DispId member, const QVariant &value) {
        QVariantList arguments{value};
        dispatch.invoke(member, com::InvokeKind::PropertyPut, arguments);
    };
    auto get = [&](com::DispId member) {
        QVariantList none;
        return dispatch.invoke(member, com::InvokeKind::PropertyGet, none);
    };
    put(0x68030001, static_cast<std::int32_t>(Green));
    EXPECT_EQ(get(0x68030001).toUInt(), Green);
    EXPECT_EQ(bar.BackColor(), Green);
    put(0x68030000, 50);
    EXPECT_EQ(redColumns(shown(bar), Green), 25);
    // Text is taken as a number too: "100" fills all 50 columns.
    put(0x68030000, QStringLiteral("100"));
    EXPECT_EQ(redColumns(shown(bar), Green), 50);

    struct Failure {
        const char *call;
        std::function<void()> act;
        int error;
    };
    // 5e9 lies above 2,147,483,647, the largest signed 32-bit value, so it must raise an overflow
    // and not wrap round to some other level.
    const Failure failures[] = {
        {"Value cannot be read", [&] { get(0x68030000); }, com::ErrMemberNotFound},
        {"no such member", [&] { get(0x68030002); }, com::ErrMemberNotFound},
        {"a level past 32 bits", [&] { put(0x68030000, 5e9); }, basic::ErrOverflow},
    };
    for (const Failure &failure : failures) {
        SCOPED_TRACE(failure.call);
        EXPECT_EQ(errorNumberOf(failure.act), failure.error);
    }
    // The refused calls left the full bar from "100" standing.
    EXPECT_EQ(redColumns(shown(bar), Green), 50);
}

TEST(Grulla, RegistersAndMakesItsControlThroughTheFourExports) {
    const QString library = com::libraryFileOf(&GraphicBar::staticMetaObject);
    // ASSERT ends the test here, so the round trip does not run on some other library.
    ASSERT_TRUE(library.endsWith("libGrulla.so")) << library.toStdString();
    testing_support::expectRegistrationRoundTrip(library, {"Grulla.GraphicBar"});
}
