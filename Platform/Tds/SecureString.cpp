#include "Platform/Tds/SecureString.h"

#include "Platform/Tds/SqlErrors.h"

#include <openssl/crypto.h>

#include <cstring>

namespace Vantrel::Platform::Tds {

void Wipe(void* data, size_t size) {
    if (data && size)
        OPENSSL_cleanse(data, size);
}

SecureString::SecureString(QStringView text) {
    Grow(size_t(text.size()));
    for (QChar c : text)
        data_[size_++] = char16_t(c.unicode());
}

SecureString::~SecureString() { Wipe(data_.get(), capacity_ * sizeof(char16_t)); }

void SecureString::Grow(size_t capacity) {
    if (capacity <= capacity_)
        return;
    capacity = std::max<size_t>(capacity, capacity_ * 2 + 8);
    std::unique_ptr<char16_t[]> fresh(new char16_t[capacity]);
    if (size_)
        std::memcpy(fresh.get(), data_.get(), size_ * sizeof(char16_t));
    Wipe(data_.get(), capacity_ * sizeof(char16_t));
    data_ = std::move(fresh);
    capacity_ = capacity;
}

void SecureString::AppendChar(QChar c) {
    if (readOnly_)
        throw InvalidOperationException(QStringLiteral("The password is read-only and cannot be changed."));
    Grow(size_ + 1);
    data_[size_++] = char16_t(c.unicode());
}

void SecureString::Clear() {
    if (readOnly_)
        throw InvalidOperationException(QStringLiteral("The password is read-only and cannot be changed."));
    Wipe(data_.get(), capacity_ * sizeof(char16_t));
    size_ = 0;
}

}  // namespace Vantrel::Platform::Tds
