// The capture-window wrappers as the baby monitor links them: a refused preview rate and a
// driver dialog that cannot be shown are told in a message box titled with the program's
// title; the studio's silent wrappers stay silent.
#include "common/msvideo/MSVIDEO.h"
#include "platform/capture/CaptureRecords.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "tests/monitor/lunet/LunetFixture.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace msvideo;

namespace {

std::intptr_t keptProc = 0;

// A driver that takes no preview rate.
win::LRESULT refusingRateProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                              win::LPARAM lParam) {
    if (message == capture::WM_CAP_SET_PREVIEWRATE) return 0;
    return win::CallWindowProcA(keptProc, window, message, wParam, lParam);
}

std::vector<QString> messagesShown(const std::function<void()> &calls) {
    ui::DialogSeam::clear();
    const std::size_t before = ui::DialogSeam::shown().size();
    for (int i = 0; i < 4; ++i)
        ui::DialogSeam::push(ui::vbOK);
    calls();
    std::vector<QString> texts;
    for (std::size_t i = before; i < ui::DialogSeam::shown().size(); ++i)
        texts.push_back(ui::DialogSeam::shown()[i].text);
    ui::DialogSeam::clear();
    return texts;
}

} // namespace

TEST(LunetCaptureWrappers, FailuresAreToldOnlyWhenTheProgramAsks) {
    qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard");
    QWidget form;
    const HWND window = CapCreateWindow(win::handleOf(&form));
    ASSERT_NE(window, 0);
    // Not connected: the driver's dialogs cannot be shown.
    const auto calls = [window] {
        CapDlgVideoSource(window);
        CapDlgVideoDisplay(window);
        CapDlgVideoFormat(window);
    };
    EXPECT_TRUE(messagesShown(calls).empty());

    SetFailureMessages(FailureMessages::Shown);
    EXPECT_EQ(messagesShown(calls),
              (std::vector<QString>{"Quenzel: Cannot show Video Source Dialog.",
                                    "Quenzel: Cannot show Video Display Dialog.",
                                    "Quenzel: Cannot show Video Format Dialog."}));

    ASSERT_TRUE(CapDriverConnect(window, 0));
    EXPECT_TRUE(messagesShown([window] { EXPECT_TRUE(CapPreview(window, 12)); }).empty());
    keptProc = win::SetWindowLongA(window, win::GWL_WNDPROC, win::procAddress(&refusingRateProc));
    EXPECT_EQ(messagesShown([window] { EXPECT_FALSE(CapPreview(window, 12)); }),
              (std::vector<QString>{"Quenzel: Cannot set preview mode."}));

    SetFailureMessages(FailureMessages::Silent);
    EXPECT_TRUE(messagesShown([window] { EXPECT_TRUE(CapPreview(window, 12)); }).empty());
    CapDriverDisconnect(window);
}
