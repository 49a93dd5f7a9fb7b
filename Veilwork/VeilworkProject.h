#pragma once
// Project files ("*.veilwork.json"): one database's scramble choices (the
// target and how to sign in to it, the seed, locale, batch size, whether
// triggers fire, the ticked tables with their column choices), never a
// password. Written with camelCase members and the project's own rule words,
// leaving absent members and defaults out, tables and columns sorted by name
// ignoring case, indented, ending with a newline; read with comments,
// trailing commas and member names in any case.

#include "Platform/Types/RecordText.h"
#include "Platform/Types/VantrelException.h"
#include "Sql/SqlTarget.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScrambleRule.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <stop_token>
#include <tuple>

namespace Vantrel::Veilwork {

struct VeilworkProject {
    // The full path of the file.
    QString Path;
    Sql::SqlTarget Target;
    ScrambleOptions Options;

    // Reads the file at `path` (made absolute). VeilworkProjectNotFoundException
    // when there is none, VeilworkProjectException when it is not a project
    // file, VantrelException when it cannot be read.
    static VeilworkProject Load(const QString& path, std::stop_token stop);
    // Writes the choices to `path` (made absolute) and returns that full path.
    // The text is read back first, so choices that would not load again fail
    // with the reason a load would give and nothing is written. The file is
    // written beside the target under a temporary name and renamed over it,
    // so a failed save leaves an earlier file whole.
    static QString Save(const QString& path, const Sql::SqlTarget& target, const ScrambleOptions& options,
                        std::stop_token stop);
    // The validating reader; `path` names the file in messages and becomes Path.
    static VeilworkProject Parse(const QString& text, const QString& path);
    // The same over the file's bytes (UTF-8; a byte-order mark is skipped).
    static VeilworkProject ParseBytes(const QByteArray& utf8, const QString& path);
    // The file's text.
    static QString ToJson(const Sql::SqlTarget& target, const ScrambleOptions& options);
    // The path with the ".veilwork.json" suffix: kept when it has it, in place
    // of a ".json" ending, else appended.
    static QString WithSuffix(const QString& path);
    // The word a rule is written as: "keep" ... "noise", "dateShift".
    static QString RuleName(ScrambleRule rule);

    static constexpr auto MemberList() {
        using R = VeilworkProject;
        const std::tuple members{
            Platform::Member(u"Path", &R::Path),
            Platform::Member(u"Target", &R::Target),
            Platform::Member(u"Options", &R::Options),
        };
        return Platform::ListMembers(u"VeilworkProject", members);
    }
    VANTREL_RECORD(VeilworkProject)
};

// A project file that cannot be used: the reason, and where the JSON failed
// when it did (line and byte column, from 1). Message: the path, then
// " line L, column C" when there is a line, ": " and the reason.
class VeilworkProjectException : public VantrelException {
public:
    VeilworkProjectException(const QString& path, QString reason, std::optional<int32_t> line = std::nullopt,
                             std::optional<int32_t> column = std::nullopt, std::exception_ptr inner = nullptr);

    const QString& Reason() const { return reason_; }
    std::optional<int32_t> Line() const { return line_; }
    std::optional<int32_t> Column() const { return column_; }
    // The JSON failure behind it, if any (a Core::Json::JsonReadException).
    std::exception_ptr Inner() const { return inner_; }

private:
    QString reason_;
    std::optional<int32_t> line_;
    std::optional<int32_t> column_;
    std::exception_ptr inner_;
};

// No file at the path: "Project file not found: " and the full path.
class VeilworkProjectNotFoundException : public VantrelException {
public:
    explicit VeilworkProjectNotFoundException(const QString& fullPath);
};

}  // namespace Vantrel::Veilwork
