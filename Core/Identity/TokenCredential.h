#pragma once
// Token credentials come from the identity layer (Platform/Identity); Core's
// callers keep their names.

#include "Platform/Identity/TokenCredential.h"

namespace Vantrel::Core::Identity {

using Platform::Identity::AccessToken;
using Platform::Identity::TokenCredential;
using Platform::Identity::TokenRequestContext;

}  // namespace Vantrel::Core::Identity
