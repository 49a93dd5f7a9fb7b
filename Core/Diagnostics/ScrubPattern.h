#pragma once
// One pattern of the secret scrubber with its replacement text, compiled once
// (PCRE2, UTF-16, JIT where the machine allows it) and then shared read-only
// by every thread.
//
// The regular-expression engine gives up on some matches (its stack, heap and
// step limits); QRegularExpression reports that as "no match", which would let
// a secret through. Here a match the JIT cannot finish is tried again by the
// interpreter, whose frames live on the heap, and one that the engine still
// cannot finish withholds the rest of the text: nothing unchecked leaves.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vantrel::Core::Diagnostics {

class ScrubPattern {
public:
    enum Option : uint32_t {
        NoOptions = 0,
        IgnoreCase = 1,  // letters match in either case
        SingleLine = 2,  // the dot matches a line break too
    };

    // What stands for the part of a text that could not be checked.
    static constexpr QStringView Withheld = u"[the rest was withheld: it could not be checked for secrets]";

    // `pattern` in the common Perl-style syntax, with \s, \w and \b read as
    // the Unicode classes of white space, word characters and word boundary.
    // In `replacement`, ${name} stands for what the named group matched and
    // every other character for itself. `matchLimit` bounds the engine's steps
    // for one start position (0: the engine's default). Throws
    // std::invalid_argument for a pattern that does not compile.
    ScrubPattern(QStringView pattern, QStringView replacement, uint32_t options, uint32_t matchLimit = 0);
    ~ScrubPattern();
    ScrubPattern(ScrubPattern&&) noexcept;
    ScrubPattern& operator=(ScrubPattern&&) noexcept;

    // Every non-overlapping match replaced, scanning from the start of the
    // text to its end. Where the engine cannot finish, the text from the end
    // of the last match on becomes Withheld.
    QString ReplaceAll(const QString& text) const;

private:
    struct Compiled;
    // A piece of the replacement: literal text, or the group with this number.
    struct Piece {
        QString text;
        int group = -1;
    };

    std::unique_ptr<Compiled> compiled_;
    std::vector<Piece> replacement_;
};

}  // namespace Vantrel::Core::Diagnostics
