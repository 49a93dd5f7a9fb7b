#include "Desktop/ViewModels/DialogViewModels.h"

#include "Core/VantrelLinks.h"
#include "Desktop/Diagnostics/LogsFolder.h"
#include "Desktop/ProductInfo.h"
#include "Desktop/Shell/Launcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

namespace Vantrel::Desktop::ViewModels {

ConfirmViewModel::ConfirmViewModel(QString question, QString detail, QObject* parent)
        : ViewModelBase(parent), question_(std::move(question)), detail_(std::move(detail)) {}

QVariantMap ConfirmViewModel::Texts() const {
    return {
        {QStringLiteral("title"), QStringLiteral("Vantrel")},
        {QStringLiteral("yes"), QStringLiteral("Yes")},
        {QStringLiteral("no"), QStringLiteral("No")},
    };
}

AboutViewModel::AboutViewModel(QString title, QString note, QObject* parent)
        : ViewModelBase(parent), title_(std::move(title)), note_(std::move(note)) {
    openWebsite_ = Command::Make(this, [] { Shell::Launcher::Open(ProductInfo::WebsiteUrl()); });
    openSupport_ =
        Command::Make(this, [this] { Shell::Launcher::Open(QUrl(Core::VantrelLinks::SupportMail(SupportSubject()))); });
}

QString AboutViewModel::WindowTitle() const { return QStringLiteral("About ") + title_; }

QString AboutViewModel::VersionText() const {
    return QStringLiteral("Version ") + ProductInfo::Version().value_or(QStringLiteral("unknown"));
}

QString AboutViewModel::WebsiteText() const { return ProductInfo::WebsiteText(); }

QString AboutViewModel::SupportText() const { return Core::VantrelLinks::SupportAddress(); }

QString AboutViewModel::SupportSubject() const { return title_ + u' ' + ProductInfo::Version().value_or(QString()); }

QVariantMap AboutViewModel::Texts() const {
    return {
        {QStringLiteral("website"), QStringLiteral("Website")},
        {QStringLiteral("support"), QStringLiteral("Support")},
        {QStringLiteral("close"), QStringLiteral("Close")},
    };
}

CrashViewModel::CrashViewModel(QString title, QString report, bool lastTime, QObject* parent)
        : ViewModelBase(parent), title_(std::move(title)), report_(std::move(report)), lastTime_(lastTime) {
    copy_ = Command::Make(this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return;
        clipboard->setText(report_.isNull() ? QStringLiteral("") : report_);
        Set(status_, QStringLiteral("Copied."), &CrashViewModel::StatusChanged);
    });
    email_ =
        Command::Make(this, [this] { Shell::Launcher::Open(QUrl(Core::VantrelLinks::SupportMail(MailSubject()))); });
    openLogs_ = Command::Make(this, [this] { Diagnostics::LogsFolder::OpenAsync(window_); });
}

QString CrashViewModel::Heading() const {
    return title_ + (lastTime_ ? QStringLiteral(" closed unexpectedly last time")
                               : QStringLiteral(" hit a problem it did not expect"));
}

QString CrashViewModel::Note() const {
    const QString send = QStringLiteral("To help us fix it, copy the details and send them to ") +
                         Core::VantrelLinks::SupportAddress() + u'.';
    if (lastTime_)
        return QStringLiteral("Here is what happened. ") + send;
    return QStringLiteral("You can keep working, but if something looks wrong, close the app and open it again. ") +
           send;
}

QString CrashViewModel::PrivacyNote() const {
    return QStringLiteral("The details hold no passwords, connection strings or tokens.");
}

QString CrashViewModel::EmailTooltip() const {
    return QStringLiteral("Write to ") + Core::VantrelLinks::SupportAddress() +
           QStringLiteral(", then paste the details");
}

QString CrashViewModel::MailSubject() const {
    return title_ + u' ' + ProductInfo::Version().value_or(QString()) + QStringLiteral(" crash");
}

QVariantMap CrashViewModel::Texts() const {
    return {
        {QStringLiteral("copy"), QStringLiteral("Copy details")},
        {QStringLiteral("email"), QStringLiteral("Email support")},
        {QStringLiteral("openLogsFolder"), QStringLiteral("Open logs folder")},
        {QStringLiteral("close"), QStringLiteral("Close")},
    };
}

}  // namespace Vantrel::Desktop::ViewModels
