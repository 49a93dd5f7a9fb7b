#pragma once
// Forward-only reading of little-endian wire data. A ByteSource reads from
// its current chunk and asks Refill() for the next one (the next packet of a
// message); a MemorySource reads bytes held in memory.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Vantrel::Platform::Tds {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    uint8_t U8() {
        if (cur_ == end_)
            Fill();
        return *cur_++;
    }
    uint16_t U16() { return Fixed<uint16_t>(); }
    uint16_t U16BE() {
        const uint16_t hi = U8();
        return uint16_t(hi << 8 | U8());
    }
    uint32_t U32() { return Fixed<uint32_t>(); }
    uint64_t U64() { return Fixed<uint64_t>(); }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    int64_t I64() { return int64_t(U64()); }
    float F32() { return Fixed<float>(); }
    double F64() { return Fixed<double>(); }

    void Read(void* destination, size_t n);
    void Skip(size_t n);
    // n bytes. The buffer grows with the bytes that actually arrive, so a
    // length field alone never makes a large allocation.
    QByteArray Bytes(size_t n);
    // Appends n bytes to `out`, growing it as they arrive.
    void AppendTo(QByteArray& out, size_t n);
    // n UTF-16LE code units (n is at most 65535 where the wire gives it).
    QString Utf16(size_t units);
    QString BVarChar() { return Utf16(U8()); }
    QString UsVarChar() { return Utf16(U16()); }

    // True when nothing is left in the current chunk.
    bool ChunkEmpty() const { return cur_ == end_; }
    // The next n bytes when the current chunk holds them all, else null. They
    // stay valid until the next read; Skip(n) passes over them.
    const uint8_t* Contiguous(size_t n) const { return size_t(end_ - cur_) >= n ? cur_ : nullptr; }

protected:
    // Sets the current chunk; called from Refill().
    void SetChunk(const uint8_t* begin, const uint8_t* end) {
        cur_ = begin;
        end_ = end;
    }
    // Makes at least one more byte available or throws.
    virtual void Refill() = 0;

private:
    template <typename T>
    T Fixed() {
        T v;
        if (size_t(end_ - cur_) >= sizeof v) {
            std::memcpy(&v, cur_, sizeof v);
            cur_ += sizeof v;
        } else {
            Read(&v, sizeof v);
        }
        return v;
    }
    void Fill() {
        while (cur_ == end_)
            Refill();
    }
    const uint8_t* cur_ = nullptr;
    const uint8_t* end_ = nullptr;
};

// A source over bytes held in memory (a token's body, tests, fuzzing). Reading
// past the end is a protocol error.
class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size);
    explicit MemorySource(const std::vector<uint8_t>& bytes) : MemorySource(bytes.data(), bytes.size()) {}
    explicit MemorySource(const QByteArray& bytes)
            : MemorySource(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())) {}
    MemorySource(const MemorySource&) = delete;
    MemorySource& operator=(const MemorySource&) = delete;

    bool AtEnd() const { return ChunkEmpty(); }

protected:
    void Refill() override;

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace Vantrel::Platform::Tds
