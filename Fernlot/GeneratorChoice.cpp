/*
 * Builds the record text and the hash of a choice from the same three members, taken in
 * declaration order.
 */
#include "Fernlot/GeneratorChoice.h"

#include "Platform/Types/RecordText.h"

namespace Vantrel::Fernlot {

QString GeneratorChoice::ToString() const {
    return Platform::RecordText(u"GeneratorChoice")(u"Generator", Generator)(u"Rule", Rule)(u"Why", Why).Finish();
}

size_t GeneratorChoice::Hash() const { return Platform::HashMembers(Generator, Rule, Why); }

}  // namespace Vantrel::Fernlot
