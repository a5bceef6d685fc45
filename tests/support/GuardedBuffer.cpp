/*
 * Maps whole pages plus one more, takes all access from the last and places the bytes flush
 * against it. The object owns the mapping and releases it when destroyed.
 */
#include "tests/support/GuardedBuffer.h"

#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace testing_support {

GuardedBuffer::GuardedBuffer(std::size_t size)
    : size_(size) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with pages of 4096, size 5000 gives 8192 readable bytes and data_
    // starts 3192 into them. Size 0 leaves data_ on the guard page itself.
    const std::size_t readable = (size + page - 1) / page * page;
    mappedBytes_ = readable + page;
    mapping_ =
        ::mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) throw std::bad_alloc();
    auto *start = static_cast<std::uint8_t *>(mapping_);
    // The destructor does not run when this constructor throws, so the mapping has to be released
    // here.
    if (::mprotect(start + readable, page, PROT_NONE) != 0) {
        ::munmap(mapping_, mappedBytes_);
        throw std::bad_alloc();
    }
    data_ = start + readable - size;
}

GuardedBuffer::GuardedBuffer(std::span<const std::uint8_t> bytes)
    : GuardedBuffer(bytes.size()) {
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

GuardedBuffer::~GuardedBuffer() {
    ::munmap(mapping_, mappedBytes_);
}

} // namespace testing_support
