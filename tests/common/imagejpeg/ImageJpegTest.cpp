// The shared JPEG output of the webcam and the baby monitor: the picture box's drawing lands
// in the file in one step, written once beside it; a failure keeps the old file, a link keeps
// its link, and only a watched caller's failure raises a box.
#include "common/imagejpeg/ImageJpeg.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "tests/platform/capture/DiskLimits.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::readFile;

namespace {

QImage solid(QColor colour) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The names that came to be in a folder (made, or renamed to) while it was watched.
class FolderWatch {
public:
    explicit FolderWatch(const QString &folder)
        : descriptor_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(descriptor_, QFile::encodeName(folder).constData(),
                            IN_CREATE | IN_MOVED_TO);
    }
    ~FolderWatch() { ::close(descriptor_); }
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    QSet<QString> namesThatAppeared() const {
        QSet<QString> names;
        alignas(inotify_event) char events[64 * 1024];
        ssize_t length = 0;
        while ((length = ::read(descriptor_, events, sizeof events)) > 0) {
            for (char *at = events; at < events + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len) names.insert(QFile::decodeName(event->name));
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int descriptor_;
};

} // namespace

TEST(SaveImageAsJpeg, WritesTheDrawingAndLeavesNoWorkFile) {
    testing_support::TempFolder folder;
    PictureBox box;
    box.setPicture(solid(Qt::red));
    box.Image().fill(Qt::blue); // what was drawn is what is saved
    const QString file = folder.file(QStringLiteral("webcam.jpg"));
    ASSERT_TRUE(imagejpeg::SaveImageAsJpeg(box, file, 90, JpegFailureReport::Silent));
    const QImage written(file);
    ASSERT_EQ(written.size(), QSize(64, 48));
    EXPECT_GT(qBlue(written.pixel(10, 10)), 200);
    EXPECT_LT(qRed(written.pixel(10, 10)), 60);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("webcam.jpg")});
}

// Each publication writes the picture once, into one file beside the published one, which then
// takes its name.
TEST(SaveImageAsJpeg, APublishedPictureIsWrittenOnceBesideItsFile) {
    for (const bool pictureBefore : {false, true}) {
        SCOPED_TRACE(pictureBefore ? "an old picture" : "no picture yet");
        testing_support::TempFolder folder;
        const QString file = folder.file(QStringLiteral("webcam.jpg"));
        if (pictureBefore) testing_support::writeFile(file, "the old picture");
        PictureBox box;
        box.setPicture(solid(Qt::green));
        const FolderWatch watch(folder.path());
        ASSERT_TRUE(imagejpeg::SaveImageAsJpeg(box, file, 90, JpegFailureReport::Silent));
        QSet<QString> workFiles = watch.namesThatAppeared();
        workFiles.remove(QStringLiteral("webcam.jpg"));
        EXPECT_EQ(workFiles.size(), 1) << workFiles.values().join(", ").toStdString();
        EXPECT_EQ(QImage(file).size(), QSize(64, 48));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("webcam.jpg")});
    }
}

TEST(SaveImageAsJpeg, AFailureKeepsTheOldFileAndIsToldOnlyWhenAsked) {
    struct Row {
        JpegFailureReport report;
        std::size_t boxes;
    };
    for (const Row row :
         {Row{JpegFailureReport::Silent, 0}, Row{JpegFailureReport::MessageBox, 2}}) {
        SCOPED_TRACE(row.boxes);
        testing_support::TempFolder folder;
        const QString file = folder.file(QStringLiteral("webcam.jpg"));
        testing_support::writeFile(file, "the old picture");
        PictureBox box;
        box.setPicture(solid(Qt::green));
        ui::DialogSeam::clear();
        ui::DialogSeam::push(ui::vbOK);
        ui::DialogSeam::push(ui::vbOK);
        {
            // A file size limit fails the write as a full disk would (permissions do not stop
            // the root user the tests may run as).
            const disk_limits::FileSizeLimit limit(100);
            EXPECT_FALSE(imagejpeg::SaveImageAsJpeg(box, file, 90, row.report));
        }
        EXPECT_EQ(readFile(file), QByteArray("the old picture"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("webcam.jpg")});
        ASSERT_EQ(ui::DialogSeam::shown().size(), row.boxes);
        if (row.boxes) {
            EXPECT_EQ(ui::DialogSeam::shown().back().text,
                      QStringLiteral("Error writing ") + file + QStringLiteral("JPEG File."));
        }
        ui::DialogSeam::clear();
    }
}

// A published name that is a link keeps it, and the picture goes where it leads; a name that
// is no file to replace (a device, a pipe) is written into and stays what it was.
TEST(SaveImageAsJpeg, ALinkKeepsItsLinkAndADeviceIsWrittenInto) {
    testing_support::TempFolder folder;
    testing_support::TempFolder elsewhere;
    const QString kept = elsewhere.file(QStringLiteral("kept.jpg"));
    testing_support::writeFile(kept, "the old picture");
    const QString link = folder.file(QStringLiteral("webcam.jpg"));
    ASSERT_TRUE(QFile::link(kept, link));
    PictureBox box;
    box.setPicture(solid(Qt::green));
    ASSERT_TRUE(imagejpeg::SaveImageAsJpeg(box, link, 90, JpegFailureReport::Silent));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QImage(kept).size(), QSize(64, 48));
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("kept.jpg")});

    // A pipe someone reads, in place of a device (which only root could make here).
    const QString pipe = folder.file(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(imagejpeg::SaveImageAsJpeg(box, pipe, 90, JpegFailureReport::Silent));
    QByteArray received(64 * 1024, '\0');
    const ssize_t length = ::read(reader, received.data(), static_cast<size_t>(received.size()));
    ::close(reader);
    ASSERT_GT(length, 0);
    received.truncate(length);
    EXPECT_EQ(QImage::fromData(received).size(), QSize(64, 48));
    struct stat named {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &named), 0);
    EXPECT_TRUE(S_ISFIFO(named.st_mode));
}
