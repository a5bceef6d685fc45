/*
 * Exercises a small set of Win32-style window calls laid over QWidget. Widgets get integer
 * handles, messages go to the procedure registered for the handle, and SetWindowLongA swaps that
 * procedure while returning the old one for chaining. The two test procedures log messages into
 * shared vectors, which a test clears before relying on them.
 */
#include "platform/win/Window.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <vector>

using namespace win;

namespace {

std::vector<UINT> seenByOwn;
std::vector<UINT> seenByHook;
std::intptr_t kept = 0;

LRESULT ownProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    seenByOwn.push_back(message);
    return message == WM_USER + 1 ? lParam * 2 : 1;
}

// Passes the message on through kept but drops its answer and returns 0, so a test can tell which
// procedure's result came back.
LRESULT hookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seenByHook.push_back(message);
    CallWindowProcA(kept, window, message, wParam, lParam);
    return 0;
}

} // namespace

TEST(Window, ReplacedProcedureSeesEveryMessageAndItsAnswerWins) {
    seenByOwn.clear();
    seenByHook.clear();
    QWidget widget;
    const HWND handle = registerWindow(&widget, &ownProc);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 0, 21), 42);

    kept = SetWindowLongA(handle, GWL_WNDPROC, procAddress(&hookProc));
    EXPECT_EQ(kept, procAddress(&ownProc));
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 0, 21), 0); // the hook's answer
    EXPECT_EQ(seenByHook, std::vector<UINT>{WM_USER + 1});
    // One message came directly and one through the hook's CallWindowProcA.
    EXPECT_EQ(seenByOwn.size(), 2u); // the message still did its work

    SetWindowLongA(handle, GWL_WNDPROC, kept);
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 0, 5), 10);
}

TEST(Window, HandlesDieWithTheirWidgetAndUnknownHandlesAnswerZero) {
    auto *widget = new QWidget;
    const HWND handle = handleOf(widget);
    EXPECT_EQ(handleOf(widget), handle);
    EXPECT_EQ(widgetOf(handle), widget);
    EXPECT_TRUE(IsWindow(handle));
    delete widget;
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(SendMessage(handle, WM_USER, 0, 0), 0);
    EXPECT_EQ(SetWindowLongA(handle, GWL_WNDPROC, procAddress(&hookProc)), 0);
    EXPECT_FALSE(DestroyWindow(handle));
    EXPECT_FALSE(IsWindow(0));
}

TEST(Window, DestroyWindowSendsDestroyThenDeletes) {
    seenByOwn.clear();
    QPointer<QWidget> widget = new QWidget;
    const HWND handle = registerWindow(widget, &ownProc);
    EXPECT_TRUE(DestroyWindow(handle));
    EXPECT_EQ(seenByOwn, std::vector<UINT>{WM_DESTROY});
    // QPointer turns null only when the object is destroyed, so DestroyWindow() deleted the widget
    // before it returned.
    EXPECT_TRUE(widget.isNull());
}

TEST(Window, SetWindowPosMovesAndSizesUnlessTold) {
    QWidget widget;
    const HWND handle = handleOf(&widget);
    EXPECT_TRUE(SetWindowPos(handle, HWND_TOP, 10, 20, 300, 200, SWP_NOZORDER));
    EXPECT_EQ(widget.pos(), QPoint(10, 20));
    EXPECT_EQ(widget.size(), QSize(300, 200));
    // SWP_NOMOVE makes the 0, 0 position ignored; only the size applies.
    EXPECT_TRUE(SetWindowPos(handle, HWND_TOP, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_EQ(widget.pos(), QPoint(10, 20));
    EXPECT_EQ(widget.size(), QSize(50, 60));
}

TEST(Window, LParamWordsSplitAndJoin) {
    const LPARAM value = makeLParam(0, WM_RBUTTONUP);
    EXPECT_EQ(lowWord(value), 0);
    // WM_RBUTTONUP is 0x0205, which is 517, and sits in the upper 16 bits.
    EXPECT_EQ(highWord(value), 517);
    EXPECT_EQ(makeLParam(1, 513), (513 << 16) | 1);
}
