#pragma once
// A growing buffer of bytes written little-endian unless named otherwise.

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Vantrel::Platform::Tds {

class ByteWriter {
public:
    std::vector<uint8_t>& Bytes() { return bytes_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }
    QByteArray ToByteArray() const;

    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) { Le(v, 2); }
    void U16BE(uint16_t v) {
        U8(uint8_t(v >> 8));
        U8(uint8_t(v));
    }
    void U32(uint32_t v) { Le(v, 4); }
    void U32BE(uint32_t v) {
        U16BE(uint16_t(v >> 16));
        U16BE(uint16_t(v));
    }
    void U64(uint64_t v) { Le(v, 8); }
    void I16(int16_t v) { Le(uint16_t(v), 2); }
    void I32(int32_t v) { Le(uint32_t(v), 4); }
    void I64(int64_t v) { Le(uint64_t(v), 8); }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Le(bits, 4);
    }
    void F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        Le(bits, 8);
    }
    // The low `bytes` bytes of v (at most 8).
    void Unsigned(uint64_t v, int bytes) { Le(v, bytes); }
    void Raw(const void* data, size_t size) {
        auto p = static_cast<const uint8_t*>(data);
        if (size <= 16) {  // byte by byte beats a general insert for the short values of a row
            for (size_t i = 0; i < size; ++i)
                bytes_.push_back(p[i]);
            return;
        }
        bytes_.insert(bytes_.end(), p, p + size);
    }
    // `count` bytes of the value `byte`.
    void Fill(uint8_t byte, size_t count) { bytes_.insert(bytes_.end(), count, byte); }
    void Raw(const QByteArray& data) { Raw(data.constData(), size_t(data.size())); }
    // UTF-16LE units without a length.
    void Utf16(QStringView text) { Raw(text.utf16(), size_t(text.size()) * 2); }
    // B_VARCHAR: a byte of character count, then UTF-16LE; at most 255 characters.
    void BVarChar(QStringView text);
    // US_VARCHAR: two bytes of character count, then UTF-16LE; at most 65535 characters.
    void UsVarChar(QStringView text);
    // Overwrites two or four bytes at a position written earlier.
    void PatchU16(size_t at, uint16_t v) { std::memcpy(&bytes_[at], &v, 2); }
    void PatchU32(size_t at, uint32_t v) { std::memcpy(&bytes_[at], &v, 4); }

private:
    void Le(uint64_t v, int bytes) {
        for (int i = 0; i < bytes && i < 8; ++i)
            bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

}  // namespace Vantrel::Platform::Tds
