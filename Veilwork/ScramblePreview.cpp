#include "Veilwork/ScramblePreview.h"

#include "Platform/Types/RecordText.h"

namespace Vantrel::Veilwork {

QString ScramblePreviewRow::ToString() const {
    return Platform::RecordText(u"ScramblePreviewRow")(u"Key", Key)(u"Before", Before)(u"After", After).Finish();
}

size_t ScramblePreviewRow::Hash() const { return Platform::HashMembers(Key, Before, After); }

QString ScramblePreview::ToString() const {
    return Platform::RecordText(u"ScramblePreview")(u"Table", Table)(u"Key", Key)(u"Columns", Columns)(u"Rows", Rows)(
               u"Notes", Notes)
        .Finish();
}

size_t ScramblePreview::Hash() const { return Platform::HashMembers(Table, Key, Columns, Rows, Notes); }

}  // namespace Vantrel::Veilwork
