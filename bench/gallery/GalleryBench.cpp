// The gallery's filling against TurboJPEG decoding the same archive pictures in this process:
// 2,000 JPEG files of 640x480 (the webcam's archive copies); the gallery's Get_Pictures
// (thumbnail, item, date, footnote and event pumping per file) beside reading each file and
// decoding it at the smallest scale that still covers the thumbnail, in turns A B A B. Prints
// the medians of wall and CPU time. Then a gallery of 20,000 files, a week of archive copies
// at the default interval: the time until its first screen of thumbnails is painted, and the
// resident memory once it is filled.
// Usage: bench_gallery [--rounds N] [--quick]
#include "bench/support/BenchHarness.h"
#include "common/gallery/Gallery.h"
#include "common/programsettings/ProgramSettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdio>
#include <turbojpeg.h>
#include <vector>

namespace {

const QString Application = QStringLiteral("GalleryBench");

// One archive picture: a scene with detail (gradients, shapes and the frame's time stamp),
// so the decoder works as it does on camera frames.
QImage archiveFrame(int index) {
    QImage frame(640, 480, QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient sky(0, 0, 640, 480);
    sky.setColorAt(0, QColor::fromHsv(index % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((index * 7) % 360, 200, 90));
    painter.fillRect(frame.rect(), sky);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37 + index) % 360, 180, 200));
        painter.drawEllipse(QPoint((i * 97 + index * 13) % 640, (i * 53 + index * 7) % 480), 30,
                            20);
    }
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
    painter.drawText(20, 460, QStringLiteral("03-14-2004 18:%1").arg(index, 5, 10, QChar('0')));
    painter.end();
    return frame;
}

QStringList writeArchive(const QString &folder, int files) {
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("cam%1.jpg").arg(i, 5, 10, QChar('0')));
        archiveFrame(i).save(path, "JPG", 75);
        paths << path;
    }
    return paths;
}

// Each file read and decoded at the smallest of TurboJPEG's scales that still covers the
// thumbnail, the work a thumbnail needs at the least.
class ScaledDecoder {
public:
    ScaledDecoder()
        : handle_(tjInitDecompress()) {}
    ~ScaledDecoder() { tjDestroy(handle_); }
    ScaledDecoder(const ScaledDecoder &) = delete;
    ScaledDecoder &operator=(const ScaledDecoder &) = delete;

    bool decode(const QString &path) {
        QFile file(path);
        if (!handle_ || !file.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = file.readAll();
        const auto *jpeg = reinterpret_cast<const unsigned char *>(bytes.constData());
        const auto size = static_cast<unsigned long>(bytes.size());
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        if (tjDecompressHeader3(handle_, jpeg, size, &width, &height, &subsampling, &colourspace) !=
            0)
            return false;
        const QSize scaled = scaledSize(width, height);
        pixels_.resize(static_cast<size_t>(scaled.width()) * scaled.height() * 3);
        return tjDecompress2(handle_, jpeg, size, pixels_.data(), scaled.width(), 0,
                             scaled.height(), TJPF_RGB, 0) == 0;
    }

private:
    static QSize scaledSize(int width, int height) {
        int count = 0;
        const tjscalingfactor *factors = tjGetScalingFactors(&count);
        QSize best(width, height);
        for (int i = 0; i < count; ++i) {
            const QSize candidate(TJSCALED(width, factors[i]), TJSCALED(height, factors[i]));
            if (candidate.width() >= Gallery::ThumbnailSize.width() &&
                candidate.height() >= Gallery::ThumbnailSize.height() &&
                candidate.width() < best.width())
                best = candidate;
        }
        return best;
    }

    tjhandle handle_;
    std::vector<unsigned char> pixels_;
};

void pointGalleryAt(const QString &folder) {
    programsettings::WriteSetting(Application, QStringLiteral("IMAGE"), QStringLiteral("PATH"),
                                  folder);
}

bool fillGallery(int expected) {
    auto *gallery = new Gallery(Application);
    gallery->Get_Pictures();
    const int listed = gallery->MasterControls->count();
    gallery->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (listed != expected)
        std::fprintf(stderr, "the gallery listed %d files of %d\n", listed, expected);
    return listed == expected;
}

long residentKilobytes() {
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1) break;
    std::fclose(status);
    return kilobytes;
}

