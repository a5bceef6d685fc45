// A capture window on the test card, with its status reports collected, for the tests.
#pragma once

#include "platform/capture/CaptureApi.h"
#include "platform/capture/CaptureRecords.h"
#include "platform/capture/CaptureWindow.h"

#include <QWidget>
#include <memory>
#include <vector>

namespace capture_fixture {

struct StatusReport {
    int id;
    std::string text;
};
std::vector<StatusReport> &reports();
win::LRESULT collectStatus(win::HWND window, int statusId, const char *text);

class ConnectedWindow {
public:
    ConnectedWindow();
    ~ConnectedWindow();
    win::HWND handle() const { return handle_; }
    capture::CaptureWindow *widget() const {
        return qobject_cast<capture::CaptureWindow *>(win::widgetOf(handle_));
    }
    win::LRESULT send(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0) const;
    template <typename Record> win::LRESULT send(win::UINT message, Record &record) const {
        return send(message, sizeof(Record), reinterpret_cast<win::LPARAM>(&record));
    }
    win::LRESULT sendText(win::UINT message, const QString &text) const;
    capture::CAPSTATUS status() const;
    // Sets the streaming parameters the way a program does: read, change, write back.
    void setUp(double framesPerSecond, unsigned timeLimitSeconds, bool yield) const;
    bool ended() const; // waits for the end of capture status, with a deadline

private:
    std::unique_ptr<QWidget> parent_;
    win::HWND handle_ = 0;
};

} // namespace capture_fixture
