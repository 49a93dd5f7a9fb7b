#pragma once
// The JSON shape of a project file and its reader and writer.
//
// The reader is a parser of outside input: it reads UTF-8 bytes with line and
// block comments, trailing commas and member names in any letter case, skips
// members it does not know, and bounds what it reads (the file's size, the
// nesting depth). Every member is optional; a JSON null counts as absent. A
// failure (Core::Json::JsonReadException) names where it happened: the line
// and the byte column (both from 1) and the JSON path of the member being
// read ($.tables['dbo.People'].columns).
//
// A column's choices other than its rule read and write as the saved list's
// do (Veilwork/ChoicesJson); the rule is written in the project's own words
// and read as the text it is, for Parse to check.

#include "Veilwork/ScrambleOptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Vantrel::Veilwork {

struct VeilworkProjectDatabase {
    std::optional<QString> Server;
    std::optional<QString> Database;
    std::optional<QString> SignIn;
    std::optional<QString> User;
    std::optional<bool> TrustServerCertificate;
};

struct VeilworkProjectColumn {
    // The rule word as written.
    std::optional<QString> Rule;
    // The other choices ("generator", "value", "keep", "percent", "days");
    // Choice.Rule is not read or written here.
    ColumnScramble Choice;
};

// Entries in file order; a name given twice (exactly) keeps its first place and its last value.
template <class T>
using VeilworkProjectMap = std::vector<std::pair<QString, std::optional<T>>>;

struct VeilworkProjectTable {
    std::optional<VeilworkProjectMap<VeilworkProjectColumn>> Columns;
};

struct VeilworkProjectFile {
    // Absent also when the file is the JSON null.
    std::optional<VeilworkProjectDatabase> Target;
    std::optional<int32_t> Seed;
    std::optional<QString> Locale;
    std::optional<int32_t> BatchSize;
    std::optional<bool> FireTriggers;
    std::optional<VeilworkProjectMap<VeilworkProjectTable>> Tables;
};

namespace VeilworkProjectJsonContext {

// The largest project file read, in bytes.
constexpr qsizetype MaxBytes = 16 * 1024 * 1024;
// The deepest nesting of objects and arrays read (unknown members included).
constexpr int MaxDepth = 64;

// Reads the shape from UTF-8 text (a leading byte-order mark is skipped);
// Core::Json::JsonReadException when it is not JSON of the shape. The text
// must not be empty (only white space counts as a failure at its end).
VeilworkProjectFile Read(const QByteArray& utf8);

// The file's text: indented by two spaces, absent members left out, strings
// escaped only where JSON requires it, no final line break.
QByteArray Write(const VeilworkProjectFile& file);

}  // namespace VeilworkProjectJsonContext

}  // namespace Vantrel::Veilwork