// Notes when the list first paints a whole screen: items reach past its bottom edge. The paint
// runs inside the filter, so the time taken includes whatever the painting itself decodes.
class FirstScreenWatch : public QObject {
public:
    explicit FirstScreenWatch(QListWidget *list)
        : list_(list) {
        list_->viewport()->installEventFilter(this);
    }
    std::optional<double> seconds() const { return seconds_; }
    void start() { start_ = bench::wallSeconds(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (seconds_ || !list_ || event->type() != QEvent::Paint || list_->count() == 0)
            return false;
        const QRect last = list_->visualItemRect(list_->item(list_->count() - 1));
        if (last.bottom() < list_->viewport()->height()) return false;
        list_->viewport()->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        seconds_ = bench::wallSeconds() - start_;
        return true;
    }

private:
    QPointer<QListWidget> list_;
    double start_ = 0;
    std::optional<double> seconds_;
};

void measureWeek(const QStringList &paths, int files) {
    // A week of archive copies: the same pictures again under more names.
    QTemporaryDir week;
    for (int i = 0; i < files; ++i)
        QFile::link(
            paths[i % paths.size()],
            QDir(week.path()).filePath(QStringLiteral("w%1.jpg").arg(i, 6, 10, QChar('0'))));
    pointGalleryAt(week.path());
    const long before = residentKilobytes();
    auto *gallery = new Gallery(Application);
    FirstScreenWatch watch(gallery->MasterControls);
    watch.start();
    const bench::Cost filling = bench::measure([&] { gallery->Get_Pictures(); });
    const long after = residentKilobytes();
    const int listed = gallery->MasterControls->count();
    std::printf("A gallery of %d files (%d listed)\n", files, listed);
    if (watch.seconds())
        bench::printValue("time to the first screen", *watch.seconds(), "s");
    else
        std::printf("  no whole first screen was painted\n");
    bench::printValue("filled, wall", filling.wallSeconds, "s");
    bench::printValue("resident before the gallery", before / 1024.0, "MB");
    bench::printValue("resident with the gallery filled", after / 1024.0, "MB");
    if (listed > 0) bench::printValue("resident a file", double(after - before) / listed, "KB");
    gallery->close();
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::Options options = bench::parseOptions(argc, argv);
    QTemporaryDir store, archive;
    qputenv("MORVANEL_CONFIG_HOME", store.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int files = options.quick ? 300 : 2000;
    const int weekFiles = options.quick ? 2000 : 20000;

    std::printf("writing %d archive pictures of 640x480...\n", files);
    const QStringList paths = writeArchive(archive.path(), files);
    pointGalleryAt(archive.path());
    bench::printHeading(
        QStringLiteral("Filling a gallery of %1 JPEG files of 640x480").arg(files).toStdString(),
        "Gallery::Get_Pictures (thumbnails, items, dates, events)",
        "TurboJPEG in this process: each file read and decoded at the smallest "
        "scale covering the thumbnail",
        options.rounds);
    ScaledDecoder decoder;
    fillGallery(files); // warms the file cache and both decoders
    for (const QString &path : paths)
        decoder.decode(path);
    bench::Series ours, anchor;
    const bool ok = bench::inTurns(
        options.rounds, {[&] {
                             bool filled = false;
                             ours.add(bench::measure([&] { filled = fillGallery(files); }));
                             return filled;
                         },
                         [&] {
                             bool decoded = true;
                             anchor.add(bench::measure([&] {
                                 for (const QString &path : paths)
                                     decoded = decoder.decode(path) && decoded;
                             }));
                             return decoded;
                         }});
    if (!ok) {
        std::fputs("a round failed\n", stderr);
        return 1;
    }
    const bench::Aim aim{bench::Aim::Kind::AtMost, 1.5};
    bench::printFigure("wall", ours.wall, anchor.wall, "s", aim);
    bench::printFigure("CPU", ours.cpu, anchor.cpu, "s", aim);
    measureWeek(paths, weekFiles);
    return 0;
}
