#pragma once
// Shared set-up of the tests that read what the diagnostic log wrote.

#include "Core/Diagnostics/DiagnosticLog.h"

#include "TestSupport.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Vantrel::Core::Tests {

inline std::string S(const QString& text) { return text.toStdString(); }

// Turns the diagnostic log on in a temporary folder for each test and off
// again at the end.
class LogTurnedOn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        Diagnostics::DiagnosticLog::TurnOff();
        log_ = Diagnostics::DiagnosticLog::TurnOn(folder_.path());
        ASSERT_TRUE(log_);
    }
    void TearDown() override { Diagnostics::DiagnosticLog::TurnOff(); }

    // Turns the log off and gives its lines after the header, without the closing line.
    QStringList Lines() {
        Diagnostics::DiagnosticLog::TurnOff();
        QStringList lines = ReadLines(*log_).mid(4);
        if (!lines.isEmpty())
            lines.removeLast();
        return lines;
    }

    QTemporaryDir folder_;
    std::optional<QString> log_;
};

}  // namespace Vantrel::Core::Tests
