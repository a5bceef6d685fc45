/*
 * Turns a board type number into its display name; a number without a case, such as 3 or 8, gives
 * an empty string, which the caller has to expect.
 */
#include "engine/CallBackFunctions.h"

namespace callbackfunctions {

QString BoardTypeName(std::uint8_t boardType) {
    switch (boardType) {
    case 1:
        return QStringLiteral("IDS GmbH - Falcon Board");
    case 2:
        return QStringLiteral("IDS GmbH - Eagle Board");
    case 7:
        return QStringLiteral("IDS GmbH - Falcon Plus Board");
    case 9:
        return QStringLiteral("IDS GmbH - Falcon Quattro Board");
    case 10:
        return QStringLiteral("IDS GmbH - Falcon Duo Board");
    case 11:
        return QStringLiteral("IDS GmbH - Eagle Quattro Board");
    default:
        return {};
    }
}

} // namespace callbackfunctions
