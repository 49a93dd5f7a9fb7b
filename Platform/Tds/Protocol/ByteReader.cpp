#include "Platform/Tds/Protocol/ByteReader.h"

#include "Platform/Tds/Protocol/ProtocolError.h"

namespace Vantrel::Platform::Tds {

namespace {
// Reads up to this size are made in one allocation; longer ones grow with the data.
constexpr size_t DirectRead = 64 * 1024;
}  // namespace

void ByteSource::Read(void* destination, size_t n) {
    auto out = static_cast<uint8_t*>(destination);
    while (n > 0) {
        if (cur_ == end_)
            Fill();
        const size_t take = std::min(n, size_t(end_ - cur_));
        std::memcpy(out, cur_, take);
        cur_ += take;
        out += take;
        n -= take;
    }
}

void ByteSource::Skip(size_t n) {
    while (n > 0) {
        if (cur_ == end_)
            Fill();
        const size_t take = std::min(n, size_t(end_ - cur_));
        cur_ += take;
        n -= take;
    }
}

void ByteSource::AppendTo(QByteArray& out, size_t n) {
    while (n > 0) {
        if (cur_ == end_)
            Fill();
        const size_t take = std::min(n, size_t(end_ - cur_));
        out.append(reinterpret_cast<const char*>(cur_), qsizetype(take));
        cur_ += take;
        n -= take;
    }
}

QByteArray ByteSource::Bytes(size_t n) {
    QByteArray out;
    if (n <= DirectRead) {
        out.resize(qsizetype(n));
        Read(out.data(), n);
    } else {
        AppendTo(out, n);
    }
    return out;
}

QString ByteSource::Utf16(size_t units) {
    QString s;
    s.resize(qsizetype(units));
    Read(s.data(), units * 2);
    return s;
}

MemorySource::MemorySource(const uint8_t* data, size_t size) : bytes_(data, data + size) {
    SetChunk(bytes_.data(), bytes_.data() + bytes_.size());
}

void MemorySource::Refill() { ThrowProtocol(QStringLiteral("data that ends in the middle of a value")); }

}  // namespace Vantrel::Platform::Tds
