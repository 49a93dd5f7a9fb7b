#include "tests/Tds/TdsTestSupport.h"

namespace Vantrel::Testing::Tds {

VectorRows::VectorRows(QStringList names, std::vector<std::vector<Platform::RowValue>> rows)
        : names_(std::move(names)), rows_(std::move(rows)) {}

std::shared_ptr<const Platform::Tds::SecureString> Secret(const QString& text) {
    auto s = std::make_shared<Platform::Tds::SecureString>(text);
    s->MakeReadOnly();
    return s;
}

}  // namespace Vantrel::Testing::Tds
