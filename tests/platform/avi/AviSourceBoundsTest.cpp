// Bitmaps handed to the AVI file calls are read within their bytes, by every compressor and at
// every depth the calls take, stored either way up: bits that end where a page no one may read
// begins (as a camera's mapped buffer may) make the same movie as the same bits anywhere else.
#include "platform/avi/Compressors.h"
#include "tests/platform/avi/MovieFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace avi;
using namespace movie_fixtures;

TEST(AviSourceBounds, EveryCompressorReadsTheBitmapsWithinTheirBytes) {
    struct Size {
        int width;
        int height;
    };
    enum class Rows { BottomUp, TopDown };
    testing_support::TempFolder folder;
    const QString anywhere = folder.file(QStringLiteral("anywhere.avi"));
    const QString guarded = folder.file(QStringLiteral("guarded.avi"));
    for (const Compressor &compressor : availableCompressors()) {
        const QString fourCC = compressor.fourCC ? fourCCText(compressor.fourCC) : QString();
        for (const int bitCount : {1, 4, 8, 16, 24, 32}) {
            // A camera's size, whose rows need no padding, and small ones of an odd height
            // whose rows do, one of an odd width too.
            for (const Size size : {Size{320, 240}, Size{38, 21}, Size{37, 21}}) {
                for (const Rows rows : {Rows::BottomUp, Rows::TopDown}) {
                    SCOPED_TRACE(testing::Message()
                                 << compressor.caption.toStdString() << ", " << bitCount
                                 << " bits, " << size.width << "x" << size.height
                                 << (rows == Rows::TopDown ? ", top-down" : ", bottom-up"));
                    std::vector<Bitmap> frames{noiseBitmap(size.width, size.height, 1, bitCount),
                                               noiseBitmap(size.width, size.height, 2, bitCount)};
                    if (rows == Rows::TopDown)
                        for (Bitmap &frame : frames)
                            frame = topDownBitmap(frame);
                    const HRESULT expected = writeMovie(anywhere, frames, fourCC);
                    ASSERT_EQ(writeMovieFromGuardedBits(guarded, frames, fourCC), expected);
                    if (expected != AVIERR_OK) continue;
                    EXPECT_EQ(testing_support::readFile(guarded),
                              testing_support::readFile(anywhere));
                }
            }
        }
    }
}

// At an odd width the MPEG-4 family's colour takes in the pixel behind each row's last one: what
// is read there is that pixel again, never what the memory last held, so the same bitmaps make
// the same movie byte for byte however the memory was used meanwhile (here by another movie).
TEST(AviSourceBounds, TheSameBitmapsMakeTheSameMovieAtOddWidths) {
    testing_support::TempFolder folder;
    const QString first = folder.file(QStringLiteral("first.avi"));
    const QString between = folder.file(QStringLiteral("between.avi"));
    const QString again = folder.file(QStringLiteral("again.avi"));
    const QStringList mpeg4Family{QStringLiteral("mpeg4"), QStringLiteral("msmpeg4v2"),
                                  QStringLiteral("msmpeg4")};
    for (const Compressor &compressor : availableCompressors()) {
        const QString encoder = QString::fromLatin1(compressor.encoder);
        if (!mpeg4Family.contains(encoder)) continue;
        const QString fourCC = fourCCText(compressor.fourCC);
        for (const int bitCount : {8, 16, 24, 32}) {
            for (const int width : {37, 13}) {
                SCOPED_TRACE(testing::Message() << encoder.toStdString() << ", " << bitCount
                                                << " bits, " << width << "x21");
                std::vector<Bitmap> frames, others;
                for (unsigned seed = 1; seed <= 3; ++seed) {
                    frames.push_back(noiseBitmap(width, 21, seed, bitCount));
                    others.push_back(noiseBitmap(width, 21, seed + 10, bitCount));
                }
                ASSERT_EQ(writeMovie(first, frames, fourCC), AVIERR_OK);
                ASSERT_EQ(writeMovie(between, others, fourCC), AVIERR_OK);
                ASSERT_EQ(writeMovie(again, frames, fourCC), AVIERR_OK);
                EXPECT_EQ(testing_support::readFile(again), testing_support::readFile(first));
            }
        }
    }
}
