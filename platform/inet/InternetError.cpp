/*
 * Keeps the last error number and the last server reply separately for each thread and turns
 * numbers into display text. A failing call stores its values through the setters, and the caller
 * reads them afterwards on the same thread. Number and reply are independent: setting one leaves
 * the other as it was. errorDescription joins the two for the errors where the server's words
 * matter.
 */
#include "platform/inet/InternetError.h"

#include <map>

namespace inet {

namespace {

thread_local std::uint32_t lastErrorCode = ErrNone;
thread_local QString lastResponse;

// Built on first use and shared by all threads, which only read it.
const std::map<std::uint32_t, const char *> &messageTable() {
    static const std::map<std::uint32_t, const char *> table = {
        {ErrInvalidParameter, "A name or password contains a line break or a NUL character."},
        {ErrInternetTimeout, "The operation timed out"},
        {ErrInternetExtendedError, "The server refused the request."},
        {ErrInternetInternalError, "An internal error has occurred."},
        {ErrInternetNameNotResolved, "The server name or address could not be resolved"},
        {ErrInternetLoginFailure, "The login request was denied"},
        {ErrInternetOperationCancelled,
         "The operation was cancelled: its connection has been closed."},
        {ErrInternetIncorrectHandleState, "There is no open FTP connection for this request."},
        {ErrInternetCannotConnect, "A connection with the server could not be established"},
        {ErrInternetConnectionAborted, "The connection with the server has been terminated."},
        {ErrInternetConnectionReset, "The connection with the server has been reset."},
        {ErrFtpTransferInProgress,
         "Another transfer is already in progress on this FTP connection."},
        {ErrInternetInvalidServerResponse, "The server response could not be parsed."},
    };
    return table;
}

} // namespace

std::uint32_t lastError() {
    return lastErrorCode;
}

QString lastResponseInfo() {
    return lastResponse;
}

void setLastError(std::uint32_t code) {
    lastErrorCode = code;
}

void setLastResponseInfo(const QString &text) {
    lastResponse = text;
}

QString errorMessage(std::uint32_t code) {
    const auto &table = messageTable();
    const auto found = table.find(code);
    // An unknown number gives an empty text without even the line end.
    if (found == table.end()) return {};
    return QString::fromLatin1(found->second) + QStringLiteral("\r\n");
}

// The reply is the current one of the calling thread, not one stored with code, so ask before
// another reply replaces it. With "550 No such directory" stored, 12003 gives "The server refused
// the request.\r\n550 No such directory\r\n".
QString errorDescription(std::uint32_t code) {
    QString text = errorMessage(code);
    if (code == ErrInternetExtendedError || code == ErrInternetLoginFailure) {
        QString response = lastResponseInfo();
        if (!response.isEmpty() && !response.endsWith(QLatin1Char('\n')))
            response += QStringLiteral("\r\n");
        text += response;
    }
    return text;
}

} // namespace inet
