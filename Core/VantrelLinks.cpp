#include "Core/VantrelLinks.h"

#include <mutex>

namespace Vantrel::Core::VantrelLinks {
namespace {

std::mutex& AddressLock() {
    static std::mutex lock;
    return lock;
}

QString& Address() {
    static QString address = QString::fromUtf16(DefaultSupportAddress);
    return address;
}

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

QString SupportAddress() {
    std::lock_guard guard(AddressLock());
    return Address();
}

void SetSupportAddress(const QString& address) {
    std::lock_guard guard(AddressLock());
    Address() = address.trimmed().isEmpty() ? QString::fromUtf16(DefaultSupportAddress) : address.trimmed();
}

QString SupportMail(const std::optional<QString>& subject) {
    const QString link = QStringLiteral("mailto:") + SupportAddress();
    if (!subject || subject->trimmed().isEmpty())
        return link;
    static const char* const hex = "0123456789ABCDEF";
    QString encoded;
    // A lone surrogate is encoded as U+FFFD, not as a question mark.
    QString trimmed = subject->trimmed();
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i].isHighSurrogate() && i + 1 < trimmed.size() && trimmed[i + 1].isLowSurrogate())
            ++i;
        else if (trimmed[i].isSurrogate())
            trimmed[i] = QChar::ReplacementCharacter;
    }
    for (const char c : trimmed.toUtf8()) {
        if (IsUnreserved(c)) {
            encoded += QLatin1Char(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            encoded += u'%';
            encoded += QLatin1Char(hex[byte >> 4]);
            encoded += QLatin1Char(hex[byte & 0x0F]);
        }
    }
    return link + QStringLiteral("?subject=") + encoded;
}

}  // namespace Vantrel::Core::VantrelLinks
