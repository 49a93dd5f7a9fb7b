#pragma once
// Little-endian encoding helpers for the TDS wire format.

#include "Platform/Tds/SqlErrors.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Vantrel::Platform::Tds {

// A growing buffer of bytes written little-endian unless named otherwise.
class ByteWriter {
public:
    std::vector<uint8_t>& Bytes() { return bytes_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }

    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U16BE(uint16_t v) {
        U8(uint8_t(v >> 8));
        U8(uint8_t(v));
    }
    void U32(uint32_t v) { Raw(&v, 4); }
    void U32BE(uint32_t v) {
        U16BE(uint16_t(v >> 16));
        U16BE(uint16_t(v));
    }
    void U64(uint64_t v) { Raw(&v, 8); }
    void I16(int16_t v) { Raw(&v, 2); }
    void I32(int32_t v) { Raw(&v, 4); }
    void I64(int64_t v) { Raw(&v, 8); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void Raw(const void* data, size_t size) {
        auto p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void Raw(const QByteArray& data) { Raw(data.constData(), size_t(data.size())); }
    // UTF-16LE units without a length.
    void Utf16(QStringView text) { Raw(text.utf16(), size_t(text.size()) * 2); }
    // B_VARCHAR: a byte of character count, then UTF-16LE.
    void BVarChar(QStringView text);
    // US_VARCHAR: two bytes of character count, then UTF-16LE.
    void UsVarChar(QStringView text);
    // Overwrites two or four bytes at a position written earlier.
    void PatchU16(size_t at, uint16_t v) { std::memcpy(&bytes_[at], &v, 2); }
    void PatchU32(size_t at, uint32_t v) { std::memcpy(&bytes_[at], &v, 4); }

private:
    std::vector<uint8_t> bytes_;
};

// A forward-only source of bytes. The fast path reads from the current chunk;
// Refill() supplies the next one (another packet of the message) or throws.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    uint8_t U8() {
        if (cur_ == end_)
            Fill();
        return *cur_++;
    }
    uint16_t U16() {
        uint16_t v;
        Read(&v, 2);
        return v;
    }
    uint16_t U16BE() {
        uint16_t hi = U8();
        return uint16_t(hi << 8 | U8());
    }
    uint32_t U32() {
        uint32_t v;
        Read(&v, 4);
        return v;
    }
    uint64_t U64() {
        uint64_t v;
        Read(&v, 8);
        return v;
    }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    int64_t I64() { return int64_t(U64()); }
    float F32() {
        float v;
        Read(&v, 4);
        return v;
    }
    double F64() {
        double v;
        Read(&v, 8);
        return v;
    }

    void Read(void* dst, size_t n) {
        auto out = static_cast<uint8_t*>(dst);
        while (n) {
            if (cur_ == end_)
                Fill();
            size_t take = std::min(n, size_t(end_ - cur_));
            std::memcpy(out, cur_, take);
            cur_ += take;
            out += take;
            n -= take;
        }
    }
    QByteArray Bytes(size_t n) {
        QByteArray out;
        out.resize(qsizetype(n));
        Read(out.data(), n);
        return out;
    }
    void Skip(size_t n) {
        while (n) {
            if (cur_ == end_)
                Fill();
            size_t take = std::min(n, size_t(end_ - cur_));
            cur_ += take;
            n -= take;
        }
    }
    // n UTF-16LE code units.
    QString Utf16(size_t units) {
        QString s;
        s.resize(qsizetype(units));
        Read(s.data(), units * 2);
        return s;
    }
    QString BVarChar() { return Utf16(U8()); }
    QString UsVarChar() { return Utf16(U16()); }

    // True when nothing is left in the current chunk.
    bool ChunkEmpty() const { return cur_ == end_; }

protected:
    // Sets the current chunk; called from Refill().
    void SetChunk(const uint8_t* begin, const uint8_t* end) {
        cur_ = begin;
        end_ = end;
    }
    // Makes at least one more byte available or throws.
    virtual void Refill() = 0;

private:
    void Fill() {
        while (cur_ == end_)
            Refill();
    }
    const uint8_t* cur_ = nullptr;
    const uint8_t* end_ = nullptr;
};

// A source over bytes held in memory (tests, buffered tokens).
class MemorySource : public ByteSource {
public:
    explicit MemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {
        SetChunk(bytes_.data(), bytes_.data() + bytes_.size());
    }
    explicit MemorySource(const QByteArray& bytes)
            : bytes_(reinterpret_cast<const uint8_t*>(bytes.constData()),
                     reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size()) {
        SetChunk(bytes_.data(), bytes_.data() + bytes_.size());
    }
    bool AtEnd() const { return ChunkEmpty(); }

protected:
    void Refill() override;

private:
    std::vector<uint8_t> bytes_;
};

// The failure for a reply that breaks the protocol.
[[noreturn]] void ThrowProtocol(const QString& what);

}  // namespace Vantrel::Platform::Tds
