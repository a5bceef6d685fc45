// Names the engine shows for frame-grabber boards, by the board type of their information.
#pragma once

#include <QString>
#include <cstdint>

namespace callbackfunctions {

// "IDS GmbH - Falcon Board" for type 1 ...; the empty string for a type it does not know.
QString BoardTypeName(std::uint8_t boardType);

} // namespace callbackfunctions
