#pragma once

#include "Platform/Types/VantrelException.h"

namespace Vantrel::Core {

// The project's one cancellation failure, under the name Core's callers use.
using Vantrel::OperationCanceledException;

}  // namespace Vantrel::Core
