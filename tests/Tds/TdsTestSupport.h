#pragma once
// Set-up shared by the client suites: rows for bulk copy held in memory and
// read-only secrets.

#include "Platform/Tds/SecureString.h"
#include "Platform/Tds/SqlBulkCopy.h"
#include "Platform/Types/RowValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Vantrel::Testing::Tds {

// Rows handed to SqlBulkCopy from a table held in memory.
class VectorRows : public Platform::Tds::IDataReader {
public:
    VectorRows(QStringList names, std::vector<std::vector<Platform::RowValue>> rows);
    int FieldCount() const override { return int(names_.size()); }
    QString GetName(int i) const override { return names_[i]; }
    bool Read() override { return ++at_ < rows_.size(); }
    Platform::RowValue GetValue(int i) const override { return rows_[at_][size_t(i)]; }

private:
    QStringList names_;
    std::vector<std::vector<Platform::RowValue>> rows_;
    size_t at_ = size_t(-1);
};

std::shared_ptr<const Platform::Tds::SecureString> Secret(const QString& text);

// Bytes written as hex digits, with spaces between them where that reads better.
QByteArray Hex(const char* text);

// Rows for one varbinary(200) column named b whose bulk-load message ends
// its rows `end` bytes after its start: rows of 111 bytes, then one that fills
// up to `end`.
std::vector<std::vector<Platform::RowValue>> VarbinaryRowsEndingAt(size_t end);
// The bytes of the COLMETADATA of that column.
constexpr size_t VarbinaryMetadataBytes = 3 + 4 + 2 + 3 + 3;

}  // namespace Vantrel::Testing::Tds
