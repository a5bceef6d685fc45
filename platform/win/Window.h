// Window handles and window procedures over Qt widgets: the few Win32 window calls the
// programs make (SendMessage, replacing and calling a window procedure, SetWindowPos,
// DestroyWindow). A widget gets a handle when it is registered or first asked for one; every
// message sent to the handle goes through the window's current procedure, so a replaced
// procedure sees (and answers) everything, exactly as the programs expect.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

namespace win {

using HWND = std::int32_t; // 0 is no window
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

enum Message : UINT {
    WM_DESTROY = 2,
    WM_SETCURSOR = 32,
    WM_NCLBUTTONDOWN = 161,
    WM_LBUTTONDOWN = 513,
    WM_LBUTTONUP = 514,
    WM_RBUTTONDOWN = 516,
    WM_RBUTTONUP = 517,
    WM_USER = 1024,
};

constexpr int GWL_WNDPROC = -4;
constexpr LPARAM HTCLIENT = 1;
constexpr LPARAM HTCAPTION = 2;

enum SetWindowPosFlags : UINT {
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOACTIVATE = 0x0010,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
};
constexpr HWND HWND_TOP = 0;
// Insert-after values that switch a window's stays-on-top state.
constexpr HWND HWND_TOPMOST = static_cast<HWND>(-1);
constexpr HWND HWND_NOTOPMOST = static_cast<HWND>(-2);

constexpr LPARAM makeLParam(int low, int high) {
    return static_cast<LPARAM>(static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(high) << 16) | (static_cast<std::uint32_t>(low) & 0xFFFF)));
}
constexpr int lowWord(LPARAM value) {
    return static_cast<int>(value & 0xFFFF);
}
constexpr int highWord(LPARAM value) {
    return static_cast<int>((value >> 16) & 0xFFFF);
}

// Gives widget a handle whose procedure is proc (DefWindowProc when none). The handle dies
// with the widget.
HWND registerWindow(QWidget *widget, WNDPROC proc = nullptr);
// The widget's handle, registering it with DefWindowProc when it has none yet.
HWND handleOf(QWidget *widget);
QWidget *widgetOf(HWND window);
bool IsWindow(HWND window);

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Procedures are passed around as addresses, as the programs keep them.
std::intptr_t procAddress(WNDPROC proc);
// Only GWL_WNDPROC is kept; returns the replaced procedure's address, 0 for no window.
std::intptr_t SetWindowLongA(HWND window, int index, std::intptr_t value);
std::intptr_t GetWindowLongA(HWND window, int index);
LRESULT CallWindowProcA(std::intptr_t proc, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam);

bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Sends WM_DESTROY through the window's procedure, then deletes the widget.
bool DestroyWindow(HWND window);

} // namespace win
