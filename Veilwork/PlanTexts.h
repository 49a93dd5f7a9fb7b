#pragma once
// The reasons a plan shows beside each column's rule. Each text is made once
// and shared by every plan that shows it, so a plan of a large schema holds
// no copy of its own.

#include "Veilwork/ScrambleRule.h"

#include <QString>
#include <QStringView>

namespace Vantrel::Veilwork::PlanTexts {

// Why a column can never be changed. ColumnSet: an xml column of a table with
// sparse columns, which the schema does not tell apart from their column set.
enum class Lock { Computed, GeneratedAlways, RowVersion, Identity, Key, Encrypted, ColumnSet };

// "computed by SQL Server", "an identity column", ...
const QString& LockReason(Lock lock);
// "Kept: " and the reason.
const QString& KeptLocked(Lock lock);

// The rule's display word and ", as you chose" ("Shuffle, as you chose").
QString AsChosen(ScrambleRule rule);
// "Kept, as you chose".
QString KeptAsChosen();
// "Kept, as what you chose can not be used".
QString KeptUnusable();
// "Kept: ", the rule's display word and " needs a primary key, and the table has none".
QString KeptForKey(ScrambleRule rule);

// "A fake ", the generator's label lower-cased and ", as you chose".
QString ChosenFake(QStringView key);
// The generator's label and ", from the column's name: a fake one".
QString AutomaticFake(QStringView key);

}  // namespace Vantrel::Veilwork::PlanTexts
