#pragma once
// What the assistant's view-model and view tests share: a provider that
// answers from a script of turns and records every request, a service set
// up over it with a key in a secret store in memory, host actions that
// record their calls, and waiting on the event loop.

#include "Assistant/AssistantActions.h"
#include "Assistant/AssistantException.h"
#include "Assistant/AssistantService.h"
#include "tests/Assistant/TestSupport.h"
#include "tests/support/fixtures/MemorySecretStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace Vantrel::Desktop::Tests {

using Assistant::Tests::Q;
using Assistant::Tests::S;

// Runs the event loop until `done` holds; false after `timeout`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// One answer of the scripted provider.
struct Turn {
    QStringList Pieces;                           // streamed before the reply
    Assistant::AssistantReply Reply;              // given back
    std::function<void(std::stop_token)> Before;  // may throw, or wait for the stop
};

// A reply of text only.
Turn Says(const QString& text, const QString& model = QStringLiteral("model-1"));
// A reply asking for calls "name(arguments)", with ids c1, c2, ... counted
// over the whole script.
Turn Calls(const QStringList& calls, const QString& text = QString());
// A turn that waits until the request is stopped.
Turn Waits();

// What the provider was given for one request.
struct Request {
    std::vector<Assistant::AssistantMessage> Messages;
    std::vector<Assistant::AssistantAction> Actions;
    QString Key;
    // The CONTEXT block: the text of the last message.
    QString Context() const { return Messages.empty() ? QString() : Messages.back().Text; }
};

class ScriptedProvider : public Assistant::IAssistantProvider {
public:
    Assistant::AssistantReply Ask(const Assistant::AssistantSettings& settings, const QString& key,
                                  const QString& system, const Assistant::List<Assistant::AssistantMessage>& messages,
                                  const Assistant::List<Assistant::AssistantAction>& actions,
                                  const Assistant::AssistantTextCallback& onText, std::stop_token stop) override;
    Assistant::List<Assistant::AssistantModel> ListModels(const Assistant::AssistantSettings& settings,
                                                          const QString& key, std::stop_token stop) override;

    void Script(std::vector<Turn> turns);
    // A turn used whenever the script has run out; none: "Done." as text.
    void Always(Turn turn);
    std::vector<Request> Requests() const;
    int Count() const;

    // What ListModels gives, or the failure it raises.
    std::vector<Assistant::AssistantModel> models;
    std::function<void()> modelsFailure;
    // The key and endpoint the last listing was given.
    QString listedKey;
    QString listedEndpoint;

private:
    mutable std::mutex lock_;
    std::deque<Turn> turns_;
    std::optional<Turn> always_;
    std::vector<Request> requests_;
};

// An action a test offers: what it answers, and what it was called with.
struct FakeAction {
    Assistant::AssistantAction Action;
    // The result of a call; may throw.
    std::function<QString(const Assistant::AssistantCall&)> Answer;
};

// The actions "list_tables", "tick_table" and "scramble_database" (which
// changes something), each answering "<name> done"; tick_table with
// "ticked": false asks "Clear <table>?". Every call is recorded in `calls`.
struct FakeActions {
    std::vector<FakeAction> actions;
    std::vector<Assistant::AssistantCall> calls;
    // Bind() calls so far.
    int bound = 0;

    FakeActions();
    FakeAction& Named(const QString& name);
    Assistant::AssistantActions Make();
};

// A service over a scripted provider, set up (Anthropic, model "model-x")
// with a key saved, in a folder of its own.
struct ServiceFixture {
    ServiceFixture();
    void SaveSettings(Assistant::AssistantProvider provider = Assistant::AssistantProvider::Anthropic);
    void SaveKey(Assistant::AssistantProvider provider, const QString& key);

    QTemporaryDir folder;
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
    std::shared_ptr<Testing::MemorySecretStore> store = std::make_shared<Testing::MemorySecretStore>();
    Assistant::AssistantService service;
};

}  // namespace Vantrel::Desktop::Tests
