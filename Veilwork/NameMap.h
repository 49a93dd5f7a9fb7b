#pragma once
// An immutable map from names to values whose keys compare ordinal ignoring
// case (both sides upper-cased per code point). It keeps its entries in the
// order they were added, as a file lists them; lookups go through an index
// by name. Records compare their map members by identity: copies of one
// NameMap share the same map object and are equal; maps built separately
// never are, whatever they hold. A change is made by building a new map
// (With, Without). Header only: a template.

#include "Platform/Types/InvariantText.h"
#include "Platform/Types/RecordText.h"

#include <QString>
#include <QStringView>

#include <algorithm>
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

// The entries of a NameMap while it is built: in the order they were added,
// one entry per name ignoring case, found by name through an index.
template <class T>
class NameEntries {
public:
    using value_type = std::pair<QString, T>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    NameEntries() = default;
    NameEntries(std::initializer_list<std::pair<const QString, T>> entries) {
        for (const auto& [name, value] : entries)
            emplace(name, value);
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void reserve(size_t count) { entries_.reserve(count); }

    iterator find(QStringView name) {
        const auto at = index_.find(name);
        return at == index_.end() ? entries_.end() : entries_.begin() + std::ptrdiff_t(at->second);
    }
    const_iterator find(QStringView name) const {
        const auto at = index_.find(name);
        return at == index_.end() ? entries_.end() : entries_.begin() + std::ptrdiff_t(at->second);
    }

    // Adds the entry at the end unless the name is there already (in any
    // case), as std::map::emplace does.
    template <class V>
    std::pair<iterator, bool> emplace(const QString& name, V&& value) {
        if (const auto at = find(name); at != end())
            return {at, false};
        index_.emplace(name, entries_.size());
        entries_.emplace_back(name, T(std::forward<V>(value)));
        return {entries_.end() - 1, true};
    }
    // Sets the entry: one whose name differs only in case takes the new
    // name and value in its place; otherwise the entry goes at the end.
    void Set(const QString& name, T value) {
        const auto at = find(name);
        if (at == end()) {
            emplace(name, std::move(value));
            return;
        }
        if (at->first != name) {
            index_.erase(at->first);
            index_.emplace(name, size_t(at - begin()));
        }
        *at = value_type(name, std::move(value));
    }

    iterator erase(iterator at) {
        const size_t removed = size_t(at - begin());
        index_.erase(at->first);
        for (auto& [name, position] : index_)
            if (position > removed)
                --position;
        return entries_.erase(at);
    }
    size_t erase(QStringView name) {
        const auto at = find(name);
        if (at == end())
            return 0;
        erase(at);
        return 1;
    }

private:
    std::vector<value_type> entries_;
    std::map<QString, size_t, IgnoreCaseLess> index_;
};

template <class T>
class NameMap {
public:
    using Map = NameEntries<T>;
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

    // A new map with the entry set: an entry whose key differs only in case
    // is replaced in its place; a new one goes at the end.
    NameMap With(const QString& name, T value) const {
        Map copy = *map_;
        copy.Set(name, std::move(value));
        return NameMap(std::move(copy));
    }
    // A new map without the entry.
    NameMap Without(QStringView name) const {
        Map copy = *map_;
        copy.erase(name);
        return NameMap(std::move(copy));
    }

    // The entries in the map's own order (as added).
    const Map& Entries() const { return *map_; }
    // The entries ordered by name, ordinal ignoring case.
    std::vector<const typename Map::value_type*> Sorted() const {
        std::vector<const typename Map::value_type*> sorted;
        sorted.reserve(map_->size());
        for (const auto& entry : *map_)
            sorted.push_back(&entry);
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto* a, const auto* b) { return CompareIgnoreCase(a->first, b->first) < 0; });
        return sorted;
    }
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
