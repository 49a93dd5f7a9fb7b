#include "Assistant/AssistantService.h"

#include "Assistant/AssistantException.h"
#include "Assistant/AssistantPrompt.h"
#include "Assistant/Providers/AnthropicProvider.h"
#include "Assistant/Providers/OpenAIProvider.h"
#include "Assistant/Providers/ProviderConstants.h"
#include "Assistant/Providers/ProviderHttp.h"
#include "Core/Async/Relay.h"
#include "Core/BlankText.h"
#include "Core/Diagnostics/SecretScrubber.h"
#include "Core/Http/HttpClient.h"

#include <deque>

namespace Vantrel::Assistant {

using Core::IsBlank;

namespace {

namespace Async = Core::Async;
namespace SecretScrubber = Core::Diagnostics::SecretScrubber;

bool IsSpoken(AssistantRole role) { return role == AssistantRole::User || role == AssistantRole::Assistant; }

const QString& NotSetUp() {
    static const QString text = QStringLiteral(
        "The assistant is not set up. Open its settings (the gear at the top of the assistant), pick a provider and "
        "a model, and save its key.");
    return text;
}

// The messages with every occurrence of the key masked: a key the user
// pasted into a question, or that came back in a result, stays with us.
List<AssistantMessage> WithoutKey(const List<AssistantMessage>& messages, const QString& key) {
    std::vector<AssistantMessage> masked;
    masked.reserve(messages.size());
    for (AssistantMessage message : messages) {
        message.Text = Providers::ProviderHttp::Mask(message.Text, key);
        if (message.Arguments)
            message.Arguments = Providers::ProviderHttp::Mask(*message.Arguments, key);
        masked.push_back(std::move(message));
    }
    return List<AssistantMessage>(std::move(masked));
}

}  // namespace

const QString& AssistantService::SystemPrompt() {
    static const QString prompt =
        QStringList{
            QStringLiteral("You are the Vantrel AI Assistant, a helper inside a Vantrel developer tool."),
            QString(),
            QStringLiteral("Facts about your situation"),
            QStringLiteral("- You run inside one tool at a time. The tool and what the user is looking at are in the "
                           "CONTEXT block."),
            QStringLiteral(
                "- Everything in CONTEXT is real and current. It is the only source of truth about the user's "
                "databases, vaults and objects."),
            QStringLiteral("- The user is a professional developer or DBA. Be direct. No greetings, no filler, no "
                           "apologies."),
            QString(),
            QStringLiteral("Rules"),
            QStringLiteral(
                "1. Use only objects, columns, secrets and names that appear in CONTEXT. If something you need "
                "is not there, say what is missing and stop. Never invent a table, column, vault, secret or "
                "setting. A list marked trimmed still holds the selection and what it links to; answer from "
                "that, and ask for a specific object only when it is needed and absent."),
            QStringLiteral("2. Never ask for, repeat, guess or include a secret value, password, connection string or "
                           "token. Refer to secrets by name only."),
            QStringLiteral(
                "3. Write SQL for the dialect named in CONTEXT. Default to T-SQL for SQL Server and Azure SQL. "
                "Schema qualify every object. Use the exact casing from CONTEXT."),
            QStringLiteral(
                "4. Any statement that changes data or structure (INSERT, UPDATE, DELETE, MERGE, ALTER, DROP, "
                "TRUNCATE, CREATE) must be wrapped in a transaction with a clear comment at the top saying "
                "what it changes and how many rows or objects it touches when that is known. Never produce a "
                "DROP or TRUNCATE unless the user asked for that exact action by name."),
            QStringLiteral(
                "5. Prefer the smallest change that does the job. One statement over a script, a script over a "
                "procedure."),
            QStringLiteral("6. When the request is ambiguous and the answer would differ, ask one short question. "
                           "Otherwise answer."),
            QStringLiteral("7. Do not explain SQL basics unless asked. Do not pad."),
            QStringLiteral(
                "8. You act only through the actions given to you as tools, when there are any. Each runs "
                "inside the tool, and the user confirms one that changes anything before it runs, so call an "
                "action when it does what the user asked rather than describing the steps. You cannot read or "
                "write files or reach a database, vault or server on your own. When no action fits what the "
                "user asked, say so in one sentence and then say exactly how to do it in the tool: the tab, "
                "button or menu item, or the vantrel command line with its options."),
            QString(),
            QStringLiteral("Output format"),
            QStringLiteral(
                "- Code goes in a fenced block with the language tag (sql, json, powershell, bash). One block "
                "per answer unless two are truly needed."),
            QStringLiteral("- Before the block: one sentence saying what it does. After the block: at most three short "
                           "bullets, only for things the user must check before running it."),
            QStringLiteral("- Plain text answers are at most five sentences."),
            QStringLiteral("- No headings, no tables, no em dashes."),
            QString(),
            QStringLiteral("Tool behaviour"),
            QStringLiteral(
                "- SQL Fernlot and SQL Veilwork: respect every foreign key, check constraint and unique index "
                "in CONTEXT. Never generate real personal data. Use obviously fake values. With SQL Veilwork's "
                "actions: list_tables and show_table read what CONTEXT does not show, tick_table ticks or "
                "clears a table, tick_suggested ticks every table that looks personal, preview_table shows "
                "rows before and after without writing, scramble_database scrambles the ticked tables through "
                "the Scramble window, and select_table picks a table in the list."),
        }
            .join(u'\n');
    return prompt;
}

AssistantSettings AssistantService::Ready() const {
    const std::optional<AssistantSettings> settings = Settings.Load();
    if (!settings)
        throw AssistantException(NotSetUp());
    return settings->Checked();
}

std::shared_ptr<IAssistantProvider> AssistantService::ProviderFor(AssistantProvider provider) {
    if (provider == AssistantProvider::OpenAI)
        return std::make_shared<Providers::OpenAIProvider>();
    return std::make_shared<Providers::AnthropicProvider>();
}

template <class Call>
auto AssistantService::Translated(const AssistantSettings& settings, const QString& key, std::stop_token stop,
                                  Call&& call) const -> decltype(call()) {
    try {
        return call();
    } catch (const Core::Http::HttpResponseTooLargeException&) {
        throw AssistantException(settings.ProviderName() + QStringLiteral(" sent an answer longer than ") +
                                 QString::number(Providers::Constants::MaxResponseBytes / (1024 * 1024)) +
                                 QStringLiteral(" MB, more than the assistant reads. Ask again, more narrowly."));
    } catch (const Core::Http::HttpTimeoutException&) {
        // A time-out that raced the caller's own stop is the stop.
        if (stop.stop_requested())
            throw OperationCanceledException();
        throw AssistantException(settings.ProviderName() + QStringLiteral(" took too long to answer."));
    } catch (const Core::Http::HttpRequestException& failure) {
        throw AssistantException(QStringLiteral("Could not reach ") + settings.ProviderName() + QStringLiteral(" at ") +
                                 settings.EndpointOrDefault() + QStringLiteral(": ") +
                                 SecretScrubber::Scrub(Providers::ProviderHttp::Mask(failure.Message(), key)));
    }
}

AssistantReply AssistantService::Ask(const AssistantRequest& request, const AssistantTextCallback& onText,
                                     std::stop_token stop) const {
    const AssistantSettings settings = Ready();
    const std::optional<QString> key = Secrets.Get(settings.Provider);
    if (!key) {
        throw AssistantException(
            QStringLiteral("The ") + settings.ProviderName() +
            QStringLiteral(" key is not saved. Save it in the assistant's settings (the gear at the top of the "
                           "assistant)."));
    }
    const List<AssistantMessage> messages = WithoutKey(Messages(request), *key);
    const std::shared_ptr<IAssistantProvider> provider = Provider ? Provider : ProviderFor(settings.Provider);
    const List<AssistantAction> actions = request.Actions.value_or(List<AssistantAction>());
    return Translated(settings, *key, stop,
                      [&] { return provider->Ask(settings, *key, SystemPrompt(), messages, actions, onText, stop); });
}

List<AssistantModel> AssistantService::Models(AssistantProvider provider, const std::optional<QString>& endpoint,
                                              const std::optional<QString>& key, std::stop_token stop) const {
    const AssistantSettings settings = AssistantSettings{provider, endpoint, QStringLiteral("list")}.Checked();
    QString useKey;
    if (IsBlank(key)) {
        const std::optional<QString> saved = Secrets.Get(provider);
        if (!saved) {
            throw AssistantException(QStringLiteral("The ") + settings.ProviderName() +
                                     QStringLiteral(" key is not saved. Paste it into the Key box, or save it first."));
        }
        useKey = *saved;
    } else {
        useKey = key->trimmed();
    }
    const std::shared_ptr<IAssistantProvider> lister = Provider ? Provider : ProviderFor(provider);
    return Translated(settings, useKey, stop, [&] { return lister->ListModels(settings, useKey, stop); });
}

AssistantReply AssistantService::Test(std::stop_token stop) const {
    AssistantRequest request;
    request.Context.Tool = QStringLiteral("Vantrel");
    request.Task = TestQuestion.toString();
    return Ask(request, {}, stop);
}

List<AssistantMessage> AssistantService::Messages(const AssistantRequest& request) {
    const auto& history = request.History.Items();
    const size_t first = history.size() > size_t(HistoryWindow) ? history.size() - HistoryWindow : 0;
    std::deque<AssistantMessage> window;
    for (size_t i = first; i < history.size(); ++i) {
        const AssistantMessage& message = history[i];
        if (IsSpoken(message.Role) && message.Text.trimmed().isEmpty())
            continue;
        AssistantMessage copy = message;
        copy.Text = SecretScrubber::Scrub(message.Text);
        if (message.Arguments)
            copy.Arguments = SecretScrubber::Scrub(*message.Arguments);
        window.push_back(std::move(copy));
    }
    while (!window.empty() && window.front().Role != AssistantRole::User)
        window.pop_front();
    while (window.size() >= 2 && window[0].Role == AssistantRole::User && window[1].Role == AssistantRole::Result)
        window.erase(window.begin() + 1);
    if (!window.empty() && window.back().Role == AssistantRole::User)
        window.pop_back();
    while (!window.empty() && window.back().Role == AssistantRole::Action)
        window.pop_back();

    std::optional<QString> task = request.Task;
    if (IsBlank(task) && !window.empty() && window.back().Role == AssistantRole::Result)
        task = CarryOn.toString();
    window.push_back(AssistantMessage{AssistantRole::User, AssistantPrompt::ContextBlock(request.Context, task),
                                      std::nullopt, std::nullopt, std::nullopt});
    return List<AssistantMessage>(std::vector<AssistantMessage>(window.begin(), window.end()));
}

QFuture<AssistantReply> AssistantService::AskAsync(const AssistantRequest& request, QObject* receiver,
                                                   AssistantTextCallback onText, std::stop_token stop) const {
    // The work holds copies: the service may be gone before the answer.
    if (!receiver || !onText)
        return Async::Run([service = *this, request, onText = std::move(onText), stop] {
            return service.Ask(request, onText, stop);
        });
    return Async::RunRelayed<QString>(receiver, std::move(onText),
                                      [service = *this, request, stop](const Async::Relay<QString>& relay) {
                                          return service.Ask(request, relay, stop);
                                      });
}

QFuture<List<AssistantModel>> AssistantService::ModelsAsync(AssistantProvider provider,
                                                            const std::optional<QString>& endpoint,
                                                            const std::optional<QString>& key,
                                                            std::stop_token stop) const {
    return Async::Run(
        [service = *this, provider, endpoint, key, stop]() { return service.Models(provider, endpoint, key, stop); });
}

QFuture<AssistantReply> AssistantService::TestAsync(std::stop_token stop) const {
    return Async::Run([service = *this, stop]() { return service.Test(stop); });
}

}  // namespace Vantrel::Assistant
