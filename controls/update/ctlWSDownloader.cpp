/*
 * Fetches one file at a time with a single HTTP GET, driven by socket events. DownloadFile resets
 * the state and connects, wS_Connect sends the request, and wS_DataArrival feeds each block to
 * response_, which hands body pieces on to openDestination and writeBody. The end of the
 * connection leads to wS_Close, which decides between completed and failed. Failures before that
 * point go through failDownload, whose failed_ flag makes later events ignore data and rules out a
 * completed result.
 */
#include "controls/update/ctlWSDownloader.h"

#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/socket/Winsock.h"
#include "platform/ui/Label.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

constexpr int DefaultWidthPixels = 300;
constexpr int DefaultHeightPixels = 40;
constexpr int LabelGapPixels = 3;
constexpr int LabelTopGapPixels = 2;
constexpr std::int32_t NeverSetMaximum = 100;

// A request line or header holding a line break or blank would turn into a request of the
// peer's choosing.
bool fitsInRequest(const QString &text, bool blanksAllowed) {
    // Characters below 0x20 and DEL are refused in each text, a blank only where blanksAllowed is
    // false: "setup 2.exe" fails as a file name, while "My App 1.0" passes as a user agent.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (!blanksAllowed && c == QLatin1Char(' ')))
            return false;
    return true;
}

// The progress bar counts in int, so larger totals stop at its limit: 3,000,000,000 becomes
// 2147483647. Only the upper end is limited.
std::int32_t clampedTo32Bits(qint64 value) {
    return static_cast<std::int32_t>(
        std::min<qint64>(value, std::numeric_limits<std::int32_t>::max()));
}

const com::MemberTable<ctlWSDownloader> &memberTable() {
    using Control = ctlWSDownloader;
    // Goes through text so that a host may pass either a number or a string holding one.
    auto int32Of = [](const QVariant &value) {
        return basic::toInt32(basic::numericValue(value.toString()));
    };
    static const auto table =
        com::MemberTable<Control>()
            .method(Control::DispDownloadFile, 5,
                    [int32Of](Control &c, QVariantList &arguments) {
                        c.DownloadFile(arguments[0].toString(), int32Of(arguments[1]),
                                       arguments[2].toString(), arguments[3].toString(),
                                       arguments[4].toString());
                        return QVariant();
                    })
            .property(Control::DisppgBarStyle, {},
                      [int32Of](Control &c, const QVariant &v) { c.setpgBarStyle(int32Of(v)); })
            .property(Control::DisppgBarMax, {},
                      [int32Of](Control &c, const QVariant &v) { c.setpgBarMax(int32Of(v)); })
            .property(Control::DisppgBarValue, {},
                      [int32Of](Control &c, const QVariant &v) { c.setpgBarValue(int32Of(v)); })
            .method(Control::DispCancelDownload, &Control::CancelDownload);
    return table;
}

} // namespace

double ctlWSDownloader::monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ctlWSDownloader::ctlWSDownloader(QWidget *parent, SecondsClock clock)
    : QWidget(parent)
    , wS(new winsock::Winsock(this))
    , pgBar(new QProgressBar(this))
    , lSpeed(new ui::Label(QString(), this))
    , clock_(std::move(clock)) {
    // This range holds until the host sets a maximum or a reply states its length.
    pgBar->setRange(0, NeverSetMaximum);
    pgBar->setValue(0);
    pgBar->setTextVisible(false);
    resize(DefaultWidthPixels, DefaultHeightPixels);
    connect(wS, &winsock::Winsock::ConnectEvent, this, &ctlWSDownloader::wS_Connect);
    connect(wS, &winsock::Winsock::DataArrival, this, &ctlWSDownloader::wS_DataArrival);
    connect(wS, &winsock::Winsock::CloseEvent, this, &ctlWSDownloader::wS_Close);
    connect(wS, &winsock::Winsock::Error, this, &ctlWSDownloader::wS_Error);
}

ctlWSDownloader::~ctlWSDownloader() {
    // Disconnected first, so that closing the socket cannot call back into an object being
    // destroyed. The socket is a child widget's object, deleted by the base class only after file_
    // and response_ are gone.
    wS->disconnect(this);
    wS->Close();
    file_.close();
}

QVariant ctlWSDownloader::invoke(com::DispId member, com::InvokeKind kind,
                                 QVariantList &arguments) {
    return memberTable().invoke(*this, member, kind, arguments);
}

