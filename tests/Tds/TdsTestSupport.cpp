#include "tests/Tds/TdsTestSupport.h"

namespace Vantrel::Testing::Tds {

VectorRows::VectorRows(QStringList names, std::vector<std::vector<Platform::RowValue>> rows)
        : names_(std::move(names)), rows_(std::move(rows)) {}

std::shared_ptr<const Platform::Tds::SecureString> Secret(const QString& text) {
    auto s = std::make_shared<Platform::Tds::SecureString>(text);
    s->MakeReadOnly();
    return s;
}

QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

std::vector<std::vector<Platform::RowValue>> VarbinaryRowsEndingAt(size_t end) {
    constexpr size_t RowHeader = 3;  // ROW token and the value's length
    std::vector<std::vector<Platform::RowValue>> rows;
    size_t used = VarbinaryMetadataBytes;
    while (end - used > RowHeader + 200) {
        rows.push_back({QByteArray(108, char('a' + rows.size() % 26))});
        used += RowHeader + 108;
    }
    rows.push_back({QByteArray(int(end - used - RowHeader), 'z')});
    return rows;
}

}  // namespace Vantrel::Testing::Tds
