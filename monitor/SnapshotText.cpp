/*
 * Puts together the caption and tray texts; the caption's next upload time is worked out afresh
 * from the settings on each call.
 */
#include "monitor/SnapshotText.h"

#include "common/imagestamp/ImageStamp.h"
#include "common/schedule/UpdateTime.h"
#include "monitor/MonitorSettings.h"

namespace monitor {

QString ExpandTextMacros(const QString &text, const QDateTime &now) {
    // Worked out even when the text holds no "&NEXT".
    const QString next =
        schedule::UpdateTimeText(schedule::NextUpdateTime(MonitorApplication, now), 2);
    return imagestamp::ExpandStampMacros(text, QLatin1Char('&'), imagestamp::MacroCase::AnyCase,
                                         now, next);
}

QString TrayTipText(const QString &message) {
    return ProgramTitle() + QLatin1Char(',') + message;
}

} // namespace monitor
