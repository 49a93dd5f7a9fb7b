#include "Sql/Schema/TextPool.h"

namespace Vantrel::Sql::Schema {

void TextPool::Share(QString& text) {
    const auto found = texts_.constFind(text);
    if (found != texts_.cend())
        text = **found;
    else
        texts_.insert(text, SharedOptional<QString>(text));
}

void TextPool::Share(SharedOptional<QString>& text) {
    if (!text)
        return;
    const auto found = texts_.constFind(*text);
    if (found != texts_.cend())
        text = *found;
    else
        texts_.insert(*text, text);
}

}  // namespace Vantrel::Sql::Schema
