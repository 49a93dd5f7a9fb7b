#include "Desktop/Errors/ErrorText.h"

#include "Core/Diagnostics/DiagnosticLog.h"
#include "Platform/Types/VantrelException.h"

#include <QStringList>

#include <mutex>

namespace Vantrel::Desktop::Errors::ErrorText {
namespace {

std::mutex& TestLock() {
    static std::mutex lock;
    return lock;
}

std::function<bool(const std::exception&)>& RequestFailureTest() {
    static std::function<bool(const std::exception&)> test;
    return test;
}

bool IsRequestFailure(const std::exception& failure) {
    std::function<bool(const std::exception&)> test;
    {
        std::lock_guard guard(TestLock());
        test = RequestFailureTest();
    }
    return test && test(failure);
}

QString MessageOf(const std::exception& failure) {
    if (const auto* ours = dynamic_cast<const VantrelException*>(&failure))
        return ours->Message();
    return QString::fromUtf8(failure.what());
}

}  // namespace

void SetRequestFailureTest(std::function<bool(const std::exception&)> test) {
    std::lock_guard guard(TestLock());
    RequestFailureTest() = std::move(test);
}

QString ShortOfRequestFailure(const QString& message) {
    QStringList lines = message.split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    if (!message.contains(QStringLiteral("ForbiddenByFirewall")))
        return lines.first();
    const QString prefix = QStringLiteral("Client address:");
    for (const QString& line : lines) {
        if (line.startsWith(prefix))
            return QStringLiteral("The vault's firewall blocks your address ") + line.mid(prefix.size()).trimmed() +
                   QStringLiteral(". Add it under the vault's Networking, or use an allowed network.");
    }
    return QStringLiteral(
        "The vault's firewall blocks your network. Add your address under the vault's Networking, or use an allowed "
        "network.");
}

QString Short(const std::exception& failure) {
    Core::Diagnostics::DiagnosticLog::Error(QStringLiteral("Screen"), QStringLiteral("What the screen shows"), failure);
    const QString message = MessageOf(failure);
    return IsRequestFailure(failure) ? ShortOfRequestFailure(message) : message;
}

QString Short(std::exception_ptr failure) {
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return Short(e);
    } catch (...) {
        Core::Diagnostics::DiagnosticLog::Error(QStringLiteral("Screen"), QStringLiteral("What the screen shows"),
                                                std::current_exception());
        return QStringLiteral("Something went wrong that Vantrel cannot describe.");
    }
}

}  // namespace Vantrel::Desktop::Errors::ErrorText
