#include "tests/TdsPeer/ToolRun.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

extern char** environ;

namespace Vantrel::Testing {

QString FindTool(const QString& name) { return QStandardPaths::findExecutable(name); }

ToolResult RunTool(const QStringList& argv, const std::map<std::string, std::string>& env, const QByteArray& input,
                   int timeoutSeconds) {
    // Everything the child needs is prepared before fork: the parent has
    // other threads (the peer), so the child only calls exec-safe functions.
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string key = kv.substr(0, kv.find('='));
        if (!env.count(key)) envStore.push_back(kv);
    }
    for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : envStore) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore;
    for (const QString& a : argv) argStore.push_back(a.toStdString());
    std::vector<char*> args;
    for (auto& s : argStore) args.push_back(s.data());
    args.push_back(nullptr);

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (!input.isEmpty()) {
        ssize_t w = ::write(in[1], input.constData(), size_t(input.size()));
        (void)w;
    }
    ::close(in[1]);
    QByteArray all;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool killed = false;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        int rc = ::poll(&p, 1, 100);
        if (rc > 0) {
            char buf[4096];
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            all.append(buf, n);
        }
        if (!killed && std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ToolResult r;
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Output = QString::fromUtf8(all);
    return r;
}

}  // namespace Vantrel::Testing
