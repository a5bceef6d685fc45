// The defaults of the MODEM keys, the one place that holds them: the settings tree lists
// them for the settings dialog and for the code that uses a value, and the link window reads
// its port, line and answering settings with the second. A fresh install opens its port at
// eight data bits (seven would corrupt every byte from 0x80 up) and answers nobody until the
// user turns answering on.
#pragma once

#include <QString>
#include <string_view>

namespace monitor {

struct ModemKeyDefault {
    std::string_view key;
    std::string_view dialog; // what the settings dialog shows while nothing is stored
    std::string_view use;    // what the program runs with while nothing is stored
};

inline constexpr ModemKeyDefault ModemKeyDefaults[] = {
    {"COM", "3", "3"},        {"SPEED", "5", "4"},    {"PARITY", "0", "0"},
    {"STOPBITS", "0", "0"},   {"DATABITS", "1", "1"}, {"DIALMODE", "1", "1"},
    {"AUTOANSWER", "0", "0"}, {"RINGS", "3", "3"},    {"ASKFORPASSWORD", "0", "0"},
    {"NUMBER", "", ""},
};

// The default a MODEM key is used with; "" for a key not listed.
inline QString modemUseDefault(std::string_view key) {
    for (const ModemKeyDefault &entry : ModemKeyDefaults)
        if (entry.key == key)
            return QString::fromLatin1(entry.use.data(), qsizetype(entry.use.size()));
    return QString();
}

} // namespace monitor
