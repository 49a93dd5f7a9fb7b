#pragma once
// A password held in memory that is wiped when it is released. Once made
// read-only it can no longer be changed. It is never converted to QString by
// this client: the login encoder reads its UTF-16 units directly.

#include <QStringView>

#include <memory>
#include <string>

namespace Vantrel::Platform::Tds {

class SecureString {
public:
    SecureString() = default;
    explicit SecureString(QStringView text);
    SecureString(const SecureString&) = delete;
    SecureString& operator=(const SecureString&) = delete;
    ~SecureString();

    // InvalidOperationException once read-only.
    void AppendChar(QChar c);
    void Clear();
    void MakeReadOnly() { readOnly_ = true; }
    bool IsReadOnly() const { return readOnly_; }
    int Length() const { return int(size_); }
    // The UTF-16 units; valid while this object lives and is unchanged.
    const char16_t* Data() const { return data_.get(); }

private:
    void Grow(size_t capacity);
    std::unique_ptr<char16_t[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
    bool readOnly_ = false;
};

// Overwrites memory in a way the compiler does not remove.
void Wipe(void* data, size_t size);

}  // namespace Vantrel::Platform::Tds
