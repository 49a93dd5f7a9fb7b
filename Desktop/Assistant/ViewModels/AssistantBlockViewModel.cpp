#include "Desktop/Assistant/ViewModels/AssistantBlockViewModel.h"

namespace Vantrel::Desktop::ViewModels {

AssistantBlockViewModel::AssistantBlockViewModel(const AssistantBlock& block, QObject* parent)
        : ViewModelBase(parent), isCode_(block.IsCode), language_(block.Language), text_(block.Text) {}

void AssistantBlockViewModel::Update(const AssistantBlock& block) {
    isCode_ = block.IsCode;
    emit IsCodeChanged();
    Set(language_, block.Language, &AssistantBlockViewModel::LanguageChanged);
    Set(text_, block.Text, &AssistantBlockViewModel::TextChanged);
}

}  // namespace Vantrel::Desktop::ViewModels