QSize ctlWSDownloader::sizeHint() const {
    return {DefaultWidthPixels, DefaultHeightPixels};
}

QSize ctlWSDownloader::minimumSizeHint() const {
    return {pgBar->minimumSizeHint().width(), DefaultHeightPixels};
}

void ctlWSDownloader::resizeEvent(QResizeEvent *) {
    // The bar takes what the label and the gap leave: at height 40 with a label 15 high it gets 22
    // pixels, and the label starts at 24. The limit of 0 keeps a very small control from giving a
    // negative size.
    const int barHeight = std::max(0, height() - lSpeed->sizeHint().height() - LabelGapPixels);
    pgBar->setGeometry(pgBar->x(), pgBar->y(), width(), barHeight);
    lSpeed->setGeometry(0, barHeight + LabelTopGapPixels, std::max(0, width() - LabelGapPixels),
                        lSpeed->sizeHint().height());
}

void ctlWSDownloader::setpgBarStyle(int style) {
    // The standard style shows the bar in blocks, the smooth one as one band.
    pgBar->setStyleSheet(style == ccScrollingStandard
                             ? QStringLiteral("QProgressBar::chunk { width: 8px; margin: 1px; }")
                             : QString());
}

void ctlWSDownloader::setpgBarMax(std::int32_t maximum) {
    pgBar->setMaximum(maximum);
}

void ctlWSDownloader::setpgBarValue(std::int32_t value) {
    // A value past the maximum is refused, as the bar has always done.
    if (value >= pgBar->minimum() && value <= pgBar->maximum()) pgBar->setValue(value);
}

void ctlWSDownloader::DownloadFile(const QString &strServer, std::int32_t lngPort,
                                   const QString &strFileName, const QString &strDestination,
                                   const QString &strUserAgent) {
    // A download still under way may have this very file open, so it is closed before the removal.
    // Removing the old file at the start keeps it from being taken for the result of this
    // download.
    file_.close();
    QFile::remove(strDestination);
    server_ = strServer;
    port_ = lngPort;
    fileName_ = strFileName;
    destination_ = strDestination;
    userAgent_ = strUserAgent;
    response_ = HttpResponseReader();
    failed_ = false;
    bodyBytes_ = 0;
    bitCount_ = 0;
    wS->setTag(QString());
    setpgBarValue(0);

    // Pending events are handled after the old connection is closed, and one of them may delete
    // this control; no member may be touched until self has been tested.
    QPointer<ctlWSDownloader> self(this);
    wS->Close();
    QCoreApplication::processEvents();
    if (!self) return;
    // Tested before connecting, since these texts are put into the request unchanged.
    // DownloadError is then raised before DownloadFile returns.
    if (server_.isEmpty() || !fitsInRequest(server_, false) || !fitsInRequest(fileName_, false) ||
        !fitsInRequest(userAgent_, true))
        return failDownload();
    try {
        wS->Connect(server_, port_);
    } catch (const basic::RuntimeError &) {
        // A failure to connect reaches the host as DownloadError instead of as an exception.
        failDownload();
    }
}

// Raises none of the three signals itself, and leaves what was already written in the destination
// file.
void ctlWSDownloader::CancelDownload() {
    wS->Close();
    file_.close();
}

// The slash is added here, so the file name comes without one: "files/setup.exe" is asked for as
// "/files/setup.exe". It is not percent-encoded, which is up to the caller. "Connection: close"
// asks the server to hang up after the body, and that is what brings wS_Close.
QByteArray ctlWSDownloader::downloadRequest() const {
    // Another port than HTTP's own is part of the host the server is asked for.
    const QString host =
        port_ == 80 ? server_ : server_ + QLatin1Char(':') + QString::number(port_);
    return QByteArrayLiteral("GET /") + fileName_.toUtf8() + QByteArrayLiteral(" HTTP/1.1\r\n") +
           QByteArrayLiteral("Host: ") + host.toUtf8() + QByteArrayLiteral("\r\n") +
           QByteArrayLiteral("Connection: close\r\nAccept: */*\r\n") +
           QByteArrayLiteral("User-Agent: ") + userAgent_.toUtf8() + QByteArrayLiteral("\r\n\r\n");
}

void ctlWSDownloader::wS_Connect() {
    try {
        wS->SendData(downloadRequest());
    } catch (const basic::RuntimeError &) {
        return failDownload();
    }
    // Sets the starting point for the speed line before the host hears of the start.
    lastSpeedTime_ = clock_();
    Q_EMIT DownloadStart();
}

