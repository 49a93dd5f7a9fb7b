#pragma once
// Shared helpers of the assistant tests.

#include "Assistant/AssistantException.h"
#include "Assistant/AssistantRecords.h"
#include "Core/Identity/ISecretStore.h"
#include "Core/Identity/SecureStoreUnavailableException.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>

QT_BEGIN_NAMESPACE
// Test failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }
QT_END_NAMESPACE

namespace Vantrel::Assistant {
inline void PrintTo(const AssistantMessage& value, std::ostream* os) { *os << value.ToString().toStdString(); }
inline void PrintTo(const AssistantCall& value, std::ostream* os) { *os << value.ToString().toStdString(); }
inline void PrintTo(const AssistantReply& value, std::ostream* os) { *os << value.ToString().toStdString(); }
inline void PrintTo(const AssistantModel& value, std::ostream* os) { *os << value.ToString().toStdString(); }
}  // namespace Vantrel::Assistant

namespace Vantrel::Assistant::Tests {

inline std::string S(const QString& text) { return text.toStdString(); }
inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The message of the failure `run` raises as E; fails the test when it
// raises nothing or something else.
template <class E = AssistantException, class Run>
QString FailureOf(Run&& run) {
    try {
        run();
    } catch (const E& failure) {
        return failure.Message();
    } catch (const std::exception& other) {
        ADD_FAILURE() << "another failure: " << typeid(other).name() << ": " << other.what();
        return QString();
    }
    ADD_FAILURE() << "no failure";
    return QString();
}

// Secrets in memory; `reachable` false acts as a store that cannot be
// reached (nothing read, Set throws, Remove reports false).
class MemorySecretStore : public Core::Identity::ISecretStore {
public:
    std::optional<QString> Get(const QString& name) override {
        if (!reachable)
            return std::nullopt;
        const auto found = secrets.find(name);
        return found == secrets.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    void Set(const QString& name, const QString& secret) override {
        if (!reachable) {
            try {
                throw std::runtime_error("no keyring");
            } catch (...) {
                throw Core::Identity::SecureStoreUnavailableException();
            }
        }
        secrets[name] = secret;
    }
    bool Remove(const QString& name) override { return reachable && secrets.erase(name) > 0; }

    std::map<QString, QString> secrets;
    bool reachable = true;
};

}  // namespace Vantrel::Assistant::Tests
