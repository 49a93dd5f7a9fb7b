#pragma once
// The view models of the small fixed windows: the yes/no question, the
// about box and the crash window. Their texts and actions live here.

#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ViewModelBase.h"

#include <qqmlintegration.h>
#include <QPointer>
#include <QVariantMap>

#include <QWindow>

namespace Vantrel::Desktop::ViewModels {

class ConfirmViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dialog service makes it.")
    Q_PROPERTY(QString question READ Question CONSTANT)
    Q_PROPERTY(QString detail READ Detail CONSTANT)

public:
    ConfirmViewModel(QString question, QString detail, QObject* parent = nullptr);

    QString Question() const { return question_; }
    QString Detail() const { return detail_; }
    QVariantMap Texts() const override;

private:
    QString question_;
    QString detail_;
};

class AboutViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes it.")
    Q_PROPERTY(QString windowTitle READ WindowTitle CONSTANT)
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString versionText READ VersionText CONSTANT)
    Q_PROPERTY(QString note READ Note CONSTANT)
    Q_PROPERTY(QString websiteText READ WebsiteText CONSTANT)
    Q_PROPERTY(QString supportText READ SupportText CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* openWebsiteCommand READ OpenWebsiteCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* openSupportCommand READ OpenSupportCommand CONSTANT)

public:
    // `title`: the product's name; `note`: a short text under the version.
    AboutViewModel(QString title, QString note, QObject* parent = nullptr);

    // "About " and the title.
    QString WindowTitle() const;
    QString Name() const { return title_; }
    // "Version " and the program's three-part version, or "unknown".
    QString VersionText() const;
    QString Note() const { return note_; }
    // The website without its scheme.
    QString WebsiteText() const;
    // The support e-mail address.
    QString SupportText() const;
    // The subject of the support mail: the title, a blank and the version.
    QString SupportSubject() const;
    Command* OpenWebsiteCommand() const { return openWebsite_; }
    Command* OpenSupportCommand() const { return openSupport_; }
    QVariantMap Texts() const override;

private:
    QString title_;
    QString note_;
    Command* openWebsite_;
    Command* openSupport_;
};

class CrashViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The crash handler makes it.")
    Q_PROPERTY(QString windowTitle READ WindowTitle CONSTANT)
    Q_PROPERTY(QString heading READ Heading CONSTANT)
    Q_PROPERTY(QString note READ Note CONSTANT)
    Q_PROPERTY(QString privacyNote READ PrivacyNote CONSTANT)
    Q_PROPERTY(QString details READ Details CONSTANT)
    Q_PROPERTY(QString status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(QString emailTooltip READ EmailTooltip CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* copyCommand READ CopyCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* emailCommand READ EmailCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* openLogsFolderCommand READ OpenLogsFolderCommand CONSTANT)

public:
    // `lastTime`: the report is of a crash that closed the previous run.
    CrashViewModel(QString title, QString report, bool lastTime, QObject* parent = nullptr);

    QString WindowTitle() const { return title_; }
    QString Heading() const;
    QString Note() const;
    QString PrivacyNote() const;
    QString Details() const { return report_; }
    // Empty until the details are copied.
    QString Status() const { return status_; }
    QString EmailTooltip() const;
    // The subject of the support mail: the title, the version and "crash".
    QString MailSubject() const;
    Command* CopyCommand() const { return copy_; }
    Command* EmailCommand() const { return email_; }
    Command* OpenLogsFolderCommand() const { return openLogs_; }
    QVariantMap Texts() const override;

    // The crash window, for its clipboard and the logs folder.
    void SetWindow(QWindow* window) { window_ = window; }

signals:
    void StatusChanged();

private:
    QString title_;
    QString report_;
    bool lastTime_;
    QString status_ = QStringLiteral("");
    Command* copy_;
    Command* email_;
    Command* openLogs_;
    QPointer<QWindow> window_;
};

}  // namespace Vantrel::Desktop::ViewModels
