// The private X display the xcb tests run on (see XcbTestMain.cpp).
#pragma once

#include <QString>

constexpr int XcbDesktopWidth = 800;
constexpr int XcbDesktopHeight = 600;

// ":N"
QString xcbDesktopName();
