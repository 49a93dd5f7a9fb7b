#pragma once
// An optional, immutable value held through one pointer. A schema holds
// hundreds of thousands of columns whose optional texts are mostly absent, and
// std::optional<QString> takes 32 bytes even then; this takes 8. Copies share
// the value (and a schema read's assembly makes equal texts share one value).
// It reads like std::optional (has_value, *, ->, value_or, == with a value or
// std::nullopt) and compares, hashes and prints by value as std::optional
// does, so a record's equality and text form stay what they were.

#include "Platform/Types/RecordText.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace Vantrel::Sql::Schema {

template <class T>
class SharedOptional {
public:
    using value_type = T;

    SharedOptional() noexcept = default;
    SharedOptional(std::nullopt_t) noexcept {}
    SharedOptional(T value) : node_(new Node{std::move(value)}) {}
    SharedOptional(const std::optional<T>& value) : node_(value ? new Node{*value} : nullptr) {}
    SharedOptional(std::optional<T>&& value) : node_(value ? new Node{std::move(*value)} : nullptr) {}

    SharedOptional(const SharedOptional& other) noexcept : node_(other.node_) {
        if (node_)
            node_->References.fetch_add(1, std::memory_order_relaxed);
    }
    SharedOptional(SharedOptional&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    SharedOptional& operator=(SharedOptional other) noexcept {
        std::swap(node_, other.node_);
        return *this;
    }
    ~SharedOptional() { reset(); }

    bool has_value() const noexcept { return node_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    const T& operator*() const noexcept { return node_->Value; }
    const T* operator->() const noexcept { return &node_->Value; }
    const T& value() const {
        if (!node_)
            throw std::bad_optional_access();
        return node_->Value;
    }
    template <class U>
    T value_or(U&& fallback) const {
        return node_ ? node_->Value : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() noexcept {
        if (node_ && node_->References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete node_;
        node_ = nullptr;
    }
    std::optional<T> ToOptional() const { return node_ ? std::optional<T>(node_->Value) : std::nullopt; }
    // Where a std::optional is asked for.
    operator std::optional<T>() const { return ToOptional(); }
    // Whether both hold the very same value object (equal values need not).
    bool SharesWith(const SharedOptional& other) const noexcept { return node_ == other.node_; }

    friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
        if (a.node_ == b.node_)
            return true;
        return a.node_ && b.node_ && a.node_->Value == b.node_->Value;
    }
    friend bool operator==(const SharedOptional& a, std::nullopt_t) noexcept { return !a.node_; }
    friend bool operator==(const SharedOptional& a, const std::optional<T>& b) {
        return a.node_ ? b && a.node_->Value == *b : !b;
    }
    // With a bare value: present and equal, as std::optional compares.
    friend bool operator==(const SharedOptional& a, const T& b) { return a.node_ && a.node_->Value == b; }
    // With anything else a T compares with (a text literal, a QStringView...).
    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, T> && !std::is_same_v<std::remove_cvref_t<U>, SharedOptional> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>) friend bool
    operator==(const SharedOptional& a, const U& b) {
        return a.node_ && a.node_->Value == b;
    }

    // The value's own hash and text form; absent hashes as std::optional's
    // absent does and prints nothing.
    size_t Hash() const {
        if (!node_)
            return Platform::AbsentHash;
        size_t seed = 1;
        Platform::HashCombine(seed, Platform::HashOf(node_->Value));
        return seed;
    }
    QString ToString() const { return node_ ? Platform::TextOf(node_->Value) : QString(); }

private:
    struct Node {
        explicit Node(T value) : Value(std::move(value)) {}
        std::atomic<int32_t> References{1};
        const T Value;
    };

    Node* node_ = nullptr;
};

}  // namespace Vantrel::Sql::Schema
