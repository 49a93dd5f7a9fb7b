#pragma once
// One entry of the conversation as the panel shows it: a question, an
// answer (growing while it streams), or an action message with its call,
// its result and, while it waits for the user, Run and Skip.

#include "Assistant/AssistantRecords.h"
#include "Desktop/Assistant/ViewModels/AssistantBlockViewModel.h"
#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ListModel.h"
#include "Desktop/ViewModels/ViewModelBase.h"

#include <qqmlintegration.h>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <stop_token>

namespace Vantrel::Desktop::ViewModels {

// What the user decided about an action that waits: whether to run it, and
// the words they typed instead (trimmed; empty without words).
struct AssistantDecision {
    bool Run = false;
    QString Said;
};

class AssistantMessageViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The conversation makes its messages.")
    Q_PROPERTY(bool isUser READ IsUser CONSTANT)
    Q_PROPERTY(bool isAnswer READ IsAnswer CONSTANT)
    Q_PROPERTY(bool isAction READ IsAction CONSTANT)
    Q_PROPERTY(QString who READ Who CONSTANT)
    Q_PROPERTY(QString arguments READ Arguments CONSTANT)
    Q_PROPERTY(QString text READ Text NOTIFY TextChanged)
    Q_PROPERTY(QString result READ Result NOTIFY ResultChanged)
    Q_PROPERTY(bool hasResult READ HasResult NOTIFY ResultChanged)
    Q_PROPERTY(bool showsResult READ ShowsResult NOTIFY ShowsResultChanged)
    Q_PROPERTY(QString note READ Note NOTIFY NoteChanged)
    Q_PROPERTY(bool hasNote READ HasNote NOTIFY NoteChanged)
    Q_PROPERTY(bool isPending READ IsPending NOTIFY IsPendingChanged)
    Q_PROPERTY(QString question READ Question NOTIFY QuestionChanged)
    Q_PROPERTY(bool isThinking READ IsThinking NOTIFY IsThinkingChanged)
    Q_PROPERTY(bool canCopy READ CanCopy NOTIFY CanCopyChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::ListModel* blocks READ BlockList CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* runCommand READ RunCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* skipCommand READ SkipCommand CONSTANT)

public:
    // A question (isUser) or an answer.
    AssistantMessageViewModel(bool isUser, const QString& text, QObject* parent = nullptr);
    // An action message for `call`, with the model's words that came with it.
    AssistantMessageViewModel(Assistant::AssistantCall call, const QString& text, QObject* parent = nullptr);
    ~AssistantMessageViewModel() override;

    bool IsUser() const { return isUser_; }
    const std::optional<Assistant::AssistantCall>& Call() const { return call_; }
    bool IsAnswer() const { return !isUser_ && !call_; }
    bool IsAction() const { return call_.has_value(); }
    // "You", "Assistant", or "Action: " and the call's name.
    QString Who() const;
    // The call's arguments as lines; empty without a call.
    QString Arguments() const;

    QString Text() const { return text_; }
    void SetText(const QString& text);
    void AppendText(const QString& piece) { SetText(text_ + piece); }
    // The result as it goes back to the model; none until the call is done.
    QString Result() const { return result_; }
    bool HasResult() const { return !result_.isNull(); }
    void SetResult(const QString& result);
    // A short line for the user under the message; none when there is none.
    QString Note() const { return note_; }
    bool HasNote() const { return !note_.isNull(); }
    void SetNote(const QString& note);
    bool IsPending() const { return isPending_; }
    // The call ran (with a result or a failure), as against skipped or
    // unknown: what it did stays done.
    bool HasRun() const { return hasRun_; }
    // The result is for the user as well as the model: the call ran, or
    // ended without a note. A skipped call shows its note only, which says
    // in the user's words what the model is told.
    bool ShowsResult() const { return HasResult() && (hasRun_ || note_.isNull()); }
    void MarkRun() { hasRun_ = true; }
    // What the approval card asks ("Scramble Sales on sql01?").
    QString Question() const { return question_; }
    void SetQuestion(const QString& question);
    // An answer waiting for its first text, with nothing to say yet.
    bool IsThinking() const { return IsAnswer() && text_.isEmpty() && note_.isNull(); }
    // An answer with text, or an action with a result.
    bool CanCopy() const;

    ObjectListModel<AssistantBlockViewModel>* Blocks() const { return blocks_; }
    ListModel* BlockList() const { return blocks_; }
    Command* RunCommand() const { return run_; }
    Command* SkipCommand() const { return skip_; }

    // Waits for the decision: IsPending while it waits, cleared however it
    // ends; OperationCanceledException when `stop` fires first. A decision
    // made earlier is given at once. The wait continues after Decide has
    // returned, never inside it.
    QFuture<AssistantDecision> DecisionAsync(std::stop_token stop);
    // The decision, once: later ones are ignored. `said` is trimmed.
    void Decide(bool run, const QString& said);
    void Run() { Decide(true, QString()); }
    void Skip() { Decide(false, QString()); }

    QVariantMap Texts() const override;

signals:
    void TextChanged();
    void ResultChanged();
    void NoteChanged();
    void ShowsResultChanged();
    void IsPendingChanged();
    void QuestionChanged();
    void IsThinkingChanged();
    void CanCopyChanged();

private:
    void SetIsPending(bool pending);
    // Keeps Blocks in step with the text, block view models updated in place.
    void OnTextChanged(const QString& text);
    void MakeCommands();

    bool isUser_ = false;
    std::optional<Assistant::AssistantCall> call_;
    QString text_;
    QString result_;
    QString note_;
    QString question_;
    bool isPending_ = false;
    bool hasRun_ = false;
    bool decided_ = false;
    std::shared_ptr<QPromise<AssistantDecision>> decision_;
    // The wait in progress, ended as cancelled when the message goes first.
    struct Wait;
    std::weak_ptr<Wait> wait_;
    ObjectListModel<AssistantBlockViewModel>* blocks_ = nullptr;
    Command* run_ = nullptr;
    Command* skip_ = nullptr;
};

}  // namespace Vantrel::Desktop::ViewModels
