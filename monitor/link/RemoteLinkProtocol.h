// What crosses the telephone line between two baby monitors once their modems are connected:
// the fixed texts, the framing of server replies (CR LF before the text) and client lines
// (text then CR), the block size and the time limits. Line text is Windows-1252.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>

namespace remotelink {

using SteadyClock = std::chrono::steady_clock;

inline constexpr char Banner[] = "WEBCAM MORVANEL SERVER ENGINE";
inline constexpr char PasswordPrompt[] = "PASSWORD>";
inline constexpr char CommandPrompt[] = "COMMAND>";
inline constexpr char EndOfDir[] = "-END OF DIR-";
inline constexpr char InvalidFilename[] = "INVALID FILENAME";
inline constexpr char InvalidCommand[] = "Invalid Command! ";
inline constexpr char SendBlock[] = "SENDBLOCK";

inline constexpr int BlockSize = 1024;
inline constexpr auto IdleLimit = std::chrono::seconds(30);
inline constexpr auto StallLimit = std::chrono::seconds(5);
inline constexpr int PasswordAttempts = 3;
// A client takes no file larger than this (the archive holds camera stills).
inline constexpr qint64 LargestFile = 64LL * 1024 * 1024;

// A server reply or prompt: CR LF, then the text.
QByteArray serverLine(const QByteArray &text);
// A client line: the text, then CR.
QByteArray clientLine(const QByteArray &text);

// Line text as Windows-1252 bytes, and back; fromLineText gives nothing for text the code page
// cannot hold.
QString fromLineText(const QByteArray &bytes);
std::optional<QByteArray> toLineText(const QString &text);

// size / 1024 rounded up.
qint64 blockCount(qint64 size);

} // namespace remotelink
