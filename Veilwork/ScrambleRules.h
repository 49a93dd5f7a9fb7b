#pragma once
// The automatic scramble rule for a column the user has left to the system:
// from its normalised name, its parsed type and the generator the column-name
// rules pick. Pure; safe from any thread.

#include "Fernlot/FillType.h"
#include "Platform/Types/DateTime.h"
#include "Veilwork/ScramblePlan.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Vantrel::Veilwork::ScrambleRules {

// The 12 generator keys faked automatically.
const QStringList& PersonalGenerators();
// Words of account, card and ID numbers (31).
const QStringList& IdNumberWords();
// Words of secrets (8).
const QStringList& SecretWords();
// Words of pay (6).
const QStringList& PayWords();

// True when the text contains any of the words (ordinal substring).
bool Has(QStringView text, const QStringList& words);

// The rule, generator and reason for a column without a choice of the user's.
ScrambleChoice Choose(const Sql::Schema::TableInfo& table, const Sql::Schema::ColumnInfo& column,
                      const Fernlot::FillType& type, Platform::DateTime now);

}  // namespace Vantrel::Veilwork::ScrambleRules
