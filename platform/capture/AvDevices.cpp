/*
 * Sets up FFmpeg's devices once per process and turns its error codes into text.
 */
#include "platform/capture/AvDevices.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace capture {

void registerAvDevices() {
    static const bool registered = [] {
        avdevice_register_all();
        // The level holds for the whole process, so other users of FFmpeg are quieted too.
        av_log_set_level(AV_LOG_FATAL);
        return true;
    }();
    (void)registered;
}

QString avErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

} // namespace capture
