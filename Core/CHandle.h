#pragma once
// Ownership of what C libraries hand out.
//
// CHandle: a std::unique_ptr that frees a C library's object with the
// library's own function,
//   const CHandle<GHashTable, g_hash_table_unref> attributes(secret_attributes_build(...));
//
// FileDescriptor: an open POSIX file descriptor, closed when it goes out of
// scope; Close() closes it earlier and says whether that worked (a write is
// only sure once the close has succeeded).

#include <unistd.h>

#include <memory>
#include <utility>

namespace Vantrel::Core {

template <auto Free>
struct CFree {
    template <class T>
    void operator()(T* handle) const {
        Free(handle);
    }
};

template <class T, auto Free>
using CHandle = std::unique_ptr<T, CFree<Free>>;

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }

    // Closes the descriptor; false when it was not open or closing failed.
    bool Close() {
        if (fd_ < 0)
            return false;
        return ::close(std::exchange(fd_, -1)) == 0;
    }

private:
    int fd_ = -1;
};

}  // namespace Vantrel::Core
