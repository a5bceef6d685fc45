// Bytes that end where the process may not read: the page after the last byte has no access,
// as a camera's mapped buffer or a screen grab's shared memory may end. A reader that goes one
// byte past the end dies with SIGSEGV, under any build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace testing_support {

class GuardedBuffer {
public:
    // size bytes, ending at the guard page, filled with a copy of bytes when given.
    explicit GuardedBuffer(std::size_t size);
    explicit GuardedBuffer(std::span<const std::uint8_t> bytes);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;

    std::uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<std::uint8_t> bytes() const { return {data_, size_}; }

private:
    void *mapping_ = nullptr;
    std::size_t mappedBytes_ = 0;
    std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace testing_support
