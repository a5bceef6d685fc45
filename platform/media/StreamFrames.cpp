#include "platform/media/StreamFrames.h"

#include "platform/media/StreamDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace media {
namespace {

// How long one slot of the stream lasts, in seconds as a fraction.
AVRational slotDuration(const AVStream &stream) {
    if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0)
        return av_inv_q(stream.avg_frame_rate);
    if (stream.r_frame_rate.num > 0 && stream.r_frame_rate.den > 0)
        return av_inv_q(stream.r_frame_rate);
    return stream.time_base;
}

std::int64_t startOf(const AVStream &stream) {
    return stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
}

} // namespace

StreamFrames::StreamFrames(AVFormatContext *format, int streamIndex)
    : format_(format)
    , streamIndex_(streamIndex)
    , firstSent_(AV_NOPTS_VALUE) {
    if (!format || streamIndex < 0 || streamIndex >= static_cast<int>(format->nb_streams)) return;
    const AVStream &stream = *format->streams[streamIndex];
    decoder_ = openDecoder(avcodec_find_decoder(stream.codecpar->codec_id), stream.codecpar);
    if (!decoder_) return;
    packet_ = av_packet_alloc();
    shown_ = av_frame_alloc();
    ahead_ = av_frame_alloc();
    palette_ = startingPalette(*format, stream);
    if (!packet_ || !shown_ || !ahead_) {
        avcodec_free_context(&decoder_);
        return;
    }
    // Another reader of the file may have left it anywhere. A file that cannot seek is still
    // at its start: probing keeps the packets it read for the first reader.
    if (!seekBefore(0)) paletteOwed_ = palette_;
}

StreamFrames::~StreamFrames() {
    av_frame_free(&ahead_);
    av_frame_free(&shown_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
}

std::int64_t StreamFrames::slotOf(const AVFrame &picture) {
    const std::int64_t pts = picture.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return std::max(shownSlot_, haveAhead_ ? aheadSlot_ : -1) + 1;
    if (!latenessKnown_ && firstSent_ != AV_NOPTS_VALUE) {
        lateSlots_ = slotOfPts(pts) - slotOfPts(firstSent_);
        latenessKnown_ = true;
    }
    return slotOfPts(pts) - lateSlots_;
}

std::int64_t StreamFrames::slotOfPts(std::int64_t pts) const {
    const AVStream &stream = *format_->streams[streamIndex_];
    return av_rescale_q_rnd(pts - startOf(stream), stream.time_base, slotDuration(stream),
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

std::int64_t StreamFrames::ptsOfSlot(std::int64_t n) const {
    const AVStream &stream = *format_->streams[streamIndex_];
    return startOf(stream) + av_rescale_q(n, slotDuration(stream), stream.time_base);
}

// Whether a key frame lies after the pictures decoded so far and not after slot n: a seek
// there is quicker than decoding every picture up to it.
bool StreamFrames::keyFrameBetween(std::int64_t n) const {
    AVStream *stream = format_->streams[streamIndex_];
    const AVIndexEntry *key =
        avformat_index_get_entry_from_timestamp(stream, ptsOfSlot(n), AVSEEK_FLAG_BACKWARD);
    const std::int64_t decoded = haveAhead_ ? aheadSlot_ : shownSlot_;
    return key && decoded >= 0 && slotOfPts(key->timestamp) > decoded + 1;
}

bool StreamFrames::seekBefore(std::int64_t n) {
    const std::int64_t start = startOf(*format_->streams[streamIndex_]);
    if (av_seek_frame(format_, streamIndex_, ptsOfSlot(n), AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format_, streamIndex_, start, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(decoder_);
    av_frame_unref(shown_);
    av_frame_unref(ahead_);
    shownSlot_ = -1;
    haveAhead_ = false;
    drained_ = false;
    exhausted_ = false;
    paletteOwed_ = palette_;
    firstSent_ = AV_NOPTS_VALUE;
    lateSlots_ = 0;
    latenessKnown_ = false;
    return true;
}

bool StreamFrames::decodeAhead() {
    if (exhausted_) return false;
    if (!decodeNextFrame(format_, streamIndex_, decoder_, packet_, ahead_, drained_, paletteOwed_,
                         &firstSent_)) {
        exhausted_ = true;
        return false;
    }
    aheadSlot_ = slotOf(*ahead_);
    haveAhead_ = true;
    return true;
}

const AVFrame *StreamFrames::frameAt(std::int64_t n) {
    if (!decoder_ || n < 0 || (length_ >= 0 && n >= length_)) return nullptr;
    if (shownSlot_ == n) return shown_;
    if ((shownSlot_ > n || keyFrameBetween(n)) && !seekBefore(n)) return nullptr;
    while (haveAhead_ || decodeAhead()) {
        // A slot before the first picture has nothing earlier to repeat: it shows the first.
        if (aheadSlot_ > n && shownSlot_ >= 0) break;
        av_frame_unref(shown_);
        av_frame_move_ref(shown_, ahead_);
        shownSlot_ = aheadSlot_;
        haveAhead_ = false;
        if (shownSlot_ >= n) break;
    }
    if (shownSlot_ < 0) return nullptr;
    // Without a length the movie ends with its last picture.
    if (length_ < 0 && exhausted_ && n > shownSlot_) return nullptr;
    return shown_;
}

} // namespace media
