#pragma once
// An immutable list held by records. Records compare their list members by
// identity: two lists are equal only when they are the same collection object
// (copies of one SharedList share it), so records built separately that hold
// lists never compare equal, while a copied record equals its original.

#include <initializer_list>
#include <memory>
#include <vector>

namespace Vantrel::Platform {

template <class T>
class SharedList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    SharedList() : items_(std::make_shared<const std::vector<T>>()) {}
    SharedList(std::vector<T> items) : items_(std::make_shared<const std::vector<T>>(std::move(items))) {}
    SharedList(std::initializer_list<T> items) : items_(std::make_shared<const std::vector<T>>(items)) {}

    const std::vector<T>& Items() const { return *items_; }
    const_iterator begin() const { return items_->begin(); }
    const_iterator end() const { return items_->end(); }
    size_t size() const { return items_->size(); }
    int Count() const { return static_cast<int>(items_->size()); }
    bool empty() const { return items_->empty(); }
    const T& operator[](size_t i) const { return (*items_)[i]; }
    const T& at(size_t i) const { return items_->at(i); }

    friend bool operator==(const SharedList& a, const SharedList& b) { return a.items_ == b.items_; }

private:
    std::shared_ptr<const std::vector<T>> items_;
};

}  // namespace Vantrel::Platform
