// The error numbers and texts of the Internet layer, kept the way the programs read them:
// the failing call leaves its number (and, for a server's refusal, the server's reply) as
// the thread's last error, and the message table turns a number into the text they show.
#pragma once

#include <QString>
#include <cstdint>

namespace inet {

enum InternetErrorCode : std::uint32_t {
    ErrNone = 0,
    ErrInvalidParameter = 87,
    ErrInternetTimeout = 12002,
    ErrInternetExtendedError = 12003, // the server refused; its reply is the last response
    ErrInternetInternalError = 12004,
    ErrInternetNameNotResolved = 12007,
    ErrInternetLoginFailure = 12015,
    ErrInternetOperationCancelled = 12017,
    ErrInternetIncorrectHandleState = 12019,
    ErrInternetCannotConnect = 12029,
    ErrInternetConnectionAborted = 12030,
    ErrInternetConnectionReset = 12031,
    ErrFtpTransferInProgress = 12110,
    ErrInternetInvalidServerResponse = 12152, // a reply that breaks the protocol
};

// The last error of a failed call on this thread, and the server's last reply text.
std::uint32_t lastError();
QString lastResponseInfo();
void setLastError(std::uint32_t code);
void setLastResponseInfo(const QString &text);

// The message-table text of an error number, ended by "\r\n" like the platform's texts;
// empty for a number the table does not hold.
QString errorMessage(std::uint32_t code);

// The message of code and, when the server refused, the server's own reply under it, which
// says far more ("550 No such directory") than the generic text does.
QString errorDescription(std::uint32_t code);

} // namespace inet
