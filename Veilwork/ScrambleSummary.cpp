#include "Veilwork/ScrambleSummary.h"

#include "Platform/Types/RecordText.h"

namespace Vantrel::Veilwork {

QString ScrambledTable::ToString() const {
    return Platform::RecordText(u"ScrambledTable")(u"Table", Table)(u"Rows", Rows)(u"Columns", Columns)(u"Notes", Notes)
        .Finish();
}

size_t ScrambledTable::Hash() const { return Platform::HashMembers(Table, Rows, Columns, Notes); }

int64_t ScrambleSummary::Rows() const {
    int64_t rows = 0;
    for (const ScrambledTable& table : Tables)
        rows += table.Rows;
    return rows;
}

QString ScrambleSummary::ToString() const {
    return Platform::RecordText(u"ScrambleSummary")(u"Tables", Tables)(u"Backup", Backup)(u"Rows", Rows()).Finish();
}

size_t ScrambleSummary::Hash() const { return Platform::HashMembers(Tables, Backup); }

}  // namespace Vantrel::Veilwork
