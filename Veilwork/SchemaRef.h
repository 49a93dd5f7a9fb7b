#pragma once
// A record of the schema model held by reference: plans point at the schema's
// own column and table records instead of copying them. The schema is
// immutable and shared, and a reference keeps the list that holds its record
// alive, so a plan stays valid however long it outlives the schema object it
// was planned from.
//
// A reference compares, hashes and prints as the record it refers to (records
// of one schema read are equal to themselves, as the model's equality says).

#include "Platform/Types/SharedList.h"
#include "Sql/Schema/ColumnInfo.h"
#include "Sql/Schema/TableInfo.h"

#include <QString>

#include <cstddef>

namespace Vantrel::Veilwork {

template <class T>
class SchemaRef {
public:
    // An empty record (shared by every default reference; allocates nothing).
    SchemaRef();
    // The record `item`, which must be an entry of `owner`.
    SchemaRef(const Platform::SharedList<T>& owner, const T& item) : owner_(owner), item_(&item) {}
    // A record of its own, for plans made outside the planner.
    SchemaRef(T record);

    const T& operator*() const { return *item_; }
    const T* operator->() const { return item_; }
    const T& Get() const { return *item_; }
    operator const T&() const { return *item_; }

    friend bool operator==(const SchemaRef& a, const SchemaRef& b) {
        return a.item_ == b.item_ || *a.item_ == *b.item_;
    }
    size_t Hash() const;
    QString ToString() const;

private:
    Platform::SharedList<T> owner_;  // keeps *item_ alive
    const T* item_;
};

using ColumnRef = SchemaRef<Sql::Schema::ColumnInfo>;
using TableRef = SchemaRef<Sql::Schema::TableInfo>;

extern template class SchemaRef<Sql::Schema::ColumnInfo>;
extern template class SchemaRef<Sql::Schema::TableInfo>;

}  // namespace Vantrel::Veilwork
