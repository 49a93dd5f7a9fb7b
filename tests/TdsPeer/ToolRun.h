#pragma once
// Runs an outside program (FreeTDS's tsql and freebcp) with extra environment
// variables and a standard input, and collects what it prints.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <string>

namespace Vantrel::Testing {

struct ToolResult {
    int ExitCode = -1;
    QString Output;  // stdout and stderr together
};

// Finds a program on PATH; empty when absent.
QString FindTool(const QString& name);

// `env` entries are added to (or replace) this process's environment for the
// child only. The child is killed after `timeoutSeconds`.
ToolResult RunTool(const QStringList& argv, const std::map<std::string, std::string>& env,
                   const QByteArray& input = {}, int timeoutSeconds = 30);

}  // namespace Vantrel::Testing
