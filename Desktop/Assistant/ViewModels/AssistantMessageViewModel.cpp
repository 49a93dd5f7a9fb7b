#include "Desktop/Assistant/ViewModels/AssistantMessageViewModel.h"

#include "Core/Async/Async.h"
#include "Platform/Types/VantrelException.h"

#include <QPointer>

#include <functional>

namespace Vantrel::Desktop::ViewModels {

namespace Async = Core::Async;

struct AssistantMessageViewModel::Wait {
    std::shared_ptr<QPromise<AssistantDecision>> promise = Async::StartedPromise<AssistantDecision>();
    bool settled = false;
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;

    // Ends the wait with `decision`, or cancelled without one; once.
    bool Settle(const std::optional<AssistantDecision>& decision) {
        if (settled)
            return false;
        settled = true;
        if (decision)
            promise->addResult(*decision);
        else
            promise->future().cancel();
        promise->finish();
        return true;
    }
};

AssistantMessageViewModel::AssistantMessageViewModel(bool isUser, const QString& text, QObject* parent)
        : ViewModelBase(parent), isUser_(isUser) {
    MakeCommands();
    SetText(text);
}

AssistantMessageViewModel::AssistantMessageViewModel(Assistant::AssistantCall call, const QString& text,
                                                     QObject* parent)
        : ViewModelBase(parent), call_(std::move(call)) {
    MakeCommands();
    SetText(text);
}

AssistantMessageViewModel::~AssistantMessageViewModel() {
    if (const std::shared_ptr<Wait> wait = wait_.lock()) {
        wait->Settle(std::nullopt);
        wait->onStop.reset();
    }
}

void AssistantMessageViewModel::MakeCommands() {
    connect(this, &AssistantMessageViewModel::ResultChanged, this, &AssistantMessageViewModel::ShowsResultChanged);
    connect(this, &AssistantMessageViewModel::NoteChanged, this, &AssistantMessageViewModel::ShowsResultChanged);
    decision_ = Async::StartedPromise<AssistantDecision>();
    blocks_ = new ObjectListModel<AssistantBlockViewModel>(this);
    run_ = Command::Make(this, [this] { Run(); });
    skip_ = Command::Make(this, [this] { Skip(); });
}

QString AssistantMessageViewModel::Who() const {
    if (call_)
        return QStringLiteral("Action: ") + call_->Name;
    return isUser_ ? QStringLiteral("You") : QStringLiteral("Assistant");
}

QString AssistantMessageViewModel::Arguments() const {
    return call_ ? AssistantBlocks::ArgumentLines(call_->Arguments) : QString();
}

bool AssistantMessageViewModel::CanCopy() const {
    if (call_)
        return !result_.isEmpty();
    return !isUser_ && !text_.isEmpty();
}

void AssistantMessageViewModel::SetText(const QString& text) {
    const bool thinking = IsThinking();
    const bool canCopy = CanCopy();
    // The empty text, not none: a message always has a text.
    if (!Set(text_, text.isNull() ? QStringLiteral("") : text, &AssistantMessageViewModel::TextChanged) &&
        blocks_->Count() > 0)
        return;
    OnTextChanged(text_);
    if (thinking != IsThinking())
        emit IsThinkingChanged();
    if (canCopy != CanCopy())
        emit CanCopyChanged();
}

void AssistantMessageViewModel::SetResult(const QString& result) {
    const bool canCopy = CanCopy();
    if (Set(result_, result, &AssistantMessageViewModel::ResultChanged) && canCopy != CanCopy())
        emit CanCopyChanged();
}

void AssistantMessageViewModel::SetNote(const QString& note) {
    const bool thinking = IsThinking();
    if (Set(note_, note, &AssistantMessageViewModel::NoteChanged) && thinking != IsThinking())
        emit IsThinkingChanged();
}

void AssistantMessageViewModel::SetQuestion(const QString& question) {
    Set(question_, question, &AssistantMessageViewModel::QuestionChanged);
}

void AssistantMessageViewModel::SetIsPending(bool pending) {
    Set(isPending_, pending, &AssistantMessageViewModel::IsPendingChanged);
}

void AssistantMessageViewModel::OnTextChanged(const QString& text) {
    const std::vector<AssistantBlock> blocks = AssistantBlocks::Split(text);
    const int count = static_cast<int>(blocks.size());
    for (int i = 0; i < count; ++i) {
        if (i < blocks_->Count())
            blocks_->At(i)->Update(blocks[size_t(i)]);
        else
            blocks_->Append(new AssistantBlockViewModel(blocks[size_t(i)]));
    }
    while (blocks_->Count() > count)
        blocks_->Remove(blocks_->Count() - 1);
}

QFuture<AssistantDecision> AssistantMessageViewModel::DecisionAsync(std::stop_token stop) {
    auto wait = std::make_shared<Wait>();
    wait_ = wait;
    QFuture<AssistantDecision> waited = wait->promise->future();
    SetIsPending(true);
    const QPointer<AssistantMessageViewModel> self(this);
    const auto end = [self, weak = std::weak_ptr<Wait>(wait)](const std::optional<AssistantDecision>& decision) {
        const std::shared_ptr<Wait> wait = weak.lock();
        if (!wait || !wait->Settle(decision))
            return;
        wait->onStop.reset();
        if (self)
            self->SetIsPending(false);
    };
    // The handlers hold the wait until it ends; it holds nothing of theirs
    // once it has ended.
    Async::Handle(decision_->future(), this, [end, wait](const QFuture<AssistantDecision>& done) {
        if (done.isCanceled() || done.resultCount() == 0)
            end(std::nullopt);
        else
            end(done.result());
    });
    // Stop may come from any thread: the wait ends on this one.
    wait->onStop = std::make_unique<std::stop_callback<std::function<void()>>>(stop, [self, end] {
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [end] { end(std::nullopt); }, Qt::QueuedConnection);
    });
    return waited;
}

void AssistantMessageViewModel::Decide(bool run, const QString& said) {
    if (decided_)
        return;
    decided_ = true;
    decision_->addResult(AssistantDecision{run, said.trimmed()});
    decision_->finish();
}

QVariantMap AssistantMessageViewModel::Texts() const {
    return {
        {QStringLiteral("thinking"), QStringLiteral("Thinking...")},
        {QStringLiteral("run"), QStringLiteral("Run")},
        {QStringLiteral("skip"), QStringLiteral("Skip")},
        {QStringLiteral("decisionHelp"),
         QStringLiteral("This changes something. Run it, skip it, or type what to do instead.")},
        {QStringLiteral("copy"), QStringLiteral("Copy")},
    };
}

}  // namespace Vantrel::Desktop::ViewModels
