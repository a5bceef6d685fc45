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
            // A camera's size, whose rows need no padding, and a small one of an odd height
            // whose rows do. (Of an odd width the MPEG-4 family codes bytes beyond the picture's
            // edge that differ from run to run.)
            for (const Size size : {Size{320, 240}, Size{38, 21}}) {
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
