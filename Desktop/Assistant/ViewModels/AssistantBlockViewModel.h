#pragma once
// One shown block of an answer: prose or a code block. Updated in place
// while the answer streams, so the view keeps the controls of earlier
// blocks.

#include "Desktop/Assistant/ViewModels/AssistantBlocks.h"
#include "Desktop/ViewModels/ViewModelBase.h"

#include <qqmlintegration.h>
#include <QString>

namespace Vantrel::Desktop::ViewModels {

class AssistantBlockViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A message makes its blocks.")
    Q_PROPERTY(bool isCode READ IsCode NOTIFY IsCodeChanged)
    Q_PROPERTY(QString language READ Language NOTIFY LanguageChanged)
    Q_PROPERTY(QString text READ Text NOTIFY TextChanged)

public:
    explicit AssistantBlockViewModel(const AssistantBlock& block, QObject* parent = nullptr);

    bool IsCode() const { return isCode_; }
    QString Language() const { return language_; }
    QString Text() const { return text_; }

    // Takes the block's values: IsCode is always announced, the texts only
    // when they differ.
    void Update(const AssistantBlock& block);

signals:
    void IsCodeChanged();
    void LanguageChanged();
    void TextChanged();

private:
    bool isCode_;
    QString language_;
    QString text_;
};

}  // namespace Vantrel::Desktop::ViewModels
