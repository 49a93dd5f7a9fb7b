#pragma once
// A program the tests start, talk to through its standard input and output,
// and kill: the app-server program, and the scramble client that a test
// kills half way. Killed with SIGKILL when the object goes.

#include <QString>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Vantrel::Testing::Scramble {

class ChildProcess {
public:
    // Starts `program` with `arguments`; `env` entries are added to this
    // process's environment for the child only.
    ChildProcess(const QString& program, const QStringList& arguments,
                 const std::map<std::string, std::string>& env = {}) {
        std::vector<std::string> args{program.toStdString()};
        for (const QString& a : arguments)
            args.push_back(a.toStdString());
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e)
            vars.emplace_back(*e);
        for (const auto& [name, value] : env)
            vars.push_back(name + '=' + value);
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);

        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~ChildProcess() {
        Kill();
        if (input_ >= 0)
            ::close(input_);
        if (output_ >= 0)
            ::close(output_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }

    void WriteLine(const QString& line) {
        const std::string text = line.toStdString() + '\n';
        for (size_t sent = 0; sent < text.size();) {
            const ssize_t n = ::write(input_, text.data() + sent, text.size() - sent);
            if (n <= 0)
                return;
            sent += size_t(n);
        }
    }
    // The next line the child prints (without its line end); nothing when it
    // ends its output or prints none within `timeout`.
    std::optional<QString> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                QString line = QString::fromStdString(buffer_.substr(0, end));
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{output_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(chunk, size_t(n));
        }
    }
    // Waits for the child to end on its own; its exit status.
    int Wait() {
        if (pid_ > 0) {
            ::waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        return status_;
    }
    // True once the child has ended (its status kept for Wait), without waiting.
    bool Exited() {
        if (pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ <= 0;
    }
    // Kills the child and waits for it to end; its exit status.
    int Kill() {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
        return Wait();
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
};

}  // namespace Vantrel::Testing::Scramble
