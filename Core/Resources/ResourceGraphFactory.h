#pragma once
// Makes a Resource Graph client from a token credential: how the SQL
// services reach Azure Resource Graph, and how tests point them elsewhere.
// Declared apart from the services, so that whoever only hands one on needs
// neither.

#include "Core/Identity/TokenCredential.h"

#include <functional>
#include <memory>

namespace Vantrel::Core::Resources {

class IResourceGraphService;

using ResourceGraphFactory =
    std::function<std::shared_ptr<IResourceGraphService>(std::shared_ptr<Identity::TokenCredential>)>;

}  // namespace Vantrel::Core::Resources
