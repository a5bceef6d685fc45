// Codec descriptions: a four-character compressor code (FOURCC) turned into a readable text
// from the codec information file "codec.qn" that ships with the studio: the copy in the folder
// it starts in, else the one beside the program, where the build puts it (as the help page is
// found). Its items are stored with every character code raised by CodecInfoShift, so the file
// is data of this program alone; the program reads it afresh for every question and never
// writes it. The codec list window (Codecs) and the main window's "What Codec..." command ask
// here.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace studio {

// The shift of every character code in "codec.qn"; the file is written with this value.
constexpr std::int16_t CodecInfoShift = 20;
// The first item of a valid codec information file, once decoded.
inline constexpr char CodecInfoHeader[] = "QN2000 CODEC INFO 9091";

// The description of code (case does not matter); "Unknown CODEC (CODE)" when the file does
// not list it; "Error" after telling the user of a bad header; "" after telling the user the
// file is missing.
QString GetCodecDescription(const QString &code);

// One stored item back to its text: every character code lowered by CodecInfoShift.
QString DecodeCodecInfoLine(const QString &item);

// The items of a text file read with delimited input: a comma or a line end ends an item,
// blanks before an item are passed over, an item in double quotes may hold commas, and the
// blanks after an unquoted item are dropped. Bytes are taken as ANSI (Latin-1) characters.
QStringList DelimitedItems(QByteArrayView text);

} // namespace studio
