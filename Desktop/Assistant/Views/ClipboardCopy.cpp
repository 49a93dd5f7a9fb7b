#include "Desktop/Assistant/Views/ClipboardCopy.h"

#include "Core/Clipboard/ClipboardWriter.h"
#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"

namespace Vantrel::Desktop::Views {

void ClipboardCopy::giveTo(ViewModels::AssistantViewModel* assistant) {
    if (assistant && !assistant->HasCopyFunction())
        assistant->SetCopyFunction(&Core::Clipboard::ClipboardWriter::SetText);
}

}  // namespace Vantrel::Desktop::Views
