#pragma once
// An immutable map from names to values whose keys compare ordinal ignoring
// case (both sides upper-cased per code point). Records compare their map
// members by identity: copies of one NameMap share the same map object and
// are equal; maps built separately never are, whatever they hold. A change
// is made by building a new map (With, Without). Header only: a template.

#include "Platform/Types/InvariantText.h"
#include "Platform/Types/RecordText.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Vantrel::Veilwork {

// Ordinal comparison ignoring case (<0, 0 or >0) and the ordering built on it.
using Platform::InvariantText::CompareIgnoreCase;
using Platform::InvariantText::IgnoreCaseLess;

template <class T>
class NameMap {
public:
    using Map = std::map<QString, T, IgnoreCaseLess>;
    using const_iterator = typename Map::const_iterator;

    NameMap() : map_(std::make_shared<const Map>()) {}
    NameMap(Map entries) : map_(std::make_shared<const Map>(std::move(entries))) {}
    NameMap(std::initializer_list<std::pair<const QString, T>> entries) : map_(std::make_shared<const Map>(entries)) {}

    // The value stored under the name (ignoring case), or nullptr.
    const T* Find(QStringView name) const {
        auto it = map_->find(name);
        return it == map_->end() ? nullptr : &it->second;
    }
    bool Contains(QStringView name) const { return map_->find(name) != map_->end(); }

    // A new map with the entry set (replacing one whose key differs only in case).
    NameMap With(const QString& name, T value) const {
        Map copy = *map_;
        copy.erase(name);
        copy.emplace(name, std::move(value));
        return NameMap(std::move(copy));
    }
    // A new map without the entry.
    NameMap Without(QStringView name) const {
        Map copy = *map_;
        auto it = copy.find(name);
        if (it != copy.end())
            copy.erase(it);
        return NameMap(std::move(copy));
    }

    const Map& Entries() const { return *map_; }
    const_iterator begin() const { return map_->begin(); }
    const_iterator end() const { return map_->end(); }
    size_t size() const { return map_->size(); }
    int Count() const { return static_cast<int>(map_->size()); }
    bool empty() const { return map_->empty(); }

    friend bool operator==(const NameMap& a, const NameMap& b) { return a.map_ == b.map_; }

private:
    std::shared_ptr<const Map> map_;
};

// Maps hash by identity, as they compare (found by argument-dependent lookup
// from the records' member lists).
template <class T>
size_t HashOf(const NameMap<T>& map) {
    return std::hash<const void*>{}(static_cast<const void*>(&map.Entries()));
}

// A map in a record's text form: its entries "name: value" as a list.
template <class T>
void AppendText(QString& out, const NameMap<T>& map, Platform::ListStyle style) {
    Platform::AppendList(out, map, style, [](QString& text, const auto& entry) {
        text += entry.first;
        text += u": ";
        Platform::AppendText(text, entry.second);
    });
}

}  // namespace Vantrel::Veilwork
