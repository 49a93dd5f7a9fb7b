#include "Desktop/Assistant/ViewModels/AssistantFailure.h"

#include "Assistant/AssistantException.h"
#include "Desktop/Errors/ErrorText.h"

namespace Vantrel::Desktop::ViewModels::AssistantFailure {

QString Text(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Assistant::AssistantException& e) {
        return e.Message();
    } catch (...) {
        return Errors::ErrorText::Short(std::current_exception());
    }
}

}  // namespace Vantrel::Desktop::ViewModels::AssistantFailure
