#pragma once
// Pieces the scramble tests build their plans and choices from.

#include "Fernlot/FillType.h"
#include "Platform/Types/DateTime.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "tests/support/SchemaFixture.h"

#include <QString>

#include <optional>

namespace Vantrel::Veilwork::Testing {

// The moment the value tests scramble at.
inline const Platform::DateTime Now(2026, 5, 1, 12, 0, 0);

// A column's plan with the given rule (and generator), nothing else set.
inline ColumnPlan Plan(const QString& name, const QString& type, ScrambleRule rule,
                       std::optional<QString> generator = std::nullopt) {
    ColumnPlan plan;
    plan.Column = Vantrel::Testing::SchemaFixture::Column(name, type);
    plan.Type = Fernlot::FillType::Parse(type);
    plan.Rule = rule;
    plan.Generator = std::move(generator);
    return plan;
}

// A column's choice of rule, nothing else set.
inline ColumnScramble Choice(ScrambleRule rule) {
    ColumnScramble choice;
    choice.Rule = rule;
    return choice;
}

}  // namespace Vantrel::Veilwork::Testing
