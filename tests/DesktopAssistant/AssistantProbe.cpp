#include "AssistantProbe.h"

#include "Desktop/Assistant/ViewModels/AssistantDockViewModel.h"
#include "Desktop/Settings/StoreFile.h"
#include "Desktop/Themes/Theme.h"
#include "Desktop/ViewModels/TextLookup.h"

#include <QFile>
#include <QTest>

namespace Vantrel::Desktop::Tests {

using namespace Assistant;

AssistantProbe::AssistantProbe(QQmlEngine& engine, QObject* parent)
        : QObject(parent),
          engine_(engine),
          host_(std::make_unique<Dialogs::DialogHost>(engine)),
          windows_(std::make_unique<Views::AssistantWindows>(*host_)) {}

AssistantProbe::~AssistantProbe() {
    // The conversations go before the services they stand on.
    qDeleteAll(findChildren<ViewModels::AssistantViewModel*>(Qt::FindDirectChildrenOnly));
    if (standIn_)
        qputenv("PATH", path_);
}

QObject* AssistantProbe::assistant(bool setUp, bool copies) {
    fixture_ = fixtures_.emplace_back(std::make_unique<ServiceFixture>()).get();
    actions_ = allActions_.emplace_back(std::make_unique<FakeActions>()).get();
    copied_.clear();
    if (setUp)
        this->setUp();
    auto* vm = new ViewModels::AssistantViewModel(
        fixture_->service,
        [] {
            AssistantContext context;
            context.Tool = QStringLiteral("SQL Veilwork");
            context.Database = QStringLiteral("Sales");
            return context;
        },
        copies ? ViewModels::AssistantViewModel::CopyFunction([this](const QString& text) { copied_ = text; })
               : ViewModels::AssistantViewModel::CopyFunction(),
        actions_->Make(), this);
    vm->SetWindows(windows_.get());
    return vm;
}

void AssistantProbe::standInClipboardProgram() {
    if (!standIn_) {
        standIn_ = std::make_unique<QTemporaryDir>();
        // wl-copy is the first program the clipboard writer tries.
        const QString program = standIn_->filePath(QStringLiteral("wl-copy"));
        QFile script(program);
        if (!script.open(QIODevice::WriteOnly))
            qFatal("Cannot write the stand-in clipboard program.");
        script.write(QStringLiteral("#!/bin/sh\nexec /bin/cat > '%1'\n")
                         .arg(standIn_->filePath(QStringLiteral("copied")))
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(standIn_->path()) + ':' + path_);
    }
    QFile::remove(standIn_->filePath(QStringLiteral("copied")));
}

QString AssistantProbe::clipboardProgramGot() const {
    QFile copied(standIn_ ? standIn_->filePath(QStringLiteral("copied")) : QString());
    return copied.open(QIODevice::ReadOnly) ? QString::fromUtf8(copied.readAll()) : QString();
}

void AssistantProbe::setUp() {
    fixture_->SaveSettings();
    fixture_->SaveKey(AssistantProvider::Anthropic, QStringLiteral("sk-ant-api03-KEY"));
}

void AssistantProbe::script(const QStringList& turns) {
    std::vector<Turn> made;
    for (const QString& turn : turns) {
        if (turn.startsWith(u"say:"))
            made.push_back(Says(turn.mid(4)));
        else if (turn.startsWith(u"call:"))
            made.push_back(Calls(turn.mid(5).split(u'|')));
        else
            made.push_back(Waits());
    }
    fixture_->provider->Script(std::move(made));
}

void AssistantProbe::models(const QStringList& ids) {
    fixture_->provider->models.clear();
    for (const QString& id : ids)
        fixture_->provider->models.push_back({id, id, std::nullopt});
}

int AssistantProbe::requests() const { return fixture_->provider->Count(); }

QString AssistantProbe::lastContext() const {
    const std::vector<Request> requests = fixture_->provider->Requests();
    return requests.empty() ? QString() : requests.back().Context();
}

QString AssistantProbe::sent(int index) const {
    const std::vector<Request> requests = fixture_->provider->Requests();
    if (requests.empty() || index < 0 || size_t(index) >= requests.back().Messages.size())
        return QString();
    return requests.back().Messages[size_t(index)].Text;
}

int AssistantProbe::runs() const { return actions_ ? int(actions_->calls.size()) : 0; }

void AssistantProbe::keyClick(QQuickWindow* window, int key, int modifiers) const {
    QTest::keyClick(window, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
}

void AssistantProbe::keyClicks(QQuickWindow* window, const QString& text) const {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void AssistantProbe::writeDockWidth(const QString& text) const {
    const QString path = ViewModels::AssistantDockViewModel::DefaultWidthFile();
    if (text.isNull())
        QFile::remove(path);
    else
        Settings::StoreFile::Write(path, text);
}

QString AssistantProbe::dockWidth() const {
    QFile file(ViewModels::AssistantDockViewModel::DefaultWidthFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QQuickWindow* AssistantProbe::poppedOut(QObject* dockViewModel) const {
    auto* dock = qobject_cast<ViewModels::AssistantDockViewModel*>(dockViewModel);
    return dock ? qobject_cast<QQuickWindow*>(dock->PoppedOut()) : nullptr;
}

QQuickWindow* AssistantProbe::openWindow() const {
    QQuickWindow* owner = host_->Owner();
    return owner && owner->isVisible() ? owner : nullptr;
}

void AssistantProbe::setTheme(const QString& variant) const {
    Themes::Theme::Instance().SetRequestedVariant(variant == QStringLiteral("Dark")    ? Themes::ThemeVariant::Dark
                                                  : variant == QStringLiteral("Light") ? Themes::ThemeVariant::Light
                                                                                       : Themes::ThemeVariant::Default);
}

QStringList AssistantProbe::misses() const { return ViewModels::TextLookup::TakeMisses(); }

}  // namespace Vantrel::Desktop::Tests
