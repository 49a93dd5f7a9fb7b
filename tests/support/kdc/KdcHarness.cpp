#include "tests/support/kdc/KdcHarness.h"

#include "tests/support/fixtures/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Vantrel::Testing {

namespace {

QString Tool(const char* name) {
    QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (p.isEmpty())
        p = QStandardPaths::findExecutable(QString::fromLatin1(name),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return p;
}

[[noreturn]] void Fail(const QString& what) {
    throw std::runtime_error(("The test Kerberos realm could not be set up: " + what +
                              " Check that krb5-kdc, krb5-admin-server and krb5-user are installed.")
                                 .toStdString());
}

uint16_t FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool CanConnect(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

QString RandomSecret() {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString s;
    for (int i = 0; i < 24; ++i)
        s.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]));
    return s;
}

void WriteFile(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        Fail(QStringLiteral("cannot write %1.").arg(path));
}

}  // namespace

bool KdcHarness::Available(QString* why) {
    QStringList missing;
    for (const char* t : {"krb5kdc", "kdb5_util", "kadmin.local", "kinit"})
        if (Tool(t).isEmpty())
            missing << QString::fromLatin1(t);
    if (!missing.isEmpty() && why)
        *why = QStringLiteral("MIT Kerberos tools are missing (%1); install krb5-kdc, krb5-admin-server and krb5-user.")
                   .arg(missing.join(QStringLiteral(", ")));
    return missing.isEmpty();
}

KdcHarness::~KdcHarness() {
    try {
        Stop();
    } catch (...) {}
}

void KdcHarness::SetEnv(const char* name, const QString& value) {
    if (!savedEnv_.count(name)) {
        const char* old = std::getenv(name);
        savedEnv_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name, value.toLocal8Bit().constData(), 1);
}

void KdcHarness::KadminLocal(const QString& query) {
    const ToolResult result =
        RunTool({Tool("kadmin.local"), QStringLiteral("-r"), QLatin1String(Realm), QStringLiteral("-q"), query}, {});
    if (result.ExitCode != 0)
        Fail(QStringLiteral("kadmin.local failed: %1").arg(result.Output));
}

void KdcHarness::Start(const QString& user) {
    if (kdcPid_ > 0)
        return;
    QString why;
    if (!Available(&why))
        Fail(why);
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vantrel-kdc-XXXXXX"));
    if (!tmp.isValid())
        Fail(QStringLiteral("no temporary folder."));
    tmp.setAutoRemove(false);
    dir_ = tmp.path();
    user_ = user;
    password_ = RandomSecret();
    port_ = FreePort();
    const QString realm = QLatin1String(Realm);
    WriteFile(ConfigPath(), QStringLiteral("[libdefaults]\n"
                                           "  default_realm = %1\n"
                                           "  dns_lookup_realm = false\n"
                                           "  dns_lookup_kdc = false\n"
                                           "  dns_canonicalize_hostname = false\n"
                                           "  rdns = false\n"
                                           "  udp_preference_limit = 1\n"
                                           "  default_ccache_name = FILE:%3/ccache\n"
                                           "  default_keytab_name = FILE:%3/service.keytab\n"
                                           "[realms]\n"
                                           "  %1 = {\n"
                                           "    kdc = 127.0.0.1:%2\n"
                                           "  }\n"
                                           "[domain_realm]\n"
                                           "  localhost = %1\n"
                                           "  127.0.0.1 = %1\n")
                                .arg(realm)
                                .arg(port_)
                                .arg(dir_));
    WriteFile(dir_ + QStringLiteral("/kdc.conf"),
              QStringLiteral("[kdcdefaults]\n"
                             "  kdc_listen = 127.0.0.1:%2\n"
                             "  kdc_tcp_listen = 127.0.0.1:%2\n"
                             "[realms]\n"
                             "  %1 = {\n"
                             "    database_name = %3/principal\n"
                             "    key_stash_file = %3/stash\n"
                             "    acl_file = %3/kadm5.acl\n"
                             "    max_life = 10h\n"
                             "    supported_enctypes = aes256-cts-hmac-sha1-96:normal aes128-cts-hmac-sha1-96:normal\n"
                             "  }\n"
                             "[logging]\n"
                             "  kdc = FILE:%3/kdc.log\n"
                             "  default = FILE:%3/kdc.log\n")
                  .arg(realm)
                  .arg(port_)
                  .arg(dir_));
    WriteFile(dir_ + QStringLiteral("/kadm5.acl"), QString());
    SetEnv("KRB5_CONFIG", ConfigPath());
    SetEnv("KRB5_KDC_PROFILE", dir_ + QStringLiteral("/kdc.conf"));
    SetEnv("KRB5CCNAME", QStringLiteral("FILE:") + CachePath());
    SetEnv("KRB5RCACHETYPE", QStringLiteral("none"));

    const ToolResult created = RunTool({Tool("kdb5_util"), QStringLiteral("-r"), realm, QStringLiteral("-P"),
                                        RandomSecret(), QStringLiteral("create"), QStringLiteral("-s")},
                                       {});
    if (created.ExitCode != 0)
        Fail(QStringLiteral("kdb5_util failed: %1").arg(created.Output));
    KadminLocal(QStringLiteral("addprinc -pw %1 %2@%3").arg(password_, user_, realm));

    pid_t pid = ::fork();
    if (pid == 0) {
        QByteArray kdc = Tool("krb5kdc").toLocal8Bit();
        QByteArray r = realm.toLatin1();
        int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execl(kdc.constData(), kdc.constData(), "-n", "-r", r.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    kdcPid_ = pid;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!CanConnect(port_)) {
        int status = 0;
        if (::waitpid(kdcPid_, &status, WNOHANG) == kdcPid_) {
            kdcPid_ = -1;
            Fail(QStringLiteral("krb5kdc ended at once; see %1/kdc.log.").arg(dir_));
        }
        if (std::chrono::steady_clock::now() > until) {
            Stop();
            Fail(QStringLiteral("krb5kdc did not start listening in time."));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

QString KdcHarness::AddService(const QString& name) {
    QString principal = name + QLatin1Char('@') + QLatin1String(Realm);
    KadminLocal(QStringLiteral("addprinc -randkey %1").arg(principal));
    KadminLocal(QStringLiteral("ktadd -k %1 %2").arg(KeytabPath(), principal));
    return principal;
}

QString KdcHarness::AddServicePrincipal(const QString& host, uint16_t port) {
    return AddService(QStringLiteral("MSSQLSvc/%1:%2").arg(host).arg(port));
}

void KdcHarness::Kinit() {
    const ToolResult result = RunTool({Tool("kinit"), UserPrincipal()}, {}, (password_ + QLatin1Char('\n')).toUtf8());
    if (result.ExitCode != 0)
        Fail(QStringLiteral("kinit failed: %1").arg(result.Output));
}

void KdcHarness::Stop() {
    if (kdcPid_ > 0) {
        ::kill(kdcPid_, SIGTERM);
        int status = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(kdcPid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(kdcPid_, SIGKILL);
                ::waitpid(kdcPid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kdcPid_ = -1;
    }
    for (auto& [name, value] : savedEnv_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    savedEnv_.clear();
    if (!dir_.isEmpty()) {
        QDir(dir_).removeRecursively();
        dir_.clear();
    }
}

}  // namespace Vantrel::Testing
