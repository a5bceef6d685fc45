// The gallery's filling against TurboJPEG decoding the same archive pictures in this process:
// 2,000 JPEG files of 640x480 (the webcam's archive copies). The gallery decodes a thumbnail
// only once its item comes into view, so to do the anchor's work it is filled
// (Get_Pictures: items, dates, footnote and event pumping per file) and then scrolled a page at
// a time to the end of the list, every thumbnail drawn once; the anchor reads each file and
// decodes it at the smallest scale that still covers the thumbnail. In turns A B A B, medians
// of wall and CPU time. Then a gallery of 20,000 files, a week of archive copies at the default
// interval, opened as the user opens it: the time until its first screen is drawn
// (FirstScreenShown), the resident memory then and once the list is whole, against the
// webcam's aims, and how much the resident memory grows when the gallery is closed and
// opened again.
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
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <string_view>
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

// Closes the gallery and lets its deletion happen, as the event loop would.
void closeGallery(Gallery *gallery) {
    gallery->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Scrolls the list a page at a time from the top to the end, drawing each page, so every item
// comes into view once.
void scrollThroughEveryItem(QListWidget &list) {
    QCoreApplication::processEvents(); // the list lays out the last items it took in
    QScrollBar &bar = *list.verticalScrollBar();
    bar.setValue(bar.minimum());
    list.viewport()->repaint();
    while (bar.value() < bar.maximum()) {
        bar.setValue(bar.value() + std::max(1, bar.pageStep()));
        list.viewport()->repaint();
    }
}

// The gallery filled and every one of its thumbnails decoded, the anchor's work.
bool fillGalleryAndShowEveryThumbnail(int expected) {
    auto *gallery = new Gallery(Application);
    gallery->Get_Pictures();
    scrollThroughEveryItem(*gallery->MasterControls);
    const int listed = gallery->MasterControls->count();
    const int decoded = gallery->thumbnailsDecoded();
    closeGallery(gallery);
    if (listed != expected || decoded < expected)
        std::fprintf(stderr, "the gallery listed %d files of %d and decoded %d thumbnails\n",
                     listed, expected, decoded);
    return listed == expected && decoded >= expected;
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

double megabytes(long kilobytes) {
    return kilobytes / 1024.0;
}

// A figure of ours against a fixed aim (value < limit), met or not, with the load.
void printAim(std::string_view label, double value, double limit, std::string_view unit) {
    std::printf("%-46.*s ours %10.3f %-5.*s aim < %.0f %.*s: %s  %s\n",
                static_cast<int>(label.size()), label.data(), value, static_cast<int>(unit.size()),
                unit.data(), limit, static_cast<int>(unit.size()), unit.data(),
                value < limit ? "met" : "NOT met", bench::loadText().c_str());
    std::fflush(stdout);
}

// One opening of the gallery as the user opens it: Get_Pictures until the list is whole.
struct Opening {
    std::optional<double> firstScreenSeconds;
    long residentAtFirstScreen = -1; // kilobytes
    double wholeSeconds = 0;
    long residentWhole = -1;
    int listed = 0;
};

Opening openGallery() {
    Opening opening;
    auto *gallery = new Gallery(Application);
    double start = 0;
    QObject::connect(gallery, &Gallery::FirstScreenShown, gallery, [&] {
        if (opening.firstScreenSeconds) return;
        opening.firstScreenSeconds = bench::wallSeconds() - start;
        opening.residentAtFirstScreen = residentKilobytes();
    });
    start = bench::wallSeconds();
    gallery->Get_Pictures();
    opening.wholeSeconds = bench::wallSeconds() - start;
    opening.residentWhole = residentKilobytes();
    opening.listed = gallery->MasterControls->count();
    closeGallery(gallery);
    return opening;
}

constexpr double FirstScreenAimSeconds = 1;
constexpr double ResidentAimMegabytes = 150;

void measureWeek(const QStringList &paths, int files) {
    // A week of archive copies: the same pictures again under more names.
    QTemporaryDir week;
    for (int i = 0; i < files; ++i)
        QFile::link(
            paths[i % paths.size()],
            QDir(week.path()).filePath(QStringLiteral("w%1.jpg").arg(i, 6, 10, QChar('0'))));
    pointGalleryAt(week.path());
    // The comparison rounds leave freed heap behind; handing it back first makes the week's
    // figures those of the gallery, not of what the rounds left.
    malloc_trim(0);
    const long before = residentKilobytes();
    const Opening first = openGallery();
    malloc_trim(0);
    const long afterClose = residentKilobytes();
    const Opening again = openGallery();

    std::printf("A gallery of %d files (%d listed), opened, closed and opened again%s\n", files,
                first.listed, files == 20000 ? "" : "; the aims are set for 20,000 files");
    bench::printValue("resident before the gallery", megabytes(before), "MB");
    if (first.firstScreenSeconds) {
        printAim("time to the first screen", *first.firstScreenSeconds, FirstScreenAimSeconds, "s");
        bench::printValue("resident at the first screen", megabytes(first.residentAtFirstScreen),
                          "MB");
    } else {
        std::printf("  the first screen was never shown: aims NOT met\n");
    }
    bench::printValue("list whole, wall", first.wholeSeconds, "s");
    printAim("resident with the list whole", megabytes(first.residentWhole), ResidentAimMegabytes,
             "MB");
    if (first.listed > 0)
        bench::printValue("resident a file", double(first.residentWhole - before) / first.listed,
                          "KB");
    bench::printValue("resident once closed, deleted, heap trimmed", megabytes(afterClose), "MB");
    if (again.firstScreenSeconds)
        bench::printValue("reopened: time to the first screen", *again.firstScreenSeconds, "s");
    bench::printValue("reopened: resident with the list whole", megabytes(again.residentWhole),
                      "MB");
    bench::printValue("resident growth over a reopen (list whole)",
                      megabytes(again.residentWhole - first.residentWhole), "MB");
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
        "Gallery::Get_Pictures (items, dates, events), then scrolled through so every "
        "thumbnail is decoded as it comes into view",
        "TurboJPEG in this process: each file read and decoded at the smallest "
        "scale covering the thumbnail",
        options.rounds);
    ScaledDecoder decoder;
    fillGalleryAndShowEveryThumbnail(files); // warms the file cache and both decoders
    for (const QString &path : paths)
        decoder.decode(path);
    bench::Series ours, anchor;
    const bool ok = bench::inTurns(
        options.rounds,
        {[&] {
             bool filled = false;
             ours.add(bench::measure([&] { filled = fillGalleryAndShowEveryThumbnail(files); }));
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
