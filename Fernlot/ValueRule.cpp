#include "Fernlot/ValueRule.h"

#include "Platform/Types/RecordText.h"

namespace Vantrel::Fernlot {

const Platform::SharedList<QString>& ValueRule::EmptyValues() {
    static const Platform::SharedList<QString> empty;
    return empty;
}

// Lists print compactly here: "[F, M]" and "[]".
QString ValueRule::ToString() const {
    return Platform::RecordText(u"ValueRule", Platform::ListStyle::Compact)(u"Min", Min)(u"Max", Max)(u"From", From)(
               u"To", To)(u"Values", Values)(u"Pattern", Pattern)(u"NullPercent", NullPercent)(u"Unique", Unique)(
               u"Query", Query)(u"File", File)(u"FileColumn", FileColumn)
        .Finish();
}

size_t ValueRule::Hash() const {
    return Platform::HashMembers(Min, Max, From, To, Values, Pattern, NullPercent, Unique, Query, File, FileColumn);
}

}  // namespace Vantrel::Fernlot