void ctlWSDownloader::wS_DataArrival(int) {
    QByteArray data;
    wS->GetData(data);
    if (failed_ || data.isEmpty()) return;
    // Must be read before feed, which moves the state on; it tells whether this block still
    // carried part of the header.
    const bool headerBlock = response_.state() == HttpResponseReader::State::Header;
    const auto state = response_.feed(
        data, [this](QByteArrayView piece) { return openDestination() && writeBody(piece); });
    if (state == HttpResponseReader::State::Failed) return failDownload();
    if (state == HttpResponseReader::State::Header) return;
    // An empty body still makes its file.
    if (!openDestination()) return failDownload();
    showProgress(bodyBytes_);
    // The block that brought the header starts the count; the speed follows later blocks.
    if (!headerBlock) updateSpeed(data.size());
}

// Opened once the header has been read, and kept open to the end: the body goes to the
// file as it comes, without a buffer of its own in between.
bool ctlWSDownloader::openDestination() {
    // Called for each body piece and once more after the block, so only the first call opens the
    // file and sets the bar: a stated length of 5000 makes it run to 5000. Without a buffer, a
    // write error shows at the write itself.
    if (file_.isOpen()) return true;
    if (const auto length = response_.contentLength()) setpgBarMax(clampedTo32Bits(*length));
    file_.setFileName(destination_);
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

bool ctlWSDownloader::writeBody(QByteArrayView bytes) {
    // A partial write, as on a full disk, counts as a failure, and bodyBytes_ then stays as it
    // was.
    if (file_.write(bytes.data(), bytes.size()) != bytes.size()) return false;
    bodyBytes_ += bytes.size();
    return true;
}

void ctlWSDownloader::showProgress(qint64 bodyBytes) {
    setpgBarValue(clampedTo32Bits(bodyBytes));
}

void ctlWSDownloader::updateSpeed(qint64 blockBytes) {
    bitCount_ += blockBytes * 8;
    const double now = clock_();
    // The caption changes only when the whole second does: after an update at 10.9 a block at 11.1
    // shows a new one, but after 10.1 a block at 10.8 only adds its bits. The sum restarts with
    // each caption.
    if (std::floor(now) <= std::floor(lastSpeedTime_)) return;
    lastSpeedTime_ = now;
    lSpeed->setCaption(speedText(pgBar->value(), pgBar->maximum(), bitCount_));
    bitCount_ = 0;
}

// For 51200 of 204800 bytes and 81920 bits the text is "50 Kb of 200 Kb at 80 Kbps". Byte counts
// are cut down to whole units while the rate is rounded, and the rate alone follows the locale's
// digit grouping. A rate of 7 shows as "07".
QString ctlWSDownloader::speedText(qint64 value, qint64 maximum, qint64 bitCount) {
    const qint64 kilobits = std::llround(static_cast<double>(bitCount) / 1024.0);
    QString rate = QLocale().toString(kilobits);
    // At least two digits, as the rate has always been shown.
    if (kilobits >= 0 && kilobits < 10) rate.prepend(QLatin1Char('0'));
    return QString::number(value / 1024) + QStringLiteral(" Kb of ") +
           QString::number(maximum / 1024) + QStringLiteral(" Kb at ") + rate +
           QStringLiteral(" Kbps");
}

void ctlWSDownloader::wS_Close() {
    wS->Close();
    const bool flushed = !file_.isOpen() || file_.flush();
    file_.close();
    // The file counts as written only once the system has taken it all.
    const bool closed = flushed && file_.error() == QFileDevice::NoError;
    // Tells the reader that no more bytes will come; only a reply it then holds to be complete,
    // with a file written without error, counts as a success.
    const auto state = response_.finish();
    if (failed_ || !closed || state != HttpResponseReader::State::Complete) {
        failed_ = true;
        Q_EMIT DownloadError();
        return;
    }
    Q_EMIT DownloadCompleted();
}

void ctlWSDownloader::wS_Error(int, const QString &) {
    failDownload();
}

// The flag is set before the socket is closed, so that any event this causes already sees the
// failure. The signal comes last, when the file is closed and a handler can delete or reopen it.
// The tag stays until the next DownloadFile clears it.
void ctlWSDownloader::failDownload() {
    failed_ = true;
    wS->setTag(QStringLiteral("ERROR"));
    wS->Close();
    file_.close();
    Q_EMIT DownloadError();
}
