#pragma once
// Shared helpers of the assistant tests.

#include "Assistant/AssistantException.h"
#include "Assistant/AssistantRecords.h"
#include "tests/support/fixtures/MemorySecretStore.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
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

using Testing::MemorySecretStore;

}  // namespace Vantrel::Assistant::Tests
