#include "AssistantTestSupport.h"

#include "Core/Async/Async.h"
#include "Platform/Types/VantrelException.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace Vantrel::Desktop::Tests {

using namespace Assistant;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

Turn Says(const QString& text, const QString& model) {
    Turn turn;
    turn.Reply = AssistantReply{text, model, 10, 20, QStringLiteral("end_turn"), false, std::nullopt};
    return turn;
}

namespace {
int nextCall = 0;
}

Turn Calls(const QStringList& calls, const QString& text) {
    std::vector<AssistantCall> list;
    for (const QString& call : calls) {
        const qsizetype open = call.indexOf(u'(');
        const QString name = open < 0 ? call : call.left(open);
        const QString arguments = open < 0 ? QStringLiteral("{}") : call.mid(open + 1, call.size() - open - 2);
        list.push_back({QStringLiteral("c") + QString::number(++nextCall), name, arguments});
    }
    Turn turn;
    turn.Reply = AssistantReply{text,  QStringLiteral("model-1"),           10, 20, QStringLiteral("tool_use"),
                                false, List<AssistantCall>(std::move(list))};
    return turn;
}

Turn Waits() {
    Turn turn = Says(QStringLiteral("never"));
    turn.Before = [](std::stop_token stop) {
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock held(lock);
        wake.wait(held, stop, [] { return false; });
        throw OperationCanceledException();
    };
    return turn;
}

AssistantReply ScriptedProvider::Ask(const AssistantSettings&, const QString& key, const QString&,
                                     const List<AssistantMessage>& messages, const List<AssistantAction>& actions,
                                     const AssistantTextCallback& onText, std::stop_token stop) {
    Turn turn;
    {
        std::lock_guard held(lock_);
        requests_.push_back({messages.Items(), actions.Items(), key});
        if (!turns_.empty()) {
            turn = turns_.front();
            turns_.pop_front();
        } else {
            turn = always_ ? *always_ : Says(QStringLiteral("Done."));
        }
    }
    if (turn.Before)
        turn.Before(stop);
    for (const QString& piece : turn.Pieces) {
        if (onText)
            onText(piece);
    }
    return turn.Reply;
}

List<AssistantModel> ScriptedProvider::ListModels(const AssistantSettings& settings, const QString& key,
                                                  std::stop_token) {
    {
        std::lock_guard held(lock_);
        listedKey = key;
        listedEndpoint = settings.EndpointOrDefault();
    }
    if (modelsFailure)
        modelsFailure();
    return List<AssistantModel>(models);
}

void ScriptedProvider::Script(std::vector<Turn> turns) {
    std::lock_guard held(lock_);
    turns_.assign(turns.begin(), turns.end());
}

void ScriptedProvider::Always(Turn turn) {
    std::lock_guard held(lock_);
    always_ = std::move(turn);
}

std::vector<Request> ScriptedProvider::Requests() const {
    std::lock_guard held(lock_);
    return requests_;
}

int ScriptedProvider::Count() const {
    std::lock_guard held(lock_);
    return static_cast<int>(requests_.size());
}

FakeActions::FakeActions() {
    const auto action = [](const char* name, bool changes) {
        return AssistantAction{QString::fromUtf8(name), QStringLiteral("Does ") + QString::fromUtf8(name) + u'.',
                               QStringLiteral(R"({"type":"object","properties":{}})"), changes};
    };
    for (const auto& [name, changes] :
         {std::pair{"list_tables", false}, std::pair{"tick_table", false}, std::pair{"scramble_database", true}}) {
        actions.push_back({action(name, changes), [name = QString::fromUtf8(name)](const AssistantCall&) {
                               return name + QStringLiteral(" done");
                           }});
    }
}

FakeAction& FakeActions::Named(const QString& name) {
    for (FakeAction& action : actions) {
        if (action.Action.Name == name)
            return action;
    }
    throw std::logic_error("no such fake action");
}

AssistantActions FakeActions::Make() {
    AssistantActions made;
    std::vector<AssistantAction> offered;
    for (const FakeAction& action : actions)
        offered.push_back(action.Action);
    made.Offered = List<AssistantAction>(std::move(offered));
    made.Run = [this](const AssistantCall& call, std::stop_token) -> QFuture<QString> {
        calls.push_back(call);
        for (const FakeAction& action : actions) {
            if (action.Action.Name == call.Name)
                return Core::Async::Ready(action.Answer(call));
        }
        return Core::Async::Ready(QStringLiteral("unknown"));
    };
    made.Approval = [](const AssistantCall& call) -> std::optional<QString> {
        if (call.Name == u"tick_table" && call.Arguments.contains(QStringLiteral("\"ticked\":false")))
            return QStringLiteral("Clear the table?");
        if (call.Name == u"scramble_database")
            return QStringLiteral("Scramble Sales on sql01?");
        return std::nullopt;
    };
    made.Bind = [this, made]() mutable {
        ++bound;
        AssistantActions copy = made;
        copy.Bind = {};
        return copy;
    };
    return made;
}

ServiceFixture::ServiceFixture() {
    service.Provider = provider;
    service.Settings.Path = QDir(folder.path()).filePath(QStringLiteral("assistant.json"));
    service.Secrets.Store = store;
}

void ServiceFixture::SaveSettings(AssistantProvider provider) {
    service.Settings.Save({provider, std::nullopt, QStringLiteral("model-x")});
}

void ServiceFixture::SaveKey(AssistantProvider provider, const QString& key) {
    store->Set(AssistantSecrets::Key(provider), key);
}

}  // namespace Vantrel::Desktop::Tests
