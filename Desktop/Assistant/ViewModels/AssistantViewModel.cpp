#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"

#include "Assistant/AssistantException.h"
#include "Assistant/AssistantService.h"
#include "Core/Async/Async.h"
#include "Desktop/Assistant/ViewModels/AssistantFailure.h"
#include "Desktop/Assistant/ViewModels/IAssistantWindows.h"
#include "Desktop/Errors/ErrorText.h"
#include "Platform/Types/VantrelException.h"

#include <QWindow>

namespace Vantrel::Desktop::ViewModels {

namespace Async = Core::Async;
using Assistant::AssistantAction;
using Assistant::AssistantActions;
using Assistant::AssistantCall;
using Assistant::AssistantException;
using Assistant::AssistantMessage;
using Assistant::AssistantReply;
using Assistant::AssistantRole;

namespace {

QString Trimmed(const QString& text) { return text.trimmed(); }

}  // namespace

// One question on its way: what it sends and what it has added.
struct AssistantViewModel::Question {
    QString Text;
    std::vector<AssistantMessage> History;
    std::optional<QString> Task;
    // The actions of this question, bound to what was on show when it was
    // asked; none without actions.
    std::optional<AssistantActions> Actions;
    std::vector<QPointer<AssistantMessageViewModel>> Added;
    QPointer<AssistantMessageViewModel> Answer;
    int Rounds = 0;
    std::stop_token Stop;
};

AssistantViewModel::AssistantViewModel(Assistant::AssistantService& service, ContextProvider context, CopyFunction copy,
                                       std::optional<AssistantActions> actions, QObject* parent)
        : ViewModelBase(parent),
          service_(service),
          context_(std::move(context)),
          copy_(std::move(copy)),
          actions_(std::move(actions)),
          input_(QStringLiteral("")),
          using_(QStringLiteral("")) {
    messages_ = new ObjectListModel<AssistantMessageViewModel>(this);
    ask_ = new AsyncCommand([this](std::stop_token stop) { return AskAsync(stop); }, [this] { return CanAsk(); }, this);
    send_ = Command::Make(
        this, [this] { Send(); }, [this] { return CanSend(); });
    clear_ = Command::Make(
        this, [this] { Clear(); }, [this] { return CanClear(); });
    copy_command_ = new Command(
        [this](const QVariant& message) { Copy(qobject_cast<AssistantMessageViewModel*>(message.value<QObject*>())); },
        {}, this);
    copy_text_ = new Command([this](const QVariant& text) { CopyText(text.toString()); }, {}, this);
    settings_ = new Command([this](const QVariant& owner) { OpenSettings(owner); },
                            [this](const QVariant&) { return windows_ && !settingsOpen_; }, this);
    connect(messages_, &ListModel::CountChanged, clear_, &Command::Reevaluate);
    connect(ask_, &AsyncCommand::RunningChanged, send_, &Command::Reevaluate);
    Refresh();
}

AssistantViewModel::~AssistantViewModel() = default;

void AssistantViewModel::SetWindows(IAssistantWindows* windows) {
    windows_ = windows;
    settings_->Reevaluate();
}

void AssistantViewModel::SetInput(const QString& input) {
    if (!Set(input_, input.isNull() ? QStringLiteral("") : input, &AssistantViewModel::InputChanged))
        return;
    ask_->Reevaluate();
    send_->Reevaluate();
}

void AssistantViewModel::SetIsBusy(bool busy) {
    if (!Set(isBusy_, busy, &AssistantViewModel::IsBusyChanged))
        return;
    ask_->Reevaluate();
    send_->Reevaluate();
    clear_->Reevaluate();
}

void AssistantViewModel::SetPending(AssistantMessageViewModel* pending) {
    if (pending_ == pending)
        return;
    pending_ = pending;
    emit PendingChanged();
    send_->Reevaluate();
}

void AssistantViewModel::SetError(const QString& error) { Set(error_, error, &AssistantViewModel::ErrorChanged); }

void AssistantViewModel::AnnounceEmpty() { emit IsEmptyChanged(); }

bool AssistantViewModel::CanAsk() const { return !isBusy_ && !Trimmed(input_).isEmpty(); }

bool AssistantViewModel::CanSend() const {
    if (Trimmed(input_).isEmpty())
        return false;
    // Words for the action that waits; else a question, once the last one
    // has wound down altogether.
    return pending_ || (!isBusy_ && !ask_->Running());
}

bool AssistantViewModel::CanClear() const { return !isBusy_ && messages_->Count() > 0; }

void AssistantViewModel::Refresh() {
    std::optional<Assistant::AssistantSettings> settings;
    try {
        settings = service_.Settings.Load();
    } catch (const VantrelException& failure) {
        SetError(Errors::ErrorText::Short(failure));
    }
    const bool setUp = settings && service_.Secrets.Has(settings->Provider);
    Set(isSetUp_, setUp, &AssistantViewModel::IsSetUpChanged);
    Set(using_, settings ? settings->ProviderName() + QStringLiteral(", ") + settings->Model : QStringLiteral(""),
        &AssistantViewModel::UsingChanged);
}

QFuture<void> AssistantViewModel::AskAsync(std::stop_token stop) {
    auto question = std::make_shared<Question>();
    question->Text = Trimmed(input_);
    question->History = History();
    question->Task = question->Text;
    question->Stop = stop;

    auto* asked = new AssistantMessageViewModel(true, question->Text);
    auto* answer = new AssistantMessageViewModel(false, QString());
    messages_->Append(asked);
    messages_->Append(answer);
    question->Added = {asked, answer};
    question->Answer = answer;
    AnnounceEmpty();
    SetInput(QString());
    SetError(QString());
    SetIsBusy(true);

    QFuture<void> loop;
    try {
        if (actions_)
            question->Actions = actions_->Bound();
        loop = Round(question);
    } catch (...) {
        loop = Async::Failed(std::current_exception());
    }
    auto done = Async::StartedPromise<void>();
    Async::Handle(loop, this, [this, question, done](const QFuture<void>& finished) {
        Finish(question, finished);
        done->finish();
    });
    return done->future();
}

void AssistantViewModel::Finish(const std::shared_ptr<Question>& question, const QFuture<void>& loop) {
    try {
        Async::ResultOf(loop);
    } catch (const OperationCanceledException&) {
        Undo(question->Added, question->Text);
        SetError(QStringLiteral("Stopped."));
    } catch (...) {
        const QString error = AssistantFailure::Text(std::current_exception());
        Undo(question->Added, question->Text);
        SetError(error);
    }
    // A message that was taken out for a round of actions and not put back.
    if (question->Answer && question->Answer->parent() == this)
        delete question->Answer.data();
    SetIsBusy(false);
    emit focusQuestionWanted(false);
}

QFuture<void> AssistantViewModel::Round(const std::shared_ptr<Question>& question) {
    Assistant::AssistantRequest request;
    request.Context = context_ ? context_() : Assistant::AssistantContext{};
    request.History = Assistant::List<AssistantMessage>(question->History);
    request.Task = question->Task;
    if (question->Actions)
        request.Actions = question->Actions->Offered;
    const QPointer<AssistantMessageViewModel> answer = question->Answer;
    const QFuture<AssistantReply> reply = service_.AskAsync(
        request, this,
        [answer](const QString& piece) {
            if (answer)
                answer->AppendText(piece);
        },
        question->Stop);
    return Async::Then(reply, this, [this, question](const AssistantReply& reply) { return OnReply(question, reply); });
}

QFuture<void> AssistantViewModel::OnReply(const std::shared_ptr<Question>& question, const AssistantReply& reply) {
    AssistantMessageViewModel* answer = question->Answer;
    if (!answer)
        throw OperationCanceledException();
    if (!reply.NeedsActions()) {
        answer->SetText(reply.Text);
        if (reply.Refused) {
            const QString model = reply.Model.trimmed().isEmpty() ? QStringLiteral("The model") : reply.Model;
            answer->SetNote(model + QStringLiteral(" would not answer this."));
        } else if (reply.WasCut()) {
            answer->SetNote(QStringLiteral("Cut short at the model's limit. Ask for the rest."));
        } else if (reply.Text.trimmed().isEmpty()) {
            answer->SetNote(QStringLiteral("The model gave no answer. Ask again, or put the question another way."));
        } else {
            answer->SetNote(QString());
        }
        return Async::Ready();
    }
    if (question->Rounds + 1 > MaxRounds) {
        throw AssistantException(QStringLiteral("The assistant asked for ") + QString::number(MaxRounds + 1) +
                                 QStringLiteral(" rounds of actions without answering. Ask again, more narrowly."));
    }
    if (question->Rounds == 0)
        question->History.push_back({AssistantRole::User, question->Text, std::nullopt, std::nullopt, std::nullopt});
    const int at = messages_->IndexOf(answer);
    if (at >= 0)
        messages_->Take(at)->setParent(this);
    return RunCalls(question, reply, 0);
}

QFuture<void> AssistantViewModel::RunCalls(const std::shared_ptr<Question>& question, const AssistantReply& reply,
                                           size_t index) {
    const auto& calls = reply.Calls->Items();
    if (index >= calls.size()) {
        AssistantMessageViewModel* answer = question->Answer;
        if (!answer)
            throw OperationCanceledException();
        answer->SetText(QString());
        answer->setParent(nullptr);
        messages_->Append(answer);
        ++question->Rounds;
        question->Task = QStringLiteral("");
        return Round(question);
    }
    const AssistantCall& call = calls[index];
    // The model's words before its calls show once, on the question's first
    // action.
    const QString said = index == 0 && question->Rounds == 0 ? reply.Text : QString();
    auto* message = new AssistantMessageViewModel(call, said);
    messages_->Append(message);
    question->Added.emplace_back(message);
    const AssistantActions actions = question->Actions.value_or(AssistantActions{});
    const QPointer<AssistantMessageViewModel> ran(message);
    return Async::Then(RunCall(message, actions, question->Stop), this, [this, question, reply, index, ran, call] {
        const QString text = ran ? ran->Text() : QString();
        const QString result = ran ? ran->Result() : QString();
        question->History.push_back({AssistantRole::Action, text, call.Id, call.Name, call.Arguments});
        question->History.push_back({AssistantRole::Result, result.isNull() ? QStringLiteral("") : result, call.Id,
                                     std::nullopt, std::nullopt});
        return RunCalls(question, reply, index + 1);
    });
}

QFuture<void> AssistantViewModel::RunCall(AssistantMessageViewModel* message, const AssistantActions& actions,
                                          std::stop_token stop) {
    const AssistantCall& call = *message->Call();
    if (!actions.Find(call.Name)) {
        message->SetResult(QStringLiteral("There is no action called ") + call.Name + u'.');
        return Async::Ready();
    }
    std::optional<QString> asked;
    if (!actions.NeedsApproval(call, &asked))
        return Execute(message, actions, stop);

    message->SetQuestion(asked.value_or(QStringLiteral("Run ") + call.Name + u'?'));
    SetPending(message);
    const QPointer<AssistantMessageViewModel> waiting(message);
    return Async::Then(
        message->DecisionAsync(stop), this,
        [this, waiting, actions, stop](const AssistantDecision& decision) -> QFuture<void> {
            SetPending(nullptr);
            if (!waiting)
                throw OperationCanceledException();
            if (decision.Run)
                return Execute(waiting, actions, stop);
            if (decision.Said.isEmpty()) {
                waiting->SetResult(QStringLiteral("The user said no, so this did not run."));
                waiting->SetNote(QStringLiteral("Skipped."));
            } else {
                waiting->SetResult(QStringLiteral("The user did not run this and said: ") + decision.Said);
                waiting->SetNote(QStringLiteral("Skipped. You said: ") + decision.Said);
            }
            return Async::Ready();
        });
}

QFuture<void> AssistantViewModel::Execute(AssistantMessageViewModel* message, const AssistantActions& actions,
                                          std::stop_token stop) {
    QFuture<QString> run;
    try {
        if (!actions.Run)
            throw VantrelException(QStringLiteral("This action cannot run here."));
        run = actions.Run(*message->Call(), stop);
    } catch (...) {
        run = Async::Failed<QString>(std::current_exception());
    }
    auto done = Async::StartedPromise<void>();
    const QPointer<AssistantMessageViewModel> running(message);
    Async::Handle(run, this, [running, done](const QFuture<QString>& finished) {
        try {
            const QString result = Async::ResultOf(finished);
            if (running) {
                running->MarkRun();
                running->SetResult(Assistant::AssistantReplies::Cut(result));
            }
        } catch (const OperationCanceledException&) {
            done->setException(std::current_exception());
        } catch (...) {
            const QString failure = AssistantFailure::Text(std::current_exception());
            if (running) {
                running->MarkRun();
                running->SetResult(QStringLiteral("The action failed: ") + failure);
                running->SetNote(QStringLiteral("Failed."));
            }
        }
        done->finish();
    });
    return done->future();
}

void AssistantViewModel::Send() {
    if (pending_) {
        const QString said = Trimmed(input_);
        SetInput(QString());
        pending_->Decide(false, said);
        return;
    }
    ask_->Reevaluate();
    if (ask_->CanExecute())
        ask_->execute();
}

std::vector<AssistantMessage> AssistantViewModel::History() const {
    std::vector<AssistantMessage> history;
    messages_->ForEach([&history](const AssistantMessageViewModel* message) {
        if (!message->Call()) {
            if (message->Text().isEmpty())
                return;
            history.push_back({message->IsUser() ? AssistantRole::User : AssistantRole::Assistant, message->Text(),
                               std::nullopt, std::nullopt, std::nullopt});
            return;
        }
        const AssistantCall& call = *message->Call();
        history.push_back({AssistantRole::Action, message->Text(), call.Id, call.Name, call.Arguments});
        history.push_back({AssistantRole::Result, message->HasResult() ? message->Result() : QStringLiteral(""),
                           call.Id, std::nullopt, std::nullopt});
    });
    return history;
}

void AssistantViewModel::Undo(const std::vector<QPointer<AssistantMessageViewModel>>& added, const QString& question) {
    // An action that ran stays, and the question with it, so that later
    // questions know what was done.
    bool keep = false;
    for (const auto& message : added)
        keep = keep || (message && message->HasRun());
    for (const auto& message : added) {
        if (!message)
            continue;
        if (keep && (message->IsUser() || message->HasRun()))
            continue;
        const int at = messages_->IndexOf(message);
        if (at >= 0)
            messages_->Remove(at);
    }
    SetPending(nullptr);
    AnnounceEmpty();
    SetInput(question);
}

void AssistantViewModel::Clear() {
    messages_->Clear();
    SetError(QString());
    AnnounceEmpty();
}

void AssistantViewModel::Copy(const AssistantMessageViewModel* message) {
    if (!message || !copy_ || !message->CanCopy())
        return;
    const QString text = message->Call() ? message->Result() : message->Text();
    if (!text.isEmpty())
        copy_(text);
}

void AssistantViewModel::CopyText(const QString& text) {
    if (!text.isEmpty() && copy_)
        copy_(text);
}

void AssistantViewModel::OpenSettings(const QVariant& owner) {
    if (!windows_ || settingsOpen_)
        return;
    settingsOpen_ = true;
    settings_->Reevaluate();
    QFuture<void> shown;
    try {
        shown = windows_->ShowSettingsAsync(service_, qobject_cast<QWindow*>(owner.value<QObject*>()));
    } catch (...) {
        shown = Async::Failed(std::current_exception());
    }
    Async::Handle(shown, this, [this](const QFuture<void>& closed) {
        settingsOpen_ = false;
        settings_->Reevaluate();
        Refresh();
        emit focusQuestionWanted(true);
        Async::ResultOf(closed);
    });
}

QVariantMap AssistantViewModel::Texts() const {
    return {
        {QStringLiteral("title"), QStringLiteral("Vantrel AI Assistant")},
        {QStringLiteral("clear"), QStringLiteral("Clear")},
        {QStringLiteral("clearTip"), QStringLiteral("Clear the conversation")},
        {QStringLiteral("settings"), QStringLiteral("Settings")},
        {QStringLiteral("settingsTip"), QStringLiteral("Settings: the provider, the model and your key")},
        {QStringLiteral("popOut"), QStringLiteral("Pop out")},
        {QStringLiteral("popOutTip"), QStringLiteral("Pop out: show the assistant in a window of its own")},
        {QStringLiteral("dock"), QStringLiteral("Dock")},
        {QStringLiteral("dockTip"), QStringLiteral("Dock: put the assistant back beside the tool")},
        {QStringLiteral("cardTitle"), QStringLiteral("Bring your own key")},
        {QStringLiteral("cardText"),
         QStringLiteral("Pick Anthropic or OpenAI, name a model, and paste your key. Vantrel keeps the key in the "
                        "system's secure store and sends it only to that provider. With each question it sends the "
                        "schema, the scramble plan and its settings, scrubbed of secrets; never row values or "
                        "passwords.")},
        {QStringLiteral("setUp"), QStringLiteral("Set up the assistant")},
        {QStringLiteral("hint"),
         QStringLiteral("Ask about the scramble on show. The assistant gets its schema, plan and settings with each "
                        "question, never row values or passwords.")},
        {QStringLiteral("placeholder"), QStringLiteral("Ask the assistant. Ctrl+Enter sends.")},
        {QStringLiteral("ask"), QStringLiteral("Ask")},
        {QStringLiteral("stop"), QStringLiteral("Stop")},
        {QStringLiteral("windowTitle"), QStringLiteral("Vantrel AI Assistant")},
        {QStringLiteral("copy"), QStringLiteral("Copy")},
        {QStringLiteral("copyCodeTip"), QStringLiteral("Copy the code")},
        {QStringLiteral("resizeTip"), QStringLiteral("Drag to make the assistant wider or narrower")},
    };
}

}  // namespace Vantrel::Desktop::ViewModels
