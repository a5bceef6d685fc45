#include "studio/movies/AVIFile32.h"

#include "platform/avi/AviRecords.h"
#include "platform/basic/EndRequest.h"
#include "studio/window/Master.h"

#include <QCoreApplication>

namespace studio {

bool SaveCancelled = false;

std::int32_t SaveProgressCallback(std::int32_t percent) {
    Master::instance().StatusString->setCaption(QStringLiteral("Compressing... %1%").arg(percent));
    QCoreApplication::processEvents();
    // A termination request stops the save as a cancel would: the studio is not held open
    // until the whole movie is written.
    return SaveCancelled || basic::endRequested() ? avi::AVIERR_USERABORT : 0;
}

} // namespace studio
