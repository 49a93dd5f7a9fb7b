#pragma once
// Shared pieces of the identity tests: unique token cache names, waiting for a condition and walking nested failures.

#include "Platform/Identity/SecureStorage.h"
#include "Platform/Identity/TokenCache.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <typeinfo>

namespace Vantrel::Identity::Tests {

// The scope of Azure Resource Manager, which most sign-in tests ask a token for.
inline const QString Arm = QStringLiteral("https://management.azure.com/.default");

inline bool InTestSession() { return qEnvironmentVariable("VANTREL_TEST_SESSION") == QStringLiteral("1"); }

// A token cache name of this process alone, so that tests running at the
// same time never share an item; its item is removed when the object goes.
class UniqueCacheName {
public:
    UniqueCacheName()
            : name_(QStringLiteral("vantrel-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter_)) {}
    ~UniqueCacheName() {
        try {
            Platform::Identity::SecureStorage(Platform::Identity::TokenCache::PersistentSettings(name_)).Clear();
        } catch (const std::exception&) {}
    }
    UniqueCacheName(const UniqueCacheName&) = delete;
    UniqueCacheName& operator=(const UniqueCacheName&) = delete;
    const QString& Name() const { return name_; }
    // What the cache's item holds, if it exists.
    std::optional<QByteArray> Stored() const {
        return Platform::Identity::SecureStorage(Platform::Identity::TokenCache::PersistentSettings(name_)).Read();
    }

private:
    static inline int counter_ = 0;
    QString name_;
};

// Waits (generously) until `condition` holds; false when it never did.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Whether a failure of type T is `exception` itself or in its chain of nested
// failures.
template <typename T>
bool InChain(std::exception_ptr exception) {
    while (exception) {
        try {
            std::rethrow_exception(exception);
        } catch (const T&) {
            return true;
        } catch (const std::nested_exception& nested) {
            exception = nested.nested_ptr();
        } catch (...) {
            return false;
        }
    }
    return false;
}

// Runs `call` and gives the failure it raised (none when it returned).
inline std::exception_ptr FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

inline std::string MessageOf(std::exception_ptr exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "(not a std::exception)";
    }
}

}  // namespace Vantrel::Identity::Tests
