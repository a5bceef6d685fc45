#include "studio/movies/AVIFile32.h"

#include "platform/avi/AviRecords.h"
#include "studio/window/Master.h"

#include <QCoreApplication>

namespace studio {

bool SaveCancelled = false;

std::int32_t SaveProgressCallback(std::int32_t percent) {
    Master::instance().StatusString->setCaption(QStringLiteral("Compressing... %1%").arg(percent));
    QCoreApplication::processEvents();
    return SaveCancelled ? avi::AVIERR_USERABORT : 0;
}

} // namespace studio
