// ctlWSDownloader, the HTTP downloader control of the Sorbeck library: fetches one file over
// plain HTTP/1.1 into a local file through its socket control wS, shows the progress in its
// bar pgBar and the speed in its label lSpeed, and tells its host DownloadStart,
// DownloadCompleted or DownloadError (Qt signals, raised synchronously from the socket's
// events). The answer is read by HttpResponseReader: a header split over blocks, chunks and a
// body cut short are all handled there. The destination stays open for the whole body.
#pragma once

#include "controls/update/HttpResponseReader.h"
#include "platform/com/ControlExport.h"
#include "platform/com/Dispatch.h"

#include <QFile>
#include <QWidget>
#include <cstdint>
#include <functional>

class QProgressBar;

namespace ui {
class Label;
}
namespace winsock {
class Winsock;
}

class MORVANEL_CONTROL_EXPORT ctlWSDownloader : public QWidget, public com::Dispatch {
    Q_OBJECT
public:
    // Member numbers of the dispatch interface _ctlWSDownloader.
    enum Member : com::DispId {
        DisppgBarValue = 0x68030000,
        DisppgBarMax = 0x68030001,
        DisppgBarStyle = 0x68030002,
        DispDownloadFile = 0x60030005,
        DispCancelDownload = 0x6003000c,
    };
    // Event numbers of the event interface __ctlWSDownloader, in declaration order.
    enum Event : int { EventDownloadCompleted = 1, EventDownloadError, EventDownloadStart };
    // The progress bar's scrolling styles.
    enum ScrollingStyle : int { ccScrollingStandard = 0, ccScrollingSmooth = 1 };

    // Seconds on a clock that never goes back; the speed line changes when its whole second
    // does.
    using SecondsClock = std::function<double()>;
    static double monotonicSeconds();

    explicit ctlWSDownloader(QWidget *parent = nullptr, SecondsClock clock = &monotonicSeconds);
    ~ctlWSDownloader() override;

    void DownloadFile(const QString &strServer, std::int32_t lngPort, const QString &strFileName,
                      const QString &strDestination, const QString &strUserAgent);
    void CancelDownload();
    void setpgBarStyle(int style);
    void setpgBarMax(std::int32_t maximum);
    void setpgBarValue(std::int32_t value);

    // The speed line: kilobytes so far and in all, and the kilobits of the last stretch.
    static QString speedText(qint64 value, qint64 maximum, qint64 bitCount);

    // A host's layout gives the control room for its bar and speed line by these.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QVariant invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) override;
    QObject *object() override { return this; }

    // The control's parts, named as hosts and tests know them.
    winsock::Winsock *wS;
    QProgressBar *pgBar;
    ui::Label *lSpeed;

Q_SIGNALS:
    void DownloadCompleted();
    void DownloadError();
    void DownloadStart();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void wS_Connect();
    void wS_DataArrival(int bytesTotal);
    void wS_Close();
    void wS_Error(int number, const QString &description);
    void failDownload();
    bool openDestination();
    bool writeBody(QByteArrayView bytes);
    void showProgress(qint64 bodyBytes);
    void updateSpeed(qint64 blockBytes);
    QByteArray downloadRequest() const;

    SecondsClock clock_;
    QString server_;
    int port_ = 80;
    QString fileName_;
    QString destination_;
    QString userAgent_;
    QFile file_;
    HttpResponseReader response_;
    bool failed_ = false;
    qint64 bodyBytes_ = 0;
    qint64 bitCount_ = 0;
    double lastSpeedTime_ = 0;
};
