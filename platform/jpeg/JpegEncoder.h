// The JPEG encoder: TurboJPEG over blue-green-red pictures of 3 bytes a pixel (a DIB section)
// or 4 (a 32-bit screen image, the fourth byte unused), with padded rows, stored top-down or
// bottom-up, read in place (no copy of the pixels). Reports success or a numeric
// status, as the programs' JPEG writer expects of its library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace jpeg {

enum class RowOrder { TopDown, BottomUp };
enum class PixelLayout { Bgr, Bgrx };

// Pixels as the caller holds them: blue, green, red (and an unused byte for Bgrx), rows
// strideBytes apart.
struct BgrPicture {
    const uint8_t *bits = nullptr;
    int width = 0;
    int height = 0;
    int strideBytes = 0;
    RowOrder rows = RowOrder::TopDown;
    PixelLayout layout = PixelLayout::Bgr;
};

// Statuses; 0 is success, the rest name what failed.
enum Status : int {
    Ok = 0,
    InitFailed = -1,
    BadPicture = -2,
    EncodeFailed = -3,
    WriteFailed = -4,
};

constexpr int MinQuality = 1;
constexpr int MaxQuality = 100;

class Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // Ok when the library is ready; otherwise every call fails with this status.
    int initStatus() const { return handle_ != nullptr ? Ok : InitFailed; }

    // Encodes the picture at the quality (1 to 100, 4:2:0 chroma); the result stays in
    // compressed() until the next call.
    int encode(const BgrPicture &picture, int quality);
    std::span<const uint8_t> compressed() const { return {buffer_, size_}; }
    // Encodes and writes the file whole, replacing an existing one; a failed write leaves the
    // file as it was.
    int writeFile(const BgrPicture &picture, int quality, const std::filesystem::path &file);

    // The library's text for the last failure.
    const std::string &lastError() const { return lastError_; }

private:
    bool reserve(std::size_t bytes);
    int writeInto(const std::filesystem::path &file);

    void *handle_ = nullptr;
    uint8_t *buffer_ = nullptr; // TurboJPEG's own allocation, kept between calls
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::string lastError_;
};

} // namespace jpeg
