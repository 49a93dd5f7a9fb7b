#include "Veilwork/SchemaRef.h"

#include <utility>
#include <vector>

namespace Vantrel::Veilwork {

namespace {

template <class T>
const Platform::SharedList<T>& EmptyRecord() {
    static const Platform::SharedList<T> list{T{}};
    return list;
}

template <class T>
Platform::SharedList<T> OwnList(T record) {
    std::vector<T> items;
    items.push_back(std::move(record));
    return Platform::SharedList<T>(std::move(items));
}

}  // namespace

template <class T>
SchemaRef<T>::SchemaRef() : owner_(EmptyRecord<T>()), item_(&EmptyRecord<T>()[0]) {}

template <class T>
SchemaRef<T>::SchemaRef(T record) : owner_(OwnList(std::move(record))), item_(&owner_[0]) {}

template <class T>
size_t SchemaRef<T>::Hash() const {
    return item_->Hash();
}

template <class T>
QString SchemaRef<T>::ToString() const {
    return item_->ToString();
}

template class SchemaRef<Sql::Schema::ColumnInfo>;
template class SchemaRef<Sql::Schema::TableInfo>;

}  // namespace Vantrel::Veilwork
