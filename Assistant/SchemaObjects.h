#pragma once
// The schema model as compact text for the model: one block per table, view
// and routine, the selected object and what it links to first, cut to a
// character budget with a note that tells the model to ask for the rest.
// Names compare ordinal ignoring case.

#include "Sql/Schema/DatabaseSchema.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Vantrel::Assistant::SchemaObjects {

// Room Describe keeps for its closing note.
inline constexpr int NoteReserve = 175;

// The object texts in Order, as many whole blocks as fit within
// budget - NoteReserve, then a note counting the ones left out; trailing
// white space removed.
QString Describe(const Sql::Schema::DatabaseSchema& schema, const std::optional<QString>& selection, int budget);

// The texts of tables, views and routines, in schema order; with a
// selection, the selected objects first, then those linked to them by a
// foreign key or a dependency (one step), then the rest.
QStringList Order(const Sql::Schema::DatabaseSchema& schema, const std::optional<QString>& selection);

// The full name of the first object (in Names order) that a user-given name
// means, after blanks and outer brackets are stripped; none when none does.
std::optional<QString> Find(const Sql::Schema::DatabaseSchema& schema, const QString& name);

// Full names of tables, views, routines, triggers, user types, sequences and
// synonyms, in that order, each kind in the schema's order.
QStringList Names(const Sql::Schema::DatabaseSchema& schema);

// The given name is the full name, its object name after a ".", or the full
// name written with brackets.
bool Matches(const QString& fullName, const QString& givenName);

QString Table(const Sql::Schema::TableInfo& table);
QString Column(const Sql::Schema::ColumnInfo& column);
QString View(const Sql::Schema::ViewInfo& view);
QString Routine(const Sql::Schema::RoutineInfo& routine);
// ": \"" + the trimmed description + "\"", or the empty text when blank.
QString Describe(const std::optional<QString>& description);

}  // namespace Vantrel::Assistant::SchemaObjects
